#pragma once

#include "util/cPXString.h"

#include <array>

// The fixed HTML fragments and pictures with which advice is handed to an advice list window:
// one table for every list that shows advice, so that the resident pages and the Mayor's ticker
// look alike.

// The advice pictures are these sixteen instances of the interface picture group.
constexpr Uint32 kVYRAdvicePictureFirst = 0x14416250;
constexpr Uint32 kVYRAdvicePictureCount = 16;
// The style the advice list windows lay their entries out with.
constexpr Uint32 kVYRAdviceListStyle = 0x14416264;
// Mood of an advice shown by its title alone.
constexpr Uint32 kVYRAdviceMoodTitleOnly = 7;

struct sVYRAdviceLook
{
    const cPXString* open = nullptr;
    const cPXString* close = nullptr;
    const cPXString* bodyStyle = nullptr;
    // Picture instances p1 to p4.
    std::array<Uint32, 4> pictures{};
};

// The look of an advice by its mood; inactive advice is greyed whatever its mood.
sVYRAdviceLook VYRAdviceLookFor(Uint32 mood, bool active);
// The image link of one of the sixteen advice pictures; empty for any other instance.
const cPXString& VYRAdvicePictureText(Uint32 instance);
// open + face + title + close.
cPXString VYRAdviceTitleHtml(const sVYRAdviceLook& look, const char* title);
// body style + message + body close.
cPXString VYRAdviceBodyHtml(const sVYRAdviceLook& look, const char* message);
