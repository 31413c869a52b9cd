/*
 * Checks a text decal: its interfaces, its starting values, the limits of its setters, the turning
 * of its texture, its messages and its record. Most tests work on the fixture's decal, which is
 * made new each time and is never initialised, so it serves as a plain holder of values or the
 * source of a record. The tests on messages and visibility make their own decals and call Init,
 * because listening begins there. Whether a decal shows depends on a filter and on the signs
 * switch together.
 */
#include "app/VYRAppMessages.h"
#include "city/cIVYRPropManager.h"
#include "city/cVYRTextDecalOccupant.h"
#include "framework/cKWMessage.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRPropDeveloper.h"
#include "tests/city/OccupantFilterStandIn.h"
#include "tests/city/ZoneFixture.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "tests/simulation/PropDeveloperDefaults.h"
#include "util/cPXString.h"

namespace
{

class TextDecal : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        decal = new cVYRTextDecalOccupant();
    }
    void TearDown() override
    {
        decal.Reset();
        cZoneTest::TearDown();
    }
    // A record of the decal with its version replaced; the scale and the extra value of older
    // records are spliced in by the caller.
    static std::vector<Uint8> Record(cVYRTextDecalOccupant& from)
    {
        cBytesWriteStream out;
        EXPECT_TRUE(from.Write(out));
        return out.bytes;
    }

    cKWRefPtr<cVYRTextDecalOccupant> decal;
};

TEST_F(TextDecal, ComesFromTheClassDirectorAsAProp)
{
    cKWRefPtr<cIVYRTextDecalOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRTextDecalOccupantCID,
                                                   kVYRTextDecalOccupantIID, made.AsPPVoid()));
    EXPECT_EQ(made->GetOccupant()->GetOccupantType(), kVYROccupantTypeProp);
    cKWRefPtr<cIKWSerializableObject> stored;
    ASSERT_TRUE(made->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
    EXPECT_EQ(stored->GetClassID(), kVYRTextDecalOccupantCID);

    // The decal also answers to the class id of the prop it builds on, but not to that of the
    // general occupant.
    const std::pair<Uint32, bool> ids[] = {{kVYRTextDecalOccupantIID, true},
                                           {kVYRPropOccupantIID, true},
                                           {kVYRPropOccupantCID, true},
                                           {kKWMessageTargetIID, true},
                                           {1, true},
                                           {kVYROccupantIID, true},
                                           {kKWSerializableObjectIID, true},
                                           {kKWPropertyHolderIID, true},
                                           {kKWInheritingPropertyHolderIID, true},
                                           {0x12345678, false},
                                           {kVYROccupantCID, false}};
    for (const auto& [iid, answered] : ids)
    {
        cKWRefPtr<cIKWUnknown> object;
        EXPECT_EQ(made->QueryInterface(iid, object.AsPPVoid()), answered) << std::hex << iid;
        // The pointer has to agree with the answer: a refused interface leaves it null.
        EXPECT_EQ(object != nullptr, answered) << std::hex << iid;
    }
}

TEST_F(TextDecal, StartsAsATenthOfAUnitWithWhiteOpaqueText)
{
    Float32 minimum[3], maximum[3];
    decal->GetBoundingBox(minimum, maximum);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(minimum[i], 0.0f);
        EXPECT_FLOAT_EQ(maximum[i], 0.1f);
    }
    Float32 r, g, b;
    decal->GetColour(r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255.0f);
    EXPECT_EQ(decal->GetAlpha(), 1.0f);
    EXPECT_EQ(decal->GetScale(), 1.0f);
    EXPECT_EQ(decal->GetTextOrientation(), 1u);
    EXPECT_FALSE(decal->IsDynamicLayers());
}

TEST_F(TextDecal, TakesOnlyScalesBetweenZeroAndEight)
{
    // The rows run in order on one decal, so a refused value leaves the scale of the row before.
    // Both limits are excluded: 0 and 8 keep the starting 1, and 9 keeps the 0.01 just stored.
    const std::pair<Float32, Float32> cases[] = {{0.0f, 1.0f}, {8.0f, 1.0f},   {-2.0f, 1.0f},
                                                 {7.9f, 7.9f}, {0.01f, 0.01f}, {9.0f, 0.01f}};
    for (const auto& [given, kept] : cases)
    {
        decal->SetScale(given);
        EXPECT_FLOAT_EQ(decal->GetScale(), kept) << given;
    }
}

