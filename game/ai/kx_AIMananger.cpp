/*
 * Runs the bots of a match: it fills the room, respawns the dead, keeps their statistics and
 * routes their damage to human bodies. The master spawns bodies and works through the respawn
 * queue, while every peer holds its own copy of the statistics. Changes are applied locally first
 * and then sent to the others through SyncBotStat; a joining player gets the whole table as text.
 * Names tie slots, statistics and respawns together, while view IDs link an entry to its current
 * body. In team modes slots must exist before humans are placed, and humans must be placed before
 * bots are spawned.
 */
#include "game/ai/kx_AIMananger.h"

#include <algorithm>
#include <charconv>

#include "game/ai/kx_AIGrenade.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/ai/kx_AIShooterHealth.h"
#include "game/ai/kx_AIShooterWeapon.h"
#include "game/core/kx_GameData.h"
#include "game/core/kx_GameTexts.h"
#include "game/match/BotRoster.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_BodyPart.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_PlayerDamageManager.h"
#include "game/match/kx_RoomSettings.h"
#include "game/match/kx_Scoreboard.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/WorldLocal.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace {
const eng::SceneInstance<kx_AIMananger> s_instance;
const eng::WorldLocal<eng::Event<const std::vector<kx_AIMananger::BotsStats>&>> s_statsReceived;
const eng::WorldLocal<eng::Event<const kx_AIMananger::BotsStats&>> s_statUpdate;

// These values travel between peers as a byte in SyncBotStat, so renumbering them changes the
// protocol.
enum StatCommand : uint8_t { kStatKill = 0, kStatDeath = 1, kStatRemove = 2, kStatView = 3 };

// Accepts only text that is a number from end to end: an empty field, "12x" and a value too large
// for int all fail. After a failure out may still have been written, as with "12x", so use it only
// on true.
bool ParseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

template <typename T>
void Compact(std::vector<eng::Ref<T>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& r) { return !r; }), list.end());
}

// The death marker a bot's scene name carries: " (die)" at the end, not any "die" inside a name.
bool HasDeathMarker(const std::string& name) {
    static constexpr std::string_view kMarker = " (die)";
    // The size test comes first because a shorter name would make the subtraction wrap and compare
    // throw.
    return name.size() >= kMarker.size() &&
           name.compare(name.size() - kMarker.size(), kMarker.size(), kMarker) == 0;
}
}  // namespace

kx_AIMananger* kx_AIMananger::Instance() {
    return s_instance.Get();
}
eng::Event<const std::vector<kx_AIMananger::BotsStats>&>& kx_AIMananger::OnMaterStatsReceived() {
    return s_statsReceived.Get();
}
eng::Event<const kx_AIMananger::BotsStats&>& kx_AIMananger::OnBotStatUpdate() {
    return s_statUpdate.Get();
}

bool kx_AIMananger::RoundFinished() {
    kx_GameManager* gm = kx_GameManager::Instance();
    return gm && gm->GameFinish;
}

bool kx_AIMananger::isMaster() const {
    // Outside a room this peer counts as master, so respawns and bot removal also work offline.
    return net::Network::IsMasterClient() || !net::Network::InRoom();
}

net::NetworkView* kx_AIMananger::View() const {
    return GetNetworkView(gameObject());
}

void kx_AIMananger::Awake() {
    s_instance.Set(this);
    // The match screens list the bots through the roster; it asks whichever manager the world has.
    BotRoster::SetSource([](std::vector<RosterBot>& out) {
        // The manager is looked up on each call instead of being captured, so the source holds no
        // pointer to a destroyed one. On false the output list is left untouched.
        kx_AIMananger* m = kx_AIMananger::Instance();
        if (!m || !m->BotsActive()) return false;
        out = m->BotsStatistics;
        return true;
    });
    if (BotsNames.empty())
        BotsNames.assign(kx_GameTexts::RandomNames.begin(), kx_GameTexts::RandomNames.end());
    // The bot count is the room's player limit, not the number of free places. It must be known
    // before Start, where SetUpSlots divides it between the teams.
    if (const net::CurrentRoom* room = net::Network::Room()) {
        m_botsActive = room->properties.GetBool(PropertiesKeys::WithBots).value_or(false);
        NumberOfBots = room->maxPlayers;
    }
}

