#pragma once
// The screens that set up an online match before matchmaking: the coin-stake screen (which
// also fetches the wallet service's betting list), the cash-stake screen and the free match
// against the computer. Their choices go into `GameManager`; a start opens the matchmaking
// screen and starts matchmaking. The stake is settled by the table, never here.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Enums.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "wallet/WalletReply.h"

namespace vn {

class Button;
class Text;
class Toggle;

// The stake tables a betting list makes: one entry per row whose "BettingAmount" is a whole
// decimal number from 1 to the largest 32-bit value, in the rows' order, labelled with the
// row's own text. Other rows are skipped.
struct BidTables {
  std::vector<std::int32_t> values;
  std::vector<std::string> labels;
};
BidTables BidTablesFromBettingList(const std::vector<wallet::BettingRow>& rows);

// The mode and seat-count toggles that all three screens share, with their listeners.
class ConfigurationToggles : public Component {
 public:
  static constexpr std::array<MyGameMode, 3> kModes = {MyGameMode::Classic, MyGameMode::Quick,
                                                       MyGameMode::Master};
  static constexpr std::array<MyGameType, 3> kTypes = {MyGameType::TwoPlayer,
                                                       MyGameType::FourPlayer, MyGameType::Private};

  Handle<Text> TitleText;
  // Classic, Quick, Master.
  std::vector<Handle<Toggle>> Toggles;
  // Two seats, four seats (none on the cash screen).
  std::vector<Handle<Toggle>> PlayersToggles;
  std::array<MyGameMode, 3> modes = kModes;
  std::array<MyGameType, 3> types = kTypes;

  void ChangeGameMode(bool isActive, MyGameMode mode);
  void ChangePlayers(bool isActive, MyGameType mode);
  // The player will create the private room.
  void setCreatedProvateRoom();
  void HideThisScreen();

 protected:
  void RegisterListeners();
  void RemoveListeners();
  // First mode and first seat count on, the others off, without notifying.
  void ResetToggles();
  void SetTitle(std::string_view title);

 private:
  std::vector<std::pair<Handle<Toggle>, int>> listeners_;
};

// What the coin- and cash-stake screens share: the stake from the stake tables, its buttons,
// the private-room group and the start.
class StakeConfiguration : public ConfigurationToggles {
 public:
  Handle<Text> bidText;
  Handle<Button> MinusButton, PlusButton;
  int currentBidIndex = 0;
  Handle<GameObject> privateRoomJoin;

  void IncreaseBid();
  void DecreaseBid();
  // Shows the current stake; with `changeBidInGM` it also becomes `GameManager.payoutCoins`.
  void UpdateBid(bool changeBidInGM);
  // Checks the player's funds for the stake and starts matchmaking.
  void startGame();

 protected:
  virtual MyGamePlayWith currency() const = 0;
  void OpenStake();
  void CloseStake();
};

class GameConfigrationController : public StakeConfiguration {
 public:
  Handle<GameObject> playerToggleView;
  // The rows of the last betting list.
  std::vector<wallet::BettingRow> data;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  // Starts a match on this device.
  void startOfflineGame();

 protected:
  MyGamePlayWith currency() const override { return MyGamePlayWith::Coin; }

 private:
  void FetchBettingList();
  void OnBettingList(const wallet::BettingListReply& reply);
};

class GameCashConfigrationController : public StakeConfiguration {
 public:
  void OnEnable() override;
  void OnDisable() override;

 protected:
  MyGamePlayWith currency() const override { return MyGamePlayWith::Cash; }
};

// The free match against the computer: no stake and no funds check.
class GameComputerConfigrationController : public ConfigurationToggles {
 public:
  void OnEnable() override;
  void OnDisable() override;
  void startGame();
};

// Hands the prepared match to matchmaking: a public search, or a private room created or
// (after a join by code) waited in; then the matchmaking screen.
void StartMatchmakingFromMenu();

// The screens, built hidden under `canvas`; each answers its root object, which holds the
// panel "Window".
GameObject* BuildGameConfigurationScreen(GameObject* canvas);
GameObject* BuildGameCashConfigurationScreen(GameObject* canvas);
GameObject* BuildVsComputerScreen(GameObject* canvas);

}  // namespace vn
