#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWIIDFont = 0x10673960;

// The font object that windows and controls measure and draw text with. Declared ahead for the
// layouts, which only hand fonts from the window builder to the controls; its operations come
// with the font engine.
class cIKWFont : public cIKWUnknown
{
};
