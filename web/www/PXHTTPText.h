#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <string_view>

// The decimal digits that begin the text, saturating at the largest value instead of wrapping;
// 0 when it begins with none.
Uint32 PXReadDecimalSaturated(std::string_view text);
