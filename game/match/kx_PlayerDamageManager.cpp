/*
 * Keeps the health of one networked player body and carries it from hit to death. GetDamage or
 * GetFallDamage sends a hit to all peers as SyncDamage, and each peer checks size, sender and
 * cause before lowering its own copy. Only the owner's peer turns zero health into a death: it
 * sends SyncDeath and runs Die, and the others run Die on receipt. Start has to set the health and
 * the remaining spawn protection first, since a protected body takes no damage. Between hits,
 * OnUpdate regenerates the owner's health and publishes it.
 */
#include "game/match/kx_PlayerDamageManager.h"

#include <algorithm>
#include <cmath>

#include "game/core/kx_GameData.h"
#include "game/hud/kx_UIReferences.h"
#include "game/match/MatchRecord.h"
#include "game/match/MatchTexts.h"
#include "game/match/PlayerProperties.h"
#include "game/match/PropertiesKeys.h"
#include "game/match/kx_BodyPart.h"
#include "game/match/kx_DamageIndicator.h"
#include "game/match/kx_EventHandler.h"
#include "game/match/kx_GameManager.h"
#include "game/match/kx_KillCamUI.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/ClipFields.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/CharacterController.h"

namespace {

// DamageCap gives these causes the MaxSelfDamage limit. Authorise lists the same three in its own
// switch, so a new self-inflicted cause has to be added in both places.
bool IsSelfCause(DamageCause cause) {
    return cause == DamageCause::FallDamage || cause == DamageCause::Self || cause == DamageCause::Fire;
}

// Actor 0 stands for no player (a bot, the map, a body without an owner), so it gives null without
// a lookup.
const net::Player* PlayerOf(int32_t actor) {
    return actor > 0 ? net::Network::FindPlayer(actor) : nullptr;
}

}  // namespace

void kx_PlayerDamageManager::Awake() {
    if (kx_GameData* data = kx_GameData::Instance()) HealthRegeneration = data->HealthRegeneration;
    // Full protection holds between Awake and Start, which then works out how much of it is left.
    protecTime = SpawnProtectedTime;
}

void kx_PlayerDamageManager::Start() {
    if (!isConnected()) return;
    health = maxHealth;
    // Protection runs from the moment the body was made, on every peer alike: a peer that sees
    // the body later (a joiner) counts only what is left of it.
    net::NetworkView* view = GetNetworkView(gameObject());
    double elapsed = 0;
    // The first instantiation value is read as the server time at which the body was made. Without
    // it the elapsed time stays 0 and the protection runs in full.
    if (view && !view->InstantiationData().empty()) {
        if (auto t = view->InstantiationData()[0].AsDouble())
            elapsed = std::max(0.0, net::Network::ServerTime() - *t);
    }
    // Whole seconds come off here and the fraction shortens the first tick below. With 5 s of
    // protection and a body 1.3 s old, 4 counts remain and the first comes after 0.7 s, so the
    // last falls at an age of 1.3 + 3.7 = 5 s.
    protecTime = SpawnProtectedTime - static_cast<int>(std::floor(elapsed));
    if (protecTime < 0) protecTime = 0;
    if (isLocalBody()) {
        kx_GameManager::Class().isAlive = true;
        // The object takes its player's nickname because VictimName reads it back for kill entries
        // and the match record.
        gameObject().SetName(LocalName());
        RefreshHealthDisplay();
    } else if (const net::Player* owner = PlayerOf(OwnerActor())) {
        gameObject().SetName(owner->nickname);
    }
    if (protecTime >= 1) {
        const double first = 1.0 - (elapsed - std::floor(elapsed));
        InvokeRepeating("OnProtectCount", first, 1.0, [this] { OnProtectCount(); });
        if (isLocalBody())
            if (auto* ui = kx_UIReferences::Instance())
                ui->SetSpawnProtection(protecTime, MatchTexts::Localized(127));
    }
    if (!isLocalBody()) kx_EventHandler::OnRemoteActorChange(transform(), true, true);
}

