#include "services/realtime/MatchTape.h"

#include <algorithm>

#include "board/rules/Mode.h"

namespace vn::server::realtime {

namespace dice = protocol::dice;

namespace {

// What one event adds to the record's text at most, beside its content.
constexpr std::size_t kEventCharsMax = 96;

}  // namespace

void MatchTape::add(std::int64_t seq, std::int64_t nowMillis,
                    const protocol::realtime::EventReport& e) {
  if (overflowed_) return;
  const auto* text = std::get_if<std::string>(&e.content);
  bytes_ += kEventCharsMax + (text ? text->size() : 0);
  if (events_.size() >= dice::kRecordEventsMax || bytes_ > dice::kRecordCharsMax) {
    overflowed_ = true;
    events_.clear();
    events_.shrink_to_fit();
    return;
  }
  events_.push_back(dice::RecordedEvent{seq, std::max<std::int64_t>(0, nowMillis - startedAt_),
                                        e.code, e.content, e.sender});
}

dice::MatchRecord MatchTape::finish(dice::MatchRecord r, const Referee& referee,
                                    std::int64_t endedAtMillis) const {
  const rules::Match* m = referee.match();
  if (!m) return r;
  r.mode = std::string(rules::gameModeName(m->mode()));
  r.firstSeat = referee.firstSeat();
  r.stake = referee.stake();
  // The room's properties do not say which currency a stake is in; coins until they do.
  r.currency = std::string(dice::kCurrencyCoins);
  r.startedAt = startedAt_;
  r.endedAt = std::max(startedAt_, endedAtMillis);
  const std::vector<std::string>& ids = referee.seatIds();
  for (int seat = 0; seat < static_cast<int>(ids.size()); ++seat) {
    const bool bot = referee.isBotSeat(seat);
    r.seats.push_back(
        dice::RecordedSeat{seat, ids[seat], bot ? botNameOf(r.digest, seat) : "", bot});
  }
  if (!overflowed_) r.events = events_;
  r.places = referee.places();
  return r;
}

std::string botNameOf(const std::string& digest, int seat) {
  // Six decimal digits from the seat's part of the digest, which no one chose.
  std::uint32_t n = 0;
  for (std::size_t i = static_cast<std::size_t>(seat) * 8; i < digest.size() && i < (seat + 1u) * 8;
       ++i) {
    const char c = digest[i];
    n = n * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  std::string digits = std::to_string(n % 1'000'000);
  return "Guest" + std::string(6 - digits.size(), '0') + digits;
}

}  // namespace vn::server::realtime
