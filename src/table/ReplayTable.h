#pragma once
// A stored match played back on the real table: the seats and names as recorded, the people's
// rolls, moves and turn hand-backs from the record, the bots played from the room's script as
// every device played them, no dice or pawn input, speeds 1x/2x/4x and a pause, and the
// recorded places in the results window. Scene objects: docs/automation.md, "Replay".
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/GameManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "table/GameGUIController.h"
#include "table/ReplayRecord.h"
#include "table/ReplayRoom.h"

namespace vn {

inline constexpr const char* kReplayScene = "ReplayScene";
// A record whose last event leaves a person's turn open (the match ended with seats leaving)
// shows its places this long after the recorded end.
inline constexpr double kReplayEndGraceMs = 3000;

// One replay: the record, the table's own match state (the player's menu set-up stays as it
// was) and the room that plays the events.
struct ReplaySession {
  ReplayRecord record;
  std::string viewerId;
  std::string diceSummary;  // "all 143 rolls verified"
  std::string proofUrl;
  GameManager match;
  std::shared_ptr<ReplayRoom> room;
};

// Reads and checks a record and sets its replay up for `viewerId` (with the picture and name of
// `profile` on the viewer's seat). The error line for the player when it cannot be played.
rules::Parsed<std::shared_ptr<ReplaySession>> PrepareReplay(std::string_view recordText,
                                                            const std::string& viewerId,
                                                            const GameManager& profile);
// The same for a record already read and checked (no dice check: tests, and records that
// never had server dice).
rules::Parsed<std::shared_ptr<ReplaySession>> SetUpReplay(ReplayRecord record,
                                                          const std::string& viewerId,
                                                          const GameManager& profile);
// Prepares the replay and loads the replay scene; the error line when it does not play.
std::optional<std::string> StartReplay(std::string_view recordText, const std::string& viewerId,
                                       const GameManager& profile);
// The replay the replay scene is to play (taken once).
std::shared_ptr<ReplaySession> TakePendingReplay();

class ReplayGameGUIController : public GameGUIController {
 public:
  ReplayGameGUIController() { policy = kReplayTable; }
  std::shared_ptr<ReplaySession> session;

  // The table can take `event` now: nothing moves or rolls, and a board event's seat is in
  // turn (the bots this table plays may take longer than they took in the match).
  bool ReadyFor(const ReplayEvent& event) const;
  // Back to the menu; a replay counts as no match played.
  void LeaveGame(bool finishWindow) override;
  // The recorded places.
  std::vector<int> resultOrder() const override;
  void Update() override;

 protected:
  void SetUp() override;

 private:
  double idleSeconds_ = 0;
};

// The speed buttons and the pause button of a replay.
class ReplayControls : public Component {
 public:
  std::weak_ptr<ReplaySession> session;
  std::array<Handle<Button>, kReplaySpeeds.size()> speedButtons{};
  Handle<GameObject> pauseButton;
  Handle<GameObject> playButton;
  Handle<Text> label;

  void SetSpeed(float speed);
  void SetPaused(bool paused);
  void Refresh();
};

// The replay scene's objects for `session`: the table and its controls.
ReplayGameGUIController* BuildReplayTable(GameObject* canvas,
                                          std::shared_ptr<ReplaySession> session);

// The replay as automation reads it: speed, paused, events delivered and in all, whether every
// event was played and the results show; "{}" when no replay is up.
std::string DescribeReplay();

}  // namespace vn
