// The shipped class customisation screen, driven through its buttons: classes, slot lists with
// their locks by level and by ownership, choices stored at once.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/kx/GameContent.h"
#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/shop/kx_ShopData.h"
#include "game/shop/kx_ShopUserData.h"
#include "game/weapons/kx_ClassCustomize.h"
#include "game/weapons/kx_ClassManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

using namespace QUELT::ClassCustomization;

namespace {

class ClassScreen : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-class-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dataDir = pattern;
        Open();
    }
    void TearDown() override {
        scope.reset();
        world.reset();
        std::filesystem::remove_all(dataDir);
    }
    // Opens the screen in a fresh world on the same settings store; with a signed-in user of
    // `score` who owns the weapons of `owned` (the owned-items encoding), or as nobody.
    void Open(int score = -1, const std::string& owned = "") {
        scope.reset();
        world.reset();
        eng::WorldOptions o;
        o.name = "class";
        o.echoToConsole = false;
        o.dataDir = dataDir;
        o.registry = kxapp::MakeGameRegistry();
        world = std::make_unique<eng::World>(o);
        scope = std::make_unique<eng::WorldScope>(*world);
        world->SetSceneSource(std::make_shared<eng::ContentSceneSource>(*world));
        if (score >= 0) {
            auto& db = world->CreateGameObject("DataBase").AddComponent<kx_DataBase>();
            db.LocalUser = std::make_shared<LoginUserInfo>();
            db.LocalUser->Score = score;
            db.LocalUser->ShopData = std::make_shared<kx_ShopUserData>();
            db.LocalUser->ShopData->ShopPurchases = kx_ShopData::DecompilePurchases(owned);
            db.isLogged = true;
        }
        ASSERT_TRUE(world->LoadSceneNow("ClassCustomize"));
        world->Step(1.0 / 60);
    }
    void Click(const std::string& path) {
        eng::GameObject* o = world->Find("ClassCanvas/" + path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_NE(o->GetComponent<eng::Button>(), nullptr) << path;
        o->GetComponent<eng::Button>()->Click();
        world->Step(1.0 / 60);
    }
    std::vector<kx_ClassInfoUI*> Entries() {
        std::vector<kx_ClassInfoUI*> out;
        for (eng::Transform* child : world->Find("ClassCanvas/WeaponList")->transform().children())
            if (child->gameObject().activeSelf()) out.push_back(child->GetComponent<kx_ClassInfoUI>());
        return out;
    }
    std::string SlotName(const std::string& slot) {
        return world->Find("ClassCanvas/Slots/" + slot + "/Name")->GetComponent<eng::Text>()->text;
    }

    std::filesystem::path dataDir;
    std::unique_ptr<eng::World> world;
    std::unique_ptr<eng::WorldScope> scope;
};

}  // namespace

TEST_F(ClassScreen, ClassButtonsStoreTheScreenOrder) {
    EXPECT_EQ(SlotName("Primary"), "VANGUARD AR");
    const struct {
        const char* button;
        int stored;
        PlayerClass cls;
    } cases[] = {{"Classes/Engineer", 1, PlayerClass::Engineer},
                 {"Classes/Support", 2, PlayerClass::Support},
                 {"Classes/Recon", 3, PlayerClass::Recon},
                 {"Classes/Assault", 0, PlayerClass::Assault}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        EXPECT_EQ(eng::Prefs::GetInt("ClassID", -1), c.stored);
        EXPECT_EQ(kx_ClassManager::Instance()->m_Class, c.cls);
    }
    Click("Classes/Engineer");
    Open();  // the next visit restores it
    EXPECT_EQ(kx_ClassManager::Instance()->m_Class, PlayerClass::Engineer);
    EXPECT_EQ(world->Find("ClassCanvas/ClassName")->GetComponent<eng::Text>()->text, "ENGINEER");
}

TEST_F(ClassScreen, ASlotListsTheClassOfferItAdmitsWithTheirLocks) {
    Open(0);  // signed in, level 0, owns nothing
    Click("Slots/Primary/Change");
    std::vector<kx_ClassInfoUI*> entries = Entries();
    ASSERT_EQ(entries.size(), 4u);  // Assault's primaries: the rifle, the SMG and two burst rifles
    EXPECT_EQ(entries[0]->NameText->text, "VANGUARD AR");
    EXPECT_FALSE(entries[0]->Locked);
    EXPECT_TRUE(entries[1]->Locked);
    EXPECT_EQ(entries[1]->LockText->text, "PRICE: $600");
    EXPECT_FALSE(entries[1]->GetComponent<eng::Button>()->interactable);

    // Owning the SMG leaves its level lock; a high enough score lifts that too.
    Open(0, "0,1-");
    Click("Slots/Primary/Change");
    entries = Entries();
    EXPECT_EQ(entries[1]->LockText->text, "REQUIRE LEVEL: 2");
    Open(1500, "0,1-");
    Click("Slots/Primary/Change");
    entries = Entries();
    EXPECT_FALSE(entries[1]->Locked);

    // Choosing stores the one key at once and closes the list.
    entries[1]->GetComponent<eng::Button>()->Click();
    world->Step(1.0 / 60);
    EXPECT_EQ(eng::Prefs::GetInt("PrimaryIDAssault", -1), 1);
    EXPECT_EQ(SlotName("Primary"), "RANGER SMG");
    EXPECT_TRUE(Entries().empty());

    // The secondary slot admits pistols only; a Support choice writes its spaced key.
    Click("Classes/Support");
    Click("Slots/Secondary/Change");
    entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    entries[0]->GetComponent<eng::Button>()->Click();
    world->Step(1.0 / 60);
    EXPECT_TRUE(eng::Prefs::HasKey("SecundaryIDSupport "));
    EXPECT_FALSE(eng::Prefs::HasKey("SecundaryIDSupport"));
}

TEST_F(ClassScreen, KitAndSave) {
    Click("Kits/Kit2");
    EXPECT_EQ(eng::Prefs::GetInt("class.kit.id", -1), 2);
    EXPECT_EQ(world->Find("ClassCanvas/Kits/Kit")->GetComponent<eng::Text>()->text, "2");
    Click("Save");
    for (const char* key : {"PrimaryIDAssault", "KnifeIDEnginner", "GrenadeIDSupport ", "SecundaryIDRecon"})
        EXPECT_TRUE(eng::Prefs::HasKey(key)) << key;
    Click("Back");
    EXPECT_EQ(world->ActiveSceneName(), "MainMenu");
}
