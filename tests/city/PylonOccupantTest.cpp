/*
 * Checks cVYRPylonOccupant as a city occupant, a drawable and a saved record, mostly by setting a
 * property, calling Rebuild with a view and reading back the quad, bounds, texture name or dirty
 * flag. Setters mark the sign dirty and Rebuild clears that, so the order of setter, Rebuild and
 * check matters throughout. The blink clock is shared by the pylons, so tests that blink first
 * bring it to a known value. Tests that install a renderer, a view transform or a system service
 * work through global state and take it down again before they end. The small font and driver
 * classes further down record what the sign prints, uploads and deletes.
 */
#include "city/VYRViewMessages.h"
#include "city/cVYRPylonOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cVYRRayHitQuery.h"
#include "render/context/cVYRDrawContext.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cTRHBuffer.h"
#include "tests/city/PropVariantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/render/ModelOwnerChecks.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"

#include <cmath>
#include <cstring>

namespace
{

// Gives each test an initialised pylon in state 1, kind 0, on top of the services that the base
// fixture brings up.
class PylonOccupant : public cPropVariantTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes up first and comes down last, so the pylon is initialised, shut
        // down and released while the base's set-up still stands.
        cPropVariantTest::SetUp();
        pylon = new cVYRPylonOccupant();
        pylon->Init();
    }
    void TearDown() override
    {
        pylon->Shutdown();
        pylon.Reset();
        cPropVariantTest::TearDown();
    }
    // Brings the blink clock that every pylon shares back to 0.
    void ResetBlinkClock()
    {
        // A tick of a whole blink period reaches the threshold whatever the clock held before, and
        // reaching it sets the clock to 0. The scratch pylon takes that tick because the pylon
        // that receives it is the one whose blink flips; the signs under test keep theirs. It
        // needs a blinking kind, since a tick to kind 0 does not move the clock.
        cKWRefPtr<cVYRPylonOccupant> scratch(new cVYRPylonOccupant());
        scratch->SetKind(1);
        scratch->DoMessage(Tick(cVYRPylonOccupant::kBlinkMilliseconds));
    }
    static std::vector<Uint8> RecordOf(cVYRPylonOccupant& from)
    {
        // Writes to memory alone, which lets a test cut or patch single bytes of the record.
        // Pylons passed here have no target or owner set.
        cBytesWriteStream out;
        EXPECT_TRUE(from.Write(out));
        return out.bytes;
    }

    cKWRefPtr<cVYRPylonOccupant> pylon;
};

TEST_F(PylonOccupant, AnswersItsInterfacesAndStartsInStateOne)
{
    // Goes through the class director rather than the constructor, so this also covers the
    // registration of the class ID.
    cKWRefPtr<cIVYRPylonOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRPylonOccupantCID, kVYRPylonOccupantIID,
                                                   made.AsPPVoid()));
    EXPECT_EQ(made->GetOccupant()->GetOccupantType(), kVYROccupantTypePylon);
    EXPECT_EQ(made->GetState(), 1u);
    EXPECT_EQ(made->GetKind(), 0u);
    for (Uint32 iid : {kKWMessageTargetIID, kVYROccupantIID, kKWSerializableObjectIID})
    {
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_TRUE(made->QueryInterface(iid, out.AsPPVoid())) << std::hex << iid;
    }
    // A pylon starts dirty, so its first use has to build the quad before anything can be drawn or
    // measured.
    EXPECT_TRUE(pylon->IsDirty());
}

TEST_F(PylonOccupant, IsItsOwnDrawableOnOneCount)
{
    VYRExpectModelOwnerSharesTheCount(
        pylon.get(), cVYRPylonOccupant::kPassFlags,
        {kVYRPylonOccupantIID, kKWMessageTargetIID, kKWUnknownIID, kVYROccupantIID});
    cIVYRModelDrawable& drawable = *pylon.get();
    EXPECT_EQ(drawable.GetAssociatedObject(), pylon->GetOccupant());
    // The drawable is the occupant itself, so the association is fixed: setting it to null is
    // ignored and the getter still answers with the occupant.
    drawable.SetAssociatedObject(nullptr);
    EXPECT_EQ(drawable.GetAssociatedObject(), pylon->GetOccupant());
    // The bounds come from the built quad, so a Rebuild must come before they are compared.
    pylon->Rebuild({});
    Float32 world[6], local[6], minimum[3], maximum[3];
    drawable.GetWorldBounds(world);
    drawable.GetLocalBounds(local);
    pylon->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(std::vector<Float32>(world, world + 6),
              std::vector<Float32>({minimum[0], minimum[1], minimum[2], maximum[0], maximum[1],
                                    maximum[2]}));
    EXPECT_LT(local[0], local[3]);
    VYRExpectDrawableReleaseDestroys(cKWRefPtr<cVYRPylonOccupant>(new cVYRPylonOccupant()));
}

// Each row first sets the value the sign already has, which must change nothing, then a different
// one, which must mark it dirty and stop the blink.
TEST_F(PylonOccupant, OnlyANewStateStyleOrKindRedrawsAndEndsTheBlink)
{
    using tSetter = void (cVYRPylonOccupant::*)(Uint32);
    struct sCase
    {
        const char* name;
        tSetter set;
        // The value in same is what the sign holds when the setter runs: state 1 and style 0 from
        // construction, and kind 1 from the SetKind(1) at the top of the loop.
        Uint32 same, other;
    };
    const sCase cases[] = {{"state", &cVYRPylonOccupant::SetState, 1, 2},
                           {"style", &cVYRPylonOccupant::SetStyle, 0, 5},
                           {"kind", &cVYRPylonOccupant::SetKind, 1, 4}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cVYRPylonOccupant> sign(new cVYRPylonOccupant());
        sign->SetKind(1);
        // With the clock at 0, one full period sent to this sign flips its blink exactly once,
        // from off to on.
        ResetBlinkClock();
        sign->DoMessage(Tick(cVYRPylonOccupant::kBlinkMilliseconds));
        ASSERT_TRUE(sign->IsBlinking());
        // Clears the dirty flag without touching the blink, so a later change in either can only
        // come from the setter.
        sign->Rebuild({});
        ASSERT_FALSE(sign->IsDirty());
        ((*sign).*c.set)(c.same);
        EXPECT_FALSE(sign->IsDirty());
        EXPECT_TRUE(sign->IsBlinking());
        ((*sign).*c.set)(c.other);
        EXPECT_TRUE(sign->IsDirty());
        EXPECT_FALSE(sign->IsBlinking());
        sign->Shutdown();
    }
}