TEST_F(TextDecal, IgnoresColourChangesBelowTheTolerance)
{
    struct sCase
    {
        Float32 r, g, b;
        Float32 keptR;
    };
    // These rows build on each other too, starting from white. Changes of 0.00005 are ignored, 100
    // in red is stored, and in the last row only blue differs, by 0.0002, which is enough.
    const sCase cases[] = {{255.00005f, 255.0f, 254.99995f, 255.0f},
                           {100.0f, 255.0f, 255.0f, 100.0f},
                           {100.0f, 255.0f, 255.0002f, 100.0f}};
    for (const sCase& c : cases)
    {
        decal->SetColour(c.r, c.g, c.b);
        Float32 r, g, b;
        decal->GetColour(r, g, b);
        EXPECT_FLOAT_EQ(r, c.keptR) << c.r;
    }
    Float32 r, g, b;
    decal->GetColour(r, g, b);
    EXPECT_FLOAT_EQ(b, 255.0002f) << "all three are stored once one differs enough";
}

TEST_F(TextDecal, TurnsTheTextureByOrientationAndCameraRotation)
{
    // Rows are camera rotations and columns are text orientations.
    const Float32 expected[4][4] = {{0.25f, 0.0f, 0.125f, 0.875f},
                                    {0.75f, 0.0f, 0.625f, 0.875f},
                                    {0.75f, 0.5f, 0.625f, 0.375f},
                                    {0.25f, 0.5f, 0.125f, 0.375f}};
    for (Uint32 camera = 0; camera < 4; ++camera)
        for (Uint32 orientation = 0; orientation < 4; ++orientation)
            EXPECT_EQ(cVYRTextDecalOccupant::GetTextureTurn(orientation, camera),
                      expected[camera][orientation])
                << orientation << " " << camera;
    // A stored orientation or a rotation beyond 3 stays inside the table.
    EXPECT_EQ(cVYRTextDecalOccupant::GetTextureTurn(5, 0), 0.0f);
    // Values wrap round by their low two bits and are not clamped: 0xff and 7 both become 3,
    // giving 0.375. Above, 5 becomes 1 and gives 0, where clamping to 3 would have given 0.875.
    EXPECT_EQ(cVYRTextDecalOccupant::GetTextureTurn(0xff, 7), 0.375f);
}

TEST_F(TextDecal, InitNamesThePropAndListensToTheView)
{
    // Notes each message type that reaches the decal and then passes it on, so the decal still
    // behaves as usual.
    class cRecordingDecal : public cVYRTextDecalOccupant
    {
    public:
        bool DoMessage(cIKWMessage* message) override
        {
            types.push_back(message->GetType());
            return cVYRTextDecalOccupant::DoMessage(message);
        }
        std::vector<Uint32> types;
    };
    cKWRefPtr<cRecordingDecal> listening(new cRecordingDecal());
    // The last type is one the decal does not subscribe to, so it must be absent from the recorded
    // list.
    const Uint32 sent[] = {kVYRMessageViewZRChange3, kVYRMessagePostViewFilterChange,
                           kVYRMessagePostCityInit, kVYRMessagePostCityInitComplete};
    const auto sendAll = [&]()
    {
        for (Uint32 type : sent)
            messages->Send(KWCreateMessage(type));
    };
    ASSERT_TRUE(listening->Init());
    EXPECT_EQ(listening->GetPropID(), cVYRTextDecalOccupant::kPropID);
    sendAll();
    EXPECT_EQ(listening->types,
              (std::vector<Uint32>{kVYRMessageViewZRChange3, kVYRMessagePostViewFilterChange,
                                   kVYRMessagePostCityInit}));
    listening->Shutdown();
    EXPECT_FALSE(listening->IsInitialized());
    // The list still holds the three types of the first round, which would hide whether anything
    // arrived after Shutdown.
    listening->types.clear();
    sendAll();
    EXPECT_TRUE(listening->types.empty());
}

TEST_F(TextDecal, RecordRestoresTheDecal)
{
    cPXString text("Main Street");
    decal->SetText(text);
    decal->SetPosition(40, 2, 60);
    decal->SetScale(2.5f);
    decal->SetColour(10, 20, 30);
    decal->SetAlpha(0.25f);
    decal->SetOrientation(3u);
    const std::vector<Uint8> bytes = Record(*decal);

    cKWRefPtr<cVYRTextDecalOccupant> read(new cVYRTextDecalOccupant());
    cBytesReadStream in(bytes);
    ASSERT_TRUE(read->Read(in));
    cPXString readText;
    read->GetText(readText);
    EXPECT_STREQ(readText.ToChar(), "Main Street");
    EXPECT_FLOAT_EQ(read->GetScale(), 2.5f);
    EXPECT_EQ(read->GetAlpha(), 0.25f);
    EXPECT_EQ(read->GetTextOrientation(), 3u);
    // Comparing whole records also covers the position and colour, which are not read back one by
    // one.
    EXPECT_EQ(Record(*read), bytes);

    // The first record: a 32-bit value after the text, and the scale as an integer.
    const size_t textEnd = bytes.size() - (2 * 4 + 4 + 4 + 2 * 4 + 3 * 4 + 4 + 1);
    cBytesWriteStream old;
    old.WriteUint16(1);
    // Starts at byte 2 to leave out the 16-bit version, which has just been written as 1.
    old.bytes.insert(old.bytes.end(), bytes.begin() + 2, bytes.begin() + textEnd);
    old.WriteUint32(0xfeedface);
    old.WriteFloat32(40);
    old.WriteFloat32(60);
    old.WriteUint32(3);
    // The 12 bytes skipped are the x, z and scale already written in their old form. The rest has
    // the same layout in both versions.
    old.bytes.insert(old.bytes.end(), bytes.begin() + textEnd + 12, bytes.end());
    cKWRefPtr<cVYRTextDecalOccupant> first(new cVYRTextDecalOccupant());
    cBytesReadStream oldIn(old.bytes);
    ASSERT_TRUE(first->Read(oldIn));
    EXPECT_EQ(first->GetScale(), 3.0f);
    EXPECT_EQ(first->GetAlpha(), 0.25f);
    EXPECT_EQ(first->GetTextOrientation(), 3u);

    std::vector<Uint8> later = bytes;
    // The version is stored low byte first, so these two bytes make it 4.
    later[0] = 4;
    later[1] = 0;
    cKWRefPtr<cVYRTextDecalOccupant> refused(new cVYRTextDecalOccupant());
    cBytesReadStream laterIn(later);
    EXPECT_FALSE(refused->Read(laterIn));
    EXPECT_EQ(refused->GetPropID(), 0u) << "nothing of a later record is taken";
}

