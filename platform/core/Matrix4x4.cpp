/*
 * Builds, inverts, compares and applies 4x4 transforms, using the column-major layout where
 * m[0..2], m[4..6] and m[8..10] hold the basis axes and m[12..14] the translation. Rotate and
 * LookAt go through TRS, so the quaternion-to-matrix formula lives in one place, while lossyScale
 * and rotation read the same columns back. Builders that start from a default matrix rely on its
 * entries being zero and write just the others; the rest start from identity.
 */
#include "platform/core/Matrix4x4.h"

#include <cmath>

#include "platform/core/Mathf.h"

namespace core {

Matrix4x4 Matrix4x4::Translate(Vector3 p) {
    Matrix4x4 r = identity;
    r.m[12] = p.x;
    r.m[13] = p.y;
    r.m[14] = p.z;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    return TRS(Vector3::zero, q, Vector3::one);
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r = identity;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

// Each of the first three columns is a rotated unit axis times its scale. The formula takes q as
// unit length and does not normalise it; another length would distort the axes. A 90 degree turn
// about Y has yy = wy = 0.5, so column 0 becomes (0, 0, -1): +X turns to -Z.
Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r;
    r.m[0] = (1.0f - 2.0f * (yy + zz)) * s.x;
    r.m[1] = 2.0f * (xy + wz) * s.x;
    r.m[2] = 2.0f * (xz - wy) * s.x;
    r.m[4] = 2.0f * (xy - wz) * s.y;
    r.m[5] = (1.0f - 2.0f * (xx + zz)) * s.y;
    r.m[6] = 2.0f * (yz + wx) * s.y;
    r.m[8] = 2.0f * (xz + wy) * s.z;
    r.m[9] = 2.0f * (yz - wx) * s.z;
    r.m[10] = (1.0f - 2.0f * (xx + yy)) * s.z;
    r.m[12] = p.x;
    r.m[13] = p.y;
    r.m[14] = p.z;
    r.m[15] = 1.0f;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane) {
    // Cotangent of half the vertical angle: 90 degrees gives f = 1, so a point with y equal to z
    // lands on the top edge after the divide.
    float f = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
    float depth = farPlane - nearPlane;
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    // With near 1 and far 3 this row is 2z - 3: z = 1 gives -1 over w = 1, and z = 3 gives 3 over
    // w = 3, so depth ends at -1 and 1.
    r(2, 2) = (farPlane + nearPlane) / depth;
    r(2, 3) = -2.0f * farPlane * nearPlane / depth;
    // Copies camera-space z into w, which makes the later divide shrink distant points. m[15] has
    // to stay 0 for w to be exactly z.
    r(3, 2) = 1.0f;
    return r;
}

// Each axis is scaled to a length of 2 and then shifted to centre on 0, so opposite bounds must
// differ. Left 0 and right 10 give 0.2x - 1, which maps 0 to -1 and 10 to 1. The bottom row stays
// that of identity, so w remains 1.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float nearPlane,
                           float farPlane) {
    Matrix4x4 r = identity;
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = 2.0f / (farPlane - nearPlane);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return r;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
    // This places an object; a world-to-camera matrix is the inverse of the result. When from
    // equals to, LookRotation returns identity and only the translation remains.
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one);
}

// Adjugate method: every entry of r is a signed 3x3 cofactor of this matrix, already transposed,
// and is divided by the determinant at the end. The cofactors go to a separate matrix because
// source entries are read until the last one is done.
Matrix4x4 Matrix4x4::inverse() const {
    const float* a = m;
    Matrix4x4 r;
    float* inv = r.m;
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Column 0 of the source times row 0 of the adjugate is the determinant, so the cofactors
    // above are reused.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The test is for exactly zero, so a nearly singular matrix is still inverted. The finite
    // check also turns NaN or overflowed input into the zero matrix.
    if (det == 0.0f || !std::isfinite(det)) return zero;
    float invDet = 1.0f / det;
    for (float& v : r.m) v *= invDet;
    return r;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    return r;
}

