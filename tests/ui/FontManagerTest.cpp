#include "framework/KWFrameWorkIDs.h"
#include "tests/ui/FontStandIn.h"
#include "ui/cIKWGlyphRenderer.h"
#include "ui/fonts/cKWFontDirector.h"
#include "ui/fonts/cKWFontManager.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Counts its references so the tests see what the service keeps and gives back.
class cCountedFont : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    // The 1 is the test's own reference. A test sets 2 before handing a font over, and a count
    // back at 1 shows that the manager released its share.
    Uint32 refs = 1;
};

// Leaves the entry's font list empty: a known face that has not been opened. Tests that need open
// fonts fill the list before registering.
FontFaceEntry FontEntry(const char* family, Uint32 style, Uint32 pitch = 1)
{
    FontFaceEntry entry;
    entry.family = family;
    entry.style = style;
    entry.pitch = pitch;
    return entry;
}

class FontManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new manager starts without a reference, so this is the first one and TearDown gives it
        // back.
        manager->AddRef();
        ASSERT_TRUE(manager->Init());
    }
    void TearDown() override { manager->Release(); }

    // Five faces whose paths sort in the order of their letters.
    void AddFiveFaces()
    {
        // The paths go in as e, a, c, b, d, so an answer in path order cannot be mistaken for one
        // in order of registration.
        manager->RegisterFace("/f/e.ttf", FontEntry("Verdana", 0));
        manager->RegisterFace("/f/a.ttf", FontEntry("Arial", 1));
        manager->RegisterFace("/f/c.ttf", FontEntry("Courier New", 0, 2));
        manager->RegisterFace("/f/b.ttf", FontEntry("Arial", 2));
        manager->RegisterFace("/f/d.ttf", FontEntry("Tahoma", 3));
    }

    cKWFontManager* manager = new cKWFontManager;
};

TEST_F(FontManager, StartsWithThePatternsAndDefaults)
{
    EXPECT_EQ(manager->GetDefaultEncoding(), 8u);
    EXPECT_EQ(manager->GetDefaultRenderMode(), 0u);
    EXPECT_EQ(manager->SetDefaultRenderMode(3), 3u);
    EXPECT_EQ(manager->GetDefaultRenderMode(), 3u);
    // Compared as a whole vector, so the order of the patterns counts too.
    const std::vector<cPXString> patterns = {"*.tt?", "*.pfb", "*.qdf", "*.otf"};
    EXPECT_EQ(manager->GetFilePatterns(), patterns);
    EXPECT_EQ(manager->GetServicePriority(), 900000);
    EXPECT_EQ(manager->GetServiceIdlePriority(), 900000);
    EXPECT_EQ(manager->GetServiceID(), kKWFontManagerSysServiceID);
    EXPECT_TRUE(manager->IsServiceRunning());
    // Asking the service to stop has no effect: it still reports that it is running.
    manager->SetServiceRunning(false);
    EXPECT_TRUE(manager->IsServiceRunning());
    EXPECT_TRUE(manager->OnIdle(0));
    EXPECT_FALSE(manager->OnTick(0));
    EXPECT_FALSE(manager->Reserved16(1));
}

TEST_F(FontManager, EachInterfaceAnswersTheOther)
{
    void* out = nullptr;
    ASSERT_TRUE(manager->QueryInterface(kKWSystemServiceIID, &out));
    // A void pointer may only be cast back to the interface that was asked for, since the two
    // bases of the manager sit at different addresses.
    auto* service = static_cast<cIKWSystemService*>(out);
    EXPECT_EQ(service, static_cast<cIKWSystemService*>(manager));
    out = nullptr;
    ASSERT_TRUE(service->QueryInterface(kKWIIDFontManager, &out));
    EXPECT_EQ(out, static_cast<cIKWFontManager*>(manager));
    out = nullptr;
    ASSERT_TRUE(service->QueryInterface(kKWUnknownIID, &out));
    // The base interface is answered with the font manager's pointer even when asked through the
    // service, so an object has one identity whichever way it is reached.
    EXPECT_EQ(out, static_cast<cIKWFontManager*>(manager));
    // Any recognisable non-null value would do; a refused query must leave it as it was.
    void* untouched = &out;
    EXPECT_FALSE(manager->QueryInterface(kKWIIDFont, &untouched));
    EXPECT_EQ(untouched, &out);
    // The setup's reference and the three queries share one count.
    EXPECT_EQ(service->Release(), 3u);
    EXPECT_EQ(manager->Release(), 2u);
    // Four references less three leaves the one that TearDown releases.
    EXPECT_EQ(manager->Release(), 1u);
}

