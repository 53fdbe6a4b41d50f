// Bot animation: locomotion parameters settle when a bot stands still, the look-at follows a target
// only, and the ragdoll takes the shorter of its two lists and pushes away from the fatal hit.
#include <gtest/gtest.h>

#include "game/ai/kx_AIAnimation.h"
#include "game/ai/kx_AIHitBox.h"
#include "game/ai/kx_AIMananger.h"
#include "game/ai/kx_AIShooterAgent.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/presentation/Animator.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"
#include "tests/game/ai/BotArena.h"

using kxtest::BotArena;

namespace {

struct StillBot {
    StillBot() : arena({.mode = GameMode::FFA, .maxPlayers = 1, .name = "anim"}) {
        arena.Step(4);
        bot = arena.Bots().at(0);
        bot->SetEnabled(false);  // no decisions: it stands where it is
        bot->Agent->Stop();
        anim = bot->GetComponentInChildren<kx_AIAnimation>();
        animator = anim->m_animator.Get();
    }
    BotArena arena;
    kx_AIShooterAgent* bot = nullptr;
    kx_AIAnimation* anim = nullptr;
    eng::Animator* animator = nullptr;
};

}  // namespace

TEST(BotAnimation, AStillBotSettlesAndLooksOnlyAtATarget) {
    StillBot s;
    ASSERT_NE(s.anim, nullptr);
    ASSERT_NE(s.animator, nullptr);
    s.bot->vel = {0, 0, 4};
    s.arena.Seconds(1);
    EXPECT_GT(s.animator->GetFloat("Vertical"), 3);
    EXPECT_GT(s.animator->GetFloat("Speed"), 3.9f);
    s.bot->vel = eng::Vector3::zero;
    s.arena.Seconds(3);
    for (const char* p : {"Vertical", "Horizontal", "Speed", "Turn"})
        EXPECT_NEAR(s.animator->GetFloat(p), 0, 0.01) << p;
    EXPECT_TRUE(s.animator->GetBool("isGround"));
    // No target: the look-at is left as it is.
    EXPECT_EQ(s.animator->LookAt().weight, 0);
}

TEST(BotAnimation, TheRagdollTakesTheShorterListAndFallsAwayFromTheHit) {
    StillBot s;
    ASSERT_GE(s.anim->mRigidBody.size(), 2u);
    // One body fewer than hit boxes: the last hit box has no body to loosen.
    phys::Rigidbody* spare = s.anim->mRigidBody.back().Get();
    s.anim->mRigidBody.pop_back();
    // Far from the origin, so that a push computed from local positions would point the wrong way.
    s.bot->transform().SetPosition({0, 0, 40});
    s.arena.Step();
    s.anim->Ragdolled({0, 1, 10});
    s.arena.Step(4);
    EXPECT_FALSE(s.animator->enabled());
    for (auto& ref : s.anim->mRigidBody) {
        ASSERT_TRUE(ref);
        EXPECT_FALSE(ref->isKinematic);
        EXPECT_GT(ref->velocity().z, 0) << ref->gameObject().name() << ": pushed away from the hit";
    }
    EXPECT_TRUE(spare->isKinematic);
}
