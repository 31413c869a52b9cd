#pragma once

#include "ui/controls/KWWinText.h"

#include <vector>

constexpr Uint32 kVYRWinTruncatingTextClassID = 0xaa7cecfd;
// The window builder's text that ends a cut text.
constexpr Uint32 kVYRTruncationSuffixText = 0x5377be31;

// The static text that never runs out of its box: one line too long is cut and ends in the
// suffix; wrapped text takes as many lines as the height holds, and the last one is cut with
// the suffix when text remains.
class cVYRWinTruncatingText : public KWWinText
{
public:
    using KWWinText::KWWinText;
    // Made by the class registry: its text interface, with the window's reference.
    static cIKWUnknown* Create();

    bool OnDraw() override;

    // One line of a wrapped text: where it starts in the caption and how many characters.
    struct sLine
    {
        Uint32 start = 0;
        Uint32 count = 0;
    };
    // The lines of the text that the height holds, each as wide as the font fits in the width;
    // truncated is set when text is left over.
    static std::vector<sLine> BreakLines(cIKWFont& font, const char* text, Uint32 length,
                                         Uint32 width, Uint32 linesAvailable, bool& truncated);
    // The top of the block of lines in a box of the free height, by alignment 0 to 8.
    static Sint32 VerticalOffset(Uint32 alignment, Sint32 freeHeight);

protected:
    ~cVYRWinTruncatingText() override = default;

private:
    void _DrawLines(cIKWBitmap* surface, const KWRect& area, const cIKWString& caption,
                    const cIKWString& suffix, Uint32 color, Uint32 back);
};
