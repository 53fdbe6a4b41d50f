/*
 * Arms a bot, fires its gun, reloads and throws grenades. The owning peer decides everything:
 * Start picks a weapon, and Fire passes its gates, casts the ray that deals the damage, then sends
 * RpcFire so the other peers replay tracer, flash and sound without harm. Reloads and grenades
 * follow the same split through RpcReload and FireGrenadeRPC. attackTime, canFire, bullets and
 * FollowingShoots pace the gun and are shared between Fire and the tasks it starts. SelectWeapon
 * must have run before a shot, since Weapon() returns null for an index outside the list.
 */
#include "game/ai/kx_AIShooterWeapon.h"

#include <cmath>

#include "game/ai/kx_AIHitBox.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "game/ai/kx_AIShooterHealth.h"
#include "game/core/kx_GameData.h"
#include "game/core/kx_ObjectPooling.h"
#include "game/weapons/kx_Bullet.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Templates.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/engine/presentation/AudioSource.h"
#include "platform/engine/presentation/ClipFields.h"
#include "platform/engine/presentation/Effects.h"
#include "platform/net/engine/Network.h"
#include "platform/net/engine/NetworkView.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

using eng::Vector3;

namespace {
constexpr float kLaunchSpeed = 15;

// The scene's pool, when it has copies of `name`: a bullet the pool lacks is skipped without asking
// (and without an error line per shot).
kx_ObjectPooling* PoolWith(const std::string& name) {
    kx_ObjectPooling* pool = kx_ObjectPooling::Instance();
    if (!pool) return nullptr;
    for (const PoolObject& entry : pool->PoolObjectList)
        if (entry.Name == name) return pool;
    return nullptr;
}
constexpr float kLaunchSpeedSq = kLaunchSpeed * kLaunchSpeed;
constexpr float kShotRange = 200;

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

// Finds the velocity that carries a body from `from` to `target` under constant gravity at launch
// speed 15. Zero comes back when the input is not finite or no flight time can be found.
Vector3 AIGrenadeLaunchVelocity(Vector3 from, Vector3 target, Vector3 gravity) {
    Vector3 delta = target - from;
    if (!Finite(delta) || !Finite(gravity)) return Vector3::zero;
    float g2 = Vector3::Dot(gravity, gravity);
    if (g2 <= 0) {
        // Nothing bends the flight: throw along the straight line.
        float len = delta.magnitude();
        return len > 0 ? delta / len * kLaunchSpeed : Vector3::zero;
    }
    // With v = delta/t - gravity*t/2 and |v| = 15, the squared flight time solves a quadratic, and
    // b and the discriminant are its parts. The larger root is taken below, which gives the high
    // arc. For a target 10 units away on the level and gravity 10 down: b = 225, discriminant =
    // 40625, t is about 2.92, and the throw is about 3.42 forward and 14.6 up, which is speed 15
    // again.
    float b = Vector3::Dot(delta, gravity) + kLaunchSpeedSq;
    float discriminant = b * b - g2 * delta.sqrMagnitude();
    // Out of reach at this speed: 30 units on the level under gravity 10 gives 50625 - 90000. The
    // throw then goes towards the target with a fixed rise, 15 forward and 10.5 up, and falls
    // short.
    if (discriminant < 0) {
        Vector3 level{delta.x, 0, delta.z};
        float len = level.magnitude();
        level = len > 0 ? level / len : Vector3::zero;  // straight above: no level direction
        level.y = 0.7f;
        return level * kLaunchSpeed;
    }
    float t = std::sqrt(2 * (b + std::sqrt(discriminant)) / g2);
    // Written as a negated test so that a NaN from overflowing input ends here as well as a zero
    // time.
    if (!(t > 0)) return Vector3::zero;
    return delta / t - gravity * (t / 2);
}

const kx_AIShooterWeapon::AIWeapon* kx_AIShooterWeapon::Weapon() const {
    if (WeaponID < 0 || WeaponID >= static_cast<int>(m_AIWeapons.size())) return nullptr;
    return &m_AIWeapons[static_cast<size_t>(WeaponID)];
}

// Always yields a usable transform: the bot's own stands in when no weapon is selected or the
// weapon names no muzzle.
eng::Transform& kx_AIShooterWeapon::FirePoint() const {
    const AIWeapon* w = Weapon();
    if (w && w->FirePoint) return *w->FirePoint;
    return transform();
}

Vector3 kx_AIShooterWeapon::GetVelocity(Vector3 target) const {
    return AIGrenadeLaunchVelocity(transform().position(), target, phys::Physics::gravity());
}

float kx_AIShooterWeapon::Now() const {
    return static_cast<float>(eng::Time::time());
}

net::NetworkView* kx_AIShooterWeapon::View() const {
    return GetNetworkView(gameObject());
}

void kx_AIShooterWeapon::Awake() {
    if (!AI) AI = GetComponent<kx_AIShooterAgent>();
    if (!Anim) Anim = GetComponentInChildren<eng::Animator>(true);
    attackTime = Now();
}

void kx_AIShooterWeapon::Start() {
    attackTime = Now();
    // Only the owner rolls the weapon, so all peers show the same one. The call goes to All, which
    // makes this peer select it the same way; without a view it is selected directly.
    if (!isMine() || m_AIWeapons.empty()) return;  // no guns: nothing to choose or announce
    int id = world().Random().Range(0, static_cast<int>(m_AIWeapons.size()));
    if (net::NetworkView* view = View()) {
        view->Rpc("SyncAIWeapon", net::RpcTarget::All, id);
    } else {
        SelectWeapon(id);
    }
}

// Each of these reports a decision of the peer that simulates the bot, hence the master as the
// only accepted sender.
void kx_AIShooterWeapon::RegisterRpcs(net::RpcTable& rpcs) {
    rpcs.Add("SyncAIWeapon", &kx_AIShooterWeapon::SyncAIWeapon, net::RpcRule::MasterOnly);
    rpcs.Add("RpcFire", &kx_AIShooterWeapon::RpcFire, net::RpcRule::MasterOnly);
    rpcs.Add("FireGrenadeRPC", &kx_AIShooterWeapon::FireGrenadeRPC, net::RpcRule::MasterOnly);
    rpcs.Add("RpcReload", &kx_AIShooterWeapon::RpcReload, net::RpcRule::MasterOnly);
}

// The choice made in Start is not buffered, so a joiner has to be told it. -1 means nothing has
// been chosen yet.
void kx_AIShooterWeapon::OnPlayerEnteredRoom(const net::Player& player) {
    if (!net::Network::IsMasterClient() || WeaponID == -1) return;
    if (net::NetworkView* view = View()) view->RpcTo("SyncAIWeapon", player.actor, WeaponID);
}

void kx_AIShooterWeapon::SyncAIWeapon(int ID, const net::NetworkMessageInfo& info) {
    SelectWeapon(ID);
}

void kx_AIShooterWeapon::SelectWeapon(int ID) {
    // Checked before anything is stored, so a bad index leaves the present weapon, its magazine
    // and its model as they were.
    if (ID < 0 || ID >= static_cast<int>(m_AIWeapons.size())) {
        core::LogWarning(core::Format("Bot weapon {0} is not in the list of {1}; ignored.", ID,
                                      static_cast<int>(m_AIWeapons.size())));
        return;
    }
    WeaponID = ID;
    // Hide all models first and show the chosen one afterwards; the other order would hide it
    // again.
    for (auto& w : m_AIWeapons)
        if (w.WeaponObject) w.WeaponObject->SetActive(false);
    const AIWeapon& w = m_AIWeapons[static_cast<size_t>(ID)];
    bullets = w.Bullets;
    if (w.WeaponObject) w.WeaponObject->SetActive(true);
    if (Anim) {
        const kx_GameData* data = kx_GameData::Instance();
        const kx_GunInfo* info = data ? data->GetWeapon(w.GunID) : nullptr;
        // A gun missing from the catalogue leaves the animator's GunType at its former value.
        if (info) Anim->SetInteger("GunType", static_cast<int>(info->Type));
    }
}

void kx_AIShooterWeapon::SetUpperState(int state) {
    if (Anim) Anim->SetInteger("UpperState", state);
}

// Every call is a request that may be refused: while reloading, with an obstacle in the way, or
// before attackTime. Only Normal fire also needs the target in front; OnMove and Forced skip that
// test.
void kx_AIShooterWeapon::Fire(FireReason fireReason) {
    const AIWeapon* w = Weapon();
    if (!w || !canFire || !AI) return;
    if (AI->ObstacleBetweenTarget) return;
    if (fireReason == FireReason::Normal && !AI->playerInFront) return;
    float now = Now();
    if (now < attackTime) return;

    core::Random& random = world().Random();
    float targetDistance = AI->TargetDistance();
    // A grenade takes the place of the shot when one is left, the target is at least 12 units off
    // and six shots have been counted, and then only about 7 times in 100.
    if (Grenades >= 1 && targetDistance >= 12 && FollowingShoots >= 6 && random.Range(0, 200) >= 186) {
        StartTask(ThrowGrenade(false, Vector3::zero, Vector3::zero));
        attackTime = now + 3.3f;
        return;
    }

    SetUpperState(1);
    // Firing on the move is slower and uneven: an AttackRate of 0.2 gives a wait between 0.4 and 1
    // second instead of 0.2.
    float delay =
        fireReason == FireReason::OnMove ? random.Range(w->AttackRate * 2, w->AttackRate * 5) : w->AttackRate;
    attackTime = now + delay;

    // Aim and muzzle are read once, so the tracer, the ray and the message to the other peers
    // share the same two points.
    Vector3 target = AI->TargetPosition();
    eng::Transform& muzzle = FirePoint();
    Vector3 from = muzzle.position();
    // Fill this before ShowTracer and HitTest, which read damage, names and spread from it.
    // Position is the bot's place, not the muzzle's.
    m_BulletData.Damage = w->Damage;
    m_BulletData.isNetwork = false;
    m_BulletData.Position = transform().position();
    m_BulletData.WeaponID = w->GunID;
    m_BulletData.Spread = 2;
    m_BulletData.MaxSpread = 3;
    m_BulletData.Speed = 200;
    m_BulletData.LifeTime = 10;
    const kx_GameData* data = kx_GameData::Instance();
    const kx_GunInfo* gun = data ? data->GetWeapon(w->GunID) : nullptr;
    m_BulletData.WeaponName = gun ? gun->Name : w->Name;

    // The tracer comes from the pool; a name the pool lacks costs the tracer only, never the shot.
    if (kx_ObjectPooling* pool = PoolWith(w->BulletName)) {
        eng::GameObject* b = pool->Instantiate(w->BulletName, from, transform().root().rotation());
        bullet = b;
        // Equal points give no direction to look along, so the spawn rotation stays.
        if (b && target != from) b->transform().LookAt(target);
        if (b) ShowTracer(*b);
    }
    HitTest(from, target, *w);

    PlayShotEffects(*w, true);
    bullets -= 1;
    FollowingShoots += 1;
    ++m_shots;
    if (net::NetworkView* view = View()) view->Rpc("RpcFire", net::RpcTarget::Others, from, target);

    // canFire shuts the gate until ReloadTask opens it again, so an empty magazine cannot be fired
    // or start a second reload.
    if (bullets <= 0) {
        canFire = false;
        StartTask(ReloadTask(), "reload");
    } else if (FollowingShoots >= 6 && random.Range(0, 15) >= 13) {
        attackTime += random.Range(0.01f, 5.0f);
        FollowingShoots = 0;
    }
    m_isFiring = true;
}

void kx_AIShooterWeapon::HitTest(Vector3 from, Vector3 to, const AIWeapon& weapon) {
    Vector3 dir = to - from;
    if (dir.sqrMagnitude() < 1e-8f) return;
    // The shot's scatter: up to MaxSpread degrees off the aim line.
    core::Random& random = world().Random();
    // A Spread of 2 means a half angle of 1 degree, whose tangent is about 0.0175. Added to a unit
    // direction, that turns the shot by at most about 1 degree, or some 0.9 units at a distance of
    // 50.
    Vector3 spread = random.insideUnitSphere() * std::tan(m_BulletData.Spread * 0.5f * 3.14159265f / 180);
    dir = (dir.normalized() + spread).normalized();
    phys::RaycastHit hit;
    // Triggers do not stop the ray, and with nothing in HitLayers within 200 units the shot is
    // simply a miss.
    if (!phys::Physics::Raycast(from, dir, hit, kShotRange, HitLayers, phys::QueryTriggerInteraction::Ignore))
        return;
    eng::GameObject* object = hit.gameObject();
    if (!object) return;
    if (auto* box = object->GetComponent<kx_AIHitBox>()) {
        // Own hit boxes never stop the shot's damage elsewhere: a bot cannot hurt itself.
        if (box->AI && &box->AI->gameObject() == &gameObject()) return;
        box->OnHit(m_BulletData.Damage, m_BulletData.WeaponName, from, *this);
        return;
    }
    // Whatever has no bot hit box is left to the agent, which receives the full damage data and
    // the point of impact.
    if (AI) AI->OnShotHitOther(*object, m_BulletData, hit.point);
}

void kx_AIShooterWeapon::ShowTracer(eng::GameObject& b) {
    // A pooled bullet flies where the shot went and stops where it hits, but the shot's damage is
    // the master's hit test (with the bots' team rules), so the flying copy never deals any.
    auto* flying = b.GetComponent<kx_Bullet>();
    if (!flying) return;
    BulletData d;
    d.WeaponName = m_BulletData.WeaponName;
    d.Damage = 0;
    d.Position = m_BulletData.Position;
    // The line was already set by LookAt, so the tracer gets no scatter of its own.
    d.Spread = 0;
    d.MaxSpread = 0;
    d.Speed = m_BulletData.Speed;
    d.LifeTime = m_BulletData.LifeTime;
    d.WeaponID = m_BulletData.WeaponID;
    d.isNetwork = true;
    d.From = AI ? AI->AIName : std::string();
    d.Cause = DamageCause::Bot;
    flying->SetOwner(transform().root());
    flying->SetUp(d);
}

// The firing peer passes true and stays silent when its source is disabled; a replayed shot passes
// false and plays anyway.
void kx_AIShooterWeapon::PlayShotEffects(const AIWeapon& weapon, bool testEnabled) {
    if (FireSource && (!testEnabled || FireSource->enabled())) {
        // Pitch is drawn from PresentationRandom, apart from the Random that decides weapon,
        // scatter and pauses. Keep cosmetic draws there.
        FireSource->SetPitch(world().PresentationRandom().Range(0.85f, 1.1f));
        FireSource->clip = weapon.FireAudio;
        FireSource->Play();
    }
    if (weapon.MuzzleFlash) weapon.MuzzleFlash->Play();
}

// Replays a shot on the other peers: no ray, no ammunition count and no damage. `look` is the aim
// point before scatter, and the tracer is always the pool's "bullet", whatever the weapon's
// BulletName.
void kx_AIShooterWeapon::RpcFire(Vector3 pos, Vector3 look, const net::NetworkMessageInfo& info) {
    const AIWeapon* w = Weapon();
    if (!w) return;
    SetUpperState(1);
    if (kx_ObjectPooling* pool = PoolWith("bullet")) {
        eng::GameObject* b = pool->Instantiate("bullet", pos, eng::Quaternion::identity);
        bullet = b;
        if (b && look != pos) b->transform().LookAt(look);
        m_BulletData.Damage = 0;
        m_BulletData.isNetwork = true;
        if (b) ShowTracer(*b);
    }
    // Repeated outside the block so that the data is harmless even when the pool has no bullet.
    m_BulletData.Damage = 0;
    m_BulletData.isNetwork = true;
    PlayShotEffects(*w, false);
    ++m_shots;
}

eng::Task kx_AIShooterWeapon::ReloadTask() {
    if (net::NetworkView* view = View()) view->Rpc("RpcReload", net::RpcTarget::Others);
    co_await eng::Seconds(0.25);
    SetUpperState(2);
    co_await ReloadSounds();
    SetUpperState(0);
    canFire = true;
    // The weapon is looked up again because another may have been selected during the waits.
    if (const AIWeapon* w = Weapon()) bullets = w->Bullets;
    ++m_reloads;
}

void kx_AIShooterWeapon::RpcReload(const net::NetworkMessageInfo& info) {
    StartTask(ReplayReload());
}

// Animation and sound only; canFire and bullets are the firing peer's business.
eng::Task kx_AIShooterWeapon::ReplayReload() {
    SetUpperState(2);
    co_await ReloadSounds();
    SetUpperState(0);
}

eng::Task kx_AIShooterWeapon::ReloadSounds() {
    const AIWeapon* w = Weapon();
    if (!w) co_return;
    // A copy, because the loop sleeps between clips and must not depend on the weapon entry
    // staying unchanged.
    std::vector<eng::AudioClip> clips = w->ReloadAudio;
    for (const auto& clip : clips) {
        if (FireSource) {
            FireSource->clip = clip;
            FireSource->Play();
        }
        // The wait also runs without a FireSource, so a mute bot reloads no faster. An empty list
        // ends at once.
        co_await eng::Seconds(0.5);
    }
}

// Serves both the real throw and its replay. velocity and forward matter only for the replay; the
// real throw works them out after the wait.
eng::Task kx_AIShooterWeapon::ThrowGrenade(bool isNetwork, Vector3 velocity, Vector3 forward) {
    SetUpperState(2);
    if (Anim) Anim->SetTrigger("Grenade");
    if (const AIWeapon* w = Weapon()) attackTime = Now() + w->AttackRate;
    // The grenade leaves the hand 0.7 seconds into the animation. The target is read after this,
    // so the throw goes to where it is by then.
    co_await eng::Seconds(0.7);
    // Without a prefab the throw ends here, before a grenade is spent or announced.
    if (Grenade.empty()) co_return;
    eng::Transform& point = GrenadeFirePoint ? *GrenadeFirePoint : transform();
    eng::GameObject* g = eng::Instantiate(Grenade, point.position(), transform().root().rotation());
    if (!g) co_return;
    AIShotData data;
    data.Damage = 100;
    data.isNetwork = isNetwork;
    data.Position = transform().position();
    data.WeaponID = 0;
    data.Spread = 2;
    data.MaxSpread = 3;
    data.Speed = GrenadeSpeed;
    data.LifeTime = 5;
    data.WeaponName = "Grenade";
    if (AI) AI->SetUpGrenade(*g, data);
    auto* body = g->GetComponent<phys::Rigidbody>();
    // The replay takes the velocity it was sent and stops here. Going on would aim anew, spend a
    // grenade and send the message again.
    if (isNetwork) {
        if (body) {
            body->SetVelocity(velocity);
            body->AddRelativeTorque(Vector3{-5500, 0, 0});
        }
        if (forward.sqrMagnitude() > 0) g->transform().SetForward(forward);
        co_return;
    }
    Vector3 target = AI ? AI->TargetPosition() : transform().position() + transform().forward() * 3;
    Vector3 v = GetVelocity(target);
    if (body) {
        body->SetVelocity(v);
        body->AddRelativeTorque(Vector3{-5500, 0, 0});
    }
    Vector3 f = target - g->transform().position();
    if (f.sqrMagnitude() > 0) g->transform().SetForward(f);
    Grenades -= 1;
    ++m_throws;
    // The finished velocity is sent rather than the target, so the other peers need not solve the
    // arc from their own positions.
    if (net::NetworkView* view = View()) view->Rpc("FireGrenadeRPC", net::RpcTarget::Others, v, f);
}

void kx_AIShooterWeapon::FireGrenadeRPC(Vector3 velocity, Vector3 forward,
                                        const net::NetworkMessageInfo& info) {
    // A NaN or infinite vector would go straight into the body's velocity or the transform, so the
    // whole replay is dropped.
    if (!Finite(velocity) || !Finite(forward)) return;
    // The replay is a copy for the eyes: the master's grenade alone deals the blast.
    StartTask(ThrowGrenade(true, velocity, forward));
}

// Describes the enum and the weapon entry, then the component whose m_AIWeapons list is made of
// such entries. Running state such as WeaponID, bullets and attackTime is not listed, as it is set
// in play.
void RegisterAIWeaponTypes(eng::ComponentRegistry& reg) {
    reg.Enum<kx_AIShooterWeapon::FireReason>("FireReason",
                                             {{"Normal", kx_AIShooterWeapon::FireReason::Normal},
                                              {"OnMove", kx_AIShooterWeapon::FireReason::OnMove},
                                              {"Forced", kx_AIShooterWeapon::FireReason::Forced}});
    auto w = reg.Struct<kx_AIShooterWeapon::AIWeapon>("AIWeapon");
    w.Field("Name", &kx_AIShooterWeapon::AIWeapon::Name)
        .Field("GunID", &kx_AIShooterWeapon::AIWeapon::GunID)
        .Field("Bullets", &kx_AIShooterWeapon::AIWeapon::Bullets)
        .Field("AttackRate", &kx_AIShooterWeapon::AIWeapon::AttackRate)
        .Field("Damage", &kx_AIShooterWeapon::AIWeapon::Damage)
        .Field("BulletName", &kx_AIShooterWeapon::AIWeapon::BulletName)
        .Field("WeaponObject", &kx_AIShooterWeapon::AIWeapon::WeaponObject)
        .Field("FirePoint", &kx_AIShooterWeapon::AIWeapon::FirePoint)
        .Field("MuzzleFlash", &kx_AIShooterWeapon::AIWeapon::MuzzleFlash);
    // Sound clips go through ClipField, for the single shot clip and the reload list alike,
    // instead of the plain Field calls.
    eng::ClipField(w, "FireAudio", &kx_AIShooterWeapon::AIWeapon::FireAudio);
    eng::ClipField(w, "ReloadAudio", &kx_AIShooterWeapon::AIWeapon::ReloadAudio);
    reg.Component<kx_AIShooterWeapon>("kx_AIShooterWeapon")
        .Field("Grenades", &kx_AIShooterWeapon::Grenades)
        .Field("GrenadeSpeed", &kx_AIShooterWeapon::GrenadeSpeed)
        .Field("m_AIWeapons", &kx_AIShooterWeapon::m_AIWeapons)
        .Field("Grenade", &kx_AIShooterWeapon::Grenade)
        .Field("GrenadeFirePoint", &kx_AIShooterWeapon::GrenadeFirePoint)
        .Field("FireSource", &kx_AIShooterWeapon::FireSource)
        .Field("HitLayers", &kx_AIShooterWeapon::HitLayers);
}
