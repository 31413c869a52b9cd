/*
 * Loads balloon advice from script tables and checks what it makes of the icon, sound and message
 * fields and how its flags steer the trigger. Balloon writes a table with one entry, loads it and
 * returns the object, with the expected success of Load as a parameter. Icons go through a real
 * resource manager with a test factory and a segment of four images, so an icon without an image
 * can be told from a loaded one. The fixture must have the view and the images in place before the
 * first load.
 */
#include "advisors/avatars/cVYRMyPellBalloonAdvice.h"
#include "gfx/2d/cKWBitmap.h"
#include "resdb/cIKWBuffer.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/AdvisorViewStandIn.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/ImageResourceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr Uint32 kBalloonImageFactoryCID = 0x7e5a7101;

// An image resource with a bitmap, as the icons load it.
class cBalloonImage : public cTestResource, public cIKWBuffer
{
public:
    // The pixel format has no alpha channel, so see-through parts of an icon depend on the colour
    // key that the icon test checks.
    cBalloonImage() { bitmap->Create(2, 2, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)); }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Only the buffer interface is answered here; the base class handles everything else,
        // including failure.
        if (iid != kKWBufferIID)
            return cTestResource::QueryInterface(iid, out);
        *out = static_cast<cIKWBuffer*>(this);
        AddRef();
        return true;
    }
    // Both bases declare the counting methods. Sending both to cTestResource keeps a single count
    // whichever interface is used.
    Uint32 AddRef() override { return cTestResource::AddRef(); }
    Uint32 Release() override { return cTestResource::Release(); }
    cIKWBitmap* GetBitmap() override
    {
        // The caller receives a reference of its own and must release it, which the icon test does
        // by attaching the result to a smart pointer.
        bitmap->AddRef();
        return bitmap.get();
    }
    bool QueryBitmap(Uint32 iid, void** out) override { return bitmap->QueryInterface(iid, out); }
    void SetBitmap(cIKWBitmap*) override {}

    cKWRefPtr<cKWBitmap> bitmap{new cKWBitmap};
};

class cBalloonImageFactory : public cTestFactory
{
public:
    cBalloonImageFactory() : cTestFactory({cKWNamedResourceKey::kImageType}) {}
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override
    {
        if (!types.count(type))
            return false;
        // The local pointer gives up its reference on return, and the one added by QueryInterface
        // keeps the resource alive for the caller. If the interface is refused, the resource is
        // deleted here.
        cKWRefPtr<cBalloonImage> resource(new cBalloonImage);
        return resource->QueryInterface(iid, out);
    }
};

class MyPellBalloonAdviceTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        MakeSystem();
        VYRSetCachedView3DWin(&view);
        images = std::make_unique<cExemplarServices>(frameWork);
        ASSERT_TRUE(images->manager->RegisterFactory(kBalloonImageFactoryCID,
                                                     cKWNamedResourceKey::kImageType, factory));
        // Instance 0x12 has no entry, and tests name it when they need an icon whose image is
        // missing. The stored text does not affect the picture, since cBalloonImage creates its
        // own bitmap.
        for (const Uint32 instance : {0x11u, 0x13u, 0x14u, 0x16u})
            images->segment->Put(
                {cKWNamedResourceKey::kImageType, cVYRMyPellBalloonAdvice::kIconGroup, instance},
                TextBytes("pixels"));
    }
    void TearDown() override
    {
        // The image services were built on the base fixture's framework, so they go before the
        // base is torn down.
        images.reset();
        VYRSetCachedView3DWin(nullptr);
        cAdvisorFixture::TearDown();
    }
    // The balloon of the single entry of "advices" with the given fields.
    cKWRefPtr<cVYRMyPellBalloonAdvice> Balloon(const std::string& fields, bool loads = true)
    {
        EXPECT_TRUE(Run("advices = { {guid = 7, class_id = 0x6b70efad, trigger = 'go'" +
                        (fields.empty() ? "" : ", " + fields) + "} } go = true"));
        cKWRefPtr<cVYRMyPellBalloonAdvice> balloon(new cVYRMyPellBalloonAdvice());
        // Load takes the position in the table, counted from 1, and not the guid, which is 7 here.
        // The trigger 'go' is a global set to true by the same script.
        EXPECT_EQ(balloon->Load(1), loads) << fields;
        return balloon;
    }
    std::vector<Uint32> Instances(cVYRMyPellBalloonAdvice& balloon)
    {
        std::vector<Uint32> out;
        for (Sint32 i = 0; i < balloon.GetIconCount(); ++i)
            out.push_back(balloon.GetIconInstance(i));
        return out;
    }

    cAdvisorViewStandIn view;
    std::unique_ptr<cExemplarServices> images;
    cKWRefPtr<cBalloonImageFactory> factory{new cBalloonImageFactory};
};

