// Loopback load against the in-process backend, 32 client connections at once:
// statistics saves against "kx_Init" on SQLite and PostgreSQL, the top-100 ranking over
// 100,000 accounts against a single-account look-up, and sign-ins at the real Argon2id cost
// (a known login with its password, with a wrong one, and an unknown login, which must take
// as long as a wrong password). Each benchmark reports its p99 latency ("p99_ms", the mean of
// the clients' own p99).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "servers/backend/Backend.h"
#include "servers/backend/Crypto.h"
#include "servers/backend/Form.h"
#include "servers/backend/Server.h"
#include "servers/backend/Storage.h"
#include "tests/support/BackendFixture.h"
#include "tests/support/PostgresCluster.h"

namespace {

// Also the number of players each Site signs in. PlayerFor takes a thread index, so a benchmark
// that uses it must not run more threads than this.
constexpr int kClients = 32;
constexpr int kSignInClients = 4;  // as many as hash at once: more would only queue
constexpr int kRankedAccounts = 100000;

// Builds a form body such as a=1&b=2. Names and values are both percent-encoded, so an ampersand
// or equals sign inside a value can't be taken for a separator.
std::string Encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += backend::PercentEncode(name);
        body += '=';
        body += backend::PercentEncode(value);
    }
    return body;
}

// Splits at every bar and keeps empty fields, so positions stay fixed: a||b gives a, an empty
// field and b. The result always has at least one element, even for empty text.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('|', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

struct Player {
    std::string login;
    std::string session;
};

// One running backend with kClients signed-in players.
class Site {
public:
    // Starts the backend, then registers and signs in the players bench0 to bench31. Failure
    // doesn't throw: it leaves m_ok false with a reason in m_error, and the caller has to check Ok
    // before using the site.
    Site(const std::string& database, bool realPasswordCost) {
        backend::Config config = m_fixture.DefaultConfig();
        // 128 threads for 32 clients, so that connections held open between requests don't use up
        // all of them.
        config.threads = 4 * kClients;
        config.poolSize = 16;
        // Lets the number of group writers be varied without a rebuild. When the variable is unset
        // the fixture's value stays; text that doesn't start with a number makes stoul throw.
        if (const char* writers = std::getenv("KX_BENCH_GROUP_WRITERS"))
            config.groupWriters = std::stoul(writers);
        config.database = database;
        config.loginMaxFailures = 1000000;  // the wrong-password benchmark is no attack
        config.addressMaxFailures = 1000000;
        if (realPasswordCost) {
            // A default-built Config supplies the password hashing cost, replacing what the
            // fixture set. The other benchmarks keep the fixture's values.
            backend::Config defaults;
            config.passwordOpsLimit = defaults.passwordOpsLimit;
            config.passwordMemLimit = defaults.passwordMemLimit;
        }
        m_ok = m_fixture.Start(config);
        if (!m_ok) {
            m_error = m_fixture.Error();
            return;
        }
        httplib::Client client("127.0.0.1", Port());
        for (int i = 0; i < kClients; ++i) {
            Player p{"bench" + std::to_string(i), ""};
            // The reply is not looked at here: if the account can't be made, the sign-in that
            // follows comes back too short and reports it.
            client.Post("/kx_Register.php",
                        Encode({{"name", p.login},
                                {"nick", p.login},
                                {"password", "secret1"},
                                {"hash", backend::RequestHash({p.login, "secret1"}, Key())}}),
                        "application/x-www-form-urlencoded");
            auto reply = client.Post("/kx_Login.php", Encode({{"name", p.login}, {"password", "secret1"}}),
                                     "application/x-www-form-urlencoded");
            const auto fields = reply ? Split(reply->body) : std::vector<std::string>{};
            // The session is field 15, counted from 0, so 16 fields are needed. A request without
            // a reply yields an empty list and ends here too.
            if (fields.size() < 16) {
                m_ok = false;
                m_error = "sign-in failed";
                return;
            }
            p.session = fields[15];
            m_players.push_back(p);
        }
    }
    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }
    int Port() { return m_fixture.Port(); }
    std::string Key() { return m_fixture.SecretKey(); }
    const Player& PlayerFor(int thread) const { return m_players[static_cast<size_t>(thread)]; }
    // Direct access past HTTP, used to fill the ranking accounts into storage.
    backend::Backend& Get() { return m_fixture.GetServer().GetBackend(); }