// Time sent to any blinking pylon adds to the one clock, but only the pylon whose tick reaches the
// period flips its own blink.
TEST_F(PylonOccupant, BlinkingKindsShareOneClock)
{
    cKWRefPtr<cVYRPylonOccupant> first(new cVYRPylonOccupant());
    cKWRefPtr<cVYRPylonOccupant> second(new cVYRPylonOccupant());
    first->SetKind(1);
    second->SetKind(4);
    pylon->SetKind(0);
    ResetBlinkClock();
    struct sTick
    {
        cVYRPylonOccupant* pylon;
        Float32 milliseconds;
        bool firstBlinks, secondBlinks;
    };
    // The clock runs 300, then 600, which passes the period: second flips on and the clock returns
    // to 0 with the excess dropped. The 600 sent to the kind 0 pylon does not count. Then 499 is
    // still short, and 1 more makes 500 and flips first on. Had the excess of 100 been kept, 499
    // would already have flipped it. The last 500 turns second off again.
    const sTick ticks[] = {
        {first, 300, false, false}, {second, 300, false, true}, {pylon, 600, false, true},
        {first, 499, false, true},  {first, 1, true, true},     {second, 500, true, false},
    };
    for (const sTick& t : ticks)
    {
        t.pylon->DoMessage(Tick(t.milliseconds));
        EXPECT_EQ(first->IsBlinking(), t.firstBlinks) << t.milliseconds;
        EXPECT_EQ(second->IsBlinking(), t.secondBlinks) << t.milliseconds;
    }
    EXPECT_FALSE(pylon->IsBlinking()) << "kind 0 never blinks";
}

// State 2 moves from frame 2 to frame 3 while the sign blinks, and states 0 and 1 both show frame
// 1. Style 4 uses wider frames than the other styles here.
TEST_F(PylonOccupant, QuadShowsTheFrameOfItsStateAndStyle)
{
    struct sCase
    {
        Uint32 style, state;
        bool blink;
        Uint32 frame;
        // The widths are 44/256 and 52/256. The second vMax is the first scaled by 52/44, so the
        // wider frame covers a proportionally taller part of its strip.
        Float32 frameWidth, vMax;
    };
    const sCase cases[] = {
        {0, 0, false, 1, 0.171875f, 0.5859375f},
        {1, 2, false, 2, 0.171875f, 0.5859375f},
        {0, 2, true, 3, 0.171875f, 0.5859375f},
        {4, 1, false, 1, 0.203125f, 0.6924716f},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRPylonOccupant> sign(new cVYRPylonOccupant());
        sign->SetStyle(c.style);
        sign->SetState(c.state);
        if (c.blink)
        {
            // The kind is set before the tick because a new kind ends a blink; set afterwards, it
            // would put the sign back on frame 2.
            sign->SetKind(4);
            ResetBlinkClock();
            sign->DoMessage(Tick(cVYRPylonOccupant::kBlinkMilliseconds));
        }
        sign->Rebuild({});
        const auto& quad = sign->GetQuad();
        // Corner 0 carries the left u and the top v, corner 1 the bottom v, and corner 2 the right
        // u. Frame 2 of a 44/256 strip therefore runs from 0.34375 to 0.515625.
        EXPECT_FLOAT_EQ(quad[0].u, c.frame * c.frameWidth) << c.style << "/" << c.state;
        EXPECT_FLOAT_EQ(quad[2].u, (c.frame + 1) * c.frameWidth);
        EXPECT_FLOAT_EQ(quad[1].v, c.vMax);
        EXPECT_EQ(quad[0].v, 0.0f);
    }
}

TEST_F(PylonOccupant, FacesTheCameraAtItsScreenSizeAndIsFiled)
{
    // Placing the pylon files it in the city even with no renderer present; being shown is a
    // separate flag that needs one.
    pylon->SetPosition(100, 5, 200);
    EXPECT_TRUE(pylon->TestFlags(kVYROccupantFlagFiled));
    EXPECT_FALSE(pylon->TestFlags(kVYROccupantFlagShown)) << "no renderer takes it";
    Float32 position[3];
    pylon->GetPosition(position);
    EXPECT_EQ(position[2], 200);

    cVYRPylonOccupant::sView view;
    view.pixelSize = 2;
    // The cosine of this pitch is 0.5, which doubles the height in world units. At 2 units a pixel
    // the 150 pixel sign becomes 150 * 2 / 0.5 = 600 units, so its top lies at 605 above a foot at
    // 5.
    view.pitch = std::acos(0.5f);
    view.direction[0] = -1; // looking along +x: the sign turns to face -x
    view.direction[1] = 0;
    pylon->Rebuild(view);
    EXPECT_FALSE(pylon->IsDirty());
    Float32 minimum[3], maximum[3];
    pylon->GetBoundingBox(minimum, maximum);
    EXPECT_NEAR(minimum[1], 5, 1e-3);
    EXPECT_NEAR(maximum[1], 5 + 150 * 2 / 0.5f, 1e-2) << "taller as the camera tilts";
    EXPECT_NEAR(maximum[2] - minimum[2], 88, 1e-3) << "44 pixels wide, across the view";
    // The sign is flat: facing along x, it has no depth on that axis and its 88 units of width lie
    // along z.
    EXPECT_NEAR(maximum[0] - minimum[0], 0, 1e-3);
    EXPECT_TRUE(pylon->GetTransform().flags & cVYROccupantTransform::kRotated);
    // Size and facing depend on the view, so a view change alone makes the built quad stale.
    pylon->DoMessage(KWCreateMessage(kVYRMessageViewZRChange3));
    EXPECT_TRUE(pylon->IsDirty());
}

