/*
 * Builds interface objects in layers. Two base builders create a child object and set its
 * rectangle, either centred with a fixed size or stretched over the parent, and the others add
 * components and further children to it. The control builders also wire those children into the
 * component they return, so the caller gets a control that is ready for listeners.
 */
#include "platform/ui/Build.h"

namespace vn::ui {

GameObject* Node(GameObject* parent, std::string name, Box box) {
  GameObject* o = GameObject::Create(std::move(name), parent);
  o->rect().SetCentered(box.position, box.size);
  return o;
}

GameObject* Fill(GameObject* parent, std::string name, float inset) {
  GameObject* o = GameObject::Create(std::move(name), parent);
  o->rect().SetStretch(inset);
  return o;
}

Image* Picture(GameObject* parent, std::string name, Box box, std::string sprite, Color color) {
  return Node(parent, std::move(name), box)->AddComponent<Image>(std::move(sprite), color);
}

Text* Label(GameObject* parent, std::string name, Box box, std::string text, float fontSize,
            Color color) {
  return Node(parent, std::move(name), box)->AddComponent<Text>(std::move(text), fontSize, color);
}

Button* MakeButton(GameObject* parent, std::string name, Box box, std::string sprite,
                   std::string label, float fontSize, Color color) {
  GameObject* o = Node(parent, std::move(name), box);
  o->AddComponent<Image>(std::move(sprite));
  auto* b = o->AddComponent<Button>();
  // An empty label creates no "Text" child, so a picture-only button can be given its own label by
  // the caller.
  if (!label.empty()) {
    GameObject* t = Fill(o, "Text", 6);
    auto* text = t->AddComponent<Text>(std::move(label), fontSize, color);
    text->bold = true;
    // A label too long for its button shrinks on one line rather than breaking in two.
    text->wrap = false;
    text->bestFit = true;
  }
  return b;
}

Toggle* MakeToggle(GameObject* parent, std::string name, Box box, std::string backSprite,
                   std::string checkSprite, bool on) {
  GameObject* o = Node(parent, std::move(name), box);
  o->AddComponent<Image>(std::move(backSprite));
  GameObject* check = Fill(o, "Checkmark");
  // The mark lies over the background, so it must not catch taps meant for the toggle.
  check->AddComponent<Image>(std::move(checkSprite))->raycastTarget = false;
  auto* t = o->AddComponent<Toggle>();
  t->graphic = check;
  // Comes after the graphic is wired, because this call also shows or hides the mark. In the other
  // order a toggle built off would still show it.
  t->SetIsOnWithoutNotify(on);
  return t;
}

InputField* MakeInputField(GameObject* parent, std::string name, Box box, std::string sprite,
                           std::string placeholder, float fontSize) {
  GameObject* o = Node(parent, std::move(name), box);
  o->AddComponent<Image>(std::move(sprite));
  auto* field = o->AddComponent<InputField>();
  // Copied, not moved: the same string is moved into the placeholder label below.
  field->placeholder = placeholder;
  GameObject* ph = Fill(o, "Placeholder", 12);
  auto* phText = ph->AddComponent<Text>(std::move(placeholder), fontSize, Color{0.5f, 0.5f, 0.55f});
  phText->align = Text::Align::Left;
  GameObject* t = Fill(o, "Text", 12);
  auto* text = t->AddComponent<Text>("", fontSize, Color{0.1f, 0.1f, 0.15f});
  text->align = Text::Align::Left;
  field->textComponent = text;
  field->placeholderObject = ph;
  return field;
}

}  // namespace vn::ui
