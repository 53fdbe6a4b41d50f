/*
 * Tells the component registry which UI enums, components and structs exist, under which text
 * names, and how to read and write their members. RegisterUiComponents registers the enums first,
 * then the components, with the two plain structs just ahead of the component they belong to. A
 * member goes in as a Field when it is accessed directly, and as a Property when a getter and
 * setter stand between. The names are string literals apart from the C++ identifiers, so renaming
 * a member does not rename it for content, but changing a string does.
 */
#include "platform/engine/ui/RegisterUi.h"

#include "platform/engine/Registry.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace eng {
namespace {

// Each call pairs one enum type with a table from text to enumerator. The tables are written by
// hand, so a new enumerator has no text name until a row is added here.
void RegisterEnums(ComponentRegistry& reg) {
    using A = TextAnchor;
    reg.Enum<A>("TextAnchor", {{"UpperLeft", A::UpperLeft},
                               {"UpperCenter", A::UpperCenter},
                               {"UpperRight", A::UpperRight},
                               {"MiddleLeft", A::MiddleLeft},
                               {"MiddleCenter", A::MiddleCenter},
                               {"MiddleRight", A::MiddleRight},
                               {"LowerLeft", A::LowerLeft},
                               {"LowerCenter", A::LowerCenter},
                               {"LowerRight", A::LowerRight}});
    using F = FontStyle;
    reg.Enum<F>("FontStyle", {{"Normal", F::Normal},
                              {"Bold", F::Bold},
                              {"Italic", F::Italic},
                              {"BoldAndItalic", F::BoldAndItalic}});
    using I = ImageType;
    reg.Enum<I>("ImageType",
                {{"Simple", I::Simple}, {"Sliced", I::Sliced}, {"Tiled", I::Tiled}, {"Filled", I::Filled}});
    using M = FillMethod;
    reg.Enum<M>("FillMethod", {{"Horizontal", M::Horizontal},
                               {"Vertical", M::Vertical},
                               {"Radial90", M::Radial90},
                               {"Radial180", M::Radial180},
                               {"Radial360", M::Radial360}});
    using R = RenderMode;
    reg.Enum<R>("RenderMode", {{"ScreenSpaceOverlay", R::ScreenSpaceOverlay},
                               {"ScreenSpaceCamera", R::ScreenSpaceCamera},
                               {"WorldSpace", R::WorldSpace}});
    using C = InputContentType;
    reg.Enum<C>("InputContentType", {{"Standard", C::Standard},
                                     {"Autocorrected", C::Autocorrected},
                                     {"IntegerNumber", C::IntegerNumber},
                                     {"DecimalNumber", C::DecimalNumber},
                                     {"Alphanumeric", C::Alphanumeric},
                                     {"Name", C::Name},
                                     {"EmailAddress", C::EmailAddress},
                                     {"Password", C::Password},
                                     {"Pin", C::Pin}});
    using L = InputLineType;
    reg.Enum<L>("InputLineType", {{"SingleLine", L::SingleLine},
                                  {"MultiLineSubmit", L::MultiLineSubmit},
                                  {"MultiLineNewline", L::MultiLineNewline}});
    using D = SliderDirection;
    reg.Enum<D>("SliderDirection", {{"LeftToRight", D::LeftToRight},
                                    {"RightToLeft", D::RightToLeft},
                                    {"BottomToTop", D::BottomToTop},
                                    {"TopToBottom", D::TopToBottom}});
    using K = LayoutKind;
    // Vertical and Horizontal also occur in FillMethod; each table belongs to its own enum type,
    // so here the same words yield LayoutKind values.
    reg.Enum<K>("LayoutKind", {{"Vertical", K::Vertical}, {"Horizontal", K::Horizontal}, {"Grid", K::Grid}});
}

// Fields every graphic has.
template <typename T>
TypeBuilder<T>& GraphicFields(TypeBuilder<T>& b) {
    // Hands the builder back so that a caller can go on chaining the fields of its own type. The
    // member pointers name Graphic, so T has to derive from it.
    return b.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace

void RegisterUiComponents(ComponentRegistry& reg) {
    RegisterEnums(reg);
    reg.Component<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
    reg.Component<Canvas>("Canvas")
        .Field("renderMode", &Canvas::renderMode)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("scaleFactor", &Canvas::scaleFactor);
    // alpha goes through SetAlpha, not straight into a member, so whatever the setter does also
    // happens when content sets it. The other three are written directly.
    reg.Component<CanvasGroup>("CanvasGroup")
        .Property<float>("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);

    // The builder gets a name because GraphicFields takes a non-const reference, which can not
    // bind to a temporary. Image and RawImage below follow the same pattern.
    auto text = reg.Component<Text>("Text");
    GraphicFields(text)
        .Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("fontStyle", &Text::fontStyle)
        .Field("alignment", &Text::alignment)
        .Field("supportRichText", &Text::supportRichText);
    auto image = reg.Component<Image>("Image");
    GraphicFields(image)
        .Field("sprite", &Image::sprite)
        .Field("type", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("preserveAspect", &Image::preserveAspect)
        .Property<float>("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
    auto raw = reg.Component<RawImage>("RawImage");
    GraphicFields(raw).Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);

    // interactable and targetGraphic are members of the Selectable base. The widgets below that
    // offer them list them one by one, with no shared helper like GraphicFields, so a new
    // Selectable field needs a line in each of those widgets.
    reg.Component<Button>("Button")
        .Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic);
    // The group's list of toggles is not a field: toggles add themselves through SetGroup or on
    // Awake.
    reg.Component<ToggleGroup>("ToggleGroup").Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    // isOn uses the setter without notification, so giving a toggle its starting state does not
    // raise onValueChanged. It still goes through Toggle::Set, so the check mark follows and the
    // group's rules apply. The setter of group calls SetGroup, so the toggle leaves its old group
    // and joins the new one; an empty Ref just leaves.
    reg.Component<Toggle>("Toggle")
        .Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("graphic", &Toggle::graphic)
        .Property<bool>("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify)
        .Property<Ref<ToggleGroup>>(
            "group", [](const Toggle& t) { return Ref<ToggleGroup>(t.group()); },
            [](Toggle& t, const Ref<ToggleGroup>& g) { t.SetGroup(g.Get()); });
    // Slider clamps value to the range it has at that moment, so the range has to be set before
    // the value: 50 written while the range is still 0 to 1 is stored as 1, and widening the range
    // to 100 later does not bring it back. value is listed last and is set without an event.
    reg.Component<Slider>("Slider")
        .Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("direction", &Slider::direction)
        .Property<float>("minValue", &Slider::minValue, &Slider::SetMinValue)
        .Property<float>("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .Property<bool>("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Property<float>("value", &Slider::value, &Slider::SetValueWithoutNotify);
    reg.Component<InputField>("InputField")
        .Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("contentType", &InputField::contentType)
        .Field("lineType", &InputField::lineType)
        .Field("readOnly", &InputField::readOnly)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Property<int>("characterLimit", &InputField::characterLimit, &InputField::SetCharacterLimit)
        .Property<std::string>(
            "text", [](const InputField& f) { return f.text(); },
            [](InputField& f, const std::string& s) { f.SetTextWithoutNotify(s); });
    // Content knows the nested C++ type Dropdown::OptionData under the flat name DropdownOption.
    reg.Struct<Dropdown::OptionData>("DropdownOption")
        .Field("text", &Dropdown::OptionData::text)
        .Field("image", &Dropdown::OptionData::image);
    reg.Component<Dropdown>("Dropdown")
        .Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("options", &Dropdown::options)
        .Field("captionText", &Dropdown::captionText)
        .Property<int>("value", &Dropdown::value, &Dropdown::SetValueWithoutNotify);

    reg.Struct<RectOffset>("RectOffset")
        .Field("left", &RectOffset::left)
        .Field("right", &RectOffset::right)
        .Field("top", &RectOffset::top)
        .Field("bottom", &RectOffset::bottom);
    reg.Component<LayoutGroup>("LayoutGroup")
        .Field("kind", &LayoutGroup::kind)
        .Field("padding", &LayoutGroup::padding)
        .Field("spacing", &LayoutGroup::spacing)
        .Field("gridSpacing", &LayoutGroup::gridSpacing)
        .Field("cellSize", &LayoutGroup::cellSize)
        .Field("constraintCount", &LayoutGroup::constraintCount)
        .Field("childControlWidth", &LayoutGroup::childControlWidth)
        .Field("childControlHeight", &LayoutGroup::childControlHeight);
    // m_position is private in ScrollRect, so the position is set through SetNormalizedPosition,
    // just as when code scrolls.
    reg.Component<ScrollRect>("ScrollRect")
        .Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Property<Vector2>("normalizedPosition", &ScrollRect::normalizedPosition,
                           &ScrollRect::SetNormalizedPosition);
}

}  // namespace eng
