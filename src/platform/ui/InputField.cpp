/*
 * Keeps a field's text filtered, its label and placeholder in step with it, and one process-wide
 * handle to the focused field. Typing and erasing both go through SetText, which filters,
 * compares, refreshes the display and then runs the change listeners.
 */
#include "platform/ui/InputField.h"

#include "platform/ui/Text.h"

namespace vn {
namespace {
Handle<InputField>& FocusSlot() {
  static Handle<InputField> focus;
  return focus;
}
// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), so a two-byte letter gives
// one star.
size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

std::string InputField::Filter(const std::string& s) const {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > s.size()) break;
    std::string ch = s.substr(i, len);
    i += len;
    if (c < 0x20) continue;  // no control characters in a field
    // A minus counts only as the first kept character: "1-2" becomes "12".
    if (contentType == ContentType::IntegerNumber &&
        !(std::isdigit(c) || (c == '-' && out.empty())))
      continue;
    if (characterLimit > 0 && chars >= static_cast<size_t>(characterLimit)) break;
    out += ch;
    ++chars;
  }
  return out;
}

void InputField::Refresh() {
  if (GameObject* p = placeholderObject.get()) p->SetActive(text_.empty());
  if (Text* t = textComponent.get()) {
    if (contentType == ContentType::Password)
      t->text = std::string(Utf8Length(text_), '*');
    else
      t->text = text_;
  }
}

void InputField::SetTextWithoutNotify(const std::string& text) {
  text_ = Filter(text);
  Refresh();
}

void InputField::SetText(const std::string& text) {
  const std::string filtered = Filter(text);
  // Compared after filtering, so typing past the limit runs no listeners.
  if (filtered == text_) return;
  text_ = filtered;
  Refresh();
  onValueChanged.Invoke(text_);
}

void InputField::TypeText(const std::string& typed) { SetText(text_ + typed); }

void InputField::Backspace() {
  if (text_.empty()) return;
  // Steps back to the lead byte, so a whole character goes.
  size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  SetText(text_.substr(0, i));
}

void InputField::EndEdit() {
  // Focus is released before the listeners run, so they already see the field unfocused.
  if (FocusSlot().get() == this) FocusSlot().reset();
  onEndEdit.Invoke(text_);
}

bool InputField::focused() const { return FocusSlot().get() == this; }

bool InputField::Tap() {
  if (!CanBeTapped()) return false;
  // The previous field ends its edit before the focus moves here.
  if (InputField* other = Focused(); other && other != this) other->EndEdit();
  FocusSlot() = Handle<InputField>(this);
  return true;
}

InputField* InputField::Focused() { return FocusSlot().get(); }

void InputField::ClearFocus() {
  if (InputField* f = Focused()) f->EndEdit();
}

void InputField::Update() {
  // The label follows the text even when a builder set it before the label existed.
  if (Text* t = textComponent.get(); t && t->text.empty() && !text_.empty()) Refresh();
}

void InputField::OnDisable() {
  if (focused()) EndEdit();
}

}  // namespace vn