// The ray starts at z 0 and runs along +z to a sign at z 100, so a hit lies at distance 100. The
// last argument is both limit and result: it is lowered to the hit's distance, and a miss leaves
// it as it was.
TEST_F(PylonOccupant, RayPicksOnlyTheSignsHead)
{
    pylon->SetPosition(100, 0, 100);
    const cVYRPylonOccupant::sView view; // one world unit a pixel, level camera
    pylon->Rebuild(view);
    struct sCase
    {
        Float32 height, nearest;
        bool hit;
    };
    // The sign is 150 high; its head is the top 50.
    const sCase cases[] = {
        {120, 1000, true}, {149, 1000, true}, {60, 1000, false}, {120, 50, false}};
    for (const sCase& c : cases)
    {
        Float32 nearest = c.nearest;
        EXPECT_EQ(pylon->HitTest({100, c.height, 0}, {0, 0, 1}, view, nearest), c.hit)
            << c.height << " " << c.nearest;
        EXPECT_FLOAT_EQ(nearest, c.hit ? 100 : c.nearest);
    }
    // The same ray that hit at height 120 misses now, because an inactive sign cannot be picked.
    pylon->SetState(kVYRPylonStateInactive);
    pylon->Rebuild(view);
    Float32 nearest = 1000;
    EXPECT_FALSE(pylon->HitTest({100, 120, 0}, {0, 0, 1}, view, nearest));
}

// Compares the whole base picture with a separately worked out one, so a pixel written outside the
// icon's area fails as surely as one left out.
TEST_F(PylonOccupant, IconIsStampedIntoFramesOneToThreeOnly)
{
    constexpr Uint32 kClear = 0x00000000;
    constexpr Uint32 kOpaque = 0xff808080;
    constexpr Uint32 kIconColour = 0xff112233;
    struct sCase
    {
        // Offsets for the three rows: icon 20 gives 16 across and 8 down; icon 60 gives -4 and -2,
        // so its edges are cut at the frame instead of running into the next; icon 30 gives 11 and
        // 5. In the 120 wide base frame 2 has only columns 104 to 119, enough for the icon's first
        // 5 columns.
        Sint32 baseWidth, baseHeight, iconSize;
    };
    // A fitting icon, one larger than a frame, and a base narrower than four frames.
    const sCase cases[] = {{208, 60, 20}, {208, 40, 60}, {120, 30, 30}};
    for (const sCase& c : cases)
    {
        std::vector<Uint32> basePixels(c.baseWidth * c.baseHeight, kClear);
        // Row 18, column 70 is in frame 1 and under the icon in each of the three cases, so an
        // icon that overwrote opaque base pixels would show up here.
        basePixels[(10 + 8) * c.baseWidth + 52 + 18] = kOpaque;
        std::vector<Uint32> iconPixels(c.iconSize * c.iconSize, kIconColour);
        // Pixel (1,1) of the icon is the magenta key. With the oversized icon it falls in the part
        // that is cut away, so there the key has no pixel to leave clear.
        iconPixels[c.iconSize + 1] = 0xffff00ff;
        cVYRPylonOccupant::sImage base{basePixels.data(), c.baseWidth, c.baseHeight};
        const cVYRPylonOccupant::sImage icon{iconPixels.data(), c.iconSize, c.iconSize};
        cVYRPylonOccupant::StampIcon(base, icon);

        const Sint32 offset = (52 - c.iconSize) / 2;
        for (Sint32 y = 0; y < c.baseHeight; ++y)
            for (Sint32 x = 0; x < c.baseWidth; ++x)
            {
                const Sint32 frame = x / 52;
                // Turns a base pixel into icon coordinates within its own frame. Taking the frame
                // from x first is what makes the expected icon stop at frame borders.
                const Sint32 ix = x - frame * 52 - offset;
                const Sint32 iy = y - offset / 2;
                const bool inIcon = frame >= 1 && frame <= 3 && ix >= 0 && ix < c.iconSize &&
                                    iy >= 0 && iy < c.iconSize;
                Uint32 expected = inIcon ? kIconColour : kClear;
                if (inIcon && ix == 1 && iy == 1)
                    expected = kClear; // the magenta key
                if (y == 18 && x == 70)
                    expected = kOpaque; // an opaque base pixel stays
                ASSERT_EQ(basePixels[y * c.baseWidth + x], expected)
                    << c.baseWidth << "x" << c.baseHeight << " icon " << c.iconSize << " at " << x
                    << "," << y;
            }
    }
}