TEST_F(FontManager, GetFacesCountsCutsAndFillsInPathOrder)
{
    AddFiveFaces();
    // A null buffer with room for 0 asks for the total. With a buffer the answer is the number of
    // records written, so room for 2 out of 5 gives 2.
    EXPECT_EQ(manager->GetFaces(nullptr, 0), 5u);
    FontFaceInfo faces[3];
    // The fill pattern makes untouched records recognisable.
    std::memset(faces, 0x7f, sizeof(faces));
    EXPECT_EQ(manager->GetFaces(faces, 2), 2u);
    EXPECT_STREQ(faces[0].name, "Arial");
    EXPECT_EQ(faces[0].style, 1u);
    EXPECT_STREQ(faces[1].name, "Arial");
    EXPECT_EQ(faces[1].style, 2u);
    EXPECT_EQ(faces[1].pitch, 1u);
    EXPECT_EQ(faces[2].name[0], 0x7f) << "only two records written";
    EXPECT_EQ(manager->GetFaces(faces, 3), 3u);
    EXPECT_STREQ(faces[2].name, "Courier New");
    EXPECT_EQ(faces[2].pitch, 2u);

    // The name field holds 127 characters and a terminator, so 130 letters lose their last three.
    const std::string longName(130, 'n');
    cKWFontManager* other = new cKWFontManager;
    other->AddRef();
    other->RegisterFace("/long.ttf", FontEntry(longName.c_str(), 0));
    FontFaceInfo info;
    // Filled with non-zero bytes, so the zero at index 127 must have been written by GetFaces.
    std::memset(&info, 0x7f, sizeof(info));
    ASSERT_EQ(other->GetFaces(&info, 1), 1u);
    EXPECT_EQ(std::string(info.name), longName.substr(0, 127));
    EXPECT_EQ(info.name[127], 0);
    other->Release();
}

