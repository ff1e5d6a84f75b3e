// The list of the player's matches read strictly: what the server answers is taken, anything
// out of bounds or malformed is refused as a whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/services/http/HttpMatchRecords.h"

namespace vn {
namespace {

using nlohmann::json;

// A well-formed match with a person and a bot seated, from which the cases below each depart in
// one place.
json Match(const std::string& id) {
  return {{"match", id},
          {"room", "r"},
          {"mode", "Classic"},
          {"stake", 500},
          {"currency", "coins"},
          {"endedAt", 1766659260000},
          {"place", 1},
          {"seats",
           {{{"seat", 0}, {"id", "p1"}, {"name", "Ann"}, {"bot", false}},
            {{"seat", 1}, {"id", "_BOT1"}, {"name", "Bot 1"}, {"bot", true}}}}};
}

// A fault in either of the two matches costs the whole list: the sound match beside it is not
// returned.
TEST(MyMatchesAnswerTest, TheListIsReadOrRefusedAsAWhole) {
  const std::string id = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    int matches;  // -1: refused
  };
  const Case cases[] = {
      {"as answered", [](json&) {}, 2},
      {"none yet", [](json& j) { j["matches"] = json::array(); }, 0},
      {"no list", [](json& j) { j.erase("matches"); }, -1},
      {"more than fifty", [&](json& j) { j["matches"] = json(std::vector<json>(51, Match(id))); },
       -1},
      {"a match id that is no id", [](json& j) { j["matches"][0]["match"] = "../x"; }, -1},
      {"a place beyond four", [](json& j) { j["matches"][0]["place"] = 5; }, -1},
      {"five seats",
       [](json& j) {
         // Two seats plus three copies of the first make five.
         for (int i = 0; i < 3; ++i)
           j["matches"][0]["seats"].push_back(j["matches"][0]["seats"][0]);
       },
       -1},
      {"a name too long",
       [](json& j) { j["matches"][1]["seats"][0]["name"] = std::string(200, 'a'); }, -1},
      {"a negative stake", [](json& j) { j["matches"][0]["stake"] = -1; }, -1},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so one case's change does not reach the next.
    json j = {{"matches", {Match(id), Match(id)}}};
    c.change(j);
    // Passes through text, as the parser takes the body of an answer and not a JSON value.
    const auto parsed = ParseMyMatches(j.dump());
    // Refused and empty are different results: "none yet" must give a list of size 0, not a
    // missing one.
    if (c.matches < 0) {
      EXPECT_FALSE(parsed) << c.what;
      continue;
    }
    ASSERT_TRUE(parsed) << c.what;
    ASSERT_EQ(parsed->size(), static_cast<size_t>(c.matches)) << c.what;
    // An empty list has no front element to look at.
    if (c.matches > 0) {
      const MatchSummary& m = parsed->front();
      EXPECT_EQ(m.match, id);
      EXPECT_EQ(m.stake, 500);
      EXPECT_EQ(m.place, 1);
      ASSERT_EQ(m.seats.size(), 2u);
      EXPECT_TRUE(m.seats[1].bot);
      EXPECT_EQ(m.seats[1].name, "Bot 1");
    }
  }
  // Text that is not JSON must end in a refusal too, not in an exception that leaves the parser.
  EXPECT_FALSE(ParseMyMatches("not json"));
}

}  // namespace
}  // namespace vn