void kx_PlayerDamageManager::OnEnable() {
    // Only the local player's body listens to these events. The flag keeps a second enable from
    // subscribing again, which would send each hit twice.
    if (!isLocalBody() || isSuscribed) return;
    net::NetworkView* view = GetNetworkView(gameObject());
    if (view) kx_GameManager::Class().m_view = view->ViewId();
    kx_EventHandler::OnPickUp().Subscribe(this, [this](int amount) { OnPickUp(amount); });
    kx_EventHandler::OnRoundEnd().Subscribe(this, [this] { DamageEnabled = false; });
    kx_EventHandler::OnDamage().Subscribe(this, [this](const DamageData& e) { GetDamage(e); });
    isSuscribed = true;
}

void kx_PlayerDamageManager::OnDisable() {
    if (!isSuscribed) return;
    kx_EventHandler::OnPickUp().UnsubscribeOwner(this);
    kx_EventHandler::OnRoundEnd().UnsubscribeOwner(this);
    kx_EventHandler::OnDamage().UnsubscribeOwner(this);
    isSuscribed = false;
}

void kx_PlayerDamageManager::OnDestroy() {
    // While the world is being torn down there may be no current one, and the event is then
    // skipped.
    if (eng::World::CurrentOrNull()) kx_EventHandler::OnRemoteActorChange(transform(), false, true);
}

void kx_PlayerDamageManager::RegisterRpcs(net::RpcTable& rpcs) {
    // Who may cause which damage depends on the cause; SyncDamage checks it per call.
    rpcs.Add("SyncDamage", &kx_PlayerDamageManager::SyncDamage, net::RpcRule::Anyone);
    // These three calls publish what the owner alone decides, so the table limits them to the
    // owner; their handlers compare the sender as well.
    rpcs.Add("SyncDeath", &kx_PlayerDamageManager::SyncDeath, net::RpcRule::OwnerOnly);
    rpcs.Add("PickUpHealth", &kx_PlayerDamageManager::PickUpHealth, net::RpcRule::OwnerOnly);
    rpcs.Add("RpcSyncHealth", &kx_PlayerDamageManager::RpcSyncHealth, net::RpcRule::OwnerOnly);
}

// Compares actor numbers instead of asking isMine, which also holds for a view the master has
// adopted. An owner number of 0 or less never counts as local.
bool kx_PlayerDamageManager::isLocalBody() const {
    net::NetworkView* view = GetNetworkView(const_cast<eng::GameObject&>(gameObject()));
    return view && view->OwnerActor() > 0 && view->OwnerActor() == net::Network::LocalActor();
}

// A missing view and a negative number both become 0, so callers need a single test, owner > 0.
int32_t kx_PlayerDamageManager::OwnerActor() const {
    net::NetworkView* view = GetNetworkView(const_cast<eng::GameObject&>(gameObject()));
    return view ? std::max(0, view->OwnerActor()) : 0;
}

bool kx_PlayerDamageManager::isProtectionEnable() const {
    return protecTime > 0;
}

// The most that one hit of this cause may carry: the strongest weapon plus the highest body part
// bonus, which is added and not multiplied. A best gun of 60 and a top part of 40 give a cap of
// 100. An explosion gets MaxBlastDamage if that is higher, and without game data the weapon share
// is 0.
float kx_PlayerDamageManager::DamageCap(DamageCause cause) const {
    if (IsSelfCause(cause) || cause == DamageCause::Map) return MaxSelfDamage;
    float weapon = 0;
    if (kx_GameData* data = kx_GameData::Instance())
        for (const kx_GunInfo& gun : data->AllWeapons)
            weapon = std::max(weapon, static_cast<float>(gun.Damage));
    float bonus = 0;
    for (kx_BodyPart* part : gameObject().GetComponentsInChildren<kx_BodyPart>(true))
        bonus = std::max(bonus, part->multiplier);
    float cap = weapon + bonus;
    if (cause == DamageCause::Explosion) cap = std::max(cap, MaxBlastDamage);
    return cap;
}

