/*
 * Plays scripted touch and mouse input into a small UI and checks how its widgets respond. The
 * fixture builds a world with an 800 by 600 screen and one canvas; tests place widgets in pixels,
 * queue input on the driver, then step the world to deliver it. Each UiTest is instantiated twice,
 * for a mouse and for a touch device, and Tap hides the difference. The RichText tests need no
 * world and only compare strings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/engine/input/Input.h"
#include "platform/engine/input/Screen.h"
#include "platform/engine/input/ScriptedInputDriver.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichText.h"
#include "platform/engine/ui/Selectable.h"

using namespace eng;

namespace {

// Records the pointer events it gets, like a touch control that claims fingers.
struct PadProbe : Behaviour, IPointerDownHandler, IPointerUpHandler, IDragHandler {
    std::vector<std::string> events;
    void OnPointerDown(PointerEventData& d) override {
        events.push_back("down " + std::to_string(d.pointerId));
    }
    void OnPointerUp(PointerEventData& d) override { events.push_back("up " + std::to_string(d.pointerId)); }
    void OnDrag(PointerEventData& d) override {
        events.push_back("drag " + std::to_string(static_cast<int>(d.delta.x)));
    }
};

class UiTest : public ::testing::TestWithParam<bool> {
protected:
    UiTest() : world(WorldOptions{.name = "ui", .isMobile = GetParam(), .echoToConsole = false}) {
        InstallUi(world);
        auto d = std::make_unique<ScriptedInputDriver>();
        // The input system takes ownership of the driver on the next line; this plain pointer lets
        // tests go on scripting it and must not be deleted.
        driver = d.get();
        Input::Of(world).SetDriver(std::move(d));
        Screen::SetResolution(800, 600);
        GameObject& c = world.CreateGameObject("Canvas");
        c.AddComponent<RectTransform>();
        canvas = &c.AddComponent<Canvas>();
    }
    // A widget rectangle: lower-left corner and size in screen pixels.
    GameObject& Widget(const std::string& name, core::Rect r, GameObject* parent = nullptr) {
        GameObject& o = world.CreateGameObject(name);
        o.transform().SetParent(&(parent ? *parent : canvas->gameObject()).transform());
        auto& rt = o.AddComponent<RectTransform>();
        // With anchors and pivot all at the lower-left corner, position and size can be taken
        // straight from the rectangle. For a child of another widget the position counts from that
        // parent's corner, not from the screen's.
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.sizeDelta = r.size();
        rt.anchoredPosition = r.position();
        return o;
    }
    // Presses and lifts at `p`: a tap on a touch device, a click with the mouse otherwise.
    void Tap(Vector2 p) {
        if (GetParam()) {
            driver->TouchBegin(0, p);
            world.Step(1.0 / 64);
            driver->TouchEnd(0);
            world.Step(1.0 / 64);
        } else {
            // The pointer has to reach p before the button goes down, or the press would land at
            // its old place. Press and release get a step each, as with touch.
            driver->MoveMouse(p).Do([](InputDevice& d) { d.MouseButtonDown(0); });
            world.Step(1.0 / 64);
            driver->Do([](InputDevice& d) { d.MouseButtonUp(0); });
            world.Step(1.0 / 64);
        }
    }
    // Declared before scope because members are built in this order and torn down in reverse: the
    // scope needs a living world at both ends. The constructor body already relies on that scope
    // for its static Screen call.
    World world;
    WorldScope scope{world};
    ScriptedInputDriver* driver = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace

TEST_P(UiTest, ClicksGoToTheTopMostWidgetAndRespectInteractable) {
    GameObject& back = Widget("Back", {0, 0, 400, 300});
    back.AddComponent<Image>();
    auto& backButton = back.AddComponent<Button>();
    GameObject& front = Widget("Front", {100, 100, 100, 100});
    front.AddComponent<Image>();
    auto& frontButton = front.AddComponent<Button>();
    int backClicks = 0, frontClicks = 0;
    backButton.onClick.Subscribe([&] { ++backClicks; });
    frontButton.onClick.Subscribe([&] { ++frontClicks; });

    Tap({150, 150});
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0) << "the later sibling is drawn on top and takes the click";
    Tap({50, 50});
    EXPECT_EQ(backClicks, 1);

    // A button that is not interactable still covers what is below, but does nothing.
    frontButton.interactable = false;
    Tap({150, 150});
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 1);
    EXPECT_FALSE(frontButton.Click());

    // A canvas group that is not interactable turns off the buttons below it; one that does not block
    // raycasts lets the pointer through to what lies behind.
    frontButton.interactable = true;
    auto& group = front.AddComponent<CanvasGroup>();
    group.interactable = false;
    Tap({150, 150});
    EXPECT_EQ(frontClicks, 1);
    group.blocksRaycasts = false;
    Tap({150, 150});
    // The count goes from 1 to exactly 2: the previous tap, made while the group still blocked
    // raycasts, did not get through to Back.
    EXPECT_EQ(backClicks, 2);
    // An inactive widget is neither hit nor clicked.
    front.SetActive(false);
    back.SetActive(false);
    Tap({150, 150});
    EXPECT_EQ(backClicks, 2);
}

TEST_P(UiTest, FingersAndDragsReachTheirOwnControls) {
    if (!GetParam()) GTEST_SKIP() << "several fingers need a touch screen";
    GameObject& stick = Widget("Stick", {0, 0, 200, 200});
    stick.AddComponent<Image>();
    auto& probe = stick.AddComponent<PadProbe>();
    // Finger 1 drags across the stick and beyond it; finger 2 on empty screen reaches no control.
    driver->At(1).TouchBegin(1, {50, 50}).TouchBegin(2, {600, 400});
    driver->At(2).TouchMove(1, {80, 50}).TouchMove(2, {650, 400});
    // x = 300 is outside the 200 pixel stick, yet the drag still goes to it with 300 - 80 = 220,
    // because the control that took the press keeps the finger until it lifts.
    driver->At(3).TouchMove(1, {300, 50});
    driver->At(4).TouchEnd(1).TouchEnd(2);
    for (int i = 0; i < 4; ++i) world.Step(1.0 / 64);
    EXPECT_EQ(probe.events, (std::vector<std::string>{"down 1", "drag 30", "drag 220", "up 1"}));
    EXPECT_FALSE(EventSystem::Of(world).IsPointerOverGameObject(2));
}

TEST_P(UiTest, InputFieldKeepsItsLimitAndSubmits) {
    GameObject& o = Widget("Name", {0, 0, 300, 40});
    o.AddComponent<Image>();
    auto& field = o.AddComponent<InputField>();
    field.SetCharacterLimit(5);
    std::vector<std::string> changes, submitted, ended;
    field.onValueChanged.Subscribe([&](const std::string& s) { changes.push_back(s); });
    field.onSubmit.Subscribe([&](const std::string& s) { submitted.push_back(s); });
    field.onEndEdit.Subscribe([&](const std::string& s) { ended.push_back(s); });

    Tap({10, 10});
    ASSERT_TRUE(field.isFocused());
    // The limit counts characters, not bytes: é takes two bytes in UTF-8, so the five characters
    // kept here are six bytes.
    driver->Type("héllo world");  // typed while focused: cut at five characters
    world.Step(1.0 / 64);
    EXPECT_EQ(field.text(), "héllo");
    // Handled in order: the backspace removes the o, the exclamation mark fills the free place,
    // and the newline submits and ends the edit, so both events carry the finished text.
    driver->Type("\b!\n");
    world.Step(1.0 / 64);
    EXPECT_EQ(field.text(), "héll!");
    EXPECT_EQ(submitted, (std::vector<std::string>{"héll!"}));
    EXPECT_EQ(ended, submitted);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(changes.back(), "héll!");

    // Passwords show stars; number fields refuse letters; a shorter limit cuts the text.
    field.contentType = InputContentType::Password;
    EXPECT_EQ(field.displayText(), "*****");
    field.contentType = InputContentType::IntegerNumber;
    field.SetText("-12a3");
    EXPECT_EQ(field.text(), "-123");
    field.SetCharacterLimit(2);
    EXPECT_EQ(field.text(), "-1");
    // Clicking elsewhere ends the edit.
    field.Type("");
    // The newline had ended the edit; typing, even an empty string, starts it again.
    EXPECT_TRUE(field.isFocused());
    Tap({700, 500});
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended.back(), "-1");
}

TEST_P(UiTest, SliderClampsAndRoundsAndFollowsThePointer) {
    GameObject& o = Widget("Volume", {100, 0, 200, 20});
    o.AddComponent<Image>();
    auto& slider = o.AddComponent<Slider>();
    slider.SetMinValue(10);
    slider.SetMaxValue(20);
    std::vector<float> seen;
    slider.onValueChanged.Subscribe([&](float v) { seen.push_back(v); });
    struct Case {
        float in, out;
    };
    for (const Case c : {Case{15, 15}, Case{25, 20}, Case{-3, 10}, Case{10, 10}}) {
        slider.SetValue(c.in);
        EXPECT_EQ(slider.value(), c.out) << c.in;
    }
    // 25 is cut to 20 and -3 raised to 10; the last case sets 10 again, which is why four calls
    // give three events.
    EXPECT_EQ(seen, (std::vector<float>{15, 20, 10})) << "no event without a change";
    slider.SetWholeNumbers(true);
    slider.SetValue(12.6f);
    EXPECT_EQ(slider.value(), 13);
    slider.SetMaxValue(12);
    EXPECT_EQ(slider.value(), 12) << "a new maximum pulls the value in";
    slider.SetMaxValue(20);
    // x = 250 is 150 pixels into a 200 pixel slider, a share of 0.75; 10 + 0.75 * 10 = 17.5, which
    // rounds to 18. The maximum is put back to 20 first because the range enters this sum.
    Tap({250, 10});  // three quarters along
    EXPECT_EQ(slider.value(), 18);
}

TEST_P(UiTest, ToggleGroupKeepsOneOn) {
    GameObject& g = Widget("Group", {0, 0, 10, 10});
    auto& group = g.AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        auto& t = Widget("Toggle", {0, 0, 10, 10}, &g).AddComponent<Toggle>();
        t.SetGroup(&group);
        toggles.push_back(&t);
    }
    std::vector<std::pair<int, bool>> events;
    for (int i = 0; i < 3; ++i)
        toggles[i]->onValueChanged.Subscribe([&, i](bool on) { events.emplace_back(i, on); });
    toggles[0]->SetIsOn(true);
    // Turning this one on makes the group turn the other off first, so toggle 0 reports before
    // toggle 2 does.
    toggles[2]->SetIsOn(true);
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}, {2, true}}));
    EXPECT_EQ(group.ActiveToggles(), (std::vector<Toggle*>{toggles[2]}));
    toggles[2]->SetIsOn(false);
    EXPECT_TRUE(toggles[2]->isOn()) << "the last one on stays on";
    group.allowSwitchOff = true;
    toggles[2]->SetIsOn(false);
    EXPECT_FALSE(group.AnyTogglesOn());
}

TEST_P(UiTest, LayoutGroupPlacesActiveChildrenInOrder) {
    GameObject& list = Widget("List", {0, 100, 200, 500});
    auto& layout = list.AddComponent<LayoutGroup>();
    layout.padding = {5, 5, 10, 0};
    layout.spacing = 4;
    std::vector<RectTransform*> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(
            Widget("Row" + std::to_string(i), {0, 0, 150, 30}, &list).GetComponent<RectTransform>());
    rows[1]->gameObject().SetActive(false);
    world.Step(1.0 / 64);
    // The list's top edge is at y = 600; rows hang below it, the inactive one skipped.
    EXPECT_EQ(rows[0]->ScreenRect(), (core::Rect{5, 560, 150, 30}));
    // Row 0 sits at 600 - 10 padding - 30 height = 560, and row 2 at 560 - 4 spacing - 30 = 526,
    // with no gap left for row 1.
    EXPECT_EQ(rows[2]->ScreenRect(), (core::Rect{5, 526, 150, 30}));
    EXPECT_EQ(layout.PreferredSize(), (Vector2{160, 74}));
}

TEST_P(UiTest, DropdownAndScrollRectStayInRange) {
    GameObject& o = Widget("Quality", {0, 0, 100, 20});
    auto& caption = Widget("Caption", {0, 0, 100, 20}, &o).AddComponent<Text>();
    auto& dropdown = o.AddComponent<Dropdown>();
    dropdown.captionText = Ref<Text>(&caption);
    dropdown.AddOptions({"LOW", "MEDIUM", "HIGH"});
    std::vector<int> picked;
    dropdown.onValueChanged.Subscribe([&](int v) { picked.push_back(v); });
    dropdown.SetValue(7);
    EXPECT_EQ(dropdown.value(), 2);
    EXPECT_EQ(caption.text, "HIGH");
    // SetValue pulls 7 back to the last index, 2, but Select turns down a bad index and raises no
    // event, so picked holds two entries.
    EXPECT_FALSE(dropdown.Select(-1));
    EXPECT_TRUE(dropdown.Select(0));
    EXPECT_EQ(picked, (std::vector<int>{2, 0}));

    // A 100 px view over 400 px of content: the bottom shows content from 300 px down.
    GameObject& view = Widget("View", {0, 0, 100, 100});
    auto& scroll = view.AddComponent<ScrollRect>();
    auto* content = Widget("Content", {0, 0, 100, 400}, &view).GetComponent<RectTransform>();
    scroll.content = Ref<RectTransform>(content);
    scroll.SetVerticalNormalizedPosition(-1);
    EXPECT_EQ(scroll.verticalNormalizedPosition(), 0.0f);
    EXPECT_EQ(content->ScreenRect(), (core::Rect{0, 0, 100, 400}));
    scroll.SetVerticalNormalizedPosition(1);
    // At the top the content moves down by 400 - 100 = 300, so that its upper edge meets the
    // view's at y = 100.
    EXPECT_EQ(content->ScreenRect(), (core::Rect{0, -300, 100, 400}));
}

TEST_P(UiTest, ColourFadesRunOnTheirClockAndARestartReplacesThem) {
    auto& image = Widget("Stick", {0, 0, 10, 10}).AddComponent<Image>();
    image.color = Color{1, 1, 1, 0.5f};
    world.MutableTime().timeScale = 0.5;
    // This fade ignores the time scale: eight steps of 1/64 are 0.125 s, half of 0.25, so white to
    // red stands at 0.5 in green and blue.
    image.CrossFadeColor(Color::red, 0.25f, true, true);
    for (int i = 0; i < 8; ++i) world.Step(1.0 / 64);
    EXPECT_TRUE(ApproxEqual(image.canvasRendererColor(), Color{1, 0.5f, 0.5f, 1}));
    image.CrossFadeColor(Color::white, 0.25f, false, true);  // scaled: twice as long
    for (int i = 0; i < 16; ++i) world.Step(1.0 / 64);
    // Sixteen steps are 0.25 s but 0.125 s scaled, again halfway. The new fade starts from the
    // tint reached so far, so going from 0.5 towards 1 gives 0.75.
    EXPECT_TRUE(ApproxEqual(image.canvasRendererColor(), Color{1, 0.75f, 0.75f, 1}));
    for (int i = 0; i < 16; ++i) world.Step(1.0 / 64);
    // The fade tint is kept apart from image.color and combined with it, which is why the alpha of
    // 0.5 shows once the tint is white.
    EXPECT_EQ(image.shownColor(), (Color{1, 1, 1, 0.5f}));
    EXPECT_FALSE(image.IsFading());
}

TEST(RichTextTest, PlainStripsKnownTagsOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    // An opening tag is stripped even if it is never closed, while text that forms no complete
    // known tag is kept: the unknown u, the lone less-than sign, the b without its closing
    // bracket, and the colour with an empty value.
    const Case cases[] = {
        {"Welcome <b>Ann</b>", "Welcome Ann"},
        {"FPS: <color=#FFE300>060</color>", "FPS: 060"},
        {"<size=20><i>big</i></size>", "big"},
        {"a < b and <u>c</u>", "a < b and <u>c</u>"},
        {"<color=red>unclosed", "unclosed"},
        {"<b", "<b"},
        {"<color=>x", "<color=>x"},
    };
    for (const auto& c : cases) EXPECT_EQ(RichText::Plain(c.in), c.out) << c.in;
}

// Text from other players inside markup: it shows as written and styles nothing around it.
TEST(RichTextTest, EscapedTextShowsAsWrittenInsideMarkup) {
    // The names include a complete tag, a closing tag that would end the red early, a bare
    // less-than sign, a tag-like text that already holds a zero-width space, and an empty name.
    const char* names[] = {"<b>Bob</b>", "</color><size=90>HUGE", "a < b", "<\u200Bb>", "", "plain"};
    for (const char* name : names) {
        std::string line = "<color=red>" + RichText::Escape(name) + "</color> killed Ann";
        // Plain removes the outer colour pair but must give back the name exactly, its own tags
        // included.
        EXPECT_EQ(RichText::Plain(line), std::string(name) + " killed Ann") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Device, UiTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Touch" : "Desktop"; });
