#pragma once

// The data set's font styles as the game makes them: a font manager that knows the faces the
// data set ships and the aliases and styles of its "FontStyle.ini", fonts made from each style
// with the 2D module's text renderer, and the styles registered with a real window builder;
// under a framework with a 640 x 480 screen drawn by the 2D service and a layout service. And
// FreeType's coverage of the same glyphs, to compare with.
#include "tests/gfx/DrawTestSupport.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/RealLayoutControls.h"
#include "tests/ui/WinMgrSupport.h"

#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/2d/cKW2DGraphicsService.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/cIKWGlyphRenderer.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/fonts/cKWFontDirector.h"
#include "ui/fonts/cKWFontManager.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>
#include <vector>

// The folder the data set's "Fonts/" folder is copied from when it is built.
constexpr const char* kStyledTextFaces = "/usr/share/fonts/truetype/dejavu/";

struct sStyledFont
{
    std::string name;
    std::string value;
    Uint32 id = 0;
    cKWRefPtr<cIKWFont> font;
    // The style asks for a bold face.
    bool bold = false;
};

// A glyph's coverage, 0 to 255, on a grid of pixels with its origin anywhere.
struct sCoverage
{
    Sint32 left = 0, top = 0, width = 0, height = 0;
    std::vector<Uint8> values;

    Uint8 At(Sint32 x, Sint32 y) const
    {
        return x < left || y < top || x >= left + width || y >= top + height
                   ? 0
                   : values[size_t((y - top) * width + (x - left))];
    }
};

// A glyph may differ from FreeType's in under this share of its pixels: those where one of the
// two is dark (more than half inked) and the other light (less than a quarter). Between the two
// lie the edges, where sampling along pixel centres and FreeType's areas part a little.
constexpr double kMostDiffering = 0.10;
constexpr Uint8 kDarkFrom = 128;
constexpr Uint8 kLightBelow = 64;

// A glyph's own coverage and FreeType's, compared over the box that holds the ink of both, with
// both drawn side by side.
struct sGlyphComparison
{
    Sint32 differing = 0;
    Sint32 pixels = 0;
    std::string picture;

    double Share() const { return pixels == 0 ? 0.0 : double(differing) / pixels; }
};
sGlyphComparison CompareGlyph(const sCoverage& own, const sCoverage& reference);

// How far the pixel lies from the paper towards the ink, 0 to 255, along the line between their
// colours (0x00RRGGBB each).
Uint32 InkOf(Uint32 pixel, Uint32 paper, Uint32 ink);

// FreeType's faces by file, at the sizes asked, hinted by the classic interpreter as the font
// engine hints.
class cFreeTypeReference
{
public:
    cFreeTypeReference();
    ~cFreeTypeReference();
    cFreeTypeReference(const cFreeTypeReference&) = delete;
    cFreeTypeReference& operator=(const cFreeTypeReference&) = delete;

    // The coverage of the character with its pen at x and its baseline at y; emboldened the way
    // FreeType makes a bold face of a regular one when embolden is set.
    sCoverage Glyph(const std::string& path, Uint32 size, Uint32 character, bool embolden, Sint32 x,
                    Sint32 baseline, Sint32* advance = nullptr);

private:
    FT_Library mLibrary = nullptr;
    std::map<std::string, FT_Face> mFaces;
};

class cStyledTextWorld : public ::testing::Test
{
protected:
    static constexpr Uint32 kScreenWidth = 640;
    static constexpr Uint32 kScreenHeight = 480;

    void SetUp() override;
    void TearDown() override;

    // The style's font by name; null when the data set has no such style.
    cIKWFont* Style(const std::string& name) const;

    cKWFrameWork frameWork;
    cDrawTestCOM com;
    cKWRefPtr<cControlScreenSystem> system{new cControlScreenSystem};
    cKWRefPtr<cKW2DGraphicsService> graphics{new cKW2DGraphicsService};
    cKWRefPtr<cTestBaseWinMgr> manager{new cTestBaseWinMgr()};
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cKWWinLayoutService> layout{new cKWWinLayoutService()};
    cKWFontManager* fonts = new cKWFontManager;
    std::vector<sStyledFont> styles;
    cFreeTypeReference reference;
};
