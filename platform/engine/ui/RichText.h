#pragma once
// Rich-text markup of UI texts. Texts keep their markup; Plain gives what a reader sees.
#include <string>
#include <string_view>

namespace eng {

struct RichText {
    // `text` without <b>, <i>, <color=...>, <size=...> and their closing tags; anything else,
    // unknown tags included, is kept as written.
    static std::string Plain(std::string_view text);
    // `text` made safe to place inside markup: every '<' that would open or close a tag is followed
    // by a zero-width space, so it shows as written and changes no style. Plain drops that space
    // again, so Plain(Escape(t)) == t. For text from other players (names, chat, room names).
    static std::string Escape(std::string_view text);
};

}  // namespace eng