// Expands along row 0 with alternating signs; minor3 takes the determinant of the 3x3 block picked
// by the given rows and columns.
float Matrix4x4::determinant() const {
    const Matrix4x4& a = *this;
    auto minor3 = [&](int r0, int r1, int r2, int c0, int c1, int c2) {
        return a(r0, c0) * (a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1)) -
               a(r0, c1) * (a(r1, c0) * a(r2, c2) - a(r1, c2) * a(r2, c0)) +
               a(r0, c2) * (a(r1, c0) * a(r2, c1) - a(r1, c1) * a(r2, c0));
    };
    return a(0, 0) * minor3(1, 2, 3, 1, 2, 3) - a(0, 1) * minor3(1, 2, 3, 0, 2, 3) +
           a(0, 2) * minor3(1, 2, 3, 0, 1, 3) - a(0, 3) * minor3(1, 2, 3, 0, 1, 2);
}

bool Matrix4x4::isIdentity() const {
    // Exact comparison: a product that differs from identity by rounding alone gives false.
    // ApproxEqual is the tolerant test.
    return *this == identity;
}

// Columns are contiguous in m, while rows step by 4. The index is not checked in these four
// accessors and must be 0 to 3.
Vector4 Matrix4x4::GetColumn(int c) const {
    return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]};
}
Vector4 Matrix4x4::GetRow(int r) const {
    return {m[r], m[4 + r], m[8 + r], m[12 + r]};
}

void Matrix4x4::SetColumn(int c, Vector4 v) {
    m[c * 4] = v.x;
    m[c * 4 + 1] = v.y;
    m[c * 4 + 2] = v.z;
    m[c * 4 + 3] = v.w;
}

void Matrix4x4::SetRow(int r, Vector4 v) {
    m[r] = v.x;
    m[4 + r] = v.y;
    m[8 + r] = v.z;
    m[12 + r] = v.w;
}

// Lengths carry no sign, so a matrix built with scale (-2, 1, 1) reports (2, 1, 1).
Vector3 Matrix4x4::lossyScale() const {
    return {GetColumn(0).xyz().magnitude(), GetColumn(1).xyz().magnitude(), GetColumn(2).xyz().magnitude()};
}

Quaternion Matrix4x4::rotation() const {
    Vector3 r = GetColumn(0).xyz().normalized();
    Vector3 u = GetColumn(1).xyz().normalized();
    Vector3 f = GetColumn(2).xyz().normalized();
    // A column flattened by zero scale has no direction left, so no basis can be formed and
    // identity stands in.
    if (r == Vector3::zero || u == Vector3::zero || f == Vector3::zero) return Quaternion::identity;
    return Quaternion::FromBasis(r, u, f);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 v = *this * Vector4{p.x, p.y, p.z, 1.0f};
    // w is 0 for a point on the camera plane of a Perspective matrix; the factor 0 then yields the
    // origin instead of a division by zero.
    float inv = v.w != 0.0f ? 1.0f / v.w : 0.0f;
    return {v.x * inv, v.y * inv, v.z * inv};
}

// Skips the bottom row and takes w as 1, so it matches MultiplyPoint only when that row is (0, 0,
// 0, 1).
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Scale still applies, so a unit direction may come back with another length.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    // The product is built in its own matrix, so a = a * b reads unmodified operands throughout.
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a(row, k) * b(k, col);
            r(row, col) = s;
        }
    return r;
}

Vector4 operator*(const Matrix4x4& a, Vector4 v) {
    return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z + a.m[12] * v.w,
            a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z + a.m[13] * v.w,
            a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z + a.m[14] * v.w,
            a.m[3] * v.x + a.m[7] * v.y + a.m[11] * v.z + a.m[15] * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    // Follows float rules: 0 equals -0, and a matrix holding NaN is unequal even to itself.
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

// eps is an absolute bound per entry, so large translations get no extra allowance.
bool ApproxEqual(const Matrix4x4& a, const Matrix4x4& b, float eps) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > eps) return false;
    return true;
}

}  // namespace core