TEST_F(PylonOccupant, RecordRestoresThePylonAndReadsOlderForms)
{
    pylon->SetStyle(4);
    // The state goes into the record as a single byte, so all ones is a value that tells sign
    // extension from zero extension: the latter would read back as 0xff.
    pylon->SetState(static_cast<Uint32>(-1));
    pylon->SetKind(2);
    pylon->SetNumber(17);
    pylon->SetExcluded(true);
    pylon->SetIcon(0x1234, cPXString("icons/avatar.png"));
    pylon->SetPosition(8, 1, 9);
    // What the pylon points at and who placed it come back from a save file as objects.
    cKWRefPtr<cVYRPylonOccupant> target(new cVYRPylonOccupant());
    target->SetNumber(99);
    cKWRefPtr<cVYRPylonOccupant> owner(new cVYRPylonOccupant());
    pylon->SetTarget(target);
    pylon->SetOwner(static_cast<cIVYRPylonOccupant*>(owner.get()));
    cScratchSaveFile file;
    std::vector<Uint8> saved;
    cKWRefPtr<cVYRPylonOccupant> read = file.RoundTrip(*pylon, &saved);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetState(), 0xffffffffu) << "state bytes are sign-extended";
    EXPECT_EQ(read->GetStyle(), 4u);
    EXPECT_EQ(read->GetNumber(), 17);
    EXPECT_TRUE(read->IsExcluded());
    EXPECT_EQ(read->GetTransform().translation[2], 9);
    cKWRefPtr<cIVYRPylonOccupant> readTarget;
    ASSERT_NE(read->GetTarget(), nullptr);
    ASSERT_TRUE(read->GetTarget()->QueryInterface(kVYRPylonOccupantIID, readTarget.AsPPVoid()));
    EXPECT_EQ(readTarget->GetNumber(), 99);
    EXPECT_NE(read->GetOwner(), nullptr);
    // Saving the restored pylon has to give the same bytes again, which also covers fields that
    // have no check of their own above.
    EXPECT_EQ(file.SaveRecord(*read), saved);
    // Cleared before the record is taken, so that the plain byte stream below carries no objects
    // and can be cut and patched.
    pylon->SetTarget(nullptr);
    pylon->SetOwner(nullptr);

    const std::vector<Uint8> record = RecordOf(*pylon);

    // Version 4 ends before the icon and the owner.
    const size_t iconBytes = 4 + 1 + std::strlen("icons/avatar.png");
    std::vector<Uint8> version4(record.begin(), record.end() - iconBytes);
    // The version is the record's first 16 bits, high byte first, so changing byte 1 is enough to
    // change it.
    version4[1] = 4;
    cKWRefPtr<cVYRPylonOccupant> older = Restored<cVYRPylonOccupant>(version4);
    EXPECT_EQ(older->GetNumber(), 17);
    // Written again, the older record takes the current form with an empty path: the 5 fixed bytes
    // are back and only the 16 characters are missing.
    EXPECT_EQ(RecordOf(*older).size(), record.size() - std::strlen("icons/avatar.png"));

    // Version 3 keeps every part of the transform and a 32-bit counter, without flags.
    cBytesWriteStream version3;
    version3.WriteUint16(3);
    // The base occupant's part follows the version directly. The rest is written by hand in the
    // exact order Read expects, since Write produces only the current form.
    pylon->cVYROccupant::Write(version3);
    VYRWriteBool(version3, false);
    // The first of these three bytes is the state, read back as 2 below.
    for (Sint8 value : {Sint8{2}, Sint8{1}, Sint8{0}})
        version3.WriteSint8(value);
    VYRWriteBool(version3, false);
    version3.WriteUint16(5);
    VYRWriteOccupantTransformFull(version3, pylon->GetTransform());
    VYRWriteBool(version3, false);
    cKWRefPtr<cVYRPylonOccupant> oldest = Restored<cVYRPylonOccupant>(version3.bytes);
    EXPECT_EQ(oldest->GetState(), 2u);
    EXPECT_EQ(oldest->GetNumber(), 5);
    EXPECT_EQ(oldest->GetTransform().translation[0], 8);

    // These are the versions just below and above the readable ones. The bytes after the version
    // are a valid record, so the refusal rests on the number alone, and it comes before any field
    // is changed.
    for (Uint8 version : {Uint8{2}, Uint8{6}})
    {
        std::vector<Uint8> other = record;
        other[1] = version;
        cKWRefPtr<cVYRPylonOccupant> refused(new cVYRPylonOccupant());
        cBytesReadStream in(other);
        EXPECT_FALSE(refused->Read(in)) << int{version};
        EXPECT_EQ(refused->GetState(), 1u) << "it stays as constructed";
        EXPECT_EQ(refused->GetNumber(), 0);
    }
}

// Fetching the transform raises the record's serial, here from 7 to 8, and marks which parts are
// set. Handing it back copies the parts into the pylon's own transform and raises that one's
// change counter.
TEST_F(PylonOccupant, HandsItsPlacementToTheRendererAndTakesItBack)
{
    pylon->SetPosition(100, 5, 200);
    cVYRPylonOccupant::sView view;
    view.direction[0] = -1;
    view.direction[1] = 0;
    pylon->Rebuild(view);
    cIVYRModelDrawable& drawable = *pylon.get();
    cVYRModelTransform record;
    record.serial = 7;
    drawable.GetTransform(record);
    EXPECT_EQ(record.serial, 8);
    EXPECT_EQ(record.kind, cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet);
    EXPECT_EQ(record.translation[2], 200.0f);
    EXPECT_EQ(record.rotation[0][2], pylon->GetTransform().rotation[0][2]);

    const Uint8 counter = pylon->GetTransform().changeCounter;
    record.translation[0] = 300;
    record.scale = 2;
    // The kind bits tell which parts of the record count, so the scale is flagged along with being
    // set.
    record.kind |= cVYRModelTransform::kScaleSet;
    drawable.SetTransform(record);
    // The counter is 8 bits wide. The cast makes the expected value wrap the same way, so a
    // counter of 255 is expected to become 0.
    EXPECT_EQ(pylon->GetTransform().changeCounter, static_cast<Uint8>(counter + 1));
    EXPECT_EQ(pylon->GetTransform().translation[0], 300.0f);
    EXPECT_EQ(pylon->GetTransform().scale, 2.0f);
    EXPECT_TRUE(pylon->GetTransform().flags & cVYROccupantTransform::kScaled);
}