// Runs on the peer that causes the damage. It filters by what this peer knows of the body and
// sends the request, but changes no health itself: that happens in SyncDamage, on this peer too.
bool kx_PlayerDamageManager::GetDamage(const DamageData& e) {
    kx_GameManager* gm = kx_GameManager::Instance();
    const bool waiting = gm && gm->GameMatchState == MatchState::Waiting;
    // Nothing more is dealt once this peer's round is over.
    const bool over = gm && gm->GameFinish;
    if (dead || !DamageEnabled || isProtectionEnable() || waiting || over) return false;
    net::NetworkView* view = GetNetworkView(gameObject());
    if (!view) return false;
    // Not buffered: a joiner takes the health from the owner instead.
    return view->Rpc("SyncDamage", net::RpcTarget::All, e.Damage, e.From, e.Cause, e.Direction, e.isHeadShot,
                     e.GunID, net::PlayerRef{net::Network::LocalActor()});
}

bool kx_PlayerDamageManager::GetFallDamage(float damage) {
    kx_GameManager* gm = kx_GameManager::Instance();
    if (dead || isProtectionEnable() || (gm && gm->GameMatchState == MatchState::Waiting)) return false;
    net::NetworkView* view = GetNetworkView(gameObject());
    if (!view) return false;
    // A fall has no shooter, so the position handed to the damage indicator is made up: 5 units
    // down and 1 back from the body, along its own axes.
    const eng::Vector3 from = transform().position() - transform().TransformDirection({0, 5, 1});
    return view->Rpc("SyncDamage", net::RpcTarget::All, damage, LocalName(), DamageCause::FallDamage, from,
                     false, SpecialGunID::FallDamage, net::PlayerRef{net::Network::LocalActor()});
}

// Decides whether the sender may cause this damage and who is credited with it. For players and
// self-inflicted damage the nickname known to the network replaces the name in the message, which
// is used only if that player is not found. A killerActor of 0 credits no player, as for bots and
// the map.
bool kx_PlayerDamageManager::Authorise(DamageCause cause, const std::string& killer,
                                       const net::NetworkMessageInfo& info, int32_t& killerActor,
                                       std::string& killerName) const {
    const int32_t owner = OwnerActor();
    switch (cause) {
        case DamageCause::Player:
        case DamageCause::Explosion: {
            // A bot's blast comes from the master, which simulates the bots, under the bot's name.
            const net::Player* sender = PlayerOf(info.sender);
            // A blast from the master under its own nickname, or under no name, does not match and
            // counts as the master's own below.
            if (cause == DamageCause::Explosion && info.senderIsMaster && sender &&
                killer != sender->nickname && !killer.empty()) {
                killerActor = 0;
                killerName = killer;
                return true;
            }
            killerActor = info.sender;
            killerName = sender ? sender->nickname : killer;
            return info.sender > 0;
        }
        case DamageCause::Bot:
            killerActor = 0;
            killerName = killer;
            return info.senderIsMaster;
        case DamageCause::Map:
            killerActor = 0;
            killerName = killer;
            // MakeDamageRepeting falls back to the Map cause, and the owner's peer may be the one
            // sending it.
            return info.senderIsMaster || info.sender == owner;
        case DamageCause::FallDamage:
        case DamageCause::Self:
        case DamageCause::Fire:
            // The victim is its own killer here; Die recognises a self-inflicted death by
            // killerActor being the owner.
            killerActor = owner;
            killerName = PlayerOf(owner) ? PlayerOf(owner)->nickname : killer;
            return owner > 0 && info.sender == owner;
    }
    // A cause value outside the switch is refused.
    return false;
}

