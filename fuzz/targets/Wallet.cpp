// The wallet's texts: the service's reading of the game's form bodies and request texts,
// and the game's reading of the service's replies.
#include "fuzz/FuzzTargets.h"
#include "platform/net/Json.h"
#include "services/wallet/WalletLimits.h"
#include "services/wallet/WalletRequest.h"
#include "wallet/WalletReply.h"

namespace vn::fuzz {

int walletRequests(const std::uint8_t* data, std::size_t size) {
  namespace w = server::wallet;
  const auto text = textOf(data, size);
  if (auto field = w::requestFieldOf(text)) (void)w::parseWalletRequest(field.value());
  (void)w::parseWalletRequest(text);
  if (auto amount = w::parseAmount(text)) {
    check(*amount >= 0 && *amount <= w::limits::kMaxAmount, "a parsed amount is in range");
  }
  return 0;
}

int walletReplies(const std::uint8_t* data, std::size_t size) {
  auto reply = net::ParseJsonObject(textOf(data, size));
  if (!reply) return 0;
  (void)wallet::ReadWalletReply(*reply);
  (void)wallet::ReadBalanceReply(*reply);
  (void)wallet::ReadPaymentUrlReply(*reply);
  (void)wallet::ReadWinnerPercentageReply(*reply);
  (void)wallet::ReadBettingListReply(*reply);
  (void)wallet::ReadTournamentDetailsReply(*reply);
  (void)wallet::ReadTournamentRoundsReply(*reply);
  (void)wallet::ReadRoomCreateReply(*reply);
  return 0;
}

}  // namespace vn::fuzz
