/*
 * Shows that a scoped sink captures messages only while it is the innermost one, and that leaving
 * its block hands logging back to the outer sink.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"

TEST(Log, ScopedSinkCapturesAndRestores) {
    core::CaptureLogSink outer, inner;
    core::ScopedLogSink a(outer);
    core::LogMessage("one");
    {
        core::ScopedLogSink b(inner);
        core::LogWarning("two");
        core::LogError("three");
    }
    core::LogMessage("four");
    ASSERT_EQ(outer.Lines().size(), 2u);
    EXPECT_EQ(outer.Lines()[1].text, "four");
    EXPECT_EQ(inner.Count(core::LogLevel::Warning), 1u);
    EXPECT_TRUE(inner.Contains(core::LogLevel::Error, "three"));
    EXPECT_FALSE(inner.Contains(core::LogLevel::Warning, "three"));
}