// Runs on each peer that gets the request. The checks go from the body's state to the size, the
// sender and friendly fire, and only then are effects and health touched, so a refused call
// changes at most m_refused.
void kx_PlayerDamageManager::SyncDamage(float damage, std::string killer, DamageCause cause,
                                        eng::Vector3 direction, bool isHeatShot, int weaponID,
                                        net::PlayerRef /*requester*/, const net::NetworkMessageInfo& info) {
    if (dead || isProtectionEnable()) return;
    const int32_t owner = OwnerActor();
    // The owner may ask for its own death (a suicide asks for 500 under the Player cause).
    const bool ownRequest = info.sender == owner && owner > 0;
    // With a gun cap of 100 and a MaxSelfDamage of 200, a request for 500 from the owner is cut to
    // 200, while the same 500 from another sender is refused.
    const float cap = ownRequest ? std::max(DamageCap(cause), MaxSelfDamage) : DamageCap(cause);
    // A body may hurt itself beyond the cap (a long fall): that is only ever its own death.
    if (ownRequest && std::isfinite(damage) && damage > cap) damage = cap;
    // NaN needs the isfinite test, as both comparisons are false for it and it would then spoil
    // the health for good. A negative amount would heal.
    if (!std::isfinite(damage) || damage < 0 || damage > cap) {
        ++m_refused;
        core::LogWarning(core::Format("Damage of {0} refused: out of range (cap {1})", damage, cap));
        return;
    }
    int32_t killerActor = 0;
    std::string killerName;
    if (!Authorise(cause, killer, info, killerActor, killerName)) {
        ++m_refused;
        core::LogWarning(core::Format("Damage by {0} from actor {1} refused: that sender may not cause it",
                                      ToString(cause), info.sender));
        return;
    }
    // Receivers check friendly fire too, whatever the sender's peer decided.
    if (killerActor > 0 && killerActor != owner && !isOneTeamMode() && net::Network::Room() &&
        !net::Network::Room()->properties.GetBool(PropertiesKeys::RoomFrienlyFire, false)) {
        const Team a = PlayerProperties::GetPlayerTeam(PlayerOf(killerActor));
        const Team b = PlayerProperties::GetPlayerTeam(PlayerOf(owner));
        // Only Delta and Recon count as sides: two players who are both Team::All are not
        // team-mates to this check.
        if ((a == Team::Delta || a == Team::Recon) && a == b) {
            ++m_refused;
            return;
        }
    }
    const bool local = isLocalBody();
    if (DamageEnabled) {
        if (health > 0 && local) {
            // Health is still the value from before this hit. With 60 of 100 left, a frame of 0.02
            // s and 30 damage, the overlay target rises by (40 × 0.02 × 3.14159265 + 30) × 0.2,
            // about 6.5.
            damageAlphaValue +=
                ((maxHealth - health) * static_cast<float>(eng::Time::deltaTime()) * 3.14159265f + damage) *
                0.2f;
            kx_EventHandler::PlayerLocalShakeEvent(ShakeAmount, ShakeTime, 0.25f, false);
            if (auto* ui = kx_UIReferences::Instance())
                if (ui->DamageIndicator)
                    if (auto* indicator = ui->DamageIndicator->GetComponent<kx_DamageIndicator>())
                        indicator->AttackFrom(direction);
            // Each such hit starts the wait for regeneration in OnUpdate afresh.
            TimeToRegenerate = StartRegenerateIn;
        }
        PlayHitSound(cause);
    }
    if (health > 0) {
        health -= damage;
        // The last hit that lowers the health gets the kill: the death below reports these two
        // fields.
        m_LastShot = killerName;
        m_LastShotActor = killerActor;
        if (local) RefreshHealthDisplay();
    }
    // The owner decides the death and tells the others: the health copies of other peers can lag
    // behind the owner's regeneration, and a death must happen everywhere or nowhere.
    if (health <= 0) {
        // On the other peers the copy stops at 0 while dead stays false, so a later health message
        // from the owner can still raise it.
        health = 0;
        if (local) {
            // Sent to Others because the owner runs Die itself right after, without waiting for
            // the network.
            if (net::NetworkView* view = GetNetworkView(gameObject()))
                view->Rpc("SyncDeath", net::RpcTarget::Others, m_LastShotActor, m_LastShot, isHeatShot, cause,
                          weaponID, direction);
            Die(m_LastShotActor, m_LastShot, isHeatShot, cause, weaponID, direction);
            kx_GameManager::Class().isAlive = false;
            kx_EventHandler::PlayerLocalDeathEvent();
        }
    }
}

