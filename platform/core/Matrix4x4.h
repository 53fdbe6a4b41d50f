#pragma once
// 4x4 float matrix for transforms and projection. Column vectors: p' = M * p, so (A * B) * p
// applies B first. Stored column-major (m[column * 4 + row]).
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"
#include "platform/core/Vector4.h"

namespace core {

struct Matrix4x4 {
    float m[16] = {};

    static const Matrix4x4 identity;
    static const Matrix4x4 zero;

    constexpr float& operator()(int row, int column) { return m[column * 4 + row]; }
    constexpr float operator()(int row, int column) const { return m[column * 4 + row]; }

    static Matrix4x4 Translate(Vector3 position);
    static Matrix4x4 Rotate(Quaternion rotation);
    static Matrix4x4 Scale(Vector3 scale);
    // Scale first, then rotate, then translate: the local-to-world matrix of a transform.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // Camera-space (+Z forward) to clip space; fov is vertical in degrees. After the divide by w,
    // x and y are in [-1, 1] across the view and z maps [near, far] to [-1, 1].
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
    // Local-to-world matrix of an object at from looking at to.
    static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up = Vector3::up);

    // The inverse; the zero matrix when this one is singular.
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    float determinant() const;
    bool isIdentity() const;

    Vector4 GetColumn(int column) const;
    Vector4 GetRow(int row) const;
    void SetColumn(int column, Vector4 v);
    void SetRow(int row, Vector4 v);
    Vector3 GetPosition() const { return {m[12], m[13], m[14]}; }
    // Rotation and scale of a TRS matrix (scale is the length of each basis column).
    Quaternion rotation() const;
    Vector3 lossyScale() const;

    // Full transform with the divide by w (use for projection).
    Vector3 MultiplyPoint(Vector3 p) const;
    // Affine transform only: faster, for TRS matrices.
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    // Direction transform: no translation.
    Vector3 MultiplyVector(Vector3 v) const;
};

inline constexpr Matrix4x4 Matrix4x4::identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
inline constexpr Matrix4x4 Matrix4x4::zero{};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& a, Vector4 v);
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) {
    return !(a == b);
}
bool ApproxEqual(const Matrix4x4& a, const Matrix4x4& b, float eps = 1e-5f);

}  // namespace core
