// Server dice checked from a match record: the derivation is pinned to values computed
// independently from the published scheme, the byte mapping favours no face, and any
// tampering with the seed, the digest, a contribution, a roll or the bot script is caught.
#include <gtest/gtest.h>

#include <map>

#include "board/rules/BotScript.h"
#include "board/sim/MatchVerifier.h"
#include "protocol/dice/DiceProof.h"
#include "protocol/dice/MatchRecord.h"

namespace vn::sim {
namespace {

namespace dice = protocol::dice;

// Bytes 0, 1, 2 and so on. The pinned digest and rolls below hold for this seed only, so changing
// it means working them out again.
dice::Seed countingSeed() {
  dice::Seed seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(i);
  return seed;
}

std::vector<std::string> contributions() {
  std::string a, b;
  for (int i = 0; i < 32; ++i) {
    a += "ab";
    b += "0f";
  }
  return {a, b};
}

TEST(DiceProofTest, DigestAndRollsMatchTheSchemeAsPublished) {
  const dice::Seed seed = countingSeed();
  EXPECT_EQ(dice::seedDigest(seed),
            "630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd");
  // HMAC-SHA256(seed, "roll|N|C1|C2|0"), first byte below 252, mod 6, plus 1: worked out
  // with another HMAC implementation from the text in docs/protocol.md.
  const int withContributions[] = {3, 6, 2, 5, 4, 6, 5, 5, 3, 4, 6, 1, 4, 2, 5, 6, 1, 5, 2, 2};
  const int without[] = {5, 2, 6, 5, 5, 5, 3, 4, 6, 1};
  const auto cs = contributions();
  // Rolls are counted from 1, hence n - 1. A value follows from the seed, the counter and the
  // contributions alone, so a roll can be checked without those before it.
  for (int n = 1; n <= 20; ++n) {
    EXPECT_EQ(dice::rollValue(seed, n, cs), withContributions[n - 1]) << "roll " << n;
  }
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(dice::rollValue(seed, n, {}), without[n - 1]);
}

TEST(DiceProofTest, TheByteMappingFavoursNoValue) {
  struct Case {
    int byte;
    int span;
    int index;  // -1: thrown away
  };
  // A byte counts only below the largest multiple of the span that fits into 256, and then gives
  // byte % span. For 6 the limit is 252: 251 gives 5, 252 is thrown away. For 127 it is 254, so
  // 253 gives 126; spans of 64 and 256 lose no byte. Keeping 252 to 255 would give the first four
  // faces 43 bytes each and the last two 42.
  const Case cases[] = {
      {0, 6, 0},     {5, 6, 5},    {6, 6, 0},     {251, 6, 5},  {252, 6, -1},
      {255, 6, -1},  {255, 256, 255}, {0, 1, 0},  {255, 1, 0},  {191, 64, 63},
      {254, 127, -1}, {253, 127, 126}, {255, 127, -1}, {249, 50, 49}, {250, 50, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dice::unbiasedIndex(static_cast<unsigned char>(c.byte), c.span), c.index)
        << "byte " << c.byte << " over " << c.span;
  }
  // Every face is reached by exactly 42 of the 256 bytes.
  std::map<int, int> reached;
  for (int b = 0; b < 256; ++b) {
    const int i = dice::unbiasedIndex(static_cast<unsigned char>(b), 6);
    if (i >= 0) ++reached[i];
  }
  // The loop below sees only faces that were reached, so a missing face has to be caught here. 6 *
  // 42 = 252 bytes count; the other four give -1.
  ASSERT_EQ(reached.size(), 6u);
  for (const auto& [face, count] : reached) EXPECT_EQ(count, 42) << "face " << face + 1;
}

TEST(DiceProofTest, RollsStayInRangeAndDependOnEveryContribution) {
  const dice::Seed seed = countingSeed();
  auto cs = contributions();
  int differ = 0;
  std::map<int, int> faces;
  for (int n = 1; n <= 600; ++n) {
    const int v = dice::rollValue(seed, n, cs);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++faces[v];
    auto other = cs;
    // The second contribution starts with 0, so this is a real change of one digit, and the result
    // is still valid hex.
    other[1][0] = '1';
    if (dice::rollValue(seed, n, other) != v) ++differ;
  }
  EXPECT_EQ(faces.size(), 6u);
  // One changed digit of one contribution redraws the whole sequence (5/6 differ on average).
  EXPECT_GT(differ, 400);
}

dice::MatchRecord genuineRecord(int rolls) {
  const dice::Seed seed = countingSeed();
  dice::MatchRecord r;
  r.room = "room-1";
  r.match = "match-1";
  r.digest = dice::seedDigest(seed);
  r.seed = dice::toHex(seed);
  r.contributions = contributions();
  r.playerTime = 20;
  // The script is drawn from the seed, so it has to be built from the one stored above, with the
  // same 20 that the record gives as playerTime. A script that does not follow from the seed fails
  // verification.
  r.botScript = botScriptFor(seed, 20);
  for (int n = 1; n <= rolls; ++n) {
    // rolls[i] holds counter i + 1, and the seats go 1, 2, 3, 0. The tampering test relies on
    // both: rolls[41] is roll 42, of seat 42 % 4 = 2.
    r.rolls.push_back({n, n % 4, dice::rollValue(seed, n, r.contributions)});
  }
  return r;
}

TEST(MatchVerifierTest, AGenuineRecordVerifiesEveryRollThroughItsText) {
  const auto record = genuineRecord(143);
  auto parsed = dice::parseMatchRecord(dice::encodeMatchRecord(record));
  // The streamed message is evaluated only when the check fails, which is when the variant holds
  // the string; on success this std::get would throw.
  ASSERT_TRUE(std::holds_alternative<dice::MatchRecord>(parsed)) << std::get<std::string>(parsed);
  const Verification v = verifyMatch(std::get<dice::MatchRecord>(parsed));
  EXPECT_TRUE(v.ok());
  EXPECT_EQ(v.summary(), "all 143 rolls verified");
  // The script is a real one: it reads back as 100 values and 100 pauses.
  EXPECT_TRUE(rules::extractBotMoves(record.botScript).value.has_value());
}

// The server's stored record of a refereed match: the proof with the match around it.
TEST(MatchVerifierTest, AStoredMatchReadsBackWholeAndItsDiceStillVerify) {
  dice::MatchRecord record = genuineRecord(12);
  record.mode = "Quick";
  record.firstSeat = 2;
  record.stake = 500;
  record.currency = "cash";
  record.startedAt = 1'766'650'000'000;
  record.endedAt = 1'766'650'300'000;
  // The quotes and angle brackets in the name have to survive the trip through the text, which
  // breaks if encoding does not escape the quotes.
  record.seats = {{0, "A1", "Mira \"<b>\"", false}, {1, "_BOT0", "Guest004711", true}};
  // One event for each kind of content: none, a string and an integer. The sequence numbers rise
  // because the parser refuses a list that steps back.
  record.events = {{17, 0, 174, std::monostate{}, 1},
                   {18, 40, 50, std::string("6;0"), 1},
                   {19, 900, 172, std::int32_t{0}, 1}};
  record.places = {"A1", "_BOT0"};
  auto parsed = dice::parseMatchRecord(dice::encodeMatchRecord(record));
  ASSERT_TRUE(std::holds_alternative<dice::MatchRecord>(parsed)) << std::get<std::string>(parsed);
  const auto& back = std::get<dice::MatchRecord>(parsed);
  EXPECT_EQ(back.mode, record.mode);
  EXPECT_EQ(back.firstSeat, record.firstSeat);
  EXPECT_EQ(back.stake, record.stake);
  EXPECT_EQ(back.currency, record.currency);
  EXPECT_EQ(back.startedAt, record.startedAt);
  EXPECT_EQ(back.endedAt, record.endedAt);
  EXPECT_EQ(back.seats, record.seats);
  EXPECT_EQ(back.events, record.events);
  EXPECT_EQ(back.places, record.places);
  EXPECT_EQ(verifyMatch(back).summary(), "all 12 rolls verified");
}

TEST(MatchVerifierTest, EveryKindOfTamperingFails) {
  struct Case {
    const char* what;
    void (*tamper)(dice::MatchRecord&);
    // Part of the summary that must appear. The text for the changed roll stops before the value,
    // so the case does not pin which face was drawn.
    const char* summary;
  };
  const Case cases[] = {
      {"another seed", [](dice::MatchRecord& r) { r.seed[0] = r.seed[0] == '0' ? '1' : '0'; },
       "the seed does not match the published digest"},
      {"another digest",
       [](dice::MatchRecord& r) { r.digest[63] = r.digest[63] == '0' ? '1' : '0'; },
       "the seed does not match the published digest"},
      {"a changed roll", [](dice::MatchRecord& r) { r.rolls[41].value = r.rolls[41].value % 6 + 1; },
       "roll 42 (seat 2, value "},
      {"a contribution left out", [](dice::MatchRecord& r) { r.contributions.pop_back(); },
       "does not match the seed"},
      {"a roll moved to another counter", [](dice::MatchRecord& r) { r.rolls[9].counter = 99; },
       "does not match the seed"},
      {"a bot script of the creator's choosing",
       [](dice::MatchRecord& r) { r.botScript[0] = r.botScript[0] == '6' ? '5' : '6'; },
       "the bot script does not match the seed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto record = genuineRecord(60);
    // The changed record goes straight to verifyMatch without being encoded and parsed, so the
    // verifier has to notice the change by itself.
    c.tamper(record);
    const Verification v = verifyMatch(record);
    EXPECT_FALSE(v.ok());
    EXPECT_NE(v.summary().find(c.summary), std::string::npos) << v.summary();
  }
}

TEST(MatchVerifierTest, MalformedRecordsAreRefusedWithAReason) {
  const std::string digest(64, 'a');
  const std::string seed(64, 'b');
  // Digest and seed have the right shape but do not belong together: parsing looks at form, and
  // matching the two is left to verifyMatch. The text carries no braces, so the cases add their
  // own.
  const std::string base = R"("digest":")" + digest + R"(","seed":")" + seed + R"(")";
  // Most cases differ from a valid record in one point: a field left out, a number just out of
  // range such as value 7, counter 0 or code 256, a wrong type such as 1 for bot, or a text one
  // character over its limit. The counter 18446744073709551615 is 2^64 - 1, which would turn into
  // -1 if forced into a signed 64-bit integer.
  const std::string cases[] = {
      "",
      "[]",
      "{" + base + "}",
      R"({"seed":")" + seed + R"(","contributions":[],"rolls":[]})",
      "{" + base + R"(,"contributions":[],"rolls":[{"counter":1,"seat":0,"value":7}]})",
      "{" + base + R"(,"contributions":[],"rolls":[{"counter":0,"seat":0,"value":1}]})",
      "{" + base + R"(,"contributions":[],"rolls":[{"counter":1,"seat":16,"value":1}]})",
      "{" + base + R"(,"contributions":["ABAB"],"rolls":[]})",
      "{" + base + R"(,"contributions":[],"rolls":[{"counter":18446744073709551615,"seat":0,"value":1}]})",
      R"({"digest":"xyz","seed":")" + seed + R"(","contributions":[],"rolls":[]})",
      "{" + base + R"(,"contributions":[],"rolls":[],"playerTime":-1})",
      std::string(dice::kRecordCharsMax + 1, ' '),
      // The stored match around the dice is as strict.
      "{" + base + R"(,"contributions":[],"rolls":[],"mode":"Ludo"})",
      "{" + base + R"(,"contributions":[],"rolls":[],"currency":"gold"})",
      "{" + base + R"(,"contributions":[],"rolls":[],"firstSeat":4})",
      "{" + base + R"(,"contributions":[],"rolls":[],"stake":-1})",
      "{" + base + R"(,"contributions":[],"rolls":[],"seats":[{"seat":0,"name":"A"}]})",
      "{" + base + R"(,"contributions":[],"rolls":[],"seats":[{"seat":0,"id":"a","bot":1}]})",
      "{" + base + R"(,"contributions":[],"rolls":[],"seats":[)" +
          R"({"seat":0,"id":"a"},{"seat":1,"id":"b"},{"seat":2,"id":"c"},{"seat":3,"id":"d"},)" +
          R"({"seat":3,"id":"e"}]})",
      "{" + base + R"(,"contributions":[],"rolls":[],"events":[{"seq":2,"code":51},{"seq":1,"code":51}]})",
      "{" + base + R"(,"contributions":[],"rolls":[],"events":[{"seq":1,"code":256}]})",
      "{" + base + R"(,"contributions":[],"rolls":[],"events":[{"seq":1,"code":51,"content":{}}]})",
      "{" + base + R"(,"contributions":[],"rolls":[],"events":[{"seq":1,"code":51,"content":")" +
          std::string(dice::kRecordContentMax + 1, 'x') + R"("}]})",
      "{" + base + R"(,"contributions":[],"rolls":[],"places":[1]})",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 120));
    auto parsed = dice::parseMatchRecord(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_FALSE(std::get<std::string>(parsed).empty());
  }
  // The counterpart to the list: the same base with empty contributions and rolls is accepted, so
  // the cases built on it are refused for what they add or leave out.
  auto ok = dice::parseMatchRecord("{" + base + R"(,"contributions":[],"rolls":[]})");
  EXPECT_TRUE(std::holds_alternative<dice::MatchRecord>(ok));
}

}  // namespace
}  // namespace vn::sim