// The drawable's HitTest takes the view from the query. A query without one misses even at height
// 120, where the same ray hits with a view, and a miss leaves maxDistance at 1000.
TEST_F(PylonOccupant, ThePickRayMeetsTheHeadAsTheQuerysViewShowsIt)
{
    pylon->SetPosition(100, 0, 100);
    pylon->Rebuild({});
    cVYRViewTransform view;
    view.worldPerPixel = 1;
    view.pitch = 0;
    view.forward = {0, 0, 1};
    const struct
    {
        bool withView;
        Float32 height;
        bool hit;
    } rows[] = {{true, 120, true}, {true, 60, false}, {false, 120, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.withView << " " << row.height);
        cVYRRayHitQuery query;
        query.origin[0] = 100;
        query.origin[1] = row.height;
        query.direction[2] = 1;
        query.view = row.withView ? &view : nullptr;
        query.maxDistance = 1000;
        const cIVYRModelDrawable& drawable = *pylon.get();
        EXPECT_EQ(drawable.HitTest(query), row.hit);
        EXPECT_FLOAT_EQ(query.maxDistance, row.hit ? 100 : 1000);
    }
}

TEST_F(PylonOccupant, EntersTheCurrentRendererAndRebuildsForItsView)
{
    cTestRenderScene scene;
    // The scene and the view are installed before SetPosition, because placing the pylon is what
    // enters it into the current renderer and builds it for the current view.
    VYRSetCurrent3DRender(&scene);
    cVYRViewTransform view;
    view.valid = true;
    view.worldPerPixel = 2;
    view.pitch = 0;
    view.forward = {-1, 0, 0};
    VYRSetCurrentViewTransform(&view);
    pylon->SetPosition(100, 0, 100);
    EXPECT_TRUE(pylon->TestFlags(kVYROccupantFlagShown));
    EXPECT_EQ(scene.held.count(pylon.get()), 1u);
    // Clean without a Rebuild call in the test: entering the renderer has done it, at 2 units a
    // pixel as the height of 300 shows.
    EXPECT_FALSE(pylon->IsDirty());
    Float32 minimum[3], maximum[3];
    pylon->GetBoundingBox(minimum, maximum);
    EXPECT_NEAR(maximum[1] - minimum[1], 300, 1e-3) << "150 pixels of 2 units";
    // A rebuild while shown refiles the render object and redraws its region.
    pylon->Rebuild({});
    ASSERT_FALSE(scene.refreshes.empty());
    EXPECT_EQ(scene.refreshes.back().second, kVYRRenderChangeRedrawRegion);
    EXPECT_FALSE(scene.updates.empty());
    // Clearing the flag takes the drawable out of the scene as well, so the scene no longer holds
    // it when the test ends.
    pylon->SetFlagAndNotify(false, false);
    EXPECT_EQ(scene.held.count(pylon.get()), 0u);
    EXPECT_FALSE(pylon->TestFlags(kVYROccupantFlagShown));
    // Both globals point at locals of this test and have to be cleared before those go out of
    // scope.
    VYRSetCurrentViewTransform(nullptr);
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(PylonOccupant, ShowsTheTextureOfItsStyleAndKindInTwoPasses)
{
    // Maps texture instances to driver names. A sign with no set of its own asks for instance 0
    // and gets 0x99, while an instance that is not in the map gives name 0; that is how the rows
    // tell the two outcomes apart.
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    textures->byKey = {
        {0xea3ee100, 0xa0}, {0xea3ee120, 0xa2}, {0x14315e10, 0xb1}, {0x14315e20, 0xb2}, {0, 0x99}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    const struct
    {
        Uint32 style, kind, name;
    } kCases[] = {
        {0, 0, 0xa0}, {6, 2, 0xa2}, {6, 6, 0xa2}, // set A; kind 6 shares kind 2's strip
        {1, 1, 0xb1}, {5, 2, 0xb2},               // set B
        {2, 1, 0x99}, {3, 5, 0x99},               // no set: instance 0
        {0, 3, 0},                                // a strip not found
        {4, 0, 0},                                // the composite is not made here
        {0, 7, 0x99},                             // past the table: instance 0
    };
    for (const auto& c : kCases)
    {
        pylon->SetStyle(c.style);
        pylon->SetKind(c.kind);
        pylon->Rebuild({});
        EXPECT_EQ(pylon->GetTextureName(), c.name) << c.style << " " << c.kind;
        // Starts at 1, a name no row expects, so a call that left the variable untouched would
        // fail, also where 0 is expected.
        Uint32 first = 1;
        static_cast<const cIVYRModelDrawable&>(*pylon).GetFirstTextureID(first);
        EXPECT_EQ(first, c.name);
    }

    // The first pass asks for the second; the pass a dirty sign starts with rebuilds it for the
    // current view first.
    cVYRViewTransform view;
    view.valid = true;
    view.worldPerPixel = 1;
    VYRSetCurrentViewTransform(&view);
    // The last row left style 0 and kind 7, so it is the change of kind that makes the sign dirty
    // here.
    pylon->SetStyle(0);
    pylon->SetKind(0);
    ASSERT_TRUE(pylon->IsDirty());
    cRecordingDriver driver;
    driver.mode.textureUnits = 1;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.Init();
    context.SetDepthWrite(true); // as the frame's opaque drawing leaves it
    cIVYRModelDrawable& drawable = *pylon;
    std::vector<std::string> calls;
    // The third round is one past the sign's passes: Draw still returns true but adds no call to
    // the list and asks for nothing more.
    for (context.subPass = 0; context.subPass < 3; ++context.subPass)
    {
        driver.Take();
        EXPECT_TRUE(drawable.Draw(context, 0));
        // Reading the request also clears it, so each round sees only what its own pass asked for.
        const bool again = context.TakeDrawAgainRequest();
        EXPECT_EQ(again, context.subPass == 0) << context.subPass;
        for (const std::string& call : driver.Take())
            if (call.rfind("BindTextureToUnit", 0) == 0 || call.rfind("DrawArrays", 0) == 0 ||
                call.rfind("DepthMask", 0) == 0 || call.rfind("SetMaterialAlpha", 0) == 0)
                calls.push_back(call);
        if (context.subPass == 0)
            EXPECT_FALSE(pylon->IsDirty());
    }
    // The see-through first pass at a light scale of 0.4, reset after it and before the second.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "SetMaterialAlpha(0.4)", "DepthMask(0)", "BindTextureToUnit(160,0)",
                         "DrawArrays(2,0,4)", "SetMaterialAlpha(1)", "SetMaterialAlpha(1)",
                         "DepthMask(1)", "BindTextureToUnit(160,0)", "DrawArrays(2,0,4)"}));
    // A highlighted draw, or none at all, draws nothing.
    context.subPass = 0;
    driver.Take();
    EXPECT_TRUE(drawable.Draw(context, 1));
    EXPECT_FALSE(context.TakeDrawAgainRequest());
    EXPECT_EQ(std::count_if(driver.calls.begin(), driver.calls.end(),
                            [](const std::string& call)
                            { return call.rfind("DrawArrays", 0) == 0; }),
              0);
    // Without its strip, as the composite style has none yet, the sign draws nothing in
    // either pass rather than a blank box.
    pylon->SetStyle(kVYRPylonStyleComposite);
    for (context.subPass = 0; context.subPass < 2; ++context.subPass)
    {
        driver.Take();
        EXPECT_TRUE(drawable.Draw(context, 0));
        EXPECT_FALSE(context.TakeDrawAgainRequest());
        EXPECT_EQ(std::count_if(driver.calls.begin(), driver.calls.end(),
                                [](const std::string& call)
                                { return call.rfind("DrawArrays", 0) == 0; }),
                  0)
            << context.subPass;
    }

    pylon->Shutdown();
    EXPECT_EQ(pylon->GetTextureName(), 0u);
    VYRSetCurrentViewTransform(nullptr);
    frameWork.RemoveSystemService(textures);
}

