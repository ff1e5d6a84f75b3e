#pragma once
// Devices in one loopback room, each with its own online table and match state, as phones
// would be; the people tap their own dice and the first pawn they may move, on the virtual
// clock. A device whose `idle` is set never taps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/TestGame.h"
#include "platform/engine/Random.h"
#include "table/LoopbackRoom.h"
#include "table/TablePrefab.h"

namespace vn::testing {

inline constexpr double kMaxMatchSeconds = 3 * 3600;

class RecordingWallet : public MatchWallet {
 public:
  std::vector<std::string> sent;
  void DeductBalance(const std::string& id, const std::string& amount) override {
    sent.push_back("DeductWallet " + id + " " + amount);
  }
  void UpdateBalance(const std::string& id, const std::string& amount) override {
    sent.push_back("UpdateBalance " + id + " " + amount);
  }
  void getPrizeListData(std::function<void(std::optional<PrizeRows>)> done) override {
    done(PrizeRows{{2, 80, 0}, {4, 60, 20}});
  }
};

// The room's shared bot script, as matchmaking leaves it in the match state.
inline void FillBotScript(GameManager& match) {
  std::uint32_t x = 12345;
  for (int i = 0; i < rules::kBotScriptLength; ++i) {
    x = x * 1103515245u + 12345u;
    match.botDiceValues.push_back(static_cast<int>((x >> 16) % 6) + 1);
    match.botDelays.push_back(2.0f + 0.005f * static_cast<float>(i % 100));
  }
}

inline std::string Record(const GameManager& match, std::string_view key) {
  const auto it = match.myPlayerData.data->find(key);
  return it == match.myPlayerData.data->end() ? std::string() : it->second.value;
}

struct Device {
  std::string id;
  LoopbackClient* client = nullptr;
  GameGUIController* table = nullptr;
  GameManager match;
  RecordingWallet wallet;
  bool idle = false;
};

struct TableSetUp {
  std::vector<std::string> people{"alice", "bob"};
  std::vector<std::string> bots;  // ids ending in "_BOT"
  MyGameMode mode = MyGameMode::Quick;
  std::int32_t stake = 1000;
  unsigned seed = 5;
};

class TableFixture {
 public:
  explicit TableFixture(const TableSetUp& setUp) {
    Random::InitState(setUp.seed);
    room.AttachToWorld();
    devices.resize(setUp.people.size());
    for (size_t k = 0; k < devices.size(); ++k) {
      devices[k] = std::make_unique<Device>();
      devices[k]->id = setUp.people[k];
      devices[k]->client = &room.Join(setUp.people[k]);
    }
    World::BuildScope scope;
    for (size_t k = 0; k < devices.size(); ++k) Build(*devices[k], setUp, static_cast<int>(k));
  }
  ~TableFixture() { room.DetachFromWorld(); }

  GameGUIController& table(int k) { return *devices[k]->table; }
  Device& device(int k) { return *devices[k]; }

  static constexpr double kStepSeconds = 0.25;

  // Plays until every table shows its results, or `seconds` of game time; `beforeStep` runs
  // before every step.
  void PlayFor(double seconds) {
    for (double t = 0; t < seconds; t += kStepSeconds) {
      if (beforeStep) beforeStep();
      bool allDone = true;
      for (auto& d : devices) {
        if (d->table->FinishWindowActive) continue;
        allDone = false;
        if (!d->idle) Tap(*d);
      }
      if (allDone) return;
      game.world().Advance(kStepSeconds);
    }
  }

  // The device's player taps its dice and the first pawn it may move, when it may.
  static void Tap(Device& d) {
    GameGUIController* table = d.table;
    if (Button* b = table->PlayersDices[0]->gameObject()->GetComponent<Button>();
        b && b->CanBeTapped()) {
      b->Tap();
    }
    for (LudoPawnController* pawn : table->boardObjects.pawns[0]) {
      Button* b = pawn->gameObject()->GetComponent<Button>();
      if (b && b->CanBeTapped() && b->Tap()) break;
    }
  }

  std::function<void()> beforeStep;

  // Declared first so that it outlives the tables that hold its clients.
  LoopbackRoom room;
  std::vector<std::unique_ptr<Device>> devices;
  TestGame game;

 private:
  void Build(Device& d, const TableSetUp& setUp, int k) {
    GameManager& m = d.match;
    m.myPlayerData = MyPlayerData(UserDataRecords{{"Coins", {"5000"}},
                                                  {"GamesPlayed", {"3"}},
                                                  {"TotalEarnings", {"0"}},
                                                  {"TwoPlayerWins", {"1"}},
                                                  {"FourPlayerWins", {"2"}}});
    m.mode = setUp.mode;
    const int seats = static_cast<int>(setUp.people.size() + setUp.bots.size());
    m.type = seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    m.requiredPlayers = seats;
    m.payoutCoins = setUp.stake;
    m.nameMy = d.id;
    m.opponentsIDs.clear();
    m.opponentsNames.clear();
    for (const std::string& other : setUp.people) {
      if (other == d.id) continue;
      m.opponentsIDs.push_back(other);
      m.opponentsNames.push_back(other);
    }
    for (const std::string& bot : setUp.bots) {
      m.opponentsIDs.push_back(bot);
      m.opponentsNames.push_back(bot.substr(0, 1));
    }
    FillBotScript(m);
    GameObject* canvas = GameObject::Create("Canvas" + std::to_string(k));
    canvas->rect().SetCentered({0, 0}, World::kCanvasSize);
    GameGUIController* t = BuildTable(canvas, TableKind::Online);
    t->matchState = &m;
    t->realtime = d.client;
    t->ludo->realtime = d.client;
    t->wallet = &d.wallet;
    d.table = t;
  }
};

}  // namespace vn::testing
