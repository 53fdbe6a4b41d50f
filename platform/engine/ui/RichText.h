#pragma once
// Rich-text markup of UI texts. Texts keep their markup; Plain gives what a reader sees.
#include <string>
#include <string_view>

namespace eng {

struct RichText {
    // `text` without <b>, <i>, <color=...>, <size=...> and their closing tags; anything else,
    // unknown tags included, is kept as written.
    static std::string Plain(std::string_view text);
};

}  // namespace eng
