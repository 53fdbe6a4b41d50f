// A row of the shop list shows an item: its name, its price or the owned mark, and its picture.
#include <gtest/gtest.h>

#include <memory>

#include "game/account/LoginUserInfo.h"
#include "game/account/kx_DataBase.h"
#include "game/core/kx_GameData.h"
#include "game/shop/kx_PlayerSelectorData.h"
#include "game/shop/kx_ShopData.h"
#include "game/shop/kx_ShopItemUI.h"
#include "game/shop/kx_ShopUserData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace {

// Builds one shop row by hand in a world of its own, without a scene or template. Nobody is signed
// in until a test calls SignIn.
class ShopRow : public ::testing::Test {
protected:
    ShopRow() : world(Quiet()), scope(world) {
        eng::GameObject& object = world.CreateGameObject("Row");
        // This button sits on the row object itself and is separate from the Buy child below;
        // RowInteractable reads this one.
        object.AddComponent<eng::Button>();
        row = &object.AddComponent<kx_ShopItemUI>();
        row->NameText = Widget<eng::Text>(object, "Name");
        row->PriceText = Widget<eng::Text>(object, "Price");
        row->BuyButton = Widget<eng::Button>(object, "Buy");
        row->OwnedUI = Widget<eng::Image>(object, "Owned");
        row->BuyUI = Widget<eng::Image>(object, "BuyPart");
        // The order matters: the tests expect the weapon picture at index 0 and the skin picture
        // at index 1.
        row->Icons = {Widget<eng::Image>(object, "WeaponIcon"), Widget<eng::Image>(object, "SkinPreview")};
    }

    // Static because the constructor calls it to build the world, before the fixture's members
    // exist.
    static eng::WorldOptions Quiet() {
        eng::WorldOptions options;
        options.echoToConsole = false;  // the backend client object finds no settings here
        return options;
    }

    // Makes a named child of the row carrying one component of type W. Text() and Picture() later
    // fetch that component without a null check, so W must match the helper used on the widget.
    template <typename W>
    accountui::Widget Widget(eng::GameObject& parent, const std::string& name) {
        eng::GameObject& child = world.CreateGameObject(name);
        child.transform().SetParent(&parent.transform());
        child.AddComponent<W>();
        return accountui::Widget(&child);
    }

    // A signed-in user who owns weapon 3 and skin 1.
    void SignIn() {
        // The user and its ShopData are created here step by step, because the purchases can only
        // be stored once both pointers are set.
        auto& db = world.CreateGameObject("DataBase").AddComponent<kx_DataBase>();
        db.LocalUser = std::make_shared<LoginUserInfo>();
        db.LocalUser->ShopData = std::make_shared<kx_ShopUserData>();
        // Each entry is type,index closed by a dash: "0,3-" is weapon 3 and "2,1-" is skin 1.
        db.LocalUser->ShopData->ShopPurchases = kx_ShopData::DecompilePurchases("0,3-2,1-");
    }

    static kx_ShopItemData Weapon(int id, int price) {
        // The name is in lower case on purpose, so that the upper-case text in the row proves a
        // conversion.
        kx_ShopItemData item{"m4 rifle", price, ShopItemType::Weapon, id};
        auto gun = std::make_shared<kx_GunInfo>();
        gun->GunIcon = "icon-m4";
        item.GunInfo = gun;
        return item;
    }
    // The counterpart of Weapon: it fills PlayerSkinInfo and leaves GunInfo unassigned, so the
    // picture can come only from the skin.
    static kx_ShopItemData Skin(int id, int price) {
        kx_ShopItemData item{"Ranger", price, ShopItemType::PlayerSkin, id};
        auto skin = std::make_shared<kx_PlayerSelectorInfo>();
        skin->Preview = "preview-ranger";
        item.PlayerSkinInfo = skin;
        return item;
    }

