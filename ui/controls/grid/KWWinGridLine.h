#pragma once

#include "ui/controls/grid/KWWinGridStyle.h"

// What a whole column or row carries: its style and its sizes, -1 for none.
struct KWWinGridLine
{
    KWWinGridStyle style;
    Sint16 size = -1;
    // Worked out from the content and kept until the content changes.
    Sint16 autoSize = -1;
};
