/*
 * Strips a small set of markup tags, and breaks them up in text that must show as written.
 * TagLength decides for both Plain and Escape what counts as a tag, so the two stay inverse to
 * each other and a tag added there is handled by both. Matching is case-sensitive.
 */
#include "platform/engine/ui/RichText.h"

namespace eng {
namespace {

// Length of the markup tag starting at text[i] ('<'), or 0 when it is not one we strip.
size_t TagLength(std::string_view text, size_t i) {
    const size_t close = text.find('>', i);
    if (close == std::string_view::npos) return 0;
    std::string_view tag = text.substr(i + 1, close - i - 1);
    if (!tag.empty() && tag.front() == '/') {
        tag.remove_prefix(1);
        if (tag == "b" || tag == "i" || tag == "color" || tag == "size") return close - i + 1;
        return 0;
    }
    if (tag == "b" || tag == "i") return close - i + 1;
    for (std::string_view name : {std::string_view("color="), std::string_view("size=")}) {
        // The strict size check demands a value after the equals sign: size=20 in angle brackets
        // gives 9, size= alone gives 0.
        if (tag.size() > name.size() && tag.substr(0, name.size()) == name) return close - i + 1;
    }
    return 0;
}

constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";

}  // namespace

std::string RichText::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        // A '<' already followed by a zero-width space gets a second one, because Plain removes
        // one and would otherwise eat the original.
        if (text[i] == '<' &&
            (TagLength(text, i) || text.substr(i + 1, kZeroWidthSpace.size()) == kZeroWidthSpace))
            out.append(kZeroWidthSpace);
    }
    return out;
}

std::string RichText::Plain(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            if (const size_t n = TagLength(text, i)) {
                i += n;
                continue;
            }
            if (text.substr(i + 1, kZeroWidthSpace.size()) == kZeroWidthSpace) {
                out.push_back('<');
                i += 1 + kZeroWidthSpace.size();
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

}  // namespace eng
