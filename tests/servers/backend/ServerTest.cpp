// The HTTP front on 127.0.0.1: routes, limits, the access log, TLS and a graceful stop.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "servers/backend/Config.h"
#include "servers/backend/Crypto.h"
#include "servers/backend/Server.h"
#include "tests/servers/backend/Harness.h"
#include "tests/support/BackendFixture.h"

namespace kxtest {
namespace {

// The result is empty when the connection fails, so it has to be tested before status or body is
// read.
httplib::Result PostForm(httplib::Client& client, const std::string& path, const Fields& fields) {
    return client.Post(path.c_str(), EncodeForm(fields), "application/x-www-form-urlencoded");
}

// A file that cannot be opened reads as empty text, just like an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Runs requests of each outcome against one server, then stops it and searches the access log for
// what must and must not be there.
TEST(ServerTest, ServesTheScriptsOverHttpAndLogsNoSecrets) {
    BackendFixture fixture;
    backend::Config config = fixture.DefaultConfig();
    config.accessLog = fixture.DataDir() + "/access.log";
    ASSERT_TRUE(fixture.Start(config)) << fixture.Error();
    EXPECT_EQ(fixture.BaseUrl(), "http://127.0.0.1:" + std::to_string(fixture.Port()) + "/");
    httplib::Client client("127.0.0.1", fixture.Port());

    auto init = client.Get("/kx_Init.php");
    ASSERT_TRUE(init);
    EXPECT_EQ(init->status, 200);
    // The reply starts with the caller's address, here loopback. The version is taken from the
    // resolved configuration because resolving may fill it in.
    EXPECT_EQ(init->body, "127.0.0.1|" + fixture.GetServer().ResolvedConfig().gameVersion);

    const std::string key = fixture.SecretKey();
    // The hash covers the plain password, while the form carries it encoded. Its space, "&" and
    // "=" make sure the server decodes the field before checking.
    const std::string hash = backend::RequestHash({"ann", "Zebra Quartz&="}, key);
    // Field order is free on the server side.
    auto reg = PostForm(client, "/kx_Register.php",
                        {{"hash", hash},
                         {"password", "Zebra Quartz&="},
                         {"nick", "Annie"},
                         {"name", "ann"},
                         {"email", "none"}});
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->body, "success");
    auto login = PostForm(client, "/kx_Login.php", {{"name", "ann"}, {"password", "Zebra Quartz&="}});
    ASSERT_TRUE(login);
    const auto fields = Split(login->body, '|');
    // Guards the read of fields[15], the session token.
    ASSERT_GE(fields.size(), 16u);
    const std::string session = fields[15];

    EXPECT_EQ(client.Get("/kx_Nothing.php")->status, 404);
    EXPECT_EQ(client.Get("/../etc/passwd")->status, 404);
    // A known script called with the wrong method gives 405, unlike the unknown paths above, which
    // give 404.
    EXPECT_EQ(client.Get("/kx_Login.php")->status, 405);
    // 200 KiB is over the limit for a whole body and gives 413; the 20 KiB field in RobustnessTest
    // is refused as a bad form with 400.
    EXPECT_EQ(PostForm(client, "/kx_Login.php", {{"name", std::string(200 * 1024, 'a')}})->status, 413);
    EXPECT_EQ(client.Post("/kx_Login.php", "name=%ZZ", "application/x-www-form-urlencoded")->status, 400);

