/*
 * Describes the UI components to the meta layer: layout rectangles, labels, images and buttons,
 * with the enums and the binding struct they go with. Values are mostly plain fields; an image's
 * fill amount is written through its setter.
 */
#include "platform/meta/meta.h"
#include "platform/scene/builtin_meta.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_elements.h"

namespace cb::scene {

void RegisterUiTypes() {
  meta::Enum<TextAlign>(
      "TextAlign",
      {{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}});
  meta::Enum<FillMethod>("FillMethod", {{"none", FillMethod::None},
                                        {"horizontal", FillMethod::Horizontal},
                                        {"vertical", FillMethod::Vertical},
                                        {"radial", FillMethod::Radial}});
  meta::Type<UiCanvas>().Field("referenceResolution", &UiCanvas::referenceResolution);
  meta::Type<UiRect>()
      .Field("anchor", &UiRect::anchor)
      .Field("pivot", &UiRect::pivot)
      .Field("offset", &UiRect::offset)
      .Field("size", &UiRect::size);
  meta::Type<Label>()
      .Field("text", &Label::text)
      .Field("size", &Label::size)
      .Field("color", &Label::color)
      .Field("align", &Label::align);
  // Reading "fillAmount" takes the member directly, but writing calls SetFillAmount, so whatever
  // that setter does also applies to values that arrive by name. Registering it as a Field would
  // bypass the setter.
  meta::Type<Image>()
      .Field("color", &Image::color)
      .Property(
          "fillAmount", [](const Image& i) { return i.fillAmount; }, &Image::SetFillAmount)
      .Field("fillMethod", &Image::fillMethod)
      .Field("sprite", &Image::sprite);
  meta::Struct<ButtonBinding>("ButtonBinding")
      .Field("target", &ButtonBinding::target)
      .Field("method", &ButtonBinding::method);
  // Click is registered as a method, so a button can be pressed by name without pointer input.
  meta::Type<Button>()
      .Field("interactable", &Button::interactable)
      .Field("onClick", &Button::onClick)
      .Method<&Button::Click>("Click");
}

}  // namespace cb::scene
