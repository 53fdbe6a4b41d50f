#pragma once
// Base of the protocol suites: every suite runs once on SQLite and once on PostgreSQL.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/servers/backend/Harness.h"

namespace kxtest {

class ProtocolTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        h = std::make_unique<Harness>(GetParam());
        if (!h->SkipReason().empty()) GTEST_SKIP() << h->SkipReason();
        Configure(h->config);
        ASSERT_TRUE(h->Open());
    }
    virtual void Configure(backend::Config&) {}

    // The body contains the token.
    static bool Has(const backend::ScriptReply& reply, const std::string& token) {
        return reply.body.find(token) != std::string::npos;
    }

    std::unique_ptr<Harness> h;
};

inline std::string StorageName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

}  // namespace kxtest

#define KX_BACKEND_STORAGES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Storage, Suite, ::testing::Values("sqlite", "postgresql"), ::kxtest::StorageName)
