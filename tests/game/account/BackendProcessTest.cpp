// The client against `kx backend` as a separate process, over real HTTP on loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/account/kx_LoginPro.h"
#include "tests/game/account/AccountWorld.h"
#include "tests/support/BackendProcess.h"

TEST(BackendProcess, RegistersSignsInAndSavesOverLoopback) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx-backend-proc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    {
        kxtest::BackendProcess server(KX_BINARY, dir);
        // rfind with position 0 can match only at the start, so this checks the prefix whatever
        // port follows it.
        ASSERT_EQ(server.Url().rfind("http://127.0.0.1:", 0), 0u) << server.Url();
        ASSERT_FALSE(server.Key().empty());
        // The client gets the key that the server process reports, so both sides work with the
        // same one. The world is declared after the server and is therefore destroyed before it.
        kxtest::AccountWorld world(server.Url(), server.Key());
        world.OpenLogin();
        ASSERT_TRUE(world.WaitIdle());
        kx_LoginPro* login = world.Login();
        EXPECT_TRUE(login->GuestAllowed());
        // The email may be empty because AccountWorld switches email verification off by default.
        login->SinUp("remote", "Remote", "secret1", "");
        world.StepFrames(1);
        ASSERT_TRUE(world.StepUntil([&] { return !login->isRequesting; }));
        EXPECT_EQ(login->LogTextValue(), "Register success!");
        login->Login("remote", "secret1");
        world.StepFrames(1);
        ASSERT_TRUE(world.StepUntil([&] { return !login->isRequesting && login->isLogin; }));
        kx_DataBase* db = world.DataBase();
        ASSERT_TRUE(db->SaveData(42, 2, 1));
        // SaveData returns before the reply is in, so the log line and the score are checked only
        // once the task has ended.
        ASSERT_TRUE(world.StepUntil([&] { return !db->IsRunningTask(); }));
        EXPECT_TRUE(world.World().CaptureLog().Contains("<color=green>User data save!</color>"));
        EXPECT_EQ(db->LocalUser->Score, 42);
    }
    // The inner block has closed the world and the server by now, so neither still uses the
    // folder.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