// The city view, as far as the decal asks it: its current filter.
class cFilterView final : public cView3DWinPlain
{
public:
    // Hands out whatever the test has set; a null pointer gives an empty reference.
    void GetViewFilter(cKWRefPtr<cIVYROccupantFilter>& out) const override { out = filter; }
    cIVYROccupantFilter* filter = nullptr;
};

// The prop developer's signs switch.
class cSignsSwitch final : public cPropDeveloperDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The switch lives on the test's stack, so the counts are fixed and releasing it never
    // destroys it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void AddWealthRequester(cIVYRWealthRequester*) override {}
    bool GetSignsVisible() const override { return signs; }
    bool signs = true;
};

// A decal read from a save shows once the city has started, when the view's filter takes it (no
// view, no filter) and the signs are shown; a later filter change shows or hides it the same way.
TEST_F(TextDecal, ARestoredDecalShowsByTheViewsFilterAndTheSignsSwitch)
{
    decal->SetText(cPXString("Harbour"));
    const std::vector<Uint8> bytes = Record(*decal);
    cFilterView view;
    cTestOccupantFilter filter;
    cSignsSwitch signs;
    testCity->subsystems[kVYRSubsystemPropDeveloper] = &signs;
    // The decal finds the prop developer through cached pointers, so the cache has to be filled
    // again after the slot changes.
    CacheCitySubsystems();
    // Shown needs the filter's consent and the signs switched on. The last row has no view, so the
    // filter's refusal is never asked for and the decal shows.
    const struct
    {
        bool withView;
        bool accepts;
        bool signs;
        bool shown;
    } cases[] = {{true, true, true, true},
                 {true, false, true, false},
                 {true, true, false, false},
                 {false, false, true, true}};
    for (const auto& c : cases)
    {
        view.filter = &filter;
        filter.accepts = c.accepts;
        signs.signs = c.signs;
        VYRSetCachedView3DWin(c.withView ? &view : nullptr);
        cKWRefPtr<cVYRTextDecalOccupant> read(new cVYRTextDecalOccupant());
        cBytesReadStream in(bytes);
        ASSERT_TRUE(read->Read(in));
        read->Init();
        EXPECT_FALSE(read->TestFlags(kVYROccupantFlagShown)) << "waits for the city's start";
        // Given straight to this decal and not sent through the message server.
        read->DoMessage(KWCreateMessage(kVYRMessagePostCityInit).get());
        EXPECT_EQ(read->TestFlags(kVYROccupantFlagShown), c.shown)
            << c.withView << c.accepts << c.signs;

        // The filter the change carries decides, not the view's.
        cTestOccupantFilter other;
        // Refusal comes first, so the decal is hidden when the accepting filter arrives, and
        // showing it has to be the work of that second message. With the signs off it stays hidden
        // both times.
        for (bool accepts : {false, true})
        {
            other.accepts = accepts;
            cKWRefPtr<cKWMessage> change = KWCreateMessage(kVYRMessagePostViewFilterChange);
            change->SetObject(2, &other);
            read->DoMessage(change.get());
            EXPECT_EQ(read->TestFlags(kVYROccupantFlagShown), accepts && c.signs)
                << c.withView << c.accepts << c.signs << accepts;
        }
        read->Shutdown();
    }
    // The view and the switch are local objects, so the cached view and the subsystem slot are
    // cleared, and the cache is refreshed last to drop its pointer as well.
    VYRSetCachedView3DWin(nullptr);
    testCity->subsystems[kVYRSubsystemPropDeveloper] = nullptr;
    CacheCitySubsystems();
}

} // namespace