void kx_PlayerDamageManager::SyncDeath(int32_t killerActor, std::string killer, bool isHeatShot,
                                       DamageCause cause, int weaponID, eng::Vector3 hitPos,
                                       const net::NetworkMessageInfo& info) {
    // A second Die would record and score the same kill again, so a body already dead ignores the
    // message.
    if (dead || info.sender != OwnerActor()) return;
    health = 0;
    Die(killerActor, killer, isHeatShot, cause, weaponID, hitPos);
}

std::string kx_PlayerDamageManager::VictimName() const {
    return gameObject().name();
}

// Runs once per body on a peer, called by SyncDamage for the owner and by SyncDeath elsewhere. The
// match record and the hiding of the body are common to all peers. After that the victim's peer
// counts the death and schedules the removal, the killer's peer counts the kill, and the rest do
// nothing more.
void kx_PlayerDamageManager::Die(int32_t killerActor, const std::string& killer, bool isHeat,
                                 DamageCause cause, int gunID, eng::Vector3 hitPos) {
    // From here on hits, pick-ups, regeneration and health messages are ignored for this body.
    dead = true;
    if (auto* cc = gameObject().GetComponent<phys::CharacterController>()) cc->SetEnabled(false);
    const int32_t owner = OwnerActor();
    kx_GameManager* gm = kx_GameManager::Instance();
    // In this mode each peer that runs Die reports the death to its own kx_GameManager, not just
    // the victim's peer.
    if (gm && GetGameMode() == GameMode::BR)
        if (const net::Player* p = PlayerOf(owner)) gm->IncreaseDeath(*p);

    // The name of the cause stands in when no gun was involved or gunID finds none, so the kill
    // entry still has a text.
    std::string weapon = ToString(cause);
    if (cause == DamageCause::Player || cause == DamageCause::Bot || cause == DamageCause::Explosion) {
        if (kx_GameData* data = kx_GameData::Instance())
            if (const kx_GunInfo* gun = data->GetWeapon(gunID)) weapon = gun->Name;
    }
    MatchKillRecord record;
    record.time = eng::Time::time();
    record.killerActor = killerActor;
    record.killer = killer;
    record.victimActor = owner;
    record.victim = VictimName();
    record.gunID = gunID;
    record.headshot = isHeat;
    record.cause = cause;
    MatchRecord::Current().kills.push_back(record);

    // Every child of the body goes dark: what is left to see is the ragdoll.
    for (eng::Transform* child : transform().children()) child->gameObject().SetActive(false);

    const std::string myTeam = ToString(PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer()));
    if (isLocalBody()) {
        AddDeath();
        if (auto* ui = kx_UIReferences::Instance()) ui->OnKillCam(true, killer, gunID);
        if (auto* panel = kx_KillCamUI::Instance()) panel->Show(killer, gunID);
        // The victim's peer announces only deaths that no other player caused. A kill by a player
        // is announced by AddKill on the killer's peer, so it does not appear twice.
        if (killerActor == owner) {
            kx_EventHandler::KillEvent(LocalName(), "",
                                       MatchTexts::Localized(cause == DamageCause::FallDamage ? 20 : 19),
                                       myTeam, SpecialGunID::SuicideOrBotEntry, 20);
        } else if (cause == DamageCause::Bot || killerActor == 0) {
            // Map damage may come without a name, and then no entry is raised.
            if (!killer.empty()) {
                kx_EventHandler::KillEvent(killer, VictimName(), weapon, myTeam,
                                           SpecialGunID::SuicideOrBotEntry, 20);
                if (cause == DamageCause::Bot || cause == DamageCause::Explosion)
                    kx_EventHandler::BotKillEvent(killer, VictimName(), gunID);
            }
        }
        eng::GameObject* body = &gameObject();
        // The delayed call holds a Ref and not the pointer: if the body is gone before the 0.15 s
        // are over, Get gives null and nothing is destroyed.
        eng::Ref<eng::GameObject> bodyRef(body);
        Invoke("RemoveBody", 0.15, [bodyRef] {
            if (eng::GameObject* b = bodyRef.Get()) net::Network::Destroy(*b);
        });
    } else if (killerActor > 0 && killerActor == net::Network::LocalActor() && killerActor != owner) {
        AddKill(isHeat, weapon, gunID);
    }
}

