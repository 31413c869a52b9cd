/*
 * Starts the application with a two-line font style file and checks that the window builder knows
 * the styles, their names and its own colours. The fixture lays out the font and the test writes
 * the styles, both before Start reads them.
 */
#include "AppFixture.h"

#include "framework/KWServiceLookups.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

// The game's fonts folder holds a real face, which the font styles name.
class AppBuilderStartUp : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        for (const char* name : {"inst/one.dat", "inst/two.dat", "inst/three.dat"})
            WritePackedFile(name, {});
        MakeFolder("share/fonts");
        // Font searches through XDG_DATA_DIRS meet an empty folder, so the face has to come from
        // inst/Fonts.
        SetEnvironment("XDG_DATA_DIRS", PathOf("share").c_str());
        std::ifstream face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        std::ostringstream bytes;
        bytes << face.rdbuf();
        // A machine without this font gives an empty stream, and the test stops here.
        ASSERT_FALSE(bytes.str().empty());
        WriteFile("inst/Fonts/DejaVuSans.ttf", bytes.str());
    }
};

TEST_F(AppBuilderStartUp, FillsTheBuilderWithTheFontStylesAndTheirNamesBeforeAnyWindow)
{
    // The fields are face, size, an optional style and the id in hexadecimal without a prefix.
    WriteFile("inst/FontStyle.ini", "[Font Styles]\nmain9 = DejaVu Sans,9,,4a809900\n"
                                    "Title12 = DejaVu Sans,12,bold,28963c70\n");
    ASSERT_TRUE(Start());
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    ASSERT_TRUE(builder);
    struct sCase
    {
        const char* name;
        Uint32 id;
    };
    const sCase cases[] = {{"main9", 0x4a809900}, {"Title12", 0x28963c70}};
    for (const sCase& c : cases)
    {
        EXPECT_TRUE(builder->GetFontStyle(c.id)) << c.name;
        ASSERT_TRUE(builder->GetName(c.id)) << c.name;
        EXPECT_STREQ(builder->GetName(c.id)->ToChar(), c.name);
        EXPECT_EQ(builder->FindIDByName(cPXString(c.name)), c.id);
    }
    // Names are matched with regard to case, and 0 means not found.
    EXPECT_EQ(builder->FindIDByName(cPXString("title12")), 0u);
    // The builder's own colours are there as well.
    Uint8 red = 0, green = 0, blue = 0;
    builder->GetColorRGB(kKWColorOlive, red, green, blue);
    EXPECT_EQ((Uint32(red) << 16) | (Uint32(green) << 8) | blue, 0x808040u);
}

} // namespace
