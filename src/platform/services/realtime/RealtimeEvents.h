#pragma once
// The room events as the game sees its realtime client: raise an event with reliability and
// receiver options, and receive every event of the room as (code, content, sender's actor).
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace vn {

// Nothing, a 32-bit integer or a text.
using EventContent = std::variant<std::monostate, std::int32_t, std::string>;

enum class EventReliability : std::uint8_t { Reliable, Unreliable };
enum class EventReceivers : std::uint8_t { Others, All, MasterClient };

struct RaiseEventOptions {
  EventReliability reliability = EventReliability::Reliable;
  EventReceivers receivers = EventReceivers::Others;
};

class RealtimeEvents {
 public:
  using Handler = std::function<void(std::uint8_t code, const EventContent& content, int sender)>;
  virtual ~RealtimeEvents() = default;
  virtual void RaiseEvent(std::uint8_t code, EventContent content,
                          RaiseEventOptions options = {}) = 0;
  // Answers an id for Unsubscribe.
  virtual int Subscribe(Handler handler) = 0;
  virtual void Unsubscribe(int id) = 0;
  // This client's actor number and player name in the room.
  virtual int LocalActorNumber() const = 0;
  virtual std::string LocalPlayerName() const = 0;
  // The players now in the room, by name, and the actor number of a player (-1 if absent).
  virtual std::vector<std::string> PlayerNames() const = 0;
  virtual int ActorOf(const std::string& playerName) const = 0;
  // Asks the room's server to draw the roll of `seat`: true when the roll will arrive as the
  // dice-roll event from this client's own actor; false when the table draws its own dice
  // (a room that lives only in this process).
  virtual bool RequestRoll(int /*seat*/) { return false; }
  // Leaving the room, and how long the room keeps this player's seat while the game is in
  // the background; a room that lives only in this process has neither.
  virtual void LeaveRoom() {}
  virtual void SetBackgroundTimeout(double /*seconds*/) {}
  // Reports of the room itself: another player left it, or this client is no longer in it.
  // The last handlers set are called; a room that lives only in this process reports nothing.
  using PlayerLeftHandler = std::function<void(const std::string& playerName)>;
  using RoomLeftHandler = std::function<void()>;
  virtual void SetRoomReports(PlayerLeftHandler /*playerLeft*/, RoomLeftHandler /*roomLeft*/) {}
  // The room's dice, checked on this device when the server revealed its seed at the match
  // end: what the check says ("all 143 rolls verified", or the first roll that failed) and
  // the page where anyone can see the proof. A room without server dice reports nothing.
  struct DiceCheck {
    bool verified = false;
    std::string summary;
    std::string proofUrl;
  };
  using DiceCheckHandler = std::function<void(const DiceCheck&)>;
  virtual void SetDiceCheckReport(DiceCheckHandler /*report*/) {}
};

}  // namespace vn
