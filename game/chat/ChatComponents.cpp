/*
 * Registers the chat's target enum and the chat room's editable fields under their content names.
 * InputUI, m_InputField and ChatText may stay unset in content, because kx_ChatRoom::Awake then
 * looks for them through the HUD.
 */
#include "game/chat/ChatComponents.h"

#include "game/chat/kx_ChatRoom.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"

void RegisterChatComponents(eng::ComponentRegistry& reg) {
    reg.Enum<MessageTarget>("MessageTarget", {{"All", MessageTarget::All}, {"Team", MessageTarget::Team}});
    reg.Component<kx_ChatRoom>("kx_ChatRoom")
        .Field("AllKey", &kx_ChatRoom::AllKey)
        .Field("TeamKey", &kx_ChatRoom::TeamKey)
        .Field("MaxMsn", &kx_ChatRoom::MaxMsn)
        .Field("InputUI", &kx_ChatRoom::InputUI)
        .Field("m_InputField", &kx_ChatRoom::m_InputField)
        .Field("ChatText", &kx_ChatRoom::ChatText);
}
