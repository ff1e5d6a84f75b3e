/*
 * Works out first and second prizes from the stake and the number of seats, in whole units. Three
 * separate rules are offered: a fixed deduction, percentages of all the stakes together, and plain
 * multiples of the stake.
 */
#include "board/rules/Prizes.h"

namespace vn::rules {

Prizes DefaultPrizes(std::int64_t stake, int seats) {
  Prizes p;
  switch (seats) {
    case 2:
    case 3:
      // The deduction is rounded down, not the prize: a stake of 101 gives 202 - 40 = 162.
      p.first = 2 * stake - (40 * stake / 100);
      break;
    case 4:
      p.first = 2 * stake - (80 * stake / 100);
      break;
    default:
      p.first = stake;
      break;
  }
  return p;
}

Prizes PrizesFromPercentages(std::int64_t stake, int seats, const WinnerPercentages& w,
                             std::int64_t previousSecond) {
  Prizes p;
  switch (seats) {
    case 3:
      // Multiplying before dividing loses a fraction only once: 90 percent of three stakes of 5 is
      // 1350 / 100, so 13.
      p.first = w.winner1Two * stake * 3 / 100;
      break;
    case 2:
      p.first = w.winner1Two * stake * 2 / 100;
      break;
    case 4:
      p.first = w.winner1Four * stake * 4 / 100;
      p.second = w.winner2Four * stake * 4 / 100;
      break;
    default:
      p.first = w.winner1Two * stake * 2 / 100;
      p.second = previousSecond;
      break;
  }
  return p;
}

Prizes OfflinePrizes(std::int64_t stake, int seats) {
  switch (seats) {
    case 3:
      return {2 * stake, stake};
    case 2:
      return {2 * stake, 0};
    case 4:
      return {3 * stake, stake};
    default:
      return {stake, 0};
  }
}

}  // namespace vn::rules
