/*
 * Parses one layout script and checks what the common window attributes leave on the windows it
 * makes: area, flag word, fill colour, caption and attached properties. The fixture's constructor
 * does the parsing, so each test starts from a fresh document and looks its windows up by id. The
 * expected values belong to the text of that script, so the two have to change together.
 */
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/ui/LayoutScripts.h"
#include "tests/ui/LayoutTestSupport.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinComments.h"
#include "ui/layout/cIKWWinLayoutDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// The window's whole flag word.
Uint32 _Flags(cIKWWin* window)
{
    Uint32 flags = 0;
    for (Uint32 bit = 0; bit < 32; ++bit)
    {
        // GetFlag takes a mask rather than a bit number, so the word is put together from 32
        // single questions.
        if (window->GetFlag(Uint32(1) << bit))
            flags |= Uint32(1) << bit;
    }
    return flags;
}

// Visible, enabled, moveable, initialised, accepting the focus, pixel buffer, transparent and
// erased.
constexpr Uint32 kDefaultFlags = 0x7c103;

class BaseAttributes : public ::testing::Test
{
protected:
    BaseAttributes()
    {
        // The factory and its text go in before Parse, so that a caption key met while the layout
        // is read can be resolved. Only instance 5 is stored; the test of a missing text relies on
        // instance 6 being absent.
        EXPECT_TRUE(services.manager->RegisterFactory(kKWTextResourceFactoryCID,
                                                      kKWTextResourceType, texts));
        services.segment->Put({kKWTextResourceType, 0x4a00, 5}, TextBytes("Loaded"));
        document = world.Parse(LayoutScripts::kBaseAttributes);
    }

    cIKWWin* Window(Uint32 id)
    {
        // A failed lookup is recorded but does not end the test, and null is returned, which is
        // why the table loops assert on the result again.
        cIKWWin* window = document ? document->GetWindowByWindowId(id) : nullptr;
        EXPECT_NE(window, nullptr) << id;
        return window;
    }

    // The order of these members counts: services is built from world, and destruction runs
    // backwards, so the document goes before the services and the world.
    cLayoutWorld world;
    cExemplarServices services{world.frameWork};
    cKWRefPtr<cKWTextResourceFactory> texts{new cKWTextResourceFactory};
    cKWRefPtr<cIKWWinLayoutDocument> document;
};

} // namespace

TEST_F(BaseAttributes, AreasComeFromAreaOrFromPositionAndSize)
{
    const struct
    {
        Uint32 id;
        // Right and bottom are edges, not extents: {7, 8, 27, 18} is 20 wide and 10 high.
        KWRect area;
    } cases[] = {
        {1, {0, 0, 0, 0}},
        {2, {1, 2, 30, 40}},
        {3, {7, 8, 27, 18}},
        // An area that does not scan is no area, and pos and size are not read either.
        {4, {0, 0, 0, 0}},
        {9, {1, 2, 3, 4}},
    };
    for (const auto& c : cases)
    {
        cIKWWin* window = Window(c.id);
        ASSERT_NE(window, nullptr);
        KWRect area;
        window->GetArea(area);
        EXPECT_EQ(LayoutRect(area), LayoutRect(c.area)) << c.id;
    }
}

TEST_F(BaseAttributes, FlagsHaveDefaultsAndTheirPasses)
{
    const struct
    {
        Uint32 id;
        Uint32 flags;
    } cases[] = {
        {1, kDefaultFlags},
        {5, (kDefaultFlags & ~(kKWWinFlagVisible | kKWWinFlagEnabled)) | kKWWinFlagSortable},
        // "transparent" sets its flag whatever its value, and the later pass clears it again.
        {6, kDefaultFlags & ~(kKWWinFlagPixelBufferTransparent | kKWWinFlagAcceptFocus)},
        // Any value other than 0 sets a flag.
        {9, kDefaultFlags | kKWWinFlagPixelBufferVideo},
    };
    for (const auto& c : cases)
    {
        cIKWWin* window = Window(c.id);
        ASSERT_NE(window, nullptr);
        // The whole word is compared, so a flag set by mistake fails just as a missing one does.
        EXPECT_EQ(_Flags(window), c.flags) << c.id;
    }
    // Visibility is read before the window's Init, the enabled state after it.
    const std::vector<std::string>& log = LayoutLog();
    // Window 5 ends up disabled in the table above, yet its Init still logs it as enabled.
    EXPECT_NE(std::find(log.begin(), log.end(), "init 0x5 hidden enabled"), log.end());
}

TEST_F(BaseAttributes, CaptionsColoursAndCommentsAreRead)
{
    cIKWWin* coloured = Window(7);
    ASSERT_NE(coloured, nullptr);
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    coloured->GetFillColorRGB(red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{44, 20, 255}));
    EXPECT_STREQ(coloured->GetCaption().ToChar(), "Loaded") << "the resource wins";

    cIKWWin* missing = Window(8);
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing->GetCaption().ToChar(), "Plain") << "a missing text keeps the caption";

    // The key is kept either way, so that the record can be written back.
    for (auto [window, instance] : {std::pair{coloured, 5u}, std::pair{missing, 6u}})
    {
        cKWRefPtr<cIKWUnknown> object;
        ASSERT_TRUE(window->GetAttachedObject(kKWWinPropertyCaptionKey, object.AsOutParam()));
        Uint32 words[4] = {};
        // Goes in as the room available, 16 bytes, and comes back as the length of the block,
        // three words or 12 bytes.
        Uint32 size = sizeof(words);
        EXPECT_TRUE(static_cast<cKWVariant*>(object.get())->GetBlock(words, size));
        EXPECT_EQ(size, 12u);
        EXPECT_EQ((std::vector<Uint32>(words, words + 3)),
                  (std::vector<Uint32>{kKWTextResourceType, 0x4a00, instance}));
    }
    cKWRefPtr<cIKWUnknown> none;
    // Window 1 has no key attached at all, rather than one of zeros.
    EXPECT_FALSE(Window(1)->GetAttachedObject(kKWWinPropertyCaptionKey, none.AsOutParam()));

    for (auto [id, first, last] : {std::tuple{8u, "one", "two"}, std::tuple{1u, "", ""}})
    {
        cKWRefPtr<cIKWUnknown> object;
        // Unlike the key, the comments object is there even for window 1, with every slot empty.
        ASSERT_TRUE(Window(id)->GetAttachedObject(kKWWinPropertyComments, object.AsOutParam()));
        cKWRefPtr<KWWinComments> comments;
        ASSERT_TRUE(static_cast<cKWVariant*>(object.get())
                        ->GetUnknown()
                        ->QueryInterface(kKWWinCommentsIID, comments.AsPPVoid()));
        EXPECT_STREQ(comments->GetText(0).ToChar(), first) << id;
        // The slots between the first and the last must be empty, so that a text stored under a
        // wrong index is noticed.
        for (Uint32 i = 1; i < KWWinComments::kCount - 1; ++i)
            EXPECT_STREQ(comments->GetText(i).ToChar(), "") << id;
        EXPECT_STREQ(comments->GetText(KWWinComments::kCount - 1).ToChar(), last) << id;
    }
}
