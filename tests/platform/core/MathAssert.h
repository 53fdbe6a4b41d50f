#pragma once
// Approximate-equality assertions for math types that print both values on failure.
#include <gtest/gtest.h>

#include "platform/core/Color.h"
#include "platform/core/Quaternion.h"
#include "platform/core/ToString.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

namespace core::testing {

template <typename T>
::testing::AssertionResult Near(const T& actual, const T& expected, float eps = 1e-4f) {
    if (ApproxEqual(actual, expected, eps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << ToString(actual, 5) << ", expected " << ToString(expected, 5);
}

}  // namespace core::testing
