/*
 * Gives each test its own directory tree, made in SetUp and deleted in TearDown. A derived fixture
 * calls this SetUp first, then places files with Write and points worlds at them through Options.
 */
#pragma once
// A throw-away content root (and data directory) for content tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/engine/Registry.h"
#include "platform/engine/World.h"

namespace kxtest {

class TempContent : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-content-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and root can
        // be taken from pattern only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        std::filesystem::create_directories(root / "content" / "templates");
        std::filesystem::create_directories(root / "content" / "scenes");
        std::filesystem::create_directories(root / "content" / "assets");
        std::filesystem::create_directories(root / "data");
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed deletion there instead of throwing out
        // of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // Replaces an existing file. The stream creates no directories, so the parent must exist; it
    // closes on return, so a world can read the full text at once.
    void Write(const std::string& relative, const std::string& text) {
        std::ofstream out(root / "content" / relative, std::ios::binary | std::ios::trunc);
        out << text;
    }
    eng::WorldOptions Options(std::shared_ptr<const eng::ComponentRegistry> registry,
                              std::string name = "test") {
        eng::WorldOptions o;
        o.name = std::move(name);
        o.echoToConsole = false;
        o.contentRoot = root / "content";
        o.dataDir = root / "data";
        o.registry = std::move(registry);
        return o;
    }

    std::filesystem::path root;
};

}  // namespace kxtest
