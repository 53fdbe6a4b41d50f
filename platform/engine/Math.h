#pragma once
// The core math types under the engine's namespace, so game code reads naturally.
#include "platform/core/Color.h"
#include "platform/core/Mathf.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

namespace eng {
using core::Color;
using core::Mathf;
using core::Matrix4x4;
using core::Quaternion;
using core::Vector2;
using core::Vector3;
}  // namespace eng
