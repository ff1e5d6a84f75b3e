#pragma once
// What a match table needs from outside the scene: the match set-up handed over by the
// menu, the local player's profile records and the wallet messages of a match.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/rules/BotScript.h"
#include "board/rules/Mode.h"
#include "wallet/WalletReply.h"

namespace vn {

enum class TableType : std::int32_t { TwoPlayer = 0, FourPlayer = 1, Private = 2, Tournament = 3 };
enum class PlayWith : std::int32_t { Coin = 0, Cash = 1 };

inline constexpr int kOpponentSlots = 3;
inline constexpr float kDefaultPlayerTime = 20;

// The match as the menu and matchmaking set it up.
struct TableSetup {
  rules::GameMode mode = rules::GameMode::Classic;
  TableType type = TableType::TwoPlayer;
  PlayWith playWith = PlayWith::Coin;
  int requiredPlayers = 4;
  std::int64_t payoutCoins = 0;
  std::string myId;
  std::string nameMy;
  std::string avatarMy;
  std::array<std::string, kOpponentSlots> opponentsIDs{};  // empty: a free slot
  std::array<std::string, kOpponentSlots> opponentsNames{};
  std::array<std::string, kOpponentSlots> opponentsAvatars{};
  int firstPlayerInGame = 0;
  rules::BotScript botScript{};
  float playerTime = kDefaultPlayerTime;
};

// The local player's profile records ("Coins", "Cash", "GamesPlayed", ...), as decimal text.
class MatchProfile {
 public:
  virtual ~MatchProfile() = default;
  virtual std::int64_t GetInt(const std::string& key) const = 0;
  // Writes several records at once (the new totals).
  virtual void UpdateUserData(const std::map<std::string, std::string>& records) = 0;
};

// Profile records held in memory.
class MemoryProfile : public MatchProfile {
 public:
  std::map<std::string, std::string> records;
  std::int64_t GetInt(const std::string& key) const override;
  void UpdateUserData(const std::map<std::string, std::string>& updates) override;
};

// The three wallet messages of a match. They are sent once; nothing waits for them.
class MatchWallet {
 public:
  using PrizeRows = std::vector<wallet::PrizeRow>;
  virtual ~MatchWallet() = default;
  virtual void DeductBalance(const std::string& playerId, const std::string& amount) = 0;
  virtual void UpdateBalance(const std::string& playerId, const std::string& amount) = 0;
  // `done` gets the rows of a status-0 answer, or nothing on any failure.
  virtual void WinnerPercentage(std::function<void(std::optional<PrizeRows>)> done) = 0;
};

}  // namespace vn
