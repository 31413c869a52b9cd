/*
 * Tests how window attributes from a layout are read, scanned, kept on windows and turned into
 * texts and images. The first tests build attribute lists by hand and pass them to the readers and
 * text scanners, checking above all what a failed read leaves in its output. The next keeps values
 * as window properties and reads them back. The last group loads resources through a fixture with
 * a real resource manager, then through a source set on the layout service, which takes the
 * manager's place.
 */
#include "app/cIKWLayoutResolver.h"
#include "framework/cKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "resdb/cIKWPersistResourceFactory.h"
#include "resdb/cKWImageFactory.h"
#include "resdb/cKWResDBImageCOMDirector.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "resdb/cTRHBuffer.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/ui/LayoutTestSupport.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/KWWinAttrReaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

// An attribute list from (id, value) pairs: a number, a string, or none.
struct sAttrValue
{
    Uint32 id;
    enum
    {
        kNone,
        kNumber,
        kText
    } kind;
    Uint32 number = 0;
    // Borrowed, not copied, so it must live until the list is built; the tests pass literals.
    const char* text = nullptr;
};

KWWinAttrList _Attributes(std::initializer_list<sAttrValue> values)
{
    KWWinAttrList list;
    for (const sAttrValue& value : values)
    {
        // The value starts empty and stays so for kNone, which gives an attribute that is present
        // but has nothing to read.
        KWWinAttr attribute{value.id, {}};
        if (value.kind != sAttrValue::kNone)
        {
            attribute.value = cKWVariant::Create();
            if (value.kind == sAttrValue::kNumber)
                attribute.value->SetUint32(value.number);
            else
                attribute.value->SetString(value.text);
        }
        list.push_back(attribute);
    }
    return list;
}

sAttrValue _N(Uint32 id, Uint32 number)
{
    return {id, sAttrValue::kNumber, number};
}
sAttrValue _T(Uint32 id, const char* text)
{
    // The 0 fills the number's place, because the braces set the members in their declared order.
    return {id, sAttrValue::kText, 0, text};
}
sAttrValue _Bare(Uint32 id)
{
    return {id, sAttrValue::kNone};
}

// The bytes of a block property.
std::vector<Uint32> _BlockWords(cIKWWin* window, Uint32 key)
{
    cKWRefPtr<cIKWUnknown> object;
    if (!window->GetAttachedObject(key, object.AsOutParam()))
        return {};
    const cKWVariant* value = static_cast<const cKWVariant*>(object.get());
    Uint32 words[8] = {};
    // Goes in as the room available, 32 bytes, and comes back as the bytes stored: a key of three
    // words gives 12, hence three elements.
    Uint32 size = sizeof(words);
    if (!value->GetBlock(words, size))
        return {};
    return std::vector<Uint32>(words, words + size / sizeof(Uint32));
}

} // namespace

TEST(LayoutAttributes, EachReaderTakesTheFirstValueOfItsKind)
{
    // Id 1 appears five times with mixed kinds. A reader passes over entries of another kind, so
    // the string reader gives "first" and the number reader 0xfffffffe, not the later 3.
    const KWWinAttrList list = _Attributes(
        {_Bare(1), _T(1, "first"), _N(1, 0xfffffffe), _T(1, "second"), _N(1, 3), _N(2, 9)});
    cPXString text("old");
    EXPECT_TRUE(GetAttrString(list, 1, text));
    EXPECT_STREQ(text.ToChar(), "first");
    Uint32 number = 0;
    EXPECT_TRUE(GetAttrUint32(list, 1, number));
    EXPECT_EQ(number, 0xfffffffeu);
    Sint32 signedNumber = 0;
    EXPECT_TRUE(GetAttrSint32(list, 1, signedNumber));
    // The same 32 bits read as signed: 0xfffffffe is 2 below 2^32, hence -2.
    EXPECT_EQ(signedNumber, -2);
    EXPECT_TRUE(HasAttr(list, 1));

    // Absent, or present without a value of the kind.
    EXPECT_FALSE(GetAttrString(list, 2, text));
    // The string reader clears its output even when it fails, while the number readers below leave
    // theirs at 5.
    EXPECT_STREQ(text.ToChar(), "") << "emptied first";
    number = 5;
    signedNumber = 5;
    const KWWinAttrList bare = _Attributes({_Bare(7), _T(8, "12")});
    EXPECT_FALSE(GetAttrUint32(bare, 7, number));
    // A string of digits is not converted to a number.
    EXPECT_FALSE(GetAttrUint32(bare, 8, number));
    EXPECT_FALSE(GetAttrSint32(bare, 9, signedNumber));
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(signedNumber, 5);
    EXPECT_TRUE(HasAttr(bare, 7));
    EXPECT_FALSE(HasAttr(bare, 9));
}