// Runs on the killer's peer but on the victim's body: the local player is the killer, and
// VictimName gives the one killed. As no other peer gets here, each kill is scored once.
void kx_PlayerDamageManager::AddKill(bool m_heat, const std::string& m_weapon, int W_id) {
    kx_GameData* data = kx_GameData::Instance();
    kx_GameManager* gm = kx_GameManager::Instance();
    const std::string myTeam = ToString(PlayerProperties::GetPlayerTeam(net::Network::LocalPlayer()));
    if (m_heat) {
        if (gm) gm->Headshots++;
        // The headshot entry carries HeadshotEntry in place of the gun's id, so the text in
        // brackets is what still names the weapon.
        const std::string text = core::Format("{0} [{1}]", MatchTexts::Localized(16), m_weapon);
        kx_EventHandler::KillEvent(LocalName(), VictimName(), text, myTeam, SpecialGunID::HeadshotEntry, 30);
    } else {
        const std::string text = core::Format("{0} [{1}]", MatchTexts::Localized(15), m_weapon);
        kx_EventHandler::KillEvent(LocalName(), VictimName(), text, myTeam, W_id, 30);
    }
    const net::Player* me = net::Network::LocalPlayer();
    PlayerProperties::PostKill(me, 1);
    // Without game data a kill brings 50 and a headshot 25 more, 75 in all.
    int score = data ? data->ScoreReward.ScorePerKill : 50;
    if (m_heat) score += data ? data->ScoreReward.ScorePerHeadShot : 25;
    LocalKillInfo info;
    info.Killed = VictimName();
    info.Weapon = m_weapon;
    info.HeadShot = m_heat;
    kx_EventHandler::OnKillEvent(info);
    PlayerProperties::PostScore(me, score);
    if (GetGameMode() == GameMode::TDM) {
        if (gm) gm->AddTeamKill(PlayerProperties::GetPlayerTeam(me));
    }
}

void kx_PlayerDamageManager::AddDeath() {
    PlayerProperties::PostDeaths(net::Network::LocalPlayer(), 1);
}

// Each peer counts down its own copy. The display is updated before the stop, so it receives the
// final 0 too.
void kx_PlayerDamageManager::OnProtectCount() {
    protecTime -= 1;
    if (isLocalBody())
        if (auto* ui = kx_UIReferences::Instance())
            ui->SetSpawnProtection(protecTime, MatchTexts::Localized(127));
    if (protecTime <= 0) {
        protecTime = 0;
        CancelInvoke("OnProtectCount");
    }
}

// For other players' bodies this refreshes only DamageEnabled, each frame, so that a change of
// team or room setting takes effect; their health moves through messages alone.
void kx_PlayerDamageManager::OnUpdate() {
    if (!isLocalBody()) {
        // A team-mate's body can be hurt from here only when the room allows friendly fire.
        const net::Player* owner = PlayerOf(OwnerActor());
        const net::Player* me = net::Network::LocalPlayer();
        const bool mate = owner && me && !isOneTeamMode() &&
                          PlayerProperties::GetPlayerTeam(owner) == PlayerProperties::GetPlayerTeam(me);
        const net::CurrentRoom* room = net::Network::Room();
        // Without a room the setting cannot be read, and a team-mate then stays protected.
        DamageEnabled = !mate || (room && room->properties.GetBool(PropertiesKeys::RoomFrienlyFire, false));
        return;
    }
    if (dead) return;
    const float dt = static_cast<float>(eng::Time::deltaTime());
    if (HealthRegeneration && health < maxHealth) {
        // The wait runs 1.15 times as fast as the clock, so a StartRegenerateIn of 4 lasts about
        // 3.5 s. After it, health rises by RegenerationSpeed points per second up to maxHealth.
        if (TimeToRegenerate > 0) {
            TimeToRegenerate -= dt * 1.15f;
        } else {
            health = std::min(maxHealth, health + dt * RegenerationSpeed);
        }
        const float now = static_cast<float>(eng::Time::time());
        // The stored time lies one second ahead and has to be passed by more than another second:
        // after a send at 10.0 it holds 11.0, and the next send comes just after 12.0. This spares
        // the network a message per frame.
        if (now - nextHealthSend > 1) {
            nextHealthSend = now + 1;
            if (net::NetworkView* view = GetNetworkView(gameObject()))
                view->Rpc("PickUpHealth", net::RpcTarget::Others, health);
        }
        RefreshHealthDisplay();
    }
    // The red overlay eases towards the damage taken, which wears off.
    if (damageAlphaValue > 0) {
        // A frame of 0.02 s closes 12% of the gap; the limit of 1 prevents overshoot in frames
        // longer than a sixth of a second. The target itself falls by 1 per second.
        m_overlay += (damageAlphaValue - m_overlay) * std::min(1.0f, dt * 6);
        damageAlphaValue = std::max(0.0f, damageAlphaValue - dt);
    } else {
        m_overlay = 0;
    }
    if (auto* ui = kx_UIReferences::Instance()) ui->SetDamageOverlay(m_overlay);
}