    // Stopped before the log is read, so that the server is no longer writing to it.
    fixture.Stop();
    const std::string log = ReadAll(config.accessLog);
    // These two finds also prove that the log was written; on an empty log the checks for secrets
    // below would pass without meaning anything.
    EXPECT_NE(log.find("POST /kx_Login.php 200"), std::string::npos);
    EXPECT_NE(log.find("413"), std::string::npos);
    // "Zebra" is searched instead of the full password because percent-encoding leaves letters
    // alone, so it would be found in plain or encoded form.
    for (const std::string& secret : {std::string("Zebra"), session, hash, key})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// Uses one fixture for both runs, so the second start works on the data directory the first one
// left behind.
TEST(ServerTest, StopsGracefullyAndKeepsDataForTheNextStart) {
    BackendFixture fixture;
    ASSERT_TRUE(fixture.Start()) << fixture.Error();
    const int port = fixture.Port();
    {
        // The inner scope destroys this client before the server is stopped.
        httplib::Client client("127.0.0.1", port);
        const std::string hash = backend::RequestHash({"ann", "secret1"}, fixture.SecretKey());
        ASSERT_EQ(PostForm(client, "/kx_Register.php",
                           {{"name", "ann"}, {"nick", "Annie"}, {"password", "secret1"}, {"hash", hash}})
                      ->body,
                  "success");
    }
    const std::string key = fixture.SecretKey();
    fixture.Stop();
    fixture.Stop();  // twice is harmless
    httplib::Client gone("127.0.0.1", port);
    // Limits the wait for a connection to one second, as nothing should be listening on the old
    // port.
    gone.set_connection_timeout(1, 0);
    EXPECT_FALSE(gone.Get("/kx_Init.php"));

    ASSERT_TRUE(fixture.Start()) << fixture.Error();
    EXPECT_EQ(fixture.SecretKey(), key);  // the generated key is kept in the data directory
    // Asks for the port again, since the value read earlier belongs to the first start.
    httplib::Client client("127.0.0.1", fixture.Port());
    auto login = PostForm(client, "/kx_Login.php", {{"name", "ann"}, {"password", "secret1"}});
    ASSERT_TRUE(login);
    EXPECT_EQ(Split(login->body, '|')[0], "success");
}

// An empty result from CheckListenSafety means the address is allowed, any other text is the
// reason for refusal. Beyond loopback, either allowInsecurePublic or a certificate is enough.
TEST(ServerTest, RefusesToListenBeyondLoopbackWithoutTls) {
    backend::Config config;
    for (const char* host : {"127.0.0.1", "localhost", "::1"}) {
        config.listen = host;
        EXPECT_EQ(backend::CheckListenSafety(config), "") << host;
    }
    config.listen = "0.0.0.0";
    EXPECT_NE(backend::CheckListenSafety(config), "");
    config.allowInsecurePublic = true;
    EXPECT_EQ(backend::CheckListenSafety(config), "");
    // Switched off again so that the certificate alone has to make the next check pass.
    config.allowInsecurePublic = false;
    config.tlsCert = "cert.pem";
    EXPECT_EQ(backend::CheckListenSafety(config), "");

    BackendFixture fixture;
    backend::Config open = fixture.DefaultConfig();
    // The same rule has to hold for a real start, and the error must name the setting that lifts
    // it.
    open.listen = "0.0.0.0";
    EXPECT_FALSE(fixture.Start(open));
    EXPECT_NE(fixture.Error().find("allow-insecure-public"), std::string::npos);

    backend::Config unlogged = fixture.DefaultConfig();
    // The parent directories do not exist, so the log cannot be opened. The start has to fail
    // instead of running without a log.
    unlogged.accessLog = fixture.DataDir() + "/no/such/dir/access.log";
    EXPECT_FALSE(fixture.Start(unlogged));
    EXPECT_NE(fixture.Error().find("access log"), std::string::npos) << fixture.Error();
}

TEST(ServerTest, ServesHttpsWithACertificate) {
    BackendFixture fixture;
    const std::string cert = fixture.DataDir() + "/cert.pem";
    const std::string key = fixture.DataDir() + "/key.pem";
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + key + " -out " +
        cert + " >/dev/null 2>&1";
    // Without a working openssl command the test is skipped, not failed.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "openssl cannot make a test certificate";
    backend::Config config = fixture.DefaultConfig();
    config.tlsCert = cert;
    config.tlsKey = key;
    ASSERT_TRUE(fixture.Start(config)) << fixture.Error();
    // rfind with position 0 can match only at the start, which makes this a prefix test that does
    // not depend on the port.
    EXPECT_EQ(fixture.BaseUrl().rfind("https://127.0.0.1:", 0), 0u);
    httplib::SSLClient client("127.0.0.1", fixture.Port());
    // The certificate is self-signed, so verification against the known authorities would reject
    // it.
    client.enable_server_certificate_verification(false);
    auto init = client.Get("/kx_Init.php");
    ASSERT_TRUE(init);
    EXPECT_EQ(init->body.rfind("127.0.0.1|", 0), 0u);
}

// Carries one Config through each source in turn: values from the file, then the environment on
// top, then rejected input, and finally ResolveConfig with the key left empty.
TEST(ConfigTest, FileThenEnvironmentAndAGeneratedKey) {
    BackendFixture fixture;
    const std::string path = fixture.DataDir() + "/backend.json";
    {
        // The inner scope closes the stream, so the file is complete before it is loaded.
        std::ofstream out(path);
        out << R"({"game_version": "2.5", "initial_coins": 50, "staff": {"Boss": "moderator"},
                   "prices": {"weapons": [0, 10], "skins": [5]}})";
    }
    backend::Config config;
    std::string error;
    ASSERT_TRUE(backend::LoadConfigFile(path, config, error)) << error;
    EXPECT_EQ(config.gameVersion, "2.5");
    EXPECT_EQ(config.initialCoins, 50);
    // Written as "Boss" in the file but found as "boss": staff names are stored in lower case, and
    // at() throws if the entry is missing.
    EXPECT_EQ(config.staff.at("boss"), backend::StaffRole::Moderator);
    // The first argument picks the list, the second the item: Price(0, 1) is weapons[1], 10, and
    // Price(2, 0) is skins[0], 5. Category 1 matches neither list.
    EXPECT_EQ(config.prices.Price(0, 1), 10);
    EXPECT_EQ(config.prices.Price(2, 0), 5);
    EXPECT_FALSE(config.prices.Price(1, 0));

