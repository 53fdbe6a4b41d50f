#pragma once
// The scene's bot manager: team slots that humans take over, spawning and respawning bots on the
// master, bot names, the bot statistics kept identical on every peer, and kill credit.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "game/match/BotRoster.h"
#include "game/match/kx_NetworkHelper.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Registry.h"
#include "platform/net/engine/NetworkCallbacks.h"
#include "platform/net/engine/Rpc.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng
class kx_AIShooterAgent;
class kx_AIShooterHealth;
class kx_AIGrenade;
struct AIShotData;

class kx_AIMananger : public kx_NetworkHelper, public net::RpcReceiver, public net::NetworkCallbacks {
public:
    struct PlayersSlots {
        std::string Player;
        std::string Bot;
        bool Free() const { return Player.empty() && Bot.empty(); }
    };
    // One bot's statistics: the record the match screens list (its roster).
    using BotsStats = RosterBot;

    int NumberOfBots = 0;
    std::vector<eng::Ref<kx_AIShooterAgent>> AllBots;
    std::vector<eng::Ref<eng::Transform>> AllBotsTransforms;
    std::vector<BotsStats> BotsStatistics;
    std::vector<PlayersSlots> Team1PlayersSlots, Team2PlayersSlots;
    std::vector<std::string> BotsNames;
    // Where bots appear when the scene has no match spawn points (authored in test arenas).
    std::vector<eng::Ref<eng::Transform>> SpawnPoints;
    bool hasMasterInfo = false;

    static kx_AIMananger* Instance();
    // Raised on a peer that received the master's statistics, and when one entry changed its body.
    static eng::Event<const std::vector<BotsStats>&>& OnMaterStatsReceived();
    static eng::Event<const BotsStats&>& OnBotStatUpdate();
    // The round is over: bots stand still.
    static bool RoundFinished();

    bool BotsActive() const { return m_botsActive; }
    void SetBotsActive(bool active) { m_botsActive = active; }

    // --- queries
    void GetOtherBots(const kx_AIShooterAgent& bot, Team team,
                      std::vector<eng::Ref<eng::Transform>>& out) const;
    void AppendHumanEnemies(const kx_AIShooterAgent& bot, std::vector<eng::Ref<eng::Transform>>& out) const;
    kx_AIShooterAgent* GetBot(int viewID) const;
    // The living bot nearest to `from` that is an enemy of `team` (any bot for None and All).
    kx_AIShooterAgent* NearestEnemyBot(eng::Vector3 from, Team team) const;
    // Where bots aim at a body: a bot's aim point, a player's chest (its first hit box that is not a
    // head), else the body's root.
    static eng::Transform* AimPointOf(eng::GameObject& bodyRoot);
    const BotsStats* GetBotWithMoreKills() const;
    const BotsStats* FindStats(const std::string& name) const;
    bool hasSpaceInTeam(Team team) const;
    bool hasSpaceInTeamForBot(Team team) const;
    std::string StatsText() const;
    // Replaces the statistics by those of a text; malformed records are skipped. Returns the count.
    int ParseStats(const std::string& text);

    // --- statistics
    void SetBotKill(const std::string& killer);
    void SetBotDeath(const std::string& killed);
    void DeleteBot(const std::string& Name);

    // --- lifecycle of bots
    void Populate();
    kx_AIShooterAgent* SpawnBot(Team team, const std::string* respawnName = nullptr);
    void OnBotDeath(kx_AIShooterAgent& agent);
    void OnBotCreated(kx_AIShooterAgent& agent);
    void OnBotGone(kx_AIShooterAgent& agent);

    // --- credit and effects of bot shots and deaths
    void CreditLocalKill(const std::string& botName, const std::string& weaponName, bool headshot);
    void BotKillFeed(const std::string& killer, const std::string& killed, const std::string& how, Team team);
    void OnBotKilledScore(kx_AIShooterHealth& bot);
    void OnBotShotHit(kx_AIShooterAgent& bot, eng::GameObject& object, const AIShotData& shot,
                      eng::Vector3 point);
    void OnBotGrenade(kx_AIShooterAgent& bot, eng::GameObject& grenade, const AIShotData& shot);
    // A bot's blast went off at `at` (on the thrower's peer): bodies of players around it are hurt.
    void OnBotBlast(kx_AIGrenade& grenade, eng::Vector3 at);

    void Awake() override;
    void Start() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void RegisterRpcs(net::RpcTable& rpcs) override;
    void OnPlayerEnteredRoom(const net::Player& player) override;
    void OnPlayerLeftRoom(const net::Player& player) override;
    void OnPlayerPropertiesUpdate(const net::Player& player, const net::Table& changed) override;
    void OnMasterClientSwitched(const net::Player& newMaster) override;

    void SyncAllBotsStats(std::string stats, const net::NetworkMessageInfo& info);
    void SyncBotStat(std::string botName, int value, uint8_t cmd, const net::NetworkMessageInfo& info);

private:
    void SetUpSlots();
    bool SlotCheck(const std::string& bot, Team team);
    std::vector<PlayersSlots>* SlotsOf(Team team);
    const std::vector<PlayersSlots>* SlotsOf(Team team) const;
    void TakeSlot(const std::string& player, Team team);
    std::string DrawName();
    bool Spawn(const std::string& name, Team team, eng::Vector3& position, eng::Quaternion& rotation);
    void ApplyStat(const std::string& botName, int value, uint8_t cmd);
    void QueueRespawn(const std::string& name, eng::Ref<eng::GameObject> oldBody);
    bool isMaster() const;
    net::NetworkView* View() const;

    struct PendingRespawn {
        std::string name;
        eng::Ref<eng::GameObject> oldBody;
        double at = 0;
    };
    std::deque<PendingRespawn> m_respawns;
    bool m_botsActive = false;
    bool m_populated = false;
    int m_spawnCursor = 0;
    int m_unnamed = 0;
};

void RegisterAIManagerTypes(eng::ComponentRegistry& registry);