private:
    kxtest::BackendFixture m_fixture;
    std::vector<Player> m_players;
    bool m_ok = false;
    std::string m_error;
};

// Sites are built once per kind and kept for the whole run.
Site* SiteFor(const std::string& kind) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Site>> sites;
    // All threads of a benchmark arrive here at once. The first builds the site while the rest
    // wait for the lock, and then they all get the same one.
    std::lock_guard lock(mutex);
    auto& site = sites[kind];
    if (!site) {
        std::string database;
        if (kind.find("postgresql") != std::string::npos) {
            auto& cluster = kxtest::PostgresCluster::Shared();
            // Leaves the map entry empty, so a later call for this kind checks the cluster again.
            if (!cluster.Available()) return nullptr;
            database = cluster.NewDatabase();
        }
        // A prefix test: signin and signin-postgresql get the real password cost, the other kinds
        // don't. The second also contains postgresql and so gets a cluster database.
        site = std::make_unique<Site>(database, kind.rfind("signin", 0) == 0);
    }
    // A site that failed to start stays in the map. It isn't built again, and every caller gets
    // null.
    return site->Ok() ? site.get() : nullptr;
}

// Request latencies of one client; its p99 goes into the counters when it is done.
class Latencies {
public:
    // Room for 65,536 samples up front, so that the list rarely has to grow during a run.
    explicit Latencies(benchmark::State& state) : m_state(state) { m_ms.reserve(1 << 16); }
    // Runs when the benchmark function returns, while the state it refers to is still alive. A
    // client that made no request adds no counter.
    ~Latencies() {
        if (m_ms.empty()) return;
        // With 200 samples this is index 198, with a single one index 0. The min keeps the index
        // inside the list whatever its size.
        const size_t at = std::min(m_ms.size() - 1, m_ms.size() * 99 / 100);
        // Puts just the wanted element in its sorted place, which is cheaper than a full sort. The
        // order of the samples is lost, which no longer matters here.
        std::nth_element(m_ms.begin(), m_ms.begin() + static_cast<std::ptrdiff_t>(at), m_ms.end());
        // The library adds up the threads' counters and divides by their number, which gives the
        // mean of the clients' values.
        m_state.counters["p99_ms"] = benchmark::Counter(m_ms[at], benchmark::Counter::kAvgThreads);
    }
    template <typename F>
    auto Time(F&& request) {
        // Only the request lies between the two clock readings; storing the sample comes after.
        // The request must return a value, because it is kept and passed on.
        const auto start = std::chrono::steady_clock::now();
        auto result = request();
        m_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        return result;
    }

private:
    benchmark::State& m_state;
    std::vector<double> m_ms;
};

// Sends the same body over and over from one thread, each thread with its own client. A reply
// counts as good when token occurs anywhere in it, so a benchmark of refused requests passes the
// text of the refusal it expects.
void Post(benchmark::State& state, Site* site, const std::string& path, const std::string& body,
          const char* token) {
    httplib::Client client("127.0.0.1", site->Port());
    // One connection is reused, so its set-up isn't paid for with every request. The no-delay
    // option stops small packets from being held back, which would show up as latency.
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    // A full minute, so that a request that has to queue behind slow ones is measured instead of
    // cut off.
    client.set_read_timeout(60, 0);
    Latencies latencies(state);
    for (auto _ : state) {
        auto reply = latencies.Time(
            [&] { return client.Post(path.c_str(), body, "application/x-www-form-urlencoded"); });
        if (!reply || reply->body.find(token) == std::string::npos) {
            const std::string why =
                reply ? "refused: " + reply->body.substr(0, 80)
                      : "transport failure " + std::to_string(static_cast<int>(reply.error()));
            std::fprintf(stderr, "thread %d after %lld requests: %s errno %d\n",
                         static_cast<int>(state.thread_index()), static_cast<long long>(state.iterations()),
                         why.c_str(), errno);
            // After SkipWithError the loop has to be left by hand; the library reports the message
            // in place of a result.
            state.SkipWithError(why.c_str());
            break;
        }
    }
    // The library adds the items of all threads, so the rate shown is requests per second for the
    // whole backend.
    state.SetItemsProcessed(state.iterations());
}