    // The variables come from a function passed in, so the test does not touch the environment of
    // the process.
    auto env = [](const std::string& name) -> std::optional<std::string> {
        if (name == "KX_BACKEND_GAME_VERSION") return "3.0";
        if (name == "KX_BACKEND_STAFF") return "root:admin";
        return std::nullopt;
    };
    ASSERT_TRUE(backend::ApplyEnvironment(config, env, error)) << error;
    EXPECT_EQ(config.gameVersion, "3.0");
    EXPECT_EQ(config.staff.at("root"), backend::StaffRole::Admin);
    auto badEnv = [](const std::string& name) -> std::optional<std::string> {
        if (name == "KX_BACKEND_EMAIL_VERIFICATION") return "maybe";
        return std::nullopt;
    };
    // A word that is not a clear yes or no is an error and does not fall back to a default.
    EXPECT_FALSE(backend::ApplyEnvironment(config, badEnv, error));
    auto farPort = [](const std::string& name) -> std::optional<std::string> {
        if (name == "KX_BACKEND_PORT") return "4294967376";  // 80 once narrowed to 32 bits
        return std::nullopt;
    };
    // The value is 2^32 + 80, so the range has to be checked before the number is narrowed.
    EXPECT_FALSE(backend::ApplyEnvironment(config, farPort, error));

    {
        // Opening the stream again truncates the file, so only the broken text is left.
        std::ofstream out(path);
        out << "{ not json";
    }
    EXPECT_FALSE(backend::LoadConfigFile(path, config, error));

    config.dataDir = fixture.DataDir() + "/data";
    // An empty key makes ResolveConfig generate one and store it in dataDir.
    config.secretKey.clear();
    ASSERT_TRUE(backend::ResolveConfig(config, error)) << error;
    EXPECT_EQ(config.secretKey.size(), 32u);
    struct stat info {};
    ASSERT_EQ(::stat((config.dataDir + "/secret_key").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: only the owner may read or
    // write the key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    backend::Config again;
    again.dataDir = config.dataDir;
    // A second configuration with an empty key on the same directory must pick up the stored key;
    // a new one would invalidate the request hashes clients make with the old one.
    ASSERT_TRUE(backend::ResolveConfig(again, error));
    EXPECT_EQ(again.secretKey, config.secretKey);
}

// Fields left empty are filled from the two content files, the price lists in the order of the
// entries there, while configured values win.
TEST(ConfigTest, PricesAndVersionMirrorTheContentUnlessConfigured) {
    BackendFixture fixture;
    const std::string assets = fixture.DataDir() + "/content/assets";
    std::filesystem::create_directories(assets);
    {
        std::ofstream out(assets + "/GameData.json");
        // Both streams close at the end of this scope, so the files are complete when
        // ResolveConfig reads them.
        out << R"({"GameVersion": "4.2", "AllWeapons": [{"Name": "A", "Price": 0}, {"Name": "B", "Price": 600}]})";
        std::ofstream skins(assets + "/PlayerSelector.json");
        skins << R"({"AllPlayers": [{"Name": "S", "Price": 0}, {"Name": "T", "Price": 750}]})";
    }
    backend::Config config;
    config.dataDir = fixture.DataDir() + "/data";
    config.contentDir = fixture.DataDir() + "/content";
    std::string error;
    ASSERT_TRUE(backend::ResolveConfig(config, error)) << error;
    EXPECT_EQ(config.gameVersion, "4.2");
    EXPECT_EQ(config.prices.weapons, (std::vector<int64_t>{0, 600}));
    EXPECT_EQ(config.prices.Price(2, 1), 750);

    backend::Config own;
    own.dataDir = config.dataDir;
    own.contentDir = config.contentDir;
    own.gameVersion = "9.9";
    own.prices.weapons = {0, 1};
    ASSERT_TRUE(backend::ResolveConfig(own, error)) << error;
    EXPECT_EQ(own.gameVersion, "9.9");
    EXPECT_EQ(own.prices.weapons, (std::vector<int64_t>{0, 1}));
    // The content has skin prices 0 and 750, yet the list stays empty: configuring weapons alone
    // turns off the filling of both lists.
    EXPECT_TRUE(own.prices.skins.empty());

    // A catalogue with a malformed entry is a clear configuration error, not a crash.
    for (const char* list : {R"({"AllWeapons": [{"Price": "cheap"}]})", R"({"AllWeapons": [7]})"}) {
        SCOPED_TRACE(list);
        // The temporary stream closes at the end of the statement, so the new content is on disk
        // before ResolveConfig runs.
        std::ofstream(assets + "/GameData.json") << list;
        // Sets no prices of its own, so resolving it has to read the malformed catalogue.
        backend::Config bad;
        bad.dataDir = config.dataDir;
        bad.contentDir = config.contentDir;
        EXPECT_FALSE(backend::ResolveConfig(bad, error));
        EXPECT_NE(error.find("GameData.json"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kxtest
