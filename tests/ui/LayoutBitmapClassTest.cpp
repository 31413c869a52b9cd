#include "tests/ui/LayoutClassFixture.h"
#include "tests/ui/LayoutScripts.h"
#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/KWWinBMP.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using LayoutBitmapClass = cLayoutClassFixture;

TEST_F(LayoutBitmapClass, AttributesReachTheBitmapAndAreWrittenBack)
{
    struct Case
    {
        const char* attributes;
        bool alphaOn;
        float alpha;
        Uint32 flags;
        const char* written;
    };
    const Case cases[] = {
        {"", false, 0.5f, kKWWinBMPFlagTransparentBackground,
         "notify=no transparentbkg=yes edgeimage=no >\n"},
        {"alpha=300 notify=yes edgeimage=yes transparentbkg=no", true, 1.0f,
         kKWWinBMPFlagNotify | kKWWinBMPFlagEdgeImage,
         "notify=yes transparentbkg=no edgeimage=yes alpha=255 >\n"},
        {"alpha=128 imagerect=(1,2,30,40)", true, 128.0f / 255.0f,
         kKWWinBMPFlagTransparentBackground | kKWWinBMPFlagImageRect,
         "imagerect=(1,2,30,40) notify=no transparentbkg=yes edgeimage=no alpha=128 >\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Read(std::string("<LEGACY clsid=KWWinBMP id=1 ") + c.attributes + ">");
        KWWinBMP* window = Window<KWWinBMP>(1);
        ASSERT_NE(window, nullptr);
        cIKWWinBMP* bitmap = window->GetBMPInterface();
        bool on = false;
        float alpha = 0.0f;
        bitmap->GetAlpha(on, alpha);
        EXPECT_EQ(on, c.alphaOn);
        EXPECT_FLOAT_EQ(alpha, c.alpha);
        const Uint32 all = 0x3f;
        for (Uint32 bit = 1; bit & all; bit <<= 1)
            EXPECT_EQ(bitmap->GetFlag(bit), (c.flags & bit) != 0) << bit;
        EXPECT_EQ(ClassPart(1), c.written);
    }
}

// A found image sizes the window to itself, though an area the record gives wins; a missing one
// leaves the size alone. Either way the key read is the key written.
TEST_F(LayoutBitmapClass, TheImageKeySizesTheWindowAndIsWrittenBack)
{
    struct Case
    {
        const char* attributes;
        bool found;
        Sint32 width;
        Sint32 height;
        const char* written;
    };
    const Case cases[] = {
        {"image={4a00,10}", true, 64, 16, "image={00004a00,00000010} "},
        {"image={4a00,11} size=(5,7)", true, 5, 7, "image={00004a00,00000011} "},
        {"area=(0,0,5,7) image={4a00,10}", true, 5, 7, "image={00004a00,00000010} "},
        {"image={4a00,99} size=(5,7)", false, 5, 7, "image={00004a00,00000099} "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Read(std::string("<LEGACY clsid=KWWinBMP id=1 ") + c.attributes + ">");
        KWWinBMP* window = Window<KWWinBMP>(1);
        ASSERT_NE(window, nullptr);
        cKWRefPtr<cIKWBitmap> image;
        EXPECT_EQ(window->GetBMPInterface()->GetImage(kKWBitmapIID, image.AsPPVoid()), c.found);
        EXPECT_EQ(window->GetWidth(), c.width);
        EXPECT_EQ(window->GetHeight(), c.height);
        EXPECT_EQ(ClassPart(1).rfind(c.written, 0), 0u) << ClassPart(1);
    }
}

TEST_F(LayoutBitmapClass, ReadsBackWhatItWrites)
{
    ExpectRoundTrip(LayoutScripts::kBMPRecords);
}

} // namespace
