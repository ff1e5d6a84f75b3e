#pragma once
// The tables pay the prizes the server's settlement pays.
#include "board/rules/Prizes.h"

namespace vn {
using rules::DefaultPrizes;
using rules::OfflinePrizes;
using rules::Prizes;
using rules::PrizesFromPercentages;
using rules::WinnerPercentages;
}  // namespace vn
