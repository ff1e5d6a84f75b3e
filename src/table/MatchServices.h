#pragma once
// The wallet messages of a match as the table sends them, and the wallet client behind them.
// The table sends each once and nothing waits for them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wallet/WalletClient.h"
#include "wallet/WalletReply.h"

namespace vn {

class MatchWallet {
 public:
  using PrizeRows = std::vector<wallet::PrizeRow>;
  virtual ~MatchWallet() = default;
  virtual void DeductBalance(const std::string& playerId, const std::string& amount) = 0;
  virtual void UpdateBalance(const std::string& playerId, const std::string& amount) = 0;
  // `done` gets the rows of a status-0 answer, or nothing on any failure.
  virtual void getPrizeListData(std::function<void(std::optional<PrizeRows>)> done) = 0;
};

// The match messages through the wallet web API client. Replies of the stake and balance
// messages are only logged; a prize list answer reaches `done` while `owner` is alive.
class WalletMatchWallet : public MatchWallet {
 public:
  WalletMatchWallet(wallet::WalletClient& client, std::weak_ptr<const void> owner)
      : client_(client), owner_(std::move(owner)) {}
  void DeductBalance(const std::string& playerId, const std::string& amount) override;
  void UpdateBalance(const std::string& playerId, const std::string& amount) override;
  void getPrizeListData(std::function<void(std::optional<PrizeRows>)> done) override;

 private:
  wallet::WalletClient& client_;
  std::weak_ptr<const void> owner_;
};

}  // namespace vn