void kx_AIMananger::Start() {
    // The order matters: new slots are empty, humans then claim theirs, and only afterwards does
    // Populate fill what is left. Spawning first would create bots that TakeSlot would have to
    // remove again at once.
    SetUpSlots();
    // Humans already in a team hold their slots (a joiner rebuilds what the room shows).
    for (const net::Player& p : net::Network::Players()) {
        Team t = PlayerProperties::GetPlayerTeam(&p);
        if (t == Team::Delta || t == Team::Recon) TakeSlot(p.nickname, t);
    }
    // A bot that killed a player is credited by the victim's peer.
    kx_EventHandler::OnBotKill().Subscribe(this, [this](const std::string& bot, const std::string&, int) {
        SetBotKill(bot);
        if (kx_RoomSettings* settings = kx_RoomSettings::Instance()) settings->CheckScore();
    });
    // Other peers do not populate; they learn of the bots through networked bodies and the
    // statistics text.
    if (net::Network::InRoom() && net::Network::IsMasterClient()) Populate();
}

void kx_AIMananger::OnDestroy() {
    // The check keeps a late OnDestroy from clearing the registration of a manager that has since
    // taken its place.
    if (s_instance.Cached() == this) s_instance.Clear();
}

void kx_AIMananger::RegisterRpcs(net::RpcTable& rpcs) {
    rpcs.Add("SyncAllBotsStats", &kx_AIMananger::SyncAllBotsStats, net::RpcRule::MasterOnly);
    // This one has no MasterOnly rule because kills may come from any peer; SyncBotStat filters
    // the remaining commands by sender itself.
    rpcs.Add("SyncBotStat", &kx_AIMananger::SyncBotStat);
}

// ------------------------------------------------------------------------------------------------
// Slots

void kx_AIMananger::SetUpSlots() {
    Team1PlayersSlots.clear();
    Team2PlayersSlots.clear();
    // Each team gets half, rounded down: a count of 10 gives five slots each, and 7 gives three.
    // One-team modes keep both lists empty and do not use slots for spawning.
    if (isOneTeamMode() || NumberOfBots < 2) return;
    Team1PlayersSlots.resize(static_cast<size_t>(NumberOfBots / 2));
    Team2PlayersSlots.resize(static_cast<size_t>(NumberOfBots / 2));
}

std::vector<kx_AIMananger::PlayersSlots>* kx_AIMananger::SlotsOf(Team team) {
    if (team == Team::Delta) return &Team1PlayersSlots;
    if (team == Team::Recon) return &Team2PlayersSlots;
    return nullptr;
}
const std::vector<kx_AIMananger::PlayersSlots>* kx_AIMananger::SlotsOf(Team team) const {
    return const_cast<kx_AIMananger*>(this)->SlotsOf(team);
}

// Looks only at humans: a slot held by a bot still counts as space, because TakeSlot pushes the
// bot out. hasSpaceInTeamForBot is the stricter question.
bool kx_AIMananger::hasSpaceInTeam(Team team) const {
    const auto* slots = SlotsOf(team);
    if (!slots) return false;
    return std::any_of(slots->begin(), slots->end(), [](const PlayersSlots& s) { return s.Player.empty(); });
}

bool kx_AIMananger::hasSpaceInTeamForBot(Team team) const {
    const auto* slots = SlotsOf(team);
    if (!slots) return false;
    return std::any_of(slots->begin(), slots->end(), [](const PlayersSlots& s) { return s.Free(); });
}

// Besides checking, this claims a slot. The first loop looks for the name so that a respawning bot
// keeps its place instead of taking a second one; only then is a free slot assigned. One-team
// modes and teams without a slot list pass without a claim, and false means the team is full.
bool kx_AIMananger::SlotCheck(const std::string& bot, Team team) {
    if (isOneTeamMode()) return true;
    auto* slots = SlotsOf(team);
    if (!slots) return true;
    for (auto& s : *slots)
        if (s.Bot == bot) return true;
    for (auto& s : *slots) {
        if (s.Free()) {
            s.Bot = bot;
            return true;
        }
    }
    return false;
}

// Gives a human the first slot that no other human holds, even when a bot is in it. A player
// already in the team changes nothing, so repeated property updates are harmless. When the team is
// full of humans, the old slot is still given back but no new one is taken.
void kx_AIMananger::TakeSlot(const std::string& player, Team team) {
    auto* slots = SlotsOf(team);
    if (!slots) return;
    for (auto& s : *slots)
        if (s.Player == player) return;
    // A player who changed team gives the old slot back.
    if (auto* other = SlotsOf(team == Team::Delta ? Team::Recon : Team::Delta))
        for (auto& s : *other)
            if (s.Player == player) s.Player.clear();
    for (auto& s : *slots) {
        if (!s.Player.empty()) continue;
        // The name is copied because the slot is cleared before DeleteBot needs it. Deleting the
        // entry also ends the bot's respawns, since SpawnBot refuses a respawn name without
        // statistics.
        std::string bot = s.Bot;
        s.Player = player;
        s.Bot.clear();
        if (!bot.empty()) DeleteBot(bot);
        return;
    }
}

