/*
 * Sorts seat indices by id: SeatOrder has CompareIds judge neighbours, which asks one shared ICU
 * collator and falls back to byte order when ICU fails.
 */
#include "protocol/realtime/SeatOrder.h"

#include <memory>
#include <numeric>

#include <unicode/coll.h>
#include <unicode/unistr.h>

namespace vn {
namespace {

icu::Collator* RootCollator() {
  // Built on the first call only; a failed creation leaves it null for the rest of the process, so
  // every comparison then uses byte order.
  static std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) c.reset();
    return c;
  }();
  return collator.get();
}

}  // namespace

int CompareIds(const std::string& a, const std::string& b) {
  icu::Collator* collator = RootCollator();
  if (!collator) return a < b ? -1 : (a == b ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = collator->compare(icu::UnicodeString::fromUTF8(a),
                                               icu::UnicodeString::fromUTF8(b), status);
  if (U_FAILURE(status)) return a < b ? -1 : (a == b ? 0 : 1);
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

std::vector<int> SeatOrder(const std::vector<std::string>& ids) {
  std::vector<int> order(ids.size());
  std::iota(order.begin(), order.end(), 0);
  const size_t n = order.size();
  for (size_t pass = 0; pass < n; ++pass) {
    for (size_t k = 1; k < n; ++k) {
      // Swapping only on 1 keeps ids that compare equal in input order; {"c", "a", "b"} goes from
      // {0, 1, 2} through {1, 0, 2} to {1, 2, 0}.
      if (CompareIds(ids[order[k - 1]], ids[order[k]]) == 1) std::swap(order[k - 1], order[k]);
    }
  }
  return order;
}

}  // namespace vn