void Init(benchmark::State& state, const std::string& kind) {
    Site* site = SiteFor(kind);
    if (!site) return state.SkipWithError("backend not available");
    httplib::Client client("127.0.0.1", site->Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    Latencies latencies(state);
    for (auto _ : state) {
        auto reply = latencies.Time([&] { return client.Get("/kx_Init.php"); });
        if (!reply || reply->status != 200) {
            state.SkipWithError("init failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void StatsSave(benchmark::State& state, const std::string& kind) {
    Site* site = SiteFor(kind);
    if (!site) return state.SkipWithError("backend not available");
    // Every thread saves to its own account, so the clients don't compete for one row.
    const Player& p = site->PlayerFor(state.thread_index());
    // Encoded and hashed once before the loop, so that client-side work isn't measured.
    const std::string body = Encode({{"kills", "10"},
                                     {"deaths", "3"},
                                     {"score", "1200"},
                                     {"name", p.login},
                                     {"typ", "1"},
                                     {"hash", backend::RequestHash({p.login}, site->Key())},
                                     {"session", p.session}});
    Post(state, site, "/kx_DataBase.php", body, "success");
}

// What one durable commit costs at least on this disk right now: a 4 KiB write and its flush,
// in the directory the SQLite file lives in. Saves are bound by it, so it is measured in the
// same run.
void BM_DiskFlush(benchmark::State& state) {
    // The process id keeps two runs at the same time from sharing a file.
    const std::string path = "/tmp/kx-bench-flush-" + std::to_string(::getpid());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return state.SkipWithError("cannot open a file in /tmp");
    const std::string block(4096, 'x');
    Latencies latencies(state);
    int64_t offset = 0;
    for (auto _ : state) {
        latencies.Time([&] {
            const bool ok =
                ::pwrite(fd, block.data(), block.size(), offset) == static_cast<ssize_t>(block.size());
            // Walks through 256 blocks of 4 KiB and starts again at 0, so the file stays at 1 MiB.
            // After the first lap it only overwrites, so fdatasync no longer has a changed file
            // size to write out.
            offset = (offset + 4096) % (1 << 20);
            return ok && ::fdatasync(fd) == 0;
        });
    }
    ::close(fd);
    ::unlink(path.c_str());
    state.SetItemsProcessed(state.iterations());
}

void BM_Init_Sqlite(benchmark::State& state) {
    Init(state, "sqlite");
}
// A POST refused before any storage work: the cost of the HTTP front alone.
void BM_PostNoDb(benchmark::State& state) {
    Site* site = SiteFor("sqlite");
    if (!site) return state.SkipWithError("backend not available");
    Post(state, site, "/kx_Clan.php", "type=0&hash=00", "error");
}
void BM_StatsSave_Sqlite(benchmark::State& state) {
    StatsSave(state, "sqlite");
}
void BM_Init_Postgres(benchmark::State& state) {
    Init(state, "postgresql");
}
void BM_StatsSave_Postgres(benchmark::State& state) {
    StatsSave(state, "postgresql");
}

// Fills the ranking site with 100,000 accounts straight into storage (once).
Site* RankingSite() {
    static std::once_flag seeded;
    Site* site = SiteFor("ranking");
    if (!site) return nullptr;
    // Every thread comes through here: one fills the tables while the others wait until it is
    // done. If it throws, the flag stays unset and another thread tries.
    std::call_once(seeded, [site] {
        auto connection = site->Get().GetStorage().Acquire();
        // One transaction for all the rows, so there is a single commit instead of 100,000.
        backend::Transaction tx(*connection, true);
        for (int i = 0; i < kRankedAccounts; ++i) {
            const std::string login = "ranked" + std::to_string(i);
            // The score formula scatters the accounts, so rank doesn't follow insertion order:
            // account 1 gets 7919, account 127 gets 5710. The largest product, 99,999 * 7919, is
            // about 792 million and fits in an int. The password column gets a plain x, so no
            // hashing is done.
            tx.Run(
                "INSERT INTO accounts (login, nick, pw_hash, kills, deaths, score) VALUES (?, ?, 'x', ?, ?, "
                "?)",
                {login, login, i % 500, i % 300, (i * 7919) % 1000003});
        }
        // bench0 is the account whose session the single-account look-up sends.
        tx.Run("UPDATE accounts SET status = 1 WHERE login = 'bench0'");
        tx.Commit();
    });
    return site;
}

void BM_RankingTop100(benchmark::State& state) {
    Site* site = RankingSite();
    if (!site) return state.SkipWithError("backend not available");
    // Any reply with a bar in it is accepted; the number of rows is not checked.
    Post(state, site, "/kx_Ranking.php", Encode({{"top", "100"}}), "|");
}

void BM_LookUpOneAccount(benchmark::State& state) {
    Site* site = RankingSite();
    if (!site) return state.SkipWithError("backend not available");
    // All threads share the session of player 0, because only that account had its status raised.
    const Player& admin = site->PlayerFor(0);
    Post(state, site, "/kx_RequestUser.php",
         Encode({{"name", "ranked4242"}, {"type", "2"}, {"session", admin.session}}), "success");
}

void SignIn(benchmark::State& state, const std::string& kind, const std::string& login,
            const std::string& password, const char* token) {
    Site* site = SiteFor(kind);
    if (!site) return state.SkipWithError("backend not available");
    // An empty login means each thread signs in as its own player; otherwise all threads use the
    // given name.
    const std::string name = login.empty() ? site->PlayerFor(state.thread_index()).login : login;
    Post(state, site, "/kx_Login.php", Encode({{"name", name}, {"password", password}}), token);
}

void BM_SignIn_Sqlite(benchmark::State& state) {
    SignIn(state, "signin", "", "secret1", "success");
}
void BM_SignIn_Postgres(benchmark::State& state) {
    SignIn(state, "signin-postgresql", "", "secret1", "success");
}
void BM_SignInWrongPassword(benchmark::State& state) {
    // Every thread fails on the same account, which is why the per-login limit is set so high. The
    // refusal is the expected reply and counts as a completed request.
    SignIn(state, "signin", "bench1", "wrong99", "2");
}
void BM_SignInUnknownLogin(benchmark::State& state) {
    // No account has this login. Its time is meant to be read next to the wrong-password result.
    SignIn(state, "signin", "nobody", "wrong99", "1");
}

}  // namespace

// Wall-clock time is used throughout, because these benchmarks mostly wait for the disk or the
// server and CPU time would hide that.
BENCHMARK(BM_DiskFlush)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Init_Sqlite)->Threads(kClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PostNoDb)->Threads(kClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StatsSave_Sqlite)->Threads(kClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Init_Postgres)->Threads(kClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StatsSave_Postgres)->Threads(kClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LookUpOneAccount)->Threads(kClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RankingTop100)->Threads(kClients)->UseRealTime()->MinTime(2.0);
// Only four threads, so just the first four players sign in here.
BENCHMARK(BM_SignIn_Sqlite)->Threads(kSignInClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SignIn_Postgres)->Threads(kSignInClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SignInWrongPassword)->Threads(kSignInClients)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SignInUnknownLogin)->Threads(kSignInClients)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
