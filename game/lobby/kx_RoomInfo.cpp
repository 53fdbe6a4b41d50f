/*
 * Fills one row of the room list from a room's data and asks the lobby to join that room on a
 * click. GetInfo keeps a copy of the room, which JoinRoom later uses, so the row must be filled
 * before it is clicked.
 */
#include "game/lobby/kx_RoomInfo.h"

#include "game/lobby/kx_Lobby.h"
#include "game/match/PropertiesKeys.h"
#include "platform/core/Format.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RichText.h"
#include "platform/engine/ui/Selectable.h"

namespace {

// Room names and map names come from other players: shown as text, never as markup.
void Show(const eng::Ref<eng::Text>& ref, const std::string& value) {
    if (eng::Text* t = ref.Get()) t->text = eng::RichText::Escape(value);
}

}  // namespace

void kx_RoomInfo::Awake() {
    if (eng::Button* button = JoinButton.Get()) button->onClick.Subscribe(this, [this] { JoinRoom(); });
}

void kx_RoomInfo::GetInfo(const net::RoomInfo& room) {
    cacheInfo = room;
    const net::Table& p = room.properties;
    Show(RoomNameText, room.name);
    Show(MapNameText, p.GetString(PropertiesKeys::CustomSceneName).value_or(""));
    Show(GameModeText, p.GetString(PropertiesKeys::GameModeKey).value_or(""));
    Show(PlayersText, core::Format("{0}/{1}", room.playerCount, room.maxPlayers));
    Show(MaxKillsText, core::Format("{0} Kills", p.GetInt(PropertiesKeys::RoomMaxKills).value_or(0)));
    Show(MaxPingText, core::Format("{0} ms", p.GetInt(PropertiesKeys::MaxPing).value_or(0)));
    // A maximum of 0 means no limit here: 8 of 8 is full, 3 of 0 is not.
    bool full = room.maxPlayers > 0 && room.playerCount >= room.maxPlayers;
    if (eng::GameObject* f = FullText.Get()) f->SetActive(full);
    // Either the flag or a non-empty password property marks the room as locked.
    bool locked = room.hasPassword || !p.GetString(PropertiesKeys::RoomPassworld).value_or("").empty();
    if (eng::GameObject* lock = PrivateUI.Get()) lock->SetActive(locked);
}

void kx_RoomInfo::JoinRoom() {
    kx_Lobby* lobby = Lobby.Get();
    if (!lobby) return;
    // Works on a copy, so the flag set below reaches the lobby without changing the cached room.
    // It follows the same rule as the lock icon.
    net::RoomInfo room = cacheInfo;
    if (!room.hasPassword && !room.properties.GetString(PropertiesKeys::RoomPassworld).value_or("").empty())
        room.hasPassword = true;
    lobby->RequestJoin(room);
}
