/*
 * Checks the JSON helpers on malformed, mistyped and boundary input. Parsing and the value getters
 * answer nullopt where they have no value to give, and the array and object getters answer a null
 * pointer, so callers test the result instead of catching exceptions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/net/Json.h"

namespace vn::net {
namespace {

TEST(Json, ParsingNeverThrows) {
  EXPECT_TRUE(ParseJsonObject(R"({"a":1})").has_value());
  EXPECT_TRUE(ParseJson("[1]").has_value());
  EXPECT_FALSE(ParseJsonObject("[1]").has_value());
  // "{} {}" has content after a complete value. The lone zero byte is built by count because a
  // literal would end at it and repeat the empty case.
  for (const std::string& bad :
       std::vector<std::string>{"", "{", "{\"a\":}", "{} {}", "nul", std::string(1, '\0')}) {
    EXPECT_FALSE(ParseJson(bad).has_value()) << bad;
  }
  // Both texts are well-formed, so nesting depth alone decides between them.
  std::string deep(kMaxJsonDepth + 1, '[');
  deep += std::string(kMaxJsonDepth + 1, ']');
  EXPECT_FALSE(ParseJson(deep).has_value());
  std::string fine(kMaxJsonDepth - 1, '[');
  fine += std::string(kMaxJsonDepth - 1, ']');
  EXPECT_TRUE(ParseJson(fine).has_value());
}

TEST(Json, GettersAnswerNothingForMissingOrOtherKinds) {
  // u is 2^64 - 1, which does not fit a signed 64-bit integer, so JsonInt answers nothing. f is a
  // whole number and reads as 2, while g has a fraction and is refused rather than rounded.
  Json doc = *ParseJson(R"({"s":"text","i":-5,"u":18446744073709551615,"f":2.0,"g":2.5,
                             "b":true,"a":[1],"o":{"x":1},"n":null})");
  EXPECT_EQ(JsonString(doc, "s"), "text");
  EXPECT_EQ(JsonString(doc, "i"), std::nullopt);
  EXPECT_EQ(JsonString(doc, "missing"), std::nullopt);
  EXPECT_EQ(JsonInt(doc, "i"), -5);
  EXPECT_EQ(JsonInt(doc, "f"), 2);
  EXPECT_EQ(JsonInt(doc, "g"), std::nullopt);
  EXPECT_EQ(JsonInt(doc, "u"), std::nullopt);
  EXPECT_EQ(JsonInt(doc, "s"), std::nullopt);
  EXPECT_EQ(JsonInt(doc, "b"), std::nullopt);
  EXPECT_EQ(JsonBool(doc, "b"), true);
  EXPECT_EQ(JsonBool(doc, "n"), std::nullopt);
  EXPECT_NE(JsonArray(doc, "a"), nullptr);
  EXPECT_EQ(JsonArray(doc, "o"), nullptr);
  EXPECT_NE(JsonObject(doc, "o"), nullptr);
  EXPECT_EQ(JsonString(Json::array({1}), "s"), std::nullopt);
}

TEST(Json, DecimalTextIsWholeDigitsOnly) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;
  };
  // The whole text must be an optional minus and digits, so "3,\"x\":1" is not read as 3. The last
  // two cases sit on either side of the largest 64-bit value.
  const Case cases[] = {
      {"0", 0},
      {"40", 40},
      {"-12", -12},
      {"007", 7},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"3,\"x\":1", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

TEST(Json, EscapeYieldsStringContents) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The byte 0xFF is not valid UTF-8 and is replaced by U+FFFD, the bytes EF BF BD.
  const Case cases[] = {
      {"plain", "plain"},
      {"a\"b", "a\\\"b"},
      {"back\\slash", "back\\\\slash"},
      {"line\nfeed\t\x01", "line\\nfeed\\t\\u0001"},
      {"é", "é"},
      {"bad\xff", "bad\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonEscape(c.in), c.out) << c.in;
    // JsonEscape adds no quotes of its own, so they are put around its result to form a document.
    auto parsed = ParseJson("\"" + JsonEscape(c.in) + "\"");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->is_string());
  }
}

}  // namespace
}  // namespace vn::net
