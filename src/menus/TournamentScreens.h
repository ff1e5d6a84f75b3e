#pragma once
// Tournaments from the wallet service: the cash contests menu that leads to them, the list
// of tournaments with their start times and joined counts, and one tournament's round
// screen (join, play a round, the service's message). A round is played in the realtime room
// the service names: the first player makes it as a private room with stake 0, the others
// find it in the room list and join it.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "wallet/WalletReply.h"

namespace vn::wallet {
class WalletClient;
}

namespace vn {

class TournamentRoundDynamicList;
class TournamentDynamicList;

class ContestTournamentController : public Component {
 public:
  Handle<GameObject> GameCashConfigurationScreen, TournamentScreen;
  // 0, 1, 2: the cash-stake screen for two seats, four seats, a private room; 3: tournaments.
  void ShowGameConfiguration(int index);
  void HideThisScreen() { gameObject()->SetActive(false); }
};

class TournamentScreen : public Component {
 public:
  void HideThisScreen() { gameObject()->SetActive(false); }
};

// The row's selection area: opens that tournament.
class TournamentSelectButton : public Component {
 public:
  Handle<TournamentDynamicList> ScrollView;
  int pos = 0;
  void Button_Click();
};

// The row's prize and join areas keep the row's values; tapping them does nothing.
class TournamentDynamicPrizeButton : public Component {
 public:
  std::string entryFee, firstPrize, secondPrize, id, currentRound;
};
class TournamentJoinButton : public Component {
 public:
  std::string entryFee, firstPrize, secondPrize, id;
};

class TournamentDynamicList : public Component {
 public:
  using RowPrefab = std::function<GameObject*(GameObject* list, int number)>;
  RowPrefab itemPrefab;
  Handle<GameObject> content;  // the rows' container
  Handle<TournamentRoundDynamicList> tournamentRoundScreen;
  Handle<GameObject> roundList;
  std::vector<wallet::TournamentRow> data;
  wallet::WalletClient* walletClient = nullptr;
  // Shown when the service answered with no tournament at all.
  Handle<GameObject> emptyText;

  void OnEnable() override;
  void selectTournament(int position);
  void HideThisScreen() { gameObject()->SetActive(false); }

 private:
  void ShowRows(const wallet::TournamentDetailsReply& reply);
  bool fetched_ = false;
};

// The round's join button: starts that round.
class RoundJoinButton : public Component {
 public:
  Handle<TournamentRoundDynamicList> ScrollView;
  std::string tID, roundId;
  void Button_Click();
};

class TournamentRoundDynamicList : public Component {
 public:
  using RowPrefab = std::function<GameObject*(GameObject* list, int number)>;
  RowPrefab itemPrefab;
  Handle<GameObject> content;  // the round rows' container
  std::vector<std::string> data;
  std::string id, entryFee, firstPrize, secondPrize, maxJoin, startTime, joined, currentRound;
  Handle<GameObject> tournamentRoundScreen, messageDialog, messageText;
  Handle<GameObject> maxJoinText, firstPrizeText, joinedText, tournamentStartText, slider;
  wallet::WalletClient* walletClient = nullptr;

  void saveInitialDataOfRound(const std::string& id, const std::string& entryFee,
                              const std::string& firstPrize, const std::string& secondPrize,
                              const std::string& maxJoin, const std::string& startTime,
                              const std::string& joined, const std::string& currentRound);
  void JoinTournamentClick();
  void PlayRoundOne();
  void ButtonClicked(const std::string& tournamentId, const std::string& roundId);
  void TouramentRoomCreate(const std::string& tournamentId, const std::string& roundId);
  void JoinByRoomID(const std::string& roomName);
  void HideThisScreen();

 private:
  void FetchRounds();
  void ShowMessage(const std::string& message);
};

// The start label of a tournament row: "Game Start Time " + date + " " + time.
std::string TournamentStartText(const wallet::TournamentRow& row);
// The joined count a row shows: "T_joinuser", or "0" when the row has none.
std::string JoinedCount(const wallet::TournamentRow& row);

// The tournament screen under `canvas` (its root carries the TournamentScreen and is what
// opens; its panel, the child "Window", holds the list), and beside it the round screen.
GameObject* BuildTournamentWindow(GameObject* canvas, wallet::WalletClient* wallet);

}  // namespace vn
