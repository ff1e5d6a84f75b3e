/*
 * Keeps the balance labels in step with the player's profile and turns wallet replies into profile
 * records. Start finds the text on the label's own object and begins a timed poll; each poll asks
 * the subclass for its value and redraws on a change. The wallet path runs beside the poll: a
 * valid balance is drawn at once and also sent to the profile as the Coins record.
 */
#include "menus/BalanceLabels.h"

#include <charconv>
#include <limits>

#include "accounts/PlayerDataService.h"
#include "foundation/GameManager.h"
#include "foundation/MyPlayerData.h"
#include "menus/MenuServices.h"
#include "platform/engine/Debug.h"
#include "platform/ui/Text.h"
#include "wallet/WalletClient.h"

namespace vn {

std::string FormatBalance(std::int64_t value) {
  if (value == 0) return "0";
  const bool negative = value < 0;
  // In unsigned arithmetic, so the lowest 64-bit value has a magnitude too.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 2) digits.insert(0, "0");
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes in where a multiple of three digits remains: 1234567 gets one before the 2 and
    // one before the 5, giving 1 234 567.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::optional<std::int32_t> ParseWalletBalance(std::string_view text) {
  // digits10 is 9 for 32 bits, so ten digits may pass, as in 2147483647. The loop below keeps out
  // a minus sign, which from_chars would accept; from_chars itself refuses 2147483648 as out of
  // range.
  constexpr std::size_t kMaxDigits = std::numeric_limits<std::int32_t>::digits10 + 1;
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void BalanceLabel::Start() {
  text = gameObject()->GetComponent<Text>();
  InvokeRepeating(kPollName, kPollSeconds, kPollSeconds, [this] { CheckAndUpdateValue(); });
}

void BalanceLabel::CheckAndUpdateValue() {
  const std::optional<std::int32_t> value = ReadValue();
  // An absent value keeps the last drawn balance on screen.
  if (!value || *value == currentValue) return;
  currentValue = *value;
  if (Text* t = text.get()) t->text = FormatBalance(*value);
}

std::optional<std::int32_t> UpdateCoinsFrameValue::ReadValue() const {
  return GameManager::Instance().myPlayerData.GetCoins();
}

std::optional<std::int32_t> UpdateCashFrameValue::ReadValue() const {
  return GameManager::Instance().myPlayerData.GetCash();
}

void UpdateCoinsFrameValue::GetWalletBalance(const std::string& id) {
  wallet::WalletClient* client = menus::menuWallet();
  if (!client || id.empty()) return;
  Handle<UpdateCoinsFrameValue> self = this;
  client->GetWalletBalance(
      id, wallet::ExchangeOwner(token()), [self](const wallet::BalanceReply& reply) {
        if (!reply.ok()) return;
        const std::optional<std::int32_t> balance = ParseWalletBalance(reply.balance);
        if (!balance) {
          Debug::Log(
              "Wallet balance is not a whole number in range; the "
              "coins stay as they were");
          return;
        }
        // Drawn in the balance format at once: a repeated read of an
        // unchanged balance must not leave the label unformatted.
        if (UpdateCoinsFrameValue* label = self.get()) {
          label->currentValue = *balance;
          if (Text* t = label->text.get()) t->text = FormatBalance(*balance);
        }
        // Outside the label check, so the record is updated even when the label is gone.
        const std::string coins = std::to_string(*balance);
        PlayerDataService::SignedIn().UpdateUserData(
            {{std::string(MyPlayerData::CoinsKey), coins}});
      });
}

}  // namespace vn
