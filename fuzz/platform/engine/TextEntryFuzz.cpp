// Typed text from arbitrary bytes: rich-text stripping and the input field's content rules never
// crash, stripping never grows a text, and a field never holds more characters than its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/World.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RichText.h"

namespace {

struct Harness {
    eng::World world{eng::WorldOptions{.name = "fuzz", .echoToConsole = false}};
    eng::InputField* field = nullptr;
    Harness() {
        eng::WorldScope scope(world);
        field = &world.CreateGameObject("Field").AddComponent<eng::InputField>();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;  // one world for the whole run
    if (size < 2) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::string plain = eng::RichText::Plain(text);
    if (plain.size() > text.size()) std::abort();

    eng::WorldScope scope(harness.world);
    eng::InputField& f = *harness.field;
    f.SetTextWithoutNotify("");
    f.contentType = static_cast<eng::InputContentType>(data[0] % 9);
    f.lineType = static_cast<eng::InputLineType>(data[0] / 9 % 3);
    const int limit = data[1] % 16;
    f.SetCharacterLimit(limit);
    f.Type(text);
    f.SetText(std::string(f.text()) + std::string(text));
    // Stars count characters the way the limit does.
    f.contentType = eng::InputContentType::Password;
    if (limit > 0 && f.displayText().size() > static_cast<size_t>(limit)) std::abort();
    if (limit > 0 && f.text().size() > static_cast<size_t>(limit) * 4) std::abort();
    return 0;
}