void kx_PlayerDamageManager::RefreshHealthDisplay() {
    // The factor turns health into a position on the gradient: 75 gives 0.75.
    CurColor = HealthColorGradient.Evaluate(std::clamp(health, 0.0f, 900.0f) * 0.01f);
    if (auto* ui = kx_UIReferences::Instance()) ui->SetHealth(health, maxHealth, CurColor);
}

void kx_PlayerDamageManager::PlayHitSound(DamageCause cause) {
    const auto& clips =
        cause == DamageCause::FallDamage || cause == DamageCause::Fire ? InjuredSounds : HitsSound;
    // An empty list has no index to draw, so the hit stays silent.
    if (clips.empty()) return;
    // Sounds draw from the presentation stream, so they never shift gameplay.
    core::Random& random = eng::World::Current().PresentationRandom();
    eng::AudioSource::PlayClipAtPoint(
        clips[static_cast<size_t>(random.Range(0, static_cast<int>(clips.size())))], transform().position(),
        1);
}

// Only the living local body takes a pick-up. The message carries the resulting health and not the
// amount, so receivers set their copy without knowing the earlier value.
void kx_PlayerDamageManager::OnPickUp(int amount) {
    if (!isLocalBody() || dead) return;
    health = std::min(health + static_cast<float>(amount), maxHealth);
    RefreshHealthDisplay();
    if (net::NetworkView* view = GetNetworkView(gameObject()))
        view->Rpc("PickUpHealth", net::RpcTarget::OthersBuffered, health);
}

// t_amount is the whole new health, sent after pick-ups and also during regeneration. A value of 0
// does not kill here, as deaths arrive through SyncDeath.
void kx_PlayerDamageManager::PickUpHealth(float t_amount, const net::NetworkMessageInfo& info) {
    // Only the owner publishes its body's health.
    if (dead || info.sender != OwnerActor() || !std::isfinite(t_amount)) return;
    health = std::clamp(t_amount, 0.0f, maxHealth);
}

void kx_PlayerDamageManager::RpcSyncHealth(float _h, const net::NetworkMessageInfo& info) {
    // Same rules as in PickUpHealth, and the message must also have come through this body's own
    // view.
    if (dead || info.view != GetNetworkView(gameObject()) || info.sender != OwnerActor() ||
        !std::isfinite(_h))
        return;
    health = std::clamp(_h, 0.0f, maxHealth);
}

// Each living owner sends its health to the newcomer alone: earlier hits are not replayed, and
// Start gives the newcomer's copy full health.
void kx_PlayerDamageManager::OnPlayerEnteredRoom(const net::Player& player) {
    if (!isLocalBody() || dead) return;
    if (net::NetworkView* view = GetNetworkView(gameObject()))
        view->RpcTo("RpcSyncHealth", player.actor, health);
}