    // Reads the widget's own active flag, which does not depend on whether its parents are active.
    bool Shown(const accountui::Widget& w) const { return w->activeSelf(); }
    std::string Text(const accountui::Widget& w) const { return w->GetComponent<eng::Text>()->text; }
    std::string Picture(const accountui::Widget& w) const { return w->GetComponent<eng::Image>()->sprite; }
    bool RowInteractable() const { return row->gameObject().GetComponent<eng::Button>()->interactable; }

    // The order of these members matters: the scope is built from the world, and as the later
    // member it is destroyed first.
    eng::World world;
    eng::WorldScope scope;
    kx_ShopItemUI* row = nullptr;
};

}  // namespace

TEST_F(ShopRow, OwnershipFollowsPriceAndTheSignedInUsersList) {
    SignIn();
    struct Case {
        kx_ShopItemData item;
        bool owned;
    };
    // Weapon 1 and skin 1 share an index, as do weapon 3 and skin 3, and in each pair just one is
    // owned. A lookup by index alone would fail both pairs.
    const Case cases[] = {
        {Weapon(5, 0), true},     // free, not in the list
        {Weapon(7, -10), true},   // a negative price is free too
        {Weapon(3, 150), true},   // bought
        {Weapon(1, 150), false},  // not bought
        {Skin(3, 900), false},    // index 3 is owned as a weapon, not as a skin
        {Skin(1, 900), true},
    };
    // One row serves every case, so Set must also undo what the case before it left. Weapon 1
    // follows three owned items and has to bring back the buy part, hide the owned mark and make
    // the row clickable again.
    for (const Case& c : cases) {
        row->Set(c.item);
        const std::string what = c.item.Name + " " + std::to_string(c.item.ID);
        EXPECT_EQ(row->isOwned, c.owned) << what;
        EXPECT_EQ(Shown(row->OwnedUI), c.owned) << what;
        EXPECT_EQ(Shown(row->BuyUI), !c.owned) << what;
        EXPECT_EQ(RowInteractable(), !c.owned) << what;
        EXPECT_EQ(row->ID, c.item.ID);
        EXPECT_EQ(row->TypeID, static_cast<int>(c.item.Type));
        // The price text and the buy button are checked only for items still for sale; for an
        // owned item the test leaves their state open.
        if (!c.owned) {
            // A price of 150 reads "CO150", with no space.
            EXPECT_EQ(Text(row->PriceText), "CO" + std::to_string(c.item.Price)) << what;
            EXPECT_TRUE(Shown(row->BuyButton)) << what;
        }
    }
}

TEST_F(ShopRow, NameInUpperCaseAndThePictureOfTheKind) {
    row->Set(Weapon(1, 150));
    EXPECT_EQ(Text(row->NameText), "M4 RIFLE");
    EXPECT_FALSE(row->isOwned);  // nobody signed in: only free items count as owned
    EXPECT_TRUE(Shown(row->Icons[0]));
    EXPECT_EQ(Picture(row->Icons[0]), "icon-m4");
    EXPECT_FALSE(Shown(row->Icons[1]));

    // The same row now turns from a weapon to a skin, so the weapon picture shown above has to be
    // hidden again.
    row->Set(Skin(2, 0));
    EXPECT_EQ(Text(row->NameText), "RANGER");
    EXPECT_TRUE(row->isOwned);
    EXPECT_FALSE(Shown(row->Icons[0]));
    EXPECT_TRUE(Shown(row->Icons[1]));
    EXPECT_EQ(Picture(row->Icons[1]), "preview-ranger");

    // A camo with no GunInfo or PlayerSkinInfo assigned: Set must cope without them and hide the
    // skin picture left from the previous item.
    kx_ShopItemData camo{"Desert", 50, ShopItemType::Camo, 0};
    row->Set(camo);
    EXPECT_FALSE(Shown(row->Icons[0]));
    EXPECT_FALSE(Shown(row->Icons[1]));
}