// Every character 8 pixels wide and 16 high; what it drew is kept.
class cDigitFont : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // Counts references without ever deleting, because the font is a plain member of cDigitFonts
    // and lives as long as that object.
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return --refCount; }
    Uint32 GetRenderMode() override { return mode; }
    void SetRenderMode(Uint32 to) override { mode = to; }
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 8 * length; }
    Uint32 GetCellHeight(Uint32, Uint32) override { return 16; }
    bool DrawText(cIKWBitmap*, Sint32, Sint32, const void* text, Uint32 length, Uint32 color,
                  Uint32, const KWRect*, KWPoint*) override
    {
        // Logs the render mode in force at the moment of drawing, since the sign puts the old mode
        // back afterwards, together with the alpha byte of the ink.
        drawn.push_back(std::string(static_cast<const char*>(text), length) + " in mode " +
                        std::to_string(mode) + " ink " + std::to_string(color >> 24));
        return true;
    }
    Uint32 refCount = 1;
    Uint32 mode = 1;
    std::vector<std::string> drawn;
};

class cDigitFonts : public cWinBuilderServiceStandIn
{
public:
    // Any other style ID gets null, so a label appears only if the sign asks for this very font.
    cIKWFont* GetFontStyle(Uint32 id) override { return id == 0x68963c4c ? &font : nullptr; }
    cDigitFont font;
};

// A recording driver whose textures get names from 0x51 on.
class cNamingDriver : public cRecordingDriver
{
public:
    Uint32 CreateTexture(Uint32 internalFormat, Uint32 width, Uint32 height, Uint32 levels,
                         Uint32 reserved) override
    {
        // The base class still records the call, but its return value is dropped for a running
        // name, which makes each new texture distinguishable: 0x51, then 0x52.
        cRecordingDriver::CreateTexture(internalFormat, width, height, levels, reserved);
        return next++;
    }
    void DeleteTextures(Sint32 n, const Uint32* names) override
    {
        deleted.insert(deleted.end(), names, names + n);
    }
    // Keeps the pixels of a whole 32-bit texture, as words read in the driver's BGRA order.
    void UpdateTexture(Uint32, Sint32, Sint32, Sint32, Sint32 width, Sint32 height, Uint32, Uint32,
                       Sint32 rowLength, const void* pixels) override
    {
        uploadedWidth = width;
        // Rows are rowLength words apart, which may be more than the width, so the copy keeps the
        // stride and UploadedAt steps by it. On a little-endian machine BGRA bytes read as words
        // are 0xAARRGGBB.
        uploaded.assign(size_t(rowLength) * size_t(height), 0);
        std::memcpy(uploaded.data(), pixels, uploaded.size() * 4);
        uploadedRow = rowLength;
    }
    Uint32 UploadedAt(Sint32 x, Sint32 y) const { return uploaded[size_t(y * uploadedRow + x)]; }
    Uint32 next = 0x51;
    std::vector<Uint32> deleted;
    std::vector<Uint32> uploaded;
    Sint32 uploadedWidth = 0, uploadedRow = 0;
};

