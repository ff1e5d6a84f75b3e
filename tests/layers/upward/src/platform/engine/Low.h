#pragma once
// An engine header that wrongly reaches up into the match state.
#include "foundation/High.h"
