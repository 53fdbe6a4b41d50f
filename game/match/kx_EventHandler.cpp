/*
 * Holds one set of events per world and gives access to it in two ways. Listeners take an event
 * from its accessor and subscribe to it; senders call the matching raise method, which goes
 * through the same accessor, so both sides meet at the same object. No game state is kept here,
 * and the raise methods pass their arguments on unchanged.
 */
#include "game/match/kx_EventHandler.h"

#include "platform/engine/WorldLocal.h"

namespace {

// The struct is private to this source file, so other code reaches a field through its accessor. A
// new event needs a field here, an accessor and usually a raise method.
struct Events {
    kx_EventHandler::KillFeedEvent killFeed;
    eng::Event<const LocalKillInfo&> kill;
    eng::Event<> roundEnd, localDeath, localSpawn, smallImpact;
    // The payload is a const reference, so a subscriber that needs the data after its handler
    // returns should take its own copy.
    eng::Event<const DamageData&> damage;
    eng::Event<int> pickUp, changeWeapon;
    // Bullets, clips, projectiles. The three share a type, so the compiler will not notice a
    // swapped order.
    eng::Event<int, int, int> kitAmmo;
    eng::Event<eng::Vector3, int> kitAir;
    eng::Event<const kx_GunPickUpInfo&> pickUpGun;
    eng::Event<float> fall;
    eng::Event<float, float, float, bool> shake;
    eng::Event<bool, bool, bool, bool, bool> effects;
    // The two flags are spawning and isRealPlayer, in that order.
    eng::Event<eng::Transform&, bool, bool> actors;
    eng::Event<const std::string&, const std::string&, int> botKill;
};

// The handle is const, but the events reached through it are not, which lets the accessors return
// references that can be subscribed to.
const eng::WorldLocal<Events> s_events;

}  // namespace

// The accessors look the set up on each call. Keeping the returned reference while another world
// becomes current would address the wrong set.
kx_EventHandler::KillFeedEvent& kx_EventHandler::OnKillFeed() {
    return s_events->killFeed;
}
eng::Event<const LocalKillInfo&>& kx_EventHandler::OnKill() {
    return s_events->kill;
}
eng::Event<>& kx_EventHandler::OnRoundEnd() {
    return s_events->roundEnd;
}
eng::Event<>& kx_EventHandler::OnLocalPlayerDeath() {
    return s_events->localDeath;
}
eng::Event<>& kx_EventHandler::OnLocalPlayerSpawn() {
    return s_events->localSpawn;
}
eng::Event<const DamageData&>& kx_EventHandler::OnDamage() {
    return s_events->damage;
}
eng::Event<int>& kx_EventHandler::OnPickUp() {
    return s_events->pickUp;
}
eng::Event<int, int, int>& kx_EventHandler::OnKitAmmo() {
    return s_events->kitAmmo;
}
eng::Event<eng::Vector3, int>& kx_EventHandler::OnKitAir() {
    return s_events->kitAir;
}
eng::Event<const kx_GunPickUpInfo&>& kx_EventHandler::OnPickUpGun() {
    return s_events->pickUpGun;
}
eng::Event<int>& kx_EventHandler::OnChangeWeapon() {
    return s_events->changeWeapon;
}
eng::Event<float>& kx_EventHandler::OnFall() {
    return s_events->fall;
}
eng::Event<>& kx_EventHandler::OnSmallImpact() {
    return s_events->smallImpact;
}
eng::Event<float, float, float, bool>& kx_EventHandler::OnLocalPlayerShake() {
    return s_events->shake;
}
eng::Event<bool, bool, bool, bool, bool>& kx_EventHandler::OnEffectChange() {
    return s_events->effects;
}
eng::Event<eng::Transform&, bool, bool>& kx_EventHandler::RemoteActorsChange() {
    return s_events->actors;
}
eng::Event<const std::string&, const std::string&, int>& kx_EventHandler::OnBotKill() {
    return s_events->botKill;
}

// The four strings are killer, killed, how and team; a swap would compile and show up only in the
// listeners.
void kx_EventHandler::KillEvent(const std::string& kl, const std::string& kd, const std::string& hw,
                                const std::string& t_team, int gid, int hs) {
    OnKillFeed().Raise(kl, kd, hw, t_team, gid, hs);
}
// Raises OnKill with the local kill record, whereas KillEvent above raises OnKillFeed.
void kx_EventHandler::OnKillEvent(const LocalKillInfo& localKill) {
    OnKill().Raise(localKill);
}
void kx_EventHandler::OnRoundEndEvent() {
    OnRoundEnd().Raise();
}
void kx_EventHandler::PlayerLocalDeathEvent() {
    OnLocalPlayerDeath().Raise();
}
void kx_EventHandler::PlayerLocalSpawnEvent() {
    OnLocalPlayerSpawn().Raise();
}
void kx_EventHandler::eDamage(const DamageData& e) {
    OnDamage().Raise(e);
}
void kx_EventHandler::PickUpEvent(int t_amount) {
    OnPickUp().Raise(t_amount);
}
// This is a sender in spite of its prefix; listeners subscribe through OnKitAmmo.
void kx_EventHandler::OnAmmo(int bullets, int clips, int projectiles) {
    OnKitAmmo().Raise(bullets, clips, projectiles);
}
void kx_EventHandler::KitAirEvent(eng::Vector3 t_position, int type) {
    OnKitAir().Raise(t_position, type);
}
void kx_EventHandler::ePickUpGun(const kx_GunPickUpInfo& e) {
    OnPickUpGun().Raise(e);
}
void kx_EventHandler::ChangeWeaponEvent(int GunID) {
    OnChangeWeapon().Raise(GunID);
}
void kx_EventHandler::EventFall(float m_amount) {
    OnFall().Raise(m_amount);
}
void kx_EventHandler::OnSmallImpactEvent() {
    OnSmallImpact().Raise();
}
void kx_EventHandler::PlayerLocalShakeEvent(float amount, float duration, float intense, bool aim) {
    OnLocalPlayerShake().Raise(amount, duration, intense, aim);
}
void kx_EventHandler::SetEffectChange(bool chromatic, bool antialiasing, bool bloom, bool ambientOcclusion,
                                      bool motionBlur) {
    OnEffectChange().Raise(chromatic, antialiasing, bloom, ambientOcclusion, motionBlur);
}
// The game manager files bodies under their object name when this is raised, so the actor must
// already carry its final name.
void kx_EventHandler::OnRemoteActorChange(eng::Transform& actor, bool spawning, bool isRealPlayer) {
    RemoteActorsChange().Raise(actor, spawning, isRealPlayer);
}
void kx_EventHandler::BotKillEvent(const std::string& bot, const std::string& victim, int gunID) {
    OnBotKill().Raise(bot, victim, gunID);
}