// Goes the usual way through GetDamage, so spawn protection, a waiting match or a finished round
// refuses it. Authorise then names the sender, who is the owner, as killer, and Die treats the
// death as self-inflicted.
void kx_PlayerDamageManager::Suicide() {
    if (!isLocalBody() || !kx_GameManager::Class().isAlive) return;
    DamageData e;
    e.Damage = 500;
    e.From = LocalName();
    e.Direction = transform().position();
    e.isHeadShot = false;
    e.Cause = DamageCause::Player;
    GetDamage(e);
}

// The first hit is sent at once and the next ones every `each` seconds until CancelRepetingDamage.
// The amount is cut to whole points: 12.7 becomes 12, and anything below 1 becomes 0.
void kx_PlayerDamageManager::DoRepetingDamage(float damage, float each, std::optional<DamageData> info) {
    m_RepetingDamage = static_cast<int>(damage);
    RepetingDamageInfo = std::move(info);
    MakeDamageRepeting();
    InvokeRepeating("MakeDamageRepeting", each, each, [this] { MakeDamageRepeting(); });
}

void kx_PlayerDamageManager::CancelRepetingDamage() {
    // The name has to match the one given to InvokeRepeating, or the hits go on.
    CancelInvoke("MakeDamageRepeting");
}

void kx_PlayerDamageManager::MakeDamageRepeting() {
    DamageData e;
    if (RepetingDamageInfo)
        e = *RepetingDamageInfo;
    else {
        e.Cause = DamageCause::Map;
        e.Direction = {0, 0, 0};
    }
    // The stored amount replaces any Damage the given info carried. GetDamage judges each hit
    // anew, so those during protection or after death are dropped.
    e.Damage = static_cast<float>(m_RepetingDamage);
    GetDamage(e);
}

// Ties field names to the members of the damage components. The strings are separate from the
// member names: renaming a member leaves its field name as it is, and a new member is not
// registered until it is listed here.
void RegisterDamageComponents(eng::ComponentRegistry& reg) {
    RegisterDamageTypes(reg);
    auto manager = reg.Component<kx_PlayerDamageManager>("kx_PlayerDamageManager");
    manager.Field("DamageEnabled", &kx_PlayerDamageManager::DamageEnabled)
        .Field("health", &kx_PlayerDamageManager::health)
        .Field("maxHealth", &kx_PlayerDamageManager::maxHealth)
        .Field("StartRegenerateIn", &kx_PlayerDamageManager::StartRegenerateIn)
        .Field("RegenerationSpeed", &kx_PlayerDamageManager::RegenerationSpeed)
        .Field("SpawnProtectedTime", &kx_PlayerDamageManager::SpawnProtectedTime)
        .Field("DeathIconShowTime", &kx_PlayerDamageManager::DeathIconShowTime)
        .Field("DeathIcon", &kx_PlayerDamageManager::DeathIcon)
        .Field("DeathIconTemplate", &kx_PlayerDamageManager::DeathIconTemplate)
        .Field("ShakeTime", &kx_PlayerDamageManager::ShakeTime)
        .Field("ShakeAmount", &kx_PlayerDamageManager::ShakeAmount)
        .Field("HealthColorGradient", &kx_PlayerDamageManager::HealthColorGradient)
        .Field("KillCamTemplate", &kx_PlayerDamageManager::KillCamTemplate)
        .Field("MaxBlastDamage", &kx_PlayerDamageManager::MaxBlastDamage)
        .Field("MaxSelfDamage", &kx_PlayerDamageManager::MaxSelfDamage);
    eng::ClipField(manager, "HitsSound", &kx_PlayerDamageManager::HitsSound);
    eng::ClipField(manager, "InjuredSounds", &kx_PlayerDamageManager::InjuredSounds);
    reg.Component<kx_DamageIndicator>("kx_DamageIndicator")
        .Field("Picture", &kx_DamageIndicator::Picture)
        .Field("Pivot", &kx_DamageIndicator::Pivot);
    reg.Component<kx_BodyPart>("kx_BodyPart")
        .Field("multiplier", &kx_BodyPart::multiplier)
        .Field("HealtScript", &kx_BodyPart::HealtScript)
        .Field("TakeHeatShot", &kx_BodyPart::TakeHeatShot);
}