TEST_F(FontManager, HasFamilyIgnoresCaseAndDrawnStyleBits)
{
    AddFiveFaces();
    // Only the two low style bits are compared, and they must match exactly. 5 is 4 + 1 and
    // becomes 1, the bold Arial; 3 | 0x3c becomes 3. Arial with 3 fails because bold and italic
    // are there only as two separate faces.
    struct
    {
        const char* family;
        Uint32 style;
        bool found;
    } cases[] = {
        {"ARIAL", 5, true}, // underline masked off, bold face
        {"arial", 2, true},   {"Arial", 3, false},     {"Tahoma", 3 | 0x3c, true},
        {"Tahoma", 0, false}, {"Helvetica", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager->HasFamily(cPXString(c.family), 0, c.style), c.found)
            << c.family << " " << c.style;
}

TEST_F(FontManager, AliasesKeepDuplicatesAndFindTheFirstAvailable)
{
    AddFiveFaces();
    const cPXString sans("sans");
    EXPECT_TRUE(manager->AddAlias(sans, cPXString("Helvetica")));
    EXPECT_TRUE(manager->AddAlias(sans, cPXString("Verdana")));
    EXPECT_TRUE(manager->AddAlias(sans, cPXString("Verdana")));

    cPXString first, second, third;
    // Slots beyond the third are null as well, so a write past the three aliases would have
    // nowhere to go.
    cIKWString* out[10] = {&first, nullptr, &third};
    EXPECT_EQ(manager->GetAliases(sans, out, 10), 3u) << "null entries count but are skipped";
    EXPECT_EQ(first, cPXString("Helvetica"));
    EXPECT_EQ(third, cPXString("Verdana"));
    cIKWString* two[2] = {&first, &second};
    EXPECT_EQ(manager->GetAliases(sans, two, 2), 2u);
    EXPECT_EQ(second, cPXString("Verdana"));
    EXPECT_EQ(manager->GetAliases(cPXString("Sans"), two, 2), 0u) << "keys keep their case";

    cPXString found("unchanged");
    // Helvetica comes first but has no registered face, so the search moves on to Verdana.
    EXPECT_TRUE(manager->FindAvailableAlias(sans, found));
    EXPECT_EQ(found, cPXString("Verdana"));
    manager->AddAlias(cPXString("serif"), cPXString("Times"));
    found = "unchanged";
    // Two ways to fail: serif has an alias without a face, and mono has no alias. Both leave the
    // output string alone.
    EXPECT_FALSE(manager->FindAvailableAlias(cPXString("serif"), found));
    EXPECT_FALSE(manager->FindAvailableAlias(cPXString("mono"), found));
    EXPECT_EQ(found, cPXString("unchanged"));
}

TEST_F(FontManager, SizeRangesFollowTheirRules)
{
    const cPXString arial("Arial");
    // A null family sets the general range, which the family steps below must not disturb.
    manager->SetRenderModeSizeRange(8, 12, nullptr);
    EXPECT_EQ(manager->GetSizeRange(), std::pair(8u, 12u));

    struct
    {
        Sint32 low, high;
        bool present;
        std::pair<Uint32, Uint32> range;
    } steps[] = {
        {8, 12, true, {8, 12}}, {6, 20, true, {8, 12}}, // an existing range is kept
        {10, 10, false, {}},                            // equal ends remove it
        {6, 20, true, {6, 20}}, {20, 6, false, {}},
    };
    // The steps share one manager and depend on their order: 6 to 20 is ignored while 8 to 12
    // exists, and is taken once 10, 10 has removed that range. Reversed ends remove a range too.
    for (const auto& step : steps)
    {
        manager->SetRenderModeSizeRange(step.low, step.high, &arial);
        const auto* range = manager->FindFaceSizeRange(arial);
        ASSERT_EQ(range != nullptr, step.present) << step.low << " " << step.high;
        if (range)
            EXPECT_EQ(*range, step.range);
    }
    EXPECT_EQ(manager->GetSizeRange(), std::pair(8u, 12u));
}

TEST_F(FontManager, RemoveFamilyDropsFacesAndTheirFontsButAnswersFalse)
{
    AddFiveFaces();
    cCountedFont bold, italic;
    FontFaceEntry entry = FontEntry("ARIAL", 0);
    entry.fonts = {{&bold, 1}, {&italic, 2}};
    // One reference is the test's and one passes to the manager with the entry. Neither
    // registering nor GetFonts adds another, so a single release on removal brings each count to
    // 1.
    bold.refs = italic.refs = 2;
    manager->RegisterFace("/f/aa.ttf", entry);
    cIKWFont* fonts[4] = {};
    EXPECT_EQ(manager->GetFonts(nullptr, 0), 2u);
    EXPECT_EQ(manager->GetFonts(fonts, 1), 1u);
    EXPECT_EQ(fonts[0], &bold);
    EXPECT_EQ(fonts[1], nullptr);

    // The answer is false although faces are removed, so callers cannot read success from it.
    EXPECT_FALSE(manager->RemoveFamily(cPXString("arial")));
    EXPECT_EQ(bold.refs, 1u);
    EXPECT_EQ(italic.refs, 1u);
    // Six faces less a.ttf, b.ttf and aa.ttf, whose family differs only in case.
    EXPECT_EQ(manager->GetFaces(nullptr, 0), 3u);
    EXPECT_FALSE(manager->HasFamily(cPXString("Arial"), 0, 1));
    EXPECT_FALSE(manager->RemoveFamily(cPXString("nothing")));
}

TEST_F(FontManager, ShutdownReleasesTheCacheAndTheRendererAndKeepsTheRanges)
{
    cRecordingGlyphRenderer first, second;
    manager->SetGlyphRenderer(&first);
    // Setting a second renderer releases the first, whose count falls back to its own 1.
    manager->SetGlyphRenderer(&second);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 2u);
    cCountedFont font;
    font.refs = 2;
    FontFaceEntry entry = FontEntry("Arial", 0);
    entry.fonts = {{&font, 0}};
    manager->RegisterFace("/f/a.ttf", entry);
    manager->AddAlias(cPXString("sans"), cPXString("Arial"));
    const cPXString arial("Arial");
    manager->SetRenderModeSizeRange(8, 12, &arial);

    // The font and renderers are locals that die before TearDown, so the manager has to let go of
    // them here.
    EXPECT_TRUE(manager->Shutdown());
    EXPECT_EQ(font.refs, 1u);
    EXPECT_EQ(second.refs, 1u);
    EXPECT_EQ(manager->GetGlyphRenderer(), nullptr);
    EXPECT_EQ(manager->GetFaces(nullptr, 0), 0u);
    EXPECT_FALSE(manager->IsKnownFamily("arial"));
    EXPECT_EQ(manager->GetAliases(cPXString("sans"), nullptr, 0), 0u);
    EXPECT_NE(manager->FindFaceSizeRange(arial), nullptr);
    EXPECT_EQ(manager->GetFilePatterns().size(), 4u);
    EXPECT_TRUE(manager->Shutdown()) << "a second shutdown does nothing";
}

TEST(FontDirector, CreatesTheManagerByClassId)
{
    cKWFontDirector* director = KWGetFontDirector();
    EXPECT_EQ(director->GetDirectorID(), kKWFontDirectorID);
    void* out = nullptr;
    ASSERT_TRUE(director->GetClassObject(kKWFontManagerSysServiceID, kKWIIDFontManager, &out));
    auto* manager = static_cast<cIKWFontManager*>(out);
    // The director hands over a single reference, so one Release brings the count to 0.
    EXPECT_EQ(manager->Release(), 0u);
}

} // namespace
