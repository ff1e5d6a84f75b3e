#pragma once
// The coin and cash balance labels: each polls the signed-in player's profile and redraws
// itself in the balance format ("1 500") when the value changed. The coin label also fetches
// the coin balance from the wallet service.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn {

class Text;

// 0 as "0"; any other value in digit groups of three, at least two digits, the groups
// separated by one space: 1500 as "1 500", 7 as "07", -1500 as "-1 500".
std::string FormatBalance(std::int64_t value);

// A wallet "Balance" that may become the "Coins" record: a decimal whole number from 0 to the
// largest 32-bit value, digits only.
std::optional<std::int32_t> ParseWalletBalance(std::string_view text);

// What both labels share: the poll, the redraw and the label they draw into.
class BalanceLabel : public Component {
 public:
  static constexpr float kPollSeconds = 0.2f;
  static constexpr const char* kPollName = "CheckAndUpdateValue";

  // The value last drawn; 0 at creation, so a balance of 0 keeps the layout text.
  std::int32_t currentValue = 0;
  Handle<Text> text;

  void Start() override;
  // Redraws the label if the player's balance changed.
  void CheckAndUpdateValue();

 protected:
  virtual std::optional<std::int32_t> ReadValue() const = 0;
};

class UpdateCoinsFrameValue : public BalanceLabel {
 public:
  // Fetches the coin balance of player `id`; a whole "Balance" in range becomes the label's
  // text and the "Coins" record, anything else is logged and leaves the record alone.
  void GetWalletBalance(const std::string& id);
  void refreshBalance() {}

 protected:
  std::optional<std::int32_t> ReadValue() const override;
};

class UpdateCashFrameValue : public BalanceLabel {
 protected:
  std::optional<std::int32_t> ReadValue() const override;
};

}  // namespace vn
