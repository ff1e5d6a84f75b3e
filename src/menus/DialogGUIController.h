#pragma once
// The message dialog every screen can show (a short text and OK). One holder for the whole
// process: the first becomes `instance` and survives scene changes; a later copy destroys its
// own object.

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class DialogGUIController : public Component {
 public:
  static constexpr const char* kObjectName = "DialogGUI";
  static Handle<DialogGUIController>& instance();
  // Builds the holder with its dialog once; later calls answer the first.
  static DialogGUIController& Ensure();
  // Shows `text` in the dialog above everything else.
  static void Show(const std::string& text);

  Handle<GameObject> dialog, dialogText;

  void Awake() override;
};

}  // namespace vn