TEST_F(MyPellBalloonAdviceTest, IconsComeInFieldOrderSkippingGapsAndMissingImages)
{
    // Icons follow the number in the field name, so icon4 comes before icon9 although it is
    // written second. The text '20' is read as decimal 20, which is 0x14. Numbering starts at 1,
    // so balloon_icon0 is ignored, and a missing image, a zero or a table is passed over without
    // leaving a gap in the list.
    const struct
    {
        const char* fields;
        std::vector<Uint32> icons;
    } cases[] = {
        {"balloon_icon1 = 0x11, balloon_icon3 = 0x13", {0x11, 0x13}},
        {"balloon_icon9 = 0x16, balloon_icon4 = '20'", {0x14, 0x16}},
        {"balloon_icon0 = 0x11, balloon_icon2 = 0x13", {0x13}},
        {"balloon_icon1 = 0x12, balloon_icon2 = 0, balloon_icon3 = {}, balloon_icon4 = 0x14",
         {0x14}},
    };
    for (const auto& test : cases)
    {
        cKWRefPtr<cVYRMyPellBalloonAdvice> balloon = Balloon(test.fields);
        EXPECT_EQ(Instances(*balloon), test.icons) << test.fields;
        for (Sint32 i = 0; i < balloon->GetIconCount(); ++i)
        {
            cKWRefPtr<cIKWBuffer> image;
            ASSERT_TRUE(balloon->GetIcon(i)->QueryInterface(kKWBufferIID, image.AsPPVoid()));
            cKWRefPtr<cIKWBitmap> bitmap;
            // GetBitmap has already added a reference, so Attach takes it over; assigning it would
            // add a second one that nobody gives back.
            bitmap.Attach(image->GetBitmap());
            Uint32 key = 0;
            ASSERT_TRUE(bitmap->GetColorKey(key));
            EXPECT_EQ(key, bitmap->MakeColor(255, 0, 255)) << "magenta is see-through";
        }
    }
}

TEST_F(MyPellBalloonAdviceTest, IconQueriesOutOfRangeAnswerNothing)
{
    cKWRefPtr<cVYRMyPellBalloonAdvice> balloon = Balloon("balloon_icon1 = 0x11");
    ASSERT_EQ(balloon->GetIconCount(), 1);
    // With one icon only index 0 is valid. These are the value just below, the value just above
    // and the largest Sint32.
    for (const Sint32 index : {-1, 1, 0x7fffffff})
    {
        EXPECT_EQ(balloon->GetIcon(index), nullptr) << index;
        EXPECT_EQ(balloon->GetIconInstance(index), 0u) << index;
    }
}

TEST_F(MyPellBalloonAdviceTest, SoundsByGenderAndTheChance)
{
    // The plain balloon_sound serves both genders until a suffixed field replaces it for one: 10
    // with _f = 11 gives 10 and 11. A suffixed field alone leaves the other gender at 0.
    const struct
    {
        const char* fields;
        Uint32 male;
        Uint32 female;
        Sint32 chance;
    } cases[] = {
        {"balloon_sound = 10, balloon_sound_f = 11", 10, 11, 0},
        {"balloon_sound_m = 5", 5, 0, 0},
        {"balloon_sound = '12', balloon_sound_chance = 40", 12, 12, 40},
        {"", 0, 0, 0},
    };
    for (const auto& test : cases)
    {
        // The message gives the balloon something to show. Without it the entries here would fail
        // to load, as they have no icon.
        cKWRefPtr<cVYRMyPellBalloonAdvice> balloon =
            Balloon(std::string("balloon_message = 'text@0x1', ") + test.fields);
        EXPECT_EQ(balloon->GetSound(true), test.male) << test.fields;
        EXPECT_EQ(balloon->GetSound(false), test.female) << test.fields;
        EXPECT_EQ(balloon->GetSoundChance(), test.chance) << test.fields;
    }
}

TEST_F(MyPellBalloonAdviceTest, ReloadKeepsTheChanceWhenTheFieldIsGone)
{
    cKWRefPtr<cVYRMyPellBalloonAdvice> balloon =
        Balloon("balloon_icon1 = 0x11, balloon_sound_chance = 70");
    // Replaces the table with an entry that has neither icon 1 nor a chance, then loads it into
    // the same object. The chance survives as 70, while the icon list is emptied first and holds
    // only 0x13.
    ASSERT_TRUE(Run("advices = { {guid = 7, balloon_icon3 = 0x13} }"));
    ASSERT_TRUE(balloon->Load(1));
    EXPECT_EQ(balloon->GetSoundChance(), 70);
    EXPECT_EQ(Instances(*balloon), std::vector<Uint32>{0x13}) << "the icons are rebuilt";
}

TEST_F(MyPellBalloonAdviceTest, LoadsOnlyWithSomethingToShow)
{
    Balloon("", false);
    // Naming an icon is not enough: 0x12 has no image, so the icon list stays empty and the load
    // fails as it does without fields.
    Balloon("balloon_icon1 = 0x12", false);
    cKWRefPtr<cVYRMyPellBalloonAdvice> text = Balloon("balloon_message = 'text@0x0000A12B'");
    cKWPersistResourceKey key;
    text->GetBalloonMessage()->GetKey(key);
    // The digits after 0x are read as hexadecimal and leading zeros do not count: 0000A12B becomes
    // 0xa12b.
    EXPECT_EQ(key.instance, 0xa12bu);
    cKWRefPtr<cVYRMyPellBalloonAdvice> missing(new cVYRMyPellBalloonAdvice());
    EXPECT_FALSE(missing->Load(5)) << "no such entry";
}