void kx_AIMananger::OnPlayerPropertiesUpdate(const net::Player& player, const net::Table& changed) {
    // Property updates that do not touch the team are ignored, as are all updates in matches
    // without team slots or bots.
    if (!changed.Contains(PropertiesKeys::TeamKey) || isOneTeamMode() || !m_botsActive) return;
    Team t = PlayerProperties::GetPlayerTeam(&player);
    if (t == Team::Delta || t == Team::Recon) TakeSlot(player.nickname, t);
}

void kx_AIMananger::OnPlayerLeftRoom(const net::Player& player) {
    for (auto* slots : {&Team1PlayersSlots, &Team2PlayersSlots}) {
        for (size_t i = 0; i < slots->size(); ++i) {
            PlayersSlots& s = (*slots)[i];
            if (s.Player != player.nickname) continue;
            // The slot is emptied before SpawnBot, whose SlotCheck would otherwise not find this
            // place free. Slot lists keep their size during the spawn, so the loop's reference
            // stays valid.
            s.Player.clear();
            // The room stays full: a new bot takes the freed place.
            if (m_botsActive && net::Network::IsMasterClient())
                SpawnBot(slots == &Team1PlayersSlots ? Team::Delta : Team::Recon);
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Spawning

std::string kx_AIMananger::DrawName() {
    // Each name is removed once drawn, so it cannot come up twice. When the list runs out, bots
    // are numbered "BOT 1", "BOT 2" and so on.
    if (BotsNames.empty()) return core::Format("BOT {0}", ++m_unnamed);
    int i = world().Random().Range(0, static_cast<int>(BotsNames.size()));
    std::string name = "BOT " + BotsNames[static_cast<size_t>(i)];
    BotsNames.erase(BotsNames.begin() + i);
    // Never two bots of one name: the statistics and the kill credit go by name.
    while (FindStats(name)) name = core::Format("BOT {0}", ++m_unnamed);
    return name;
}

void kx_AIMananger::Populate() {
    if (m_populated) return;
    // Set before the bots check, so the first call settles the matter even if it spawns nothing.
    m_populated = true;
    if (!m_botsActive) return;
    if (isOneTeamMode()) {
        for (int i = 0; i < NumberOfBots; ++i) SpawnBot(Team::None);
        return;
    }
    // Space is tested again before each spawn. With a count of 10 and two humans in Delta, Delta
    // makes five tries but gets three bots, and Recon gets five.
    for (Team t : {Team::Delta, Team::Recon})
        for (int i = 0; i < NumberOfBots / 2; ++i)
            if (hasSpaceInTeamForBot(t)) SpawnBot(t);
}

// Tries three sources in order: a spawn point from the game manager, this manager's own
// SpawnPoints in rotation, and finally the manager's own position. The last one cannot fail, so
// the result is always true.
bool kx_AIMananger::Spawn(const std::string& name, Team team, eng::Vector3& position,
                          eng::Quaternion& rotation) {
    if (kx_GameManager* gm = kx_GameManager::Instance()) {
        eng::Transform* point = isOneTeamMode() ? gm->GetAnSpawnPoint() : gm->GetAnTeamSpawnPoint(team, true);
        if (point) {
            position = point->position();
            rotation = point->rotation();
            return true;
        }
    }
    Compact(SpawnPoints);
    if (SpawnPoints.empty()) {
        position = transform().position();
        rotation = transform().rotation();
        return true;
    }
    // The cursor advances with each use and wraps: three points are taken as 0, 1, 2, 0.
    eng::Transform& p =
        *SpawnPoints[static_cast<size_t>(m_spawnCursor++ % static_cast<int>(SpawnPoints.size()))];
    position = p.position();
    rotation = p.rotation();
    return true;
}

// Creates a new bot, or brings back a known one when respawnName is given. A new bot gets a drawn
// name and the team passed in; a respawn takes its team from the statistics, so the argument is
// ignored then. Null means no bot was set up: no entry, no slot, no model, or a body lacking an
// agent or view.
kx_AIShooterAgent* kx_AIMananger::SpawnBot(Team team, const std::string* respawnName) {
    std::string name;
    if (respawnName) {
        const BotsStats* entry = FindStats(*respawnName);
        if (!entry) return nullptr;
        team = entry->m_Team;
        if (!isOneTeamMode() && team == Team::None) core::LogError("This bot has not team");
        // A human may have taken the slot while the bot was dead. With no other free slot in the
        // team, the bot is removed for good instead of overfilling it.
        if (!SlotCheck(*respawnName, team)) {
            DeleteBot(*respawnName);
            return nullptr;
        }
        name = *respawnName;
    } else {
        name = DrawName();
        if (!SlotCheck(name, team)) return nullptr;
    }
    const kx_GameData* data = kx_GameData::Instance();
    // Every team but Recon uses the first model, which includes Team::None in one-team modes.
    std::string model =
        data ? (team == Team::Recon ? data->BotTeam2.name : data->BotTeam1.name) : std::string();
    if (model.empty()) {
        core::LogError("No bot model is set for this team (GameData BotTeam1/BotTeam2).");
        return nullptr;
    }
    eng::Vector3 position;
    eng::Quaternion rotation;
    Spawn(name, team, position, rotation);
    // Name and team go along with the networked instantiate as creation data, so they arrive
    // together with the body.
    net::Array creation{net::Value(name), net::Value(static_cast<int32_t>(team))};
    eng::GameObject* body = net::Network::InstantiateRoomObject(model, position, rotation, creation);
    if (!body) return nullptr;
    auto* agent = body->GetComponent<kx_AIShooterAgent>();
    net::NetworkView* view = GetNetworkView(*body);
    if (!agent || !view) {
        core::LogError(core::Format("Bot model {0} has no agent or network view.", model));
        return nullptr;
    }
    // A respawn keeps its kills, deaths and score and only gets the view ID of the new body. Other
    // peers are told about that ID here; for a new bot they add the entry themselves in
    // OnBotCreated.
    if (BotsStats* entry = const_cast<BotsStats*>(FindStats(name))) {
        entry->ViewID = view->ViewId();
        if (respawnName)
            if (net::NetworkView* me = View())
                me->Rpc("SyncBotStat", net::RpcTarget::Others, name, view->ViewId(),
                        static_cast<uint8_t>(kStatView));
    } else {
        BotsStats s;
        s.Name = name;
        s.m_Team = team;
        s.ViewID = view->ViewId();
        BotsStatistics.push_back(s);
    }
    agent->Init();
    return agent;
}

// Puts a new body into the bot lists on this peer. A bot that has no name yet is listed for
// targeting but gets neither an actor registration nor a statistics entry, since both go by name.
void kx_AIMananger::OnBotCreated(kx_AIShooterAgent& agent) {
    Compact(AllBots);
    Compact(AllBotsTransforms);
    AllBots.emplace_back(&agent);
    if (agent.AimTarget) AllBotsTransforms.push_back(agent.AimTarget);
    // A non-human body in the scene's registry, under the bot's name.
    if (!agent.AIName.empty()) kx_EventHandler::OnRemoteActorChange(agent.transform(), true, false);
    net::NetworkView* view = GetNetworkView(agent.gameObject());
    if (agent.AIName.empty()) return;
    if (BotsStats* entry = const_cast<BotsStats*>(FindStats(agent.AIName))) {
        // A known name means a respawn or an entry that came ahead of the body, so only the view
        // ID changes. The master adds nothing here because SpawnBot writes its entry.
        if (view) entry->ViewID = view->ViewId();
    } else if (!isMaster()) {
        BotsStats s;
        s.Name = agent.AIName;
        s.m_Team = agent.AITeam;
        s.ViewID = view ? view->ViewId() : 0;
        BotsStatistics.push_back(s);
        SlotCheck(s.Name, s.m_Team);
    }
}

// Clears the references instead of erasing them, so the lists keep their size and a loop already
// walking them stays valid. Readers skip empty references until the next Compact.
void kx_AIMananger::OnBotGone(kx_AIShooterAgent& agent) {
    if (!agent.AIName.empty() && agent.gameObject().name() == agent.AIName)
        kx_EventHandler::OnRemoteActorChange(agent.transform(), false, false);
    for (auto& r : AllBots)
        if (r.Get() == &agent) r.Reset();
    for (auto& r : AllBotsTransforms)
        if (r.Get() == agent.AimTarget.Get()) r.Reset();
}

void kx_AIMananger::OnBotDeath(kx_AIShooterAgent& agent) {
    // The dead bot must leave the lists before the others check their targets. Compact has to come
    // before that loop too, because it calls through each reference without a null check.
    OnBotGone(agent);
    Compact(AllBots);
    Compact(AllBotsTransforms);
    for (auto& other : AllBots) other->CheckTargets();
    QueueRespawn(agent.AIName, eng::Ref<eng::GameObject>(&agent.gameObject()));
}

// Holds one entry per name; a second request is dropped and the first deadline stands. Without
// game data the wait is 5 seconds, so a death at time 100 is due at 105. The old body may be an
// empty reference when it is already gone.
void kx_AIMananger::QueueRespawn(const std::string& name, eng::Ref<eng::GameObject> oldBody) {
    for (const auto& r : m_respawns)
        if (r.name == name) return;
    const kx_GameData* data = kx_GameData::Instance();
    double wait = data ? data->PlayerRespawnTime : 5;
    m_respawns.push_back({name, std::move(oldBody), eng::Time::time() + wait});
}

void kx_AIMananger::OnUpdate() {
    if (m_respawns.empty() || !isMaster()) return;
    double now = eng::Time::time();
    // Only the front is examined: entries are appended with the same wait, so the earliest is due
    // first. Several due in one frame are all handled.
    while (!m_respawns.empty() && m_respawns.front().at <= now) {
        // Moved into a local before the pop, because SpawnBot receives a pointer to the name and
        // popping destroys the queue's element.
        PendingRespawn r = std::move(m_respawns.front());
        m_respawns.pop_front();
        if (r.oldBody) net::Network::Destroy(*r.oldBody);
        SpawnBot(Team::None, &r.name);
    }
}

void kx_AIMananger::OnMasterClientSwitched(const net::Player& newMaster) {
    if (!newMaster.isLocal) return;
    // The old master's respawn queue went with it: every bot without a living body is queued again.
    for (const BotsStats& s : BotsStatistics) {
        // An entry whose view ID finds no body, or finds a dead one, needs a respawn. Names
        // already waiting are dropped by QueueRespawn, and the others start a full wait from now.
        kx_AIShooterAgent* bot = GetBot(s.ViewID);
        if (bot && !bot->death) continue;
        QueueRespawn(s.Name,
                     bot ? eng::Ref<eng::GameObject>(&bot->gameObject()) : eng::Ref<eng::GameObject>());
    }
}

// ------------------------------------------------------------------------------------------------
// Queries

void kx_AIMananger::GetOtherBots(const kx_AIShooterAgent& bot, Team team,
                                 std::vector<eng::Ref<eng::Transform>>& out) const {
    // Appends to the output without clearing it, so the caller can combine this list with
    // AppendHumanEnemies. In one-team modes every other living bot is a target; otherwise bots of
    // the same team, and those without a team, are left out.
    bool oneTeam = const_cast<kx_AIMananger*>(this)->isOneTeamMode();
    for (const auto& ref : AllBots) {
        const kx_AIShooterAgent* other = ref.Get();
        if (!other || other == &bot || !other->AimTarget || other->death) continue;
        if (!oneTeam && (other->AITeam == team || other->AITeam == Team::None)) continue;
        if (HasDeathMarker(other->gameObject().name())) continue;
        out.push_back(other->AimTarget);
    }
}

void kx_AIMananger::AppendHumanEnemies(const kx_AIShooterAgent& bot,
                                       std::vector<eng::Ref<eng::Transform>>& out) const {
    kx_GameManager* gm = kx_GameManager::Instance();
    if (!gm) return;
    bool oneTeam = const_cast<kx_AIMananger*>(this)->isOneTeamMode();
    for (const net::Player& p : net::Network::Players()) {
        if (!oneTeam) {
            Team t = PlayerProperties::GetPlayerTeam(&p);
            // In team modes a player who has not joined a team is no target. A player for whom
            // FindActor returns nothing is skipped as well.
            if (t == Team::None || t == bot.AITeam) continue;
        }
        if (eng::Transform* body = gm->FindActor(p.nickname))
            out.emplace_back(AimPointOf(body->gameObject()));
    }
}

// Picks what to aim at: a bot's own AimTarget, else the first body part that does not take
// headshots, else the root. The result is never null.
eng::Transform* kx_AIMananger::AimPointOf(eng::GameObject& bodyRoot) {
    if (auto* bot = bodyRoot.GetComponent<kx_AIShooterAgent>(); bot && bot->AimTarget)
        return bot->AimTarget.Get();
    for (kx_BodyPart* part : bodyRoot.GetComponentsInChildren<kx_BodyPart>())
        if (!part->TakeHeatShot) return &part->transform();
    return &bodyRoot.transform();
}

kx_AIShooterAgent* kx_AIMananger::NearestEnemyBot(eng::Vector3 from, Team team) const {
    kx_AIShooterAgent* best = nullptr;
    float bestSq = 0;
    // Team::None and Team::All both mean that no team is spared.
    bool anyone = team == Team::None || team == Team::All;
    for (const auto& ref : AllBots) {
        kx_AIShooterAgent* bot = ref.Get();
        if (!bot || bot->death || (!anyone && bot->AITeam == team)) continue;
        float d = (bot->transform().position() - from).sqrMagnitude();
        // The null test on best lets the first candidate in, since bestSq starts at 0 and no
        // distance could beat it. There is no range limit.
        if (!best || d < bestSq) best = bot, bestSq = d;
    }
    return best;
}

// Dead bots still in the list can be returned, so callers that need a living one must test death
// themselves.
kx_AIShooterAgent* kx_AIMananger::GetBot(int viewID) const {
    for (const auto& ref : AllBots) {
        kx_AIShooterAgent* a = ref.Get();
        if (!a) continue;
        net::NetworkView* v = GetNetworkView(a->gameObject());
        if (v && v->ViewId() == viewID) return a;
    }
    return nullptr;
}

const kx_AIMananger::BotsStats* kx_AIMananger::GetBotWithMoreKills() const {
    const BotsStats* best = nullptr;
    for (const auto& s : BotsStatistics)
        if (!best || s.Kills > best->Kills) best = &s;
    return best;
}

// The pointer leads into BotsStatistics and becomes invalid when an entry is added or removed, so
// it should not be kept across such calls.
const kx_AIMananger::BotsStats* kx_AIMananger::FindStats(const std::string& name) const {
    for (const auto& s : BotsStatistics)
        if (s.Name == name) return &s;
    return nullptr;
}

// ------------------------------------------------------------------------------------------------
// Statistics

std::string kx_AIMananger::StatsText() const {
    // Writes six fields for each bot and ends the record with a bar, for example "BOT
    // Ann,3,1,150,1,12|" for name, kills, deaths, score, team and view ID. ParseStats relies on
    // this order, and a name must contain neither separator.
    std::string text;
    for (const auto& s : BotsStatistics)
        text += core::Format("{0},{1},{2},{3},{4},{5}|", s.Name, s.Kills, s.Deaths, s.Score,
                             static_cast<int>(s.m_Team), s.ViewID);
    return text;
}

int kx_AIMananger::ParseStats(const std::string& text) {
    // The received text replaces the table rather than merging into it, so bots missing from the
    // text disappear.
    BotsStatistics.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        std::string_view record(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        // At the last record start moves past the end, which stops the loop. For "A,1,0,50,1,7|"
        // the bar is at 12, the next start is 13, the empty rest is skipped and start becomes 14.
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        if (record.empty()) continue;
        std::vector<std::string_view> f;
        size_t p = 0;
        while (true) {
            size_t c = record.find(',', p);
            f.push_back(record.substr(p, c == std::string_view::npos ? std::string_view::npos : c - p));
            if (c == std::string_view::npos) break;
            p = c + 1;
        }
        BotsStats s;
        int team = 0;
        // A record counts only if all six fields are good; the team must be 0 to 3 before it is
        // cast to the enum. A bad record is logged and dropped, and the rest are still read.
        if (f.size() != 6 || f[0].empty() || !ParseInt(f[1], s.Kills) || !ParseInt(f[2], s.Deaths) ||
            !ParseInt(f[3], s.Score) || !ParseInt(f[4], team) || !ParseInt(f[5], s.ViewID) || team < 0 ||
            team > 3) {
            core::LogWarning(
                core::Format("Skipped a malformed bot statistics record: {0}", std::string(record)));
            continue;
        }
        s.Name = std::string(f[0]);
        s.m_Team = static_cast<Team>(team);
        BotsStatistics.push_back(s);
    }
    return static_cast<int>(BotsStatistics.size());
}

// The local half of every statistics change, used by the peer that causes it and by those that
// receive it. It sends nothing, so a received change is not echoed. Names without an entry are
// ignored.
void kx_AIMananger::ApplyStat(const std::string& botName, int value, uint8_t cmd) {
    auto it = std::find_if(BotsStatistics.begin(), BotsStatistics.end(),
                           [&](const BotsStats& s) { return s.Name == botName; });
    if (it == BotsStatistics.end()) return;
    const kx_GameData* data = kx_GameData::Instance();
    switch (cmd) {
        case kStatKill:
            it->Kills += 1;
            it->Score += data ? data->ScoreReward.ScorePerKill : 50;
            break;
        case kStatDeath:
            it->Deaths += 1;
            break;
        case kStatRemove: {
            // Copied first because erase invalidates the iterator, and the scoreboard still needs
            // the name.
            std::string name = it->Name;
            BotsStatistics.erase(it);
            if (kx_Scoreboard* board = kx_Scoreboard::Instance()) board->RemoveUIBot(name);
            core::LogMessage("bot remove");
            break;
        }
        case kStatView: {
            it->ViewID = value;
            // Identity and listeners work from a copy, which stays valid even if a listener
            // changes the table. The ID is stored even when its body has not arrived yet;
            // OnBotCreated handles the body later.
            BotsStats copy = *it;
            if (kx_AIShooterAgent* bot = GetBot(value)) bot->SetIdentity(copy.Name, copy.m_Team);
            OnBotStatUpdate().Raise(copy);
            break;
        }
        default:
            break;
    }
}

// Counts the kill here and then tells the others, so the sender must not receive its own message.
// A name without an entry, such as a human's, changes and sends nothing.
void kx_AIMananger::SetBotKill(const std::string& killer) {
    if (!FindStats(killer)) return;
    ApplyStat(killer, 0, kStatKill);
    if (net::NetworkView* view = View())
        view->Rpc("SyncBotStat", net::RpcTarget::Others, killer, 0, static_cast<uint8_t>(kStatKill));
}

void kx_AIMananger::SetBotDeath(const std::string& killed) {
    if (!FindStats(killed)) return;
    ApplyStat(killed, 0, kStatDeath);
    if (net::NetworkView* view = View())
        view->Rpc("SyncBotStat", net::RpcTarget::Others, killed, 0, static_cast<uint8_t>(kStatDeath));
}

// The name is used again after the entry is erased, so callers must not pass a reference to the
// entry's own Name.
void kx_AIMananger::DeleteBot(const std::string& Name) {
    if (!FindStats(Name)) return;
    ApplyStat(Name, 0, kStatRemove);
    if (!isMaster()) return;  // every peer drops the entry itself; the master's word reaches the rest
    if (net::NetworkView* view = View())
        view->Rpc("SyncBotStat", net::RpcTarget::Others, Name, 0, static_cast<uint8_t>(kStatRemove));
}

void kx_AIMananger::SyncBotStat(std::string botName, int value, uint8_t cmd,
                                const net::NetworkMessageInfo& info) {
    // Bot control belongs to the master; a kill may also come from the peer of the human a bot killed.
    if (!info.senderIsMaster && cmd != kStatKill) return;
    ApplyStat(botName, value, cmd);
}

void kx_AIMananger::OnPlayerEnteredRoom(const net::Player& player) {
    // Only the master answers, so a joiner gets one table, and it goes to that player alone.
    if (!net::Network::IsMasterClient() || player.isLocal) return;
    if (net::NetworkView* view = View()) view->RpcTo("SyncAllBotsStats", player.actor, StatsText());
}

void kx_AIMananger::SyncAllBotsStats(std::string stats, const net::NetworkMessageInfo& info) {
    int count = ParseStats(stats);
    core::LogMessage(core::Format("Received bot info count: {0}", count));
    hasMasterInfo = true;
    // A body made after the master wrote the text (a respawn in flight) is newer than the text.
    for (BotsStats& s : BotsStatistics) {
        for (const auto& ref : AllBots) {
            kx_AIShooterAgent* bot = ref.Get();
            if (!bot || bot->death || bot->AIName != s.Name) continue;
            if (net::NetworkView* v = GetNetworkView(bot->gameObject())) s.ViewID = v->ViewId();
        }
        if (kx_AIShooterAgent* bot = GetBot(s.ViewID)) bot->SetIdentity(s.Name, s.m_Team);
    }
    OnMaterStatsReceived().Raise(BotsStatistics);
}

// ------------------------------------------------------------------------------------------------
// Credit

void kx_AIMananger::CreditLocalKill(const std::string& botName, const std::string& weaponName,
                                    bool headshot) {
    // Works for the local player only, so it belongs on the killer's peer. Without game data a
    // kill is worth 50 and a headshot adds 25, giving 75.
    const net::Player* local = net::Network::LocalPlayer();
    if (!local) return;
    const kx_GameData* data = kx_GameData::Instance();
    int score = data ? data->ScoreReward.ScorePerKill : 50;
    if (headshot) score += data ? data->ScoreReward.ScorePerHeadShot : 25;
    std::string team = ToString(PlayerProperties::GetPlayerTeam(local));
    kx_EventHandler::KillEvent(local->nickname, botName, weaponName, team, SpecialGunID::SuicideOrBotEntry,
                               20);
    if (headshot)
        if (kx_GameManager* gm = kx_GameManager::Instance()) gm->Headshots += 1;
    PlayerProperties::PostKill(local, 1);
    LocalKillInfo kill;
    kill.Killed = botName;
    kill.Weapon = weaponName;
    kill.HeadShot = headshot;
    kx_EventHandler::OnKillEvent(kill);
    PlayerProperties::PostScore(local, score);
}

void kx_AIMananger::BotKillFeed(const std::string& killer, const std::string& killed, const std::string& how,
                                Team team) {
    kx_EventHandler::KillEvent(killer, killed, how, ToString(team), SpecialGunID::SuicideOrBotEntry, 20);
}

void kx_AIMananger::OnBotKilledScore(kx_AIShooterHealth& bot) {
    // A bot's death scores for the other team in team deathmatch only, as a player's kill does.
    if (GetGameMode() != GameMode::TDM || !bot.Agent) return;
    // Recon's loss goes to Delta; a bot of any other team scores for Recon.
    Team other = bot.Agent->AITeam == Team::Recon ? Team::Delta : Team::Recon;
    PlayerProperties::SetTeamScore(net::Network::Room(), other);
}

namespace {
// The team of the player whose body a damage manager belongs to.
Team BodyTeam(const kx_PlayerDamageManager& body) {
    return PlayerProperties::GetPlayerTeam(net::Network::FindPlayer(body.OwnerActor()));
}
}  // namespace

void kx_AIMananger::OnBotShotHit(kx_AIShooterAgent& bot, eng::GameObject& object, const AIShotData& shot,
                                 eng::Vector3 point) {
    // A hit box of a body, else the body itself (its movement capsule).
    auto* part = object.GetComponent<kx_BodyPart>();
    // A body part names its owner directly; for any other collider the owner is searched among the
    // parents. Hits on scenery find no owner and end here.
    kx_PlayerDamageManager* body =
        part ? part->HealtScript.Get() : object.GetComponentInParent<kx_PlayerDamageManager>();
    if (!body || body->dead) return;
    // In team modes a bot's bullet spares the bodies of its own team.
    if (!isOneTeamMode() && BodyTeam(*body) == bot.AITeam) return;
    if (part) {
        part->GetDamage(shot.Damage, bot.AIName, DamageCause::Bot, shot.Position, shot.WeaponID);
        return;
    }
    // No body part was hit, so the damage record is filled in here and given to the body directly.
    DamageData e;
    e.Damage = shot.Damage;
    e.From = bot.AIName;
    e.Cause = DamageCause::Bot;
    e.Direction = shot.Position;
    e.GunID = shot.WeaponID;
    body->GetDamage(e);
}

void kx_AIMananger::OnBotGrenade(kx_AIShooterAgent& bot, eng::GameObject& grenade, const AIShotData& shot) {
    net::NetworkView* view = GetNetworkView(bot.gameObject());
    // A grenade without the component is left as it is; a bot without a network view is recorded
    // as 0.
    if (auto* g = grenade.GetComponent<kx_AIGrenade>()) g->SetUp(shot, bot, view ? view->ViewId() : 0);
}

// The human side of a blast whose bot side is in kx_AIGrenade::Explode, which calls this only for
// the copy that deals damage.
void kx_AIMananger::OnBotBlast(kx_AIGrenade& grenade, eng::Vector3 at) {
    std::vector<kx_PlayerDamageManager*> hurt;  // one blast per body, whatever number of hit boxes
    bool oneTeam = isOneTeamMode();
    for (phys::Collider* c : phys::Physics::OverlapSphere(at, grenade.explosionRadius)) {
        auto* part = c->gameObject().GetComponent<kx_BodyPart>();
        kx_PlayerDamageManager* body = part ? part->HealtScript.Get() : nullptr;
        if (!body || body->dead || std::find(hurt.begin(), hurt.end(), body) != hurt.end()) continue;
        // Marked before the team and damage tests, so a spared body is not tested again for each
        // further part.
        hurt.push_back(body);
        if (!oneTeam && BodyTeam(*body) == grenade.AITeam) continue;
        // Measured to the body's root, not to the part found, so all parts give one result: at 3
        // from a blast of radius 6 and damage 100 it is 50.
        int damage = grenade.DamageAt(eng::Vector3::Distance(at, body->transform().position()));
        if (damage <= 0) continue;
        DamageData e;
        e.Damage = static_cast<float>(damage);
        e.From = grenade.BotName;
        e.Cause = DamageCause::Explosion;
        e.Direction = at;
        const kx_GameData* data = kx_GameData::Instance();
        // A negative ID, or missing game data, becomes 0.
        e.GunID = data ? std::max(0, data->GetWeaponID("Frag Grenade")) : 0;
        body->GetDamage(e);
    }
}

void RegisterAIManagerTypes(eng::ComponentRegistry& reg) {
    reg.Struct<kx_AIMananger::PlayersSlots>("PlayersSlots")
        .Field("Player", &kx_AIMananger::PlayersSlots::Player)
        .Field("Bot", &kx_AIMananger::PlayersSlots::Bot);
    // The team is registered as "Team" although the member is m_Team, so renaming the member
    // leaves the registered name alone.
    reg.Struct<kx_AIMananger::BotsStats>("BotsStats")
        .Field("Name", &kx_AIMananger::BotsStats::Name)
        .Field("Kills", &kx_AIMananger::BotsStats::Kills)
        .Field("Deaths", &kx_AIMananger::BotsStats::Deaths)
        .Field("Score", &kx_AIMananger::BotsStats::Score)
        .Field("Team", &kx_AIMananger::BotsStats::m_Team)
        .Field("ViewID", &kx_AIMananger::BotsStats::ViewID);
    reg.Component<kx_AIMananger>("kx_AIMananger")
        .Field("BotsNames", &kx_AIMananger::BotsNames)
        .Field("SpawnPoints", &kx_AIMananger::SpawnPoints);
}
