/*
 * Declares the registration of the chat's content types and fields.
 */
#pragma once
namespace eng {
class ComponentRegistry;
}

void RegisterChatComponents(eng::ComponentRegistry& registry);
