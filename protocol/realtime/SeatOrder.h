#pragma once
// The turn order every device of a room and the server's referee compute: the seat ids
// sorted by the culture-aware comparison of the root locale, by repeated swaps of neighbours
// that compare as greater.
#include <string>
#include <string_view>
#include <vector>

namespace vn {

// A bot seat goes by this marker and the opponent slot it took.
inline constexpr std::string_view kBotIdMarker = "_BOT";
inline std::string BotSeatId(int slot) { return std::string(kBotIdMarker) + std::to_string(slot); }
inline bool IsBotSeatId(std::string_view id) { return id.find(kBotIdMarker) != std::string_view::npos; }

// -1, 0 or 1 as the root-locale collator orders a and b.
int CompareIds(const std::string& a, const std::string& b);

// The permutation that sorts `ids`: order[k] is the index in `ids` of the k-th seat.
std::vector<int> SeatOrder(const std::vector<std::string>& ids);

}  // namespace vn
