#pragma once

// The radio stations' themes, made at build time from a few lines each: a melody that wanders
// over the theme's notes, phrase by phrase, over a bass that holds a note a bar, all of pure
// tones with a soft second harmonic, so that a theme holds only the pitches its notes give.

#include "util/PXTypes.h"

#include <string>
#include <vector>

struct sVYRMusicTheme
{
    Uint32 seconds = 0;
    Uint32 beatsPerMinute = 0;
    // Pitches in hertz.
    std::vector<double> melody;
    std::vector<double> bass;
};

// Reads a theme's text: "seconds <n>", "tempo <beats a minute>", "melody <hertz> ..." and
// "bass <hertz> ...", a line each, with "#" comments; false with the line and why.
bool VYRReadMusicTheme(const std::string& text, sVYRMusicTheme& theme, Uint32& line,
                       std::string& why);

// The theme's mono samples at the rate, its loudest at the peak (of full scale), fading in and
// out over its first and last second.
std::vector<Sint16> VYRMakeMusicTheme(const sVYRMusicTheme& theme, Uint32 rate, double peak);
