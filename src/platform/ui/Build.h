#pragma once
// Small builders that prefab functions use to lay out windows in a few lines: a panel with a
// picture, a label, a button with a label, a toggle, an input field.

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace vn::ui {

struct Box {
  Vec2 position{0, 0};
  Vec2 size{100, 100};
};

// An object with a centred rectangle.
GameObject* Node(GameObject* parent, std::string name, Box box);
// An object stretched over its parent.
GameObject* Fill(GameObject* parent, std::string name, float inset = 0);
// A picture (an empty sprite name draws a plain rectangle of the colour).
Image* Picture(GameObject* parent, std::string name, Box box, std::string sprite,
               Color color = Color::White());
Text* Label(GameObject* parent, std::string name, Box box, std::string text, float fontSize = 24,
            Color color = Color::White());
// A button with a picture and an optional label child named "Text".
Button* MakeButton(GameObject* parent, std::string name, Box box, std::string sprite,
                   std::string label = {}, float fontSize = 26, Color color = Color::White());
// A toggle with a background picture and a "Checkmark" child shown while on.
Toggle* MakeToggle(GameObject* parent, std::string name, Box box, std::string backSprite,
                   std::string checkSprite, bool on);
// An input field with a background, a "Text" label and a "Placeholder" label.
InputField* MakeInputField(GameObject* parent, std::string name, Box box, std::string sprite,
                           std::string placeholder, float fontSize = 24);

}  // namespace vn::ui
