#pragma once
// "My matches": the player's last matches (date, mode, stake, place, opponents) as the server
// stored them, newest first; a tap on one fetches its record and plays it back on the table.
// While the list loads it says so; a failed request says so with TRY AGAIN; an empty list
// says "No matches yet". Scene objects: docs/automation.md, "My matches".
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/services/MatchRecordsClient.h"
#include "platform/ui/Text.h"

namespace vn {

// Plays a fetched record back; the line to show when it cannot be played.
using ReplayOpener = std::function<std::optional<std::string>(const std::string& recordText)>;

class MyMatchesController : public Component {
 public:
  static constexpr std::string_view kLoading = "Loading your matches...";
  static constexpr std::string_view kNoMatches = "No matches yet";
  static constexpr std::string_view kListFailed = "Your matches could not be loaded.";
  static constexpr std::string_view kOpening = "Loading the match...";
  static constexpr std::string_view kRecordFailed = "The match could not be loaded.";

  Handle<GameObject> list;
  Handle<Text> statusText;
  Handle<GameObject> tryAgainButton;
  ReplayOpener openReplay;
  // Another client than the menu's (tests).
  MatchRecordsClient* client = nullptr;

  // Every time the window opens, the list is asked for again.
  void OnEnable() override;
  void Refresh();
  // Fetches the record of the match and hands it to `openReplay`.
  void OpenMatch(const std::string& matchId);
  // TRY AGAIN repeats what failed: the list, or the match last tapped.
  void TryAgain();

  const std::vector<MatchSummary>& matches() const { return matches_; }

 private:
  MatchRecordsClient* records() const;
  void ShowStatus(std::string_view text, bool tryAgain);
  void ShowList(const std::vector<MatchSummary>& matches);
  std::vector<MatchSummary> matches_;
  std::string failedMatch_;
  int request_ = 0;
};

// One item's texts, as the list shows them for the player `viewerId`.
struct MatchItemTexts {
  std::string date;       // "2026-12-25 10:41", local time
  std::string mode;       // "Classic · 2 players · 500 coins", "Quick · 4 players · free"
  std::string place;      // "1st" .. "4th", "-" for none
  std::string opponents;  // "vs Bot 1, Bot 2"
};
MatchItemTexts DescribeMatch(const MatchSummary& match, const std::string& viewerId);

GameObject* BuildMyMatchesWindow(GameObject* canvas, ReplayOpener openReplay);

}  // namespace vn
