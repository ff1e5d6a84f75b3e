/*
 * Draws a bot script, writes it as text and reads it back. The text is two comma-separated lists
 * split by a semicolon: dice values, then pauses. Reading checks the size, cuts at the semicolon
 * and walks each list through one field splitter, whose callback checks and stores a field. The
 * first bad field stops the walk, and the whole script is refused with a reason.
 */
#include "board/rules/BotScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vn::rules {
namespace {

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// digits, optionally a point and more digits: no sign, exponent, spaces or other forms.
bool plainDecimal(std::string_view s) {
  // Both sides of the point need a digit, so "5." and ".5" are refused; a second point stays in
  // the right part and fails there.
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos) return allDigits(s);
  return allDigits(s.substr(0, dot)) && allDigits(s.substr(dot + 1));
}

// Splits at `sep` into exactly `count` fields; false on any other number of fields.
template <class F>
bool forEachField(std::string_view text, char sep, int count, F&& f) {
  int n = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(sep, start);
    const std::string_view field =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The count is tested before the callback runs, so a surplus field never reaches it and the
    // index stays inside the script's arrays.
    if (n == count || !f(n, field)) return false;
    ++n;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return n == count;
}

}  // namespace

BotScript generateBotScript(ScriptRandom& random, float playerTime) {
  BotScript script;
  for (int& v : script.diceValues) v = random.range(1, 7);
  // For a turn of 20 seconds the pauses run from 2 to 2.5 seconds.
  const float low = std::max(playerTime / 10.0f, 1.5f);
  const float high = playerTime * 0.125f;
  for (float& d : script.delays) d = random.range(low, high);
  return script;
}

std::string botScriptText(const BotScript& script) {
  std::string text;
  text.reserve(1024);
  for (int i = 0; i < kBotScriptLength; ++i) {
    if (i > 0) text += ',';
    text += static_cast<char>('0' + script.diceValues[i]);
  }
  text += ';';
  for (int i = 0; i < kBotScriptLength; ++i) {
    if (i > 0) text += ',';
    char buf[32];
    // Fixed form without a precision gives the shortest exact digits and no exponent, which
    // plainDecimal would refuse.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, script.delays[i], std::chars_format::fixed);
    text.append(buf, res.ptr);
  }
  return text;
}

std::string generateBotMoves(ScriptRandom& random, float playerTime) {
  return botScriptText(generateBotScript(random, playerTime));
}

Parsed<BotScript> extractBotMoves(std::string_view data) {
  using Result = Parsed<BotScript>;
  if (data.size() > kMaxBotScriptChars) return Result::fail("bot script too long");
  const size_t split = data.find(';');
  if (split == std::string_view::npos) return Result::fail("bot script without ';'");
  const std::string_view values = data.substr(0, split);
  const std::string_view pauses = data.substr(split + 1);
  BotScript script;
  std::string why;
  const bool valuesOk = forEachField(values, ',', kBotScriptLength, [&](int i, std::string_view f) {
    int v = 0;
    // The length test also refuses "06"; a field that passes is one digit, so the conversion below
    // cannot fail.
    if (!allDigits(f) || f.size() > 1) {
      why = "bot dice value is not a digit 1..6";
      return false;
    }
    std::from_chars(f.data(), f.data() + f.size(), v);
    if (v < 1 || v > 6) {
      why = "bot dice value outside 1..6";
      return false;
    }
    script.diceValues[i] = v;
    return true;
  });
  // An empty reason means that no field was bad but their number was wrong.
  if (!valuesOk) return Result::fail(why.empty() ? "bot script needs 100 dice values" : why);
  const bool pausesOk = forEachField(pauses, ',', kBotScriptLength, [&](int i, std::string_view f) {
    float d = 0;
    if (!plainDecimal(f)) {
      why = "bot pause is not a plain decimal number";
      return false;
    }
    const auto res = std::from_chars(f.data(), f.data() + f.size(), d, std::chars_format::fixed);
    // A sign was refused above, so only the upper end needs a test; exactly 60 passes.
    if (res.ec != std::errc() || res.ptr != f.data() + f.size() || !std::isfinite(d) ||
        d > kMaxBotPauseSeconds) {
      why = "bot pause out of range";
      return false;
    }
    script.delays[i] = d;
    return true;
  });
  if (!pausesOk) return Result::fail(why.empty() ? "bot script needs 100 pauses" : why);
  return Result::ok(script);
}

}  // namespace vn::rules