TEST(LayoutAttributes, FlagTablesSetBitsForExactlyOne)
{
    // The entry with id 0 ends the table. Id 6 is in the list but not in the table, so it has no
    // effect.
    const KWWinAttrFlag table[] = {{1, 0x1}, {2, 0x6}, {3, 0x10}, {4, 0x100}, {5, 0x1000}, {0, 0}};
    const KWWinAttrList list =
        _Attributes({_N(1, 1), _N(2, 0), _N(3, 2), _T(4, "1"), _Bare(5), _N(6, 1)});
    // 3 = 2 clears its bit; a string or bare value leaves the bits alone.
    EXPECT_EQ(ApplyAttrFlags(list, table, 0x1116), 0x1101u);
    EXPECT_EQ(ApplyAttrFlags(list, table, 0), 0x1u);
    // Without a table the starting flags come back unchanged.
    EXPECT_EQ(ApplyAttrFlags(list, nullptr, 0x42), 0x42u);
}

TEST(LayoutAttributes, ListsOfNumbersAreScannedFromTheirText)
{
    // Blanks before a number are skipped, as in id 2, but a blank before a comma ends the scan, as
    // in id 12.
    const KWWinAttrList list = _Attributes(
        {_T(1, "(300,20,-1)"), _T(2, "( 4,5, 6)"), _T(3, "(1,2)"), _T(4, "1,2,3"),
         _T(12, "(1 ,2,3)"), _T(5, "(7,8)"), _T(6, "(9"), _T(7, "(1,2,3,4)"), _T(8, "(1,2,x,4)"),
         _T(9, "(99999999999999999999,-99999999999999999999,2147483648,0)"), _N(10, 5)});
    Uint8 r = 1;
    Uint8 g = 1;
    Uint8 b = 1;
    EXPECT_TRUE(GetAttrColor(list, 1, r, g, b));
    // Each part keeps its low eight bits: 300 - 256 is 44, and -1 becomes 255.
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{44, 20, 255}));
    EXPECT_TRUE(GetAttrColor(list, 2, r, g, b));
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{4, 5, 6}));
    // Too few numbers, no bracket, a number instead of a string, an absent id and a blank before a
    // comma. A failed colour leaves all three outputs as they were.
    for (Uint32 id : {3u, 4u, 10u, 11u, 12u})
    {
        EXPECT_FALSE(GetAttrColor(list, id, r, g, b)) << id;
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{4, 5, 6})) << id;
    }

    Sint32 x = 0;
    Sint32 y = 0;
    EXPECT_TRUE(GetAttrPoint(list, 5, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_FALSE(GetAttrPoint(list, 6, x, y));
    // Unlike a colour, a point stores numbers as it goes, so the 9 remains although the second
    // number is missing.
    EXPECT_EQ(x, 9) << "what was read is kept";
    EXPECT_TRUE(GetAttrPoint(list, 7, x, y)) << "two numbers are enough";

    KWRect area;
    EXPECT_TRUE(GetAttrRect(list, 7, area));
    EXPECT_EQ(LayoutRect(area), "(1,2,3,4)");
    EXPECT_FALSE(GetAttrRect(list, 8, area));
    // The scan stops at the x after reading 1 and 2, the same values the rectangle already had.
    EXPECT_EQ(LayoutRect(area), "(1,2,3,4)");
    EXPECT_TRUE(GetAttrRect(list, 9, area)) << "too long numbers saturate";
    // 2147483648 is one more than a Sint32 can hold, so it too ends at the upper limit.
    EXPECT_EQ(LayoutRect(area), "(2147483647,-2147483648,2147483647,0)");
    EXPECT_FALSE(KWScanRect("", area));
    // A plus sign is accepted, and text after the closing bracket is ignored.
    EXPECT_TRUE(KWScanRect("(+1,-2,3,4) trailing", area));
    EXPECT_EQ(LayoutRect(area), "(1,-2,3,4)");
}

TEST(LayoutAttributes, ScansStoreWhatTheyReadAndSaturate)
{
    const struct
    {
        const char* text;
        const char* format;
        // How many numbers the scan should report as stored. Both targets start at 0, so a 0
        // beyond that count means the target was not written.
        Uint32 stored;
        Uint32 first;
        Uint32 second;
    } cases[] = {
        {"{4a00,5}", "{%x,%x}", 2, 0x4a00, 5},
        {"{0x4A00,0X5}", "{%x,%x}", 2, 0x4a00, 5},
        {"{ 4a00 , 5 }", "{%x,%x}", 1, 0x4a00, 0},
        {"{4a00}", "{%x,%x}", 1, 0x4a00, 0},
        {"4a00,5", "{%x,%x}", 0, 0, 0},
        {"{123456789abcdef01234,-1}", "{%x,%x}", 2, 0xffffffff, 0xffffffff},
        {"{0x,1}", "{%x,%x}", 1, 0, 0},
        {"-1 42", "%u %u", 2, 0xffffffff, 42},
        {"99999999999", "%u", 1, 0xffffffff, 0},
        {"", "%u", 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        Uint32 first = 0;
        Uint32 second = 0;
        // A scan stops at the first mismatch but keeps what it has: "{ 4a00 , 5 }" fails at the
        // blank before the comma with one number stored. In unsigned fields -1 wraps to
        // 0xffffffff, and overlong numbers stop at that same value.
        EXPECT_EQ(KWScanText(c.text, c.format, {&first, &second}), c.stored) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
    Uint32 group = 7;
    Uint32 instance = 8;
    // One number is enough to replace the group; the instance keeps its 8.
    KWScanResourceKey("{c0ffee}", group, instance);
    EXPECT_EQ(group, 0xc0ffeeu);
    EXPECT_EQ(instance, 8u);
    Sint32 low = 0;
    EXPECT_EQ(KWScanText("-2147483649", "%d", {&low}), 1u);
    // One below the smallest Sint32, so it is held at that limit.
    EXPECT_EQ(low, std::numeric_limits<Sint32>::min());
    // A null text counts as nothing to read.
    EXPECT_EQ(KWScanText(nullptr, "%d", {&low}), 0u);
    EXPECT_EQ(KWScanText("1 2", "%d %d", {&low}), 1u) << "no more numbers than targets";
}

TEST(LayoutAttributes, ScriptValuesAreKeptOnTheWindow)
{
    cKWRefPtr<cTestWindow> window(new cTestWindow());
    KeepKeyProperty(window.get(), 0x1234, {0x2026960b, 0x4a00, 5});
    EXPECT_EQ(_BlockWords(window.get(), 0x1234), (std::vector<Uint32>{0x2026960b, 0x4a00, 5}));
    KeepPairProperty(window.get(), 2, 0xaa, 0xbb);
    // Pairs are filed under a base key plus their index, here 2.
    EXPECT_EQ(_BlockWords(window.get(), kKWWinPropertyPairBase + 2),
              (std::vector<Uint32>{0xaa, 0xbb}));

    KeepFontIdProperty(window.get(), 1, 0x77);
    cKWRefPtr<cIKWUnknown> object;
    ASSERT_TRUE(window->GetAttachedObject(kKWWinPropertyFontBase + 1, object.AsOutParam()));
    // A font id is kept as a number and a font name as a string, both in the slot for the same
    // font index. Code that reads the slot must therefore look at the kind.
    EXPECT_EQ(*static_cast<cKWVariant*>(object.get())->GetUint32Address(), 0x77u);
    KeepFontNameProperty(window.get(), 1, cPXString("Sans"));
    ASSERT_TRUE(window->GetAttachedObject(kKWWinPropertyFontBase + 1, object.AsOutParam()));
    cPXString name;
    EXPECT_TRUE(static_cast<cKWVariant*>(object.get())->GetString(name));
    EXPECT_STREQ(name.ToChar(), "Sans") << "the later value replaces the earlier";
    // A null window is allowed; the call just has to return.
    KeepKeyProperty(nullptr, 0x1234, {1, 2, 3});
}

namespace
{

// A resource source that answers one text and one resource.
class cTestResourceSource final : public cTestResolverBase
{
public:
    cIKWUnknown* GetResource(const cKWPersistResourceKey& key) override
    {
        // Noted before the answer is decided, so refused requests are in the list too.
        asked.push_back(key);
        if (!resource || key.instance != 1)
            return nullptr;
        // The caller gets a reference of its own, which the tests take over with Attach.
        resource->AddRef();
        return resource.get();
    }
    bool GetText(const cKWPersistResourceKey& key, cIKWString& out) override
    {
        asked.push_back(key);
        if (key.instance != 1)
            return false;
        out.FromChar("from the source");
        return true;
    }
    cIKWString* NewText(const cKWPersistResourceKey&) override { return nullptr; }

    cKWRefPtr<cIKWUnknown> resource;
    std::vector<cKWPersistResourceKey> asked;
};

class LayoutResourceLoads : public ::testing::Test
{
protected:
    LayoutResourceLoads()
    {
        // The directors are added before the image factory is requested from COM below.
        KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
        KWGetCOMDirector()->AddDirector(KWGetResDBImageCOMDirector());
        EXPECT_TRUE(services.manager->RegisterFactory(kKWTextResourceFactoryCID,
                                                      kKWTextResourceType, texts));
        cKWRefPtr<cIKWPersistResourceFactory> images;
        EXPECT_TRUE(KWGetCOM()->GetClassObject(kKWImageFactoryCID, kKWPersistResourceFactoryIID,
                                               images.AsPPVoid()));
        EXPECT_TRUE(
            services.manager->RegisterFactory(kKWImageFactoryCID, kKWImageResourceType, images));
        // The segment holds just this text and the image below, so instance 7 serves the tests as
        // a missing resource.
        services.segment->Put(kText, TextBytes("Loaded"));
        ImageSamples::sBMP bmp;
        bmp.width = 2;
        bmp.height = 1;
        // One row of two pixels, matching the width and height above.
        bmp.data = ImageSamples::Rows24({{0xff0000, 0x00ff00}});
        services.segment->Put(kImage, ImageSamples::MakeBMP(bmp));
    }

    static constexpr cKWPersistResourceKey kText{kKWTextResourceType, 0x4a00, 5};
    static constexpr cKWPersistResourceKey kImage{kKWImageResourceType, 0x4a00, 6};

    // Must stay before services, whose initialiser uses world.frameWork; members are built in
    // declared order.
    cLayoutWorld world;
    cExemplarServices services{world.frameWork};
    cKWRefPtr<cKWTextResourceFactory> texts{new cKWTextResourceFactory};
};

} // namespace

TEST_F(LayoutResourceLoads, TextsComeFromTheManagerWithoutItsCache)
{
    cPXString text("old");
    EXPECT_TRUE(LoadLayoutText(0x4a00, 5, text));
    EXPECT_STREQ(text.ToChar(), "Loaded");
    EXPECT_FALSE(services.manager->IsResourceCached(kText));
    // A failed load leaves the text alone, unlike GetAttrString, which empties it.
    EXPECT_FALSE(LoadLayoutText(0x4a00, 7, text));
    EXPECT_STREQ(text.ToChar(), "Loaded") << "untouched when missing";
}

TEST_F(LayoutResourceLoads, ImagesComeThroughTheManagersCache)
{
    cKWRefPtr<cIKWBitmap> image;
    // Attach takes over the reference that LoadLayoutImage returns, so it is released once.
    image.Attach(LoadLayoutImage(0x4a00, 6));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 2u);
    EXPECT_EQ(image->GetHeight(), 1u);
    // Unlike a text, a loaded image stays in the manager's cache.
    EXPECT_TRUE(services.manager->IsResourceCached(kImage));
    EXPECT_EQ(LoadLayoutImage(0x4a00, 7), nullptr);
}

TEST_F(LayoutResourceLoads, ASourceAnswersInsteadOfTheManager)
{
    cTestResourceSource source;
    world.service->SetResourceSource(&source);
    EXPECT_EQ(world.service->GetResourceSource(), &source);

    cPXString text;
    EXPECT_TRUE(LoadLayoutText(0x4a00, 1, text));
    EXPECT_STREQ(text.ToChar(), "from the source");
    // The manager does hold a text under instance 5, but the source's refusal is final. The same
    // goes for image 6 below.
    EXPECT_FALSE(LoadLayoutText(0x4a00, 5, text)) << "the manager is not asked";
    EXPECT_EQ(LoadLayoutImage(0x4a00, 6), nullptr);

    // An image resource gives its bitmap; a bitmap is taken as it is.
    cKWRefPtr<cIKWBitmap> bitmap;
    ASSERT_TRUE(KWGetCOM()->GetClassObject(kKWBitmapCID, kKWBitmapIID, bitmap.AsPPVoid()));
    cKWRefPtr<cTRHBuffer> buffer(new cTRHBuffer(cKWPixelFormat(kKWPixelFormat_Display)));
    buffer->SetBitmap(bitmap.get());
    for (cIKWUnknown* resource : {static_cast<cIKWUnknown*>(static_cast<cIKWBuffer*>(buffer.get())),
                                  static_cast<cIKWUnknown*>(bitmap.get())})
    {
        source.resource = resource;
        cKWRefPtr<cIKWBitmap> image;
        image.Attach(LoadLayoutImage(0x4a00, 1));
        // The very same bitmap comes back both times, so the buffer's bitmap is handed out and not
        // copied.
        EXPECT_EQ(image.get(), bitmap.get());
    }
    source.resource.Reset();
    EXPECT_EQ(LoadLayoutImage(0x4a00, 1), nullptr);

    // Two texts, the refused image 6, then instance 1 three times: for the buffer, the bitmap and
    // the empty source. Nothing is remembered between loads, so each one asks again.
    const std::vector<cKWPersistResourceKey> asked = {
        {0x2026960b, 0x4a00, 1}, {0x2026960b, 0x4a00, 5}, {0x856ddbac, 0x4a00, 6},
        {0x856ddbac, 0x4a00, 1}, {0x856ddbac, 0x4a00, 1}, {0x856ddbac, 0x4a00, 1}};
    EXPECT_EQ(source.asked, asked);
    // The source is a local of this test, so the service must let go of it before the test ends.
    // The count of 0 shows that no reference is left.
    world.service->SetResourceSource(nullptr);
    EXPECT_EQ(source.refCount, 0u);
}
