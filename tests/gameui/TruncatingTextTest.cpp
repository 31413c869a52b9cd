// The static text that cuts what does not fit, drawn by the window tree with a font whose
// characters are all 10 pixels wide.

#include "gameui/common/cVYRWinTruncatingText.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"
#include "ui/controls/cIKWWinText.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Lines break after the last blank that fits, or inside a word that has none; drawing notes each
// text and the top of its box.
class cTenPixelFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return lineHeight; }
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 10 * length; }
    Uint32 FitChars(const void*, Uint32 length, Uint32 width, Uint32*) override
    {
        return std::min(length, width / 10);
    }
    Uint32 FitLine(const void* text, Uint32 length, Uint32 width, Uint32*, Uint32 mode) override
    {
        modes.push_back(mode);
        const Uint32 fits = std::min(length, width / 10);
        if (fits == length || fits == 0)
            return fits;
        const std::string chars(static_cast<const char*>(text), fits + 1);
        const size_t blank = chars.rfind(' ');
        return blank == std::string::npos ? fits : static_cast<Uint32>(blank + 1);
    }
    Uint32 EllipsizeText(cIKWString& text, const cIKWString& ellipsis, const KWRect& area,
                         bool) override
    {
        const Uint32 width = static_cast<Uint32>(std::max(area.right - area.left, 0));
        const Uint32 length = text.Strlen();
        if (10 * length <= width)
            return length;
        const Uint32 room = width > 10 * ellipsis.Strlen() ? width - 10 * ellipsis.Strlen() : 0;
        cPXString cut;
        cut.FromChar(text.ToChar(), room / 10);
        cut.Append(ellipsis);
        text.Copy(cut);
        return length;
    }
    bool BeginDraw(cIKWBitmap*) override { return true; }
    bool EndDraw(cIKWBitmap*) override { return true; }
    bool DrawTextInRect(cIKWBitmap*, const KWRect* area, const void* text, Uint32 length, Uint32,
                        Uint32, Uint32, const KWRect*, KWPoint*) override
    {
        drawn.push_back(std::string(static_cast<const char*>(text), length));
        tops.push_back(area->top);
        return true;
    }

    Sint32 lineHeight = 10;
    std::vector<std::string> drawn;
    std::vector<Sint32> tops;
    std::vector<Uint32> modes;
};

class TruncatingText : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        builder->fonts[kKWFontStyleDefault] = font.get();
        cControlDrawWorld::SetUp();
    }
    void TearDown() override
    {
        if (text)
            root->RemoveChild(text.get());
        text.Reset();
        cControlDrawWorld::TearDown();
    }
    // A window at the top left corner, drawn once.
    void Draw(Sint32 width, Sint32 height, const char* caption, Uint32 alignment, bool wrapped)
    {
        if (text)
            root->RemoveChild(text.get());
        text = new cVYRWinTruncatingText(&manager, manager.GetKeyboardState());
        text->SetArea(0, 0, width, height);
        text->SetCaption(cPXString(caption));
        text->GetTextInterface()->SetAlignment(alignment);
        text->GetTextInterface()->SetFlag(kKWWinTextFlagWrapped, wrapped);
        root->AddChild(text.get());
        font->drawn.clear();
        font->tops.clear();
        Frame();
    }

    cKWRefPtr<cTenPixelFont> font{new cTenPixelFont};
    cKWRefPtr<cVYRWinTruncatingText> text;
};

} // namespace

// Lines as the height holds them, the last one cut to make room for the suffix; a block of
// fewer lines placed by the alignment inside the margins of 2.
TEST_F(TruncatingText, WrappedTextTakesTheLinesTheHeightHoldsAndCutsTheLast)
{
    struct sCase
    {
        const char* name;
        Sint32 width, height;
        const char* caption;
        Uint32 alignment;
        std::vector<std::string> drawn;
        std::vector<Sint32> tops;
    };
    const sCase cases[] = {
        {"one line with more text", 60, 12, "abcdef ghij", 0, {"ab..."}, {2}},
        {"an exact fit has no suffix",
         60,
         30,
         "abcd efgh ijkl",
         0,
         {"abcd ", "efgh ", "ijkl"},
         {2, 12, 22}},
        {"the last line cut", 60, 20, "abcd efgh ijkl", 0, {"abcd ", "ef..."}, {2, 12}},
        {"centred", 60, 54, "abcd efgh ijkl", 4, {"abcd ", "efgh ", "ijkl"}, {12, 22, 32}},
        {"at the bottom", 60, 54, "abcd efgh ijkl", 8, {"abcd ", "efgh ", "ijkl"}, {22, 32, 42}},
        {"lower than one line", 60, 9, "abcd", 0, {}, {}},
        // The suffix alone is wider than the line: that line shows nothing.
        {"no room for the suffix", 30, 12, "abcdefgh", 0, {}, {}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Draw(c.width, c.height, c.caption, c.alignment, true);
        EXPECT_EQ(font->drawn, c.drawn);
        EXPECT_EQ(font->tops, c.tops);
    }
    EXPECT_TRUE(
        std::all_of(font->modes.begin(), font->modes.end(), [](Uint32 mode) { return mode == 2; }))
        << "lines break at words";
}

// One line that is too long ends in the suffix; one that fits stays whole.
TEST_F(TruncatingText, ASingleLineIsCutWithTheSuffix)
{
    Draw(60, 20, "abcdefghij", 0, false);
    EXPECT_EQ(font->drawn, std::vector<std::string>{"ab..."});
    Draw(60, 20, "abcde", 0, false);
    EXPECT_EQ(font->drawn, std::vector<std::string>{"abcde"});
}

// A font without a line height draws no wrapped text, rather than dividing by it.
TEST_F(TruncatingText, AFontWithoutALineHeightDrawsNoWrappedText)
{
    font->lineHeight = 0;
    Draw(60, 40, "abcd efgh", 0, true);
    EXPECT_TRUE(font->drawn.empty());
}
