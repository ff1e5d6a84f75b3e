#pragma once
// The turn order of a room's seats, which the server's referee computes alike.
#include "protocol/realtime/SeatOrder.h"