// A unit's number is printed on its sign: a band 14 pixels tall, 9 below the sign's top, in
// front of it and as wide as the text, drawn in the second pass only and only where the sign
// shows a number; a new number prints a new texture and the old one goes.
TEST_F(PylonOccupant, PrintsTheUnitsNumberOnItsSignInTheSecondPass)
{
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    // The second strip is for kind 1 at the end of the test. Without it the sign would draw
    // nothing at all, and the missing label would prove nothing.
    textures->byKey = {{0xea3ee100, 0xa0}, {0xea3ee110, 0xa1}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cNamingDriver driver;
    driver.mode.textureUnits = 1;
    cKWRefPtr<cGraphicSystemWithDriver> graphics{new cGraphicSystemWithDriver()};
    graphics->driver = &driver;
    ASSERT_TRUE(frameWork.AddSystemService(graphics));
    cKWRefPtr<cDigitFonts> fonts{new cDigitFonts()};
    ASSERT_TRUE(frameWork.AddSystemService(fonts));

    cVYRPylonOccupant::sView view;
    view.pixelSize = 2;
    pylon->SetStyle(0);
    pylon->SetKind(0);
    pylon->Rebuild(view);
    EXPECT_EQ(pylon->GetLabelTextureName(), 0u) << "no number, no label";
    pylon->SetNumber(12);
    pylon->Rebuild(view);
    EXPECT_EQ(pylon->GetLabelTextureName(), 0x51u);
    EXPECT_EQ(fonts->font.drawn, (std::vector<std::string>{"12 in mode 3 ink 255"}));
    EXPECT_EQ(fonts->font.mode, 1u) << "the font's mode is given back";
    // 300 units tall; the band from 254 down to 226, 16 pixels of text on a square of 32.
    const struct
    {
        Float32 x, y, u, v;
    } kCorners[] = {
        {-16, 254, 0, 0}, {-16, 226, 0, 0.5f}, {16, 226, 0.5f, 0.5f}, {16, 254, 0.5f, 0}};
    for (int i = 0; i < 4; ++i)
    {
        const auto& corner = pylon->GetLabelQuad()[i];
        EXPECT_FLOAT_EQ(corner.x, kCorners[i].x) << i;
        EXPECT_FLOAT_EQ(corner.y, kCorners[i].y) << i;
        EXPECT_FLOAT_EQ(corner.z, 0.01f) << i;
        EXPECT_FLOAT_EQ(corner.u, kCorners[i].u) << i;
        EXPECT_FLOAT_EQ(corner.v, kCorners[i].v) << i;
    }
    // The same number at another zoom keeps its texture; five digits take a square of 64.
    view.pixelSize = 1;
    pylon->Rebuild(view);
    EXPECT_EQ(pylon->GetLabelTextureName(), 0x51u);
    // Rebuild remakes the label quad for the new zoom but prints nothing again while the number is
    // unchanged.
    EXPECT_EQ(fonts->font.drawn.size(), 1u);
    // Five digits are 40 pixels wide, which no longer fits 32, so the texture grows to 64 and u
    // ends at 40/64 = 0.625.
    pylon->SetNumber(60000);
    pylon->Rebuild(view);
    EXPECT_EQ(pylon->GetLabelTextureName(), 0x52u);
    EXPECT_EQ(driver.deleted, std::vector<Uint32>{0x51}) << "the old label goes";
    EXPECT_FLOAT_EQ(pylon->GetLabelQuad()[2].u, 40.0f / 64);
    EXPECT_FLOAT_EQ(pylon->GetLabelQuad()[2].v, 16.0f / 64);

    cVYRViewTransform transform;
    transform.valid = true;
    transform.worldPerPixel = 1;
    VYRSetCurrentViewTransform(&transform);
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.Init();
    cIVYRModelDrawable& drawable = *pylon;
    // Draws one pass and returns only its binds and draws. The request to draw again is taken and
    // dropped so that it does not carry over to the next call.
    const auto drawn = [&](Uint32 subPass)
    {
        context.subPass = subPass;
        driver.Take();
        drawable.Draw(context, 0);
        context.TakeDrawAgainRequest();
        std::vector<std::string> binds;
        for (const std::string& call : driver.Take())
            if (call.rfind("BindTextureToUnit", 0) == 0 || call.rfind("DrawArrays", 0) == 0)
                binds.push_back(call);
        return binds;
    };
    const std::vector<std::string> sign = {"BindTextureToUnit(160,0)", "DrawArrays(2,0,4)"};
    std::vector<std::string> labelled = sign;
    // 82 is 0x52, the second label. It is bound after the sign's own strip, so the number is drawn
    // over the sign.
    labelled.insert(labelled.end(), {"BindTextureToUnit(82,0)", "DrawArrays(2,0,4)"});
    EXPECT_EQ(drawn(0), sign) << "the see-through pass shows no number";
    EXPECT_EQ(drawn(1), labelled);
    // A blinking kind shows its strip alone.
    pylon->SetKind(1);
    pylon->Rebuild(view);
    drawn(0);
    // Two calls are the sign's own bind and draw; with a label there would be four.
    EXPECT_EQ(drawn(1).size(), 2u);

    pylon->Shutdown();
    // Only the label textures that the sign made are deleted. The strips 0xa0 and 0xa1 came from
    // the texture service and are left to it.
    EXPECT_EQ(driver.deleted, (std::vector<Uint32>{0x51, 0x52}));
    EXPECT_EQ(pylon->GetLabelTextureName(), 0u);
    VYRSetCurrentViewTransform(nullptr);
    frameWork.RemoveSystemService(fonts);
    frameWork.RemoveSystemService(graphics);
    frameWork.RemoveSystemService(textures);
}

// A resident's sign is its kind's base picture with the resident's icon stamped, centred, into
// frames 1 to 3 where the base is clear, magenta left out; the picture in the resources stays as
// it was, and the driver texture goes with the sign.
TEST_F(PylonOccupant, AResidentsSignIsItsBasePictureWithTheIconStampedIn)
{
    cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
    ASSERT_TRUE(frameWork.AddSystemService(resources));
    cNamingDriver driver;
    cKWRefPtr<cGraphicSystemWithDriver> graphics{new cGraphicSystemWithDriver()};
    graphics->driver = &driver;
    ASSERT_TRUE(frameWork.AddSystemService(graphics));
    // Makes a one-colour picture and files it as an image resource under the given key. The
    // returned bitmap is the one the resource holds, so later edits to it change what the sign
    // will read, and it can be looked at again after the sign is built.
    const auto picture = [&](Uint32 group, Uint32 instance, Uint32 width, Uint32 height,
                             Uint32 argb)
    {
        cKWRefPtr<cIKWBitmap> bitmap;
        EXPECT_TRUE(graphics->CreateBitmap(bitmap.AsOutParam()));
        EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        EXPECT_TRUE(bitmap->Lock(kKWPixelLockWrite));
        bitmap->Clear(bitmap->MakeColorA(Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb),
                                         Uint8(argb >> 24)),
                      nullptr);
        bitmap->Unlock(kKWPixelLockWrite);
        cKWRefPtr<cTRHBuffer> buffer(new cTRHBuffer(cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        buffer->SetBitmap(bitmap.get());
        const cKWPersistResourceKey key{kKWImageResourceType, group, instance};
        buffer->SetKey(key);
        EXPECT_TRUE(resources->AddResourceWithKey(
            key, static_cast<cKWPersistResourceBase*>(buffer.get())));
        return bitmap;
    };
    // A clear base of four frames with an opaque frame 0, and a red icon with a magenta corner.
    const cKWRefPtr<cIKWBitmap> base = picture(0xab7e5421, 0x2bb075b4, 256, 64, 0x00204060);
    ASSERT_TRUE(base->Lock(kKWPixelLockWrite));
    const KWRect frameZero{0, 0, 52, 64};
    base->FillRect(base->MakeColorA(0x80, 0x80, 0x80, 0xff), &frameZero, nullptr);
    base->Unlock(kKWPixelLockWrite);
    const cKWRefPtr<cIKWBitmap> icon = picture(0x46a006b0, 0x77, 16, 16, 0xffff0000);
    ASSERT_TRUE(icon->Lock(kKWPixelLockWrite));
    // The key colour sits in the icon's first pixel, so each frame is expected to stay clear at
    // exactly that corner.
    icon->SetPixel(0, 0, icon->MakeColorA(0xff, 0, 0xff, 0xff));
    icon->Unlock(kKWPixelLockWrite);

    pylon->SetStyle(kVYRPylonStyleComposite);
    pylon->SetKind(0);
    // 0x77 is the instance under which the icon picture was filed above.
    pylon->SetIcon(0x77, cPXString());
    pylon->Rebuild({});
    ASSERT_EQ(pylon->GetTextureName(), 0x51u);
    ASSERT_EQ(driver.uploadedWidth, 256);
    // The icon, 16 wide, lands 18 into each frame and 9 down.
    const auto opaqueRed = [](Uint32 word) { return word == 0xffff0000; };
    // The offsets are (52 - 16) / 2 = 18 across and half of that, 9, down. In frame 1 the icon
    // thus covers columns 70 to 85 and rows 9 to 24. The checks take its last pixel, the one
    // beside the magenta corner, the corner itself, and the pixels just left of and above it.
    for (Sint32 frame = 1; frame <= 3; ++frame)
    {
        EXPECT_TRUE(opaqueRed(driver.UploadedAt(52 * frame + 18 + 15, 9 + 15))) << frame;
        EXPECT_TRUE(opaqueRed(driver.UploadedAt(52 * frame + 18 + 1, 9))) << frame;
        EXPECT_EQ(driver.UploadedAt(52 * frame + 18, 9) >> 24, 0u) << "magenta left out";
        EXPECT_EQ(driver.UploadedAt(52 * frame + 17, 9) >> 24, 0u) << "left of the icon";
        EXPECT_EQ(driver.UploadedAt(52 * frame + 18, 8) >> 24, 0u) << "above the icon";
    }
    EXPECT_EQ(driver.UploadedAt(18 + 1, 9), 0xff808080u) << "frame 0 as it was";
    ASSERT_TRUE(base->Lock(kKWPixelLockRead));
    Uint8 r = 0, g = 0, b = 0, a = 0;
    // Column 71, row 9 is red in the uploaded picture of frame 1. Clear here, it shows that the
    // icon was stamped into a copy and not into the shared resource.
    base->SplitColorA(base->GetPixel(52 + 18 + 1, 9), r, g, b, a);
    base->Unlock(kKWPixelLockRead);
    EXPECT_EQ(a, 0u) << "the resources' base picture keeps no icon";

    // Another rebuild composes a new texture in place of the first, and the sign's end deletes it.
    pylon->Rebuild({});
    EXPECT_EQ(pylon->GetTextureName(), 0x52u);
    EXPECT_EQ(driver.deleted, std::vector<Uint32>{0x51});
    pylon->Shutdown();
    EXPECT_EQ(driver.deleted, (std::vector<Uint32>{0x51, 0x52}));
    frameWork.RemoveSystemService(graphics);
    frameWork.RemoveSystemService(resources);
}

// A saved sign names its resident's picture file: it is read only right in the residents' folder.
TEST(PylonIconPath, OnlyAPlainFileOfTheResidentsFolderIsRead)
{
    // A path passes when it starts with the folder and what follows is a non-empty name without a
    // slash or backslash. A bare ".." contains no separator, so it has to be refused on its own.
    const struct
    {
        const char* path;
        bool read;
    } kCases[] = {
        {"/home/p/Residents/anna.png", true},   {"/home/p/Residents/", false},
        {"/home/p/Residents/../secret", false}, {"/home/p/Residents/..", false},
        {"/home/p/Residents/a/b.png", false},   {"/home/p/Residents/a\\b.png", false},
        {"/home/p/Other/anna.png", false},      {"/etc/passwd", false},
        {"anna.png", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(cVYRPylonOccupant::IsResidentPicturePath(c.path, "/home/p/Residents/"), c.read)
            << c.path;
    EXPECT_FALSE(cVYRPylonOccupant::IsResidentPicturePath("anna.png", ""));
}

} // namespace