TEST_F(MyPellBalloonAdviceTest, FlagsDecideTheAdvisorSystemsTrigger)
{
    cKWRefPtr<cVYRMyPellBalloonAdvice> balloon =
        Balloon("balloon_icon1 = 0x11, message = 'text@0x5'");
    // IsTriggerTrue reports the script's condition alone. EvaluateTrigger also needs the balloon
    // to be showing or the advice to be shown, so the two differ here.
    EXPECT_TRUE(balloon->IsTriggerTrue());
    EXPECT_FALSE(balloon->EvaluateTrigger()) << "never active by itself";
    balloon->SetBalloonFlags(kBalloonShowing | kBalloonQueued, true);
    // One matching bit is enough: queued is set and done is not, yet the test answers true.
    EXPECT_TRUE(balloon->TestBalloonFlags(kBalloonQueued | kBalloonDone));
    EXPECT_TRUE(balloon->EvaluateTrigger());
    // Queued is still set after this, so the false result below shows that waiting in a queue does
    // not count as active.
    balloon->SetBalloonFlags(kBalloonShowing, false);
    EXPECT_FALSE(balloon->TestBalloonFlags(kBalloonShowing));
    EXPECT_FALSE(balloon->EvaluateTrigger());
    balloon->SetFlags(kAdviceFlagShown, true);
    EXPECT_TRUE(balloon->EvaluateTrigger()) << "active in the advisor system";
    // The shown flag is still set here, so done is checked ahead of it.
    balloon->SetBalloonFlags(kBalloonDone, true);
    EXPECT_FALSE(balloon->EvaluateTrigger()) << "done beats an active advice";
}

TEST_F(MyPellBalloonAdviceTest, AnswersBothInterfacesAndItsClass)
{
    cKWRefPtr<cIKWUnknown> made;
    made.Attach(cVYRMyPellBalloonAdvice::Create());
    // Attach adds no reference, so this call supplies the one that the smart pointer gives back at
    // the end.
    made->AddRef();
    void* balloon = nullptr;
    ASSERT_TRUE(made->QueryInterface(kVYRMyPellBalloonAdviceIID, &balloon));
    // The extra reference is returned at once. The address stays usable because made keeps the
    // object alive.
    static_cast<cIKWUnknown*>(balloon)->Release();
    // Compared as void pointers, so the addresses must match exactly; another base of the same
    // object could sit at a different offset and fail.
    EXPECT_EQ(balloon, static_cast<void*>(made.get())) << "made as the balloon interface";
    auto* own = static_cast<cIVYRMyPellBalloonAdvice*>(balloon);
    void* advice = nullptr;
    ASSERT_TRUE(made->QueryInterface(kVYRMyPellBalloonAdviceSelfIID, &advice));
    static_cast<cIKWUnknown*>(advice)->Release();
    EXPECT_EQ(advice, static_cast<void*>(own->GetAdvice()));
    EXPECT_EQ(own->GetAdviceRecord(), own->GetAdvice());
    void* serial = nullptr;
    ASSERT_TRUE(made->QueryInterface(kKWSerializableObjectIID, &serial));
    EXPECT_EQ(static_cast<cIKWSerializableObject*>(serial)->GetClassID(), 0x6b70efadu);
    static_cast<cIKWUnknown*>(serial)->Release();
    EXPECT_EQ(own->GetReserved(), 0u);
    // With every bit in the mask, false means that a new balloon has no flag set at all.
    EXPECT_FALSE(own->TestBalloonFlags(0xffffffff));
}
} // namespace

namespace
{
TEST_F(MyPellBalloonAdviceTest, ShowingReloadsTheBalloonTextOnce)
{
    cKWRefPtr<cVYRMyPellBalloonAdvice> balloon = Balloon("balloon_message = 'text@0x77'");
    // Loading leaves the text marked dirty. Queueing keeps that mark and showing clears it, so the
    // text is fetched when it is needed and not while the balloon waits.
    ASSERT_TRUE(balloon->HasFlags(kAdviceFlagTextDirty));
    balloon->SetBalloonFlags(kBalloonQueued, true);
    EXPECT_TRUE(balloon->HasFlags(kAdviceFlagTextDirty)) << "queueing loads nothing";
    balloon->SetBalloonFlags(kBalloonShowing, true);
    EXPECT_FALSE(balloon->HasFlags(kAdviceFlagTextDirty));
    EXPECT_NE(std::string(cPXString(*balloon->GetBalloonMessage()).c_str()).find("text@0x77"),
              std::string::npos)
        << "the balloon's own field is read again";
}
} // namespace
