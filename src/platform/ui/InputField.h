#pragma once
// A text entry field: typing goes to the focused field; change and end-of-edit listeners.

#include <string>

#include "platform/engine/Handle.h"
#include "platform/ui/Event.h"
#include "platform/ui/Selectable.h"

namespace vn {

class Text;

class InputField : public Selectable {
 public:
  enum class ContentType { Standard, Password, Email, IntegerNumber };

  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;
  ContentType contentType = ContentType::Standard;
  int characterLimit = 0;  // 0: no limit (counted in characters, not bytes)
  std::string placeholder;
  // The label that shows the text (password fields show dots).
  Handle<Text> textComponent;
  // Shown only while the field is empty.
  Handle<GameObject> placeholderObject;

  const std::string& text() const { return text_; }
  // Sets the text as typing would: the limit and content type apply, listeners run.
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);
  // Typing: appends UTF-8 text, or erases the last character.
  void TypeText(const std::string& typed);
  void Backspace();
  void EndEdit();

  bool focused() const;
  bool Tap() override;  // focuses the field
  static InputField* Focused();
  static void ClearFocus();

  void Update() override;
  void OnDisable() override;

 private:
  std::string Filter(const std::string& s) const;
  void Refresh();
  std::string text_;
};

}  // namespace vn
