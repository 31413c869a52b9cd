#include "city/VYRCityGlobals.h"
#include "effects/cIVYREffectsManager.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRTextureManager.h"
#include "render/models/cIVYRTextureImage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "terrain/engine/TRNBrushFootprint.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerDefaults.h"
#include "tests/effects/SoundCommandsStandIn.h"
#include "tests/simulation/FloraSimulatorDefaults.h"
#include "tests/simulation/NeighborStandIns.h"
#include "tests/terrain/TerrainShapingFixture.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kBrushId = 0x1234;
constexpr Uint32 kShapeId = 0x77;
// Property id of the size array of the first operation. The other properties of an operation sit
// at small offsets around this id, and the next operation follows 0x100 further on.
constexpr Uint32 kFirstBase = 0x8a020202;

// Gives each test a flat ground at 50 m with vertices 0 to 8 each way, 16 m apart. Vertex (4, 4)
// is therefore the middle, at 64 m, and has room for a footprint on all sides.
class cTerrainBrush : public cTerrainShapingTest
{
protected:
    void SetUp() override
    {
        cTerrainShapingTest::SetUp();
        StartTerrain(8);
        Flat(50.0f);
        // Drops what starting and flattening the terrain may have posted, so that the message
        // counts in the tests come from their brushes alone.
        recorder.posted.clear();
    }
};

// ---- The brush exemplar

class cBrushExemplar : public ::testing::Test
{
protected:
    cKWRefPtr<cKWPropertyHolder> properties{new cKWPropertyHolder()};
    // The seed is fixed, so whatever the reader draws from it is the same in each run.
    cPXRandom random{3};
    sTRNBrush brush;
    bool Read() { return TRNReadBrush(properties.get(), brush, random); }
    // Writes operation k into its own block of ids. For k = 2 the base is 0x8a020402, which puts
    // the kind at 0x8a020405 and the shape at 0x8a020400. An empty list of sizes leaves the size
    // property out altogether instead of storing an empty array.
    void Entry(Uint32 k, Uint32 kind, std::vector<Float32> sizes)
    {
        const Uint32 base = kFirstBase + 0x100 * k;
        SetPropertyUint32(properties.get(), base + 3, kind);
        if (!sizes.empty())
            SetPropertyFloat32Array(properties.get(), base, sizes);
        SetPropertyFloat32Array(properties.get(), base + 1, {2.0f});
        SetPropertyUint32(properties.get(), base - 2, kShapeId);
        SetPropertyUint8(properties.get(), base + 2, 128);
    }
};

// Operations 0 and 2 are written and 1 is left out, yet two operations are read, so a gap in the
// numbering does not end the reading. The sizes {10, 20} become 10, 20, 20, 20, 20.
TEST_F(cBrushExemplar, AShortSizeArrayRepeatsItsLastEntryAndDefaultsStand)
{
    Entry(0, kTRNBrushRaiseLower, {10.0f, 20.0f});
    Entry(2, kTRNBrushLevel, {30.0f, 5.0f, 5.0f, 5.0f, 5.0f});
    // This property belongs to the brush as a whole and lies below the block of operation 0. It
    // holds the rotation step.
    SetPropertyFloat32(properties.get(), 0x8a020102, 0.0f);
    ASSERT_TRUE(Read());
    ASSERT_EQ(brush.operations.size(), 2u);
    const sTRNBrushEntry& first = brush.operations[0];
    EXPECT_FLOAT_EQ(first.size[1], 20.0f);
    EXPECT_FLOAT_EQ(first.size[4], 20.0f);
    // The strength array holds the single entry 2, which fills the later indices by the same rule
    // as the sizes.
    EXPECT_FLOAT_EQ(first.strength[3], 2.0f);
    EXPECT_EQ(first.shapeId, kShapeId);
    EXPECT_EQ(first.neutral, 128);
    // The largest size is taken per index over all operations: index 0 is the larger of 10 and 30,
    // index 1 the larger of 20 and 5. The two values therefore come from different operations.
    EXPECT_FLOAT_EQ(brush.maxSize[0], 30.0f);
    EXPECT_FLOAT_EQ(brush.maxSize[1], 20.0f);
    // A step of 0 never rotates.
    EXPECT_FALSE(brush.rotates);
    EXPECT_FLOAT_EQ(brush.rotation, 0.0f);
    // Nothing in this test writes cursor properties, so these keys and ids are the defaults.
    EXPECT_EQ(brush.cursorKeys[2][0], 0xea3169e6u);
    EXPECT_EQ(brush.cursorKeys[2][1], 4u);
    EXPECT_EQ(brush.cursorIds[1], 0x071e5705u);
}

// Each case has one operation and that one is unusable, which makes the whole read return false.
// The scatter case fails because Entry never writes an object for it to scatter.
TEST_F(cBrushExemplar, BrushesWithoutAUsableEntryAreDropped)
{
    struct
    {
        const char* name;
        Uint32 kind;
        std::vector<Float32> sizes;
    } const cases[] = {
        {"no size array", kTRNBrushRaiseLower, {}},
        {"kind past the table", 12, {10.0f}},
        {"scatter without its object", kTRNBrushScatterObjects, {10.0f}},
    };
    for (const auto& test : cases)
    {
        // A new holder for each case keeps properties of the case before, such as its size array,
        // from completing the next one.
        properties = new cKWPropertyHolder();
        Entry(0, test.kind, test.sizes);
        EXPECT_FALSE(Read()) << test.name;
    }
}

// ---- Applying brushes

TEST_F(cTerrainBrush, RaisesAndLowersAroundNeutralAndReportsTheChange)
{
    // Two by two pixels over 32 m: the vertex left of the centre samples column 0, the centre
    // column 1, the one on the right falls off the image.
    Shape(kShapeId, 2, 2, {200, 50, 200, 50});
    // A change is (sample - neutral) x strength. With neutral 128 and strength 0.5, sample 200
    // raises by 36 m to 86 m and sample 50 lowers by 39 m to 11 m.
    AddBrush(kBrushId, kTRNBrushRaiseLower, 32.0f, 0.5f, kShapeId, 128);
    sTRNBrushOperation record = At(4, 4);
    ASSERT_TRUE(terrain->ApplyBrush(kBrushId, record));
    EXPECT_FLOAT_EQ(Altitude(3, 4), 50.0f + 72 * 0.5f);
    EXPECT_FLOAT_EQ(Altitude(4, 4), 50.0f - 78 * 0.5f);
    EXPECT_FLOAT_EQ(Altitude(5, 4), 50.0f);
    // Two rows up is 32 m from the centre, while the image reaches 16 m. Rows 3 and 4 sample it,
    // as columns 3 and 4 do, which gives the rectangle checked below.
    EXPECT_FLOAT_EQ(Altitude(4, 2), 50.0f);
    // The sea rule follows each changed vertex: its water depth is the sea level above it.
    for (const auto& [x, z] : {std::pair{3u, 4u}, std::pair{4u, 4u}})
        EXPECT_FLOAT_EQ(terrain->GetVertexWaterDepth(x, z), terrain->GetSeaLevel() - Altitude(x, z))
            << x << "," << z;
    EXPECT_EQ(record.changed.left, 3);
    EXPECT_EQ(record.changed.right, 4);
    EXPECT_EQ(record.changed.top, 3);
    EXPECT_EQ(record.changed.bottom, 4);
    // The recorder is read after Drain, here and in the other tests. The four changed vertices
    // share one message.
    Drain();
    const auto heights = recorder.Of(kVYRMessageTerrainHeightsChanged);
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_EQ(heights[0].data[3], 3u);
}

// A brush that has nothing to do still counts as applied: the call returns true, and the empty
// rectangle is what tells the caller that the ground stayed as it was.
TEST_F(cTerrainBrush, ShapesThatAreNeutralOrUnusableChangeAndNotifyNothing)
{
    struct
    {
        const char* name;
        Uint32 width, height;
        std::vector<Uint8> pixels;
    } const cases[] = {
        {"all neutral", 2, 2, {128, 128, 128, 128}},
        {"no width", 0, 2, {255, 255}},
        {"fewer pixels than its size", 4, 4, {255, 255, 255}},
    };
    for (const auto& test : cases)
    {
        // Releases the shape of the case before as well as the brush, since every case reuses the
        // same two ids.
        TRNReleaseBrushTable();
        Shape(kShapeId, test.width, test.height, test.pixels);
        AddBrush(kBrushId, kTRNBrushRaiseLower, 32.0f, 1.0f, kShapeId, 128);
        sTRNBrushOperation record = At(4, 4);
        EXPECT_TRUE(terrain->ApplyBrush(kBrushId, record)) << test.name;
        EXPECT_TRUE(TRNIsEmptyRect(record.changed)) << test.name;
        EXPECT_FLOAT_EQ(Altitude(4, 4), 50.0f) << test.name;
        Drain();
        EXPECT_TRUE(recorder.Of(kVYRMessageTerrainHeightsChanged).empty()) << test.name;
    }
}

// The operations of a brush run in order. The level operation has already moved the ground when
// the second one fails to find shape 0x999, and its change is kept, reported in the rectangle and
// announced in one message.
TEST_F(cTerrainBrush, AShapeThatDoesNotLoadEndsTheApplicationAfterTheOperationsBeforeIt)
{
    AddBrush(kBrushId, kTRNBrushLevel, 40.0f, 100.0f);
    sTRNBrushEntry second;
    second.kind = kTRNBrushRaiseLower;
    second.shapeId = 0x999;
    // Sizes and strengths hold one value per size index. Filling them all gives the same operation
    // whichever index the record picks.
    std::fill(std::begin(second.size), std::end(second.size), 40.0f);
    std::fill(std::begin(second.strength), std::end(second.strength), 1.0f);
    TRNGetBrushTable()[kBrushId].operations.push_back(second);
    sTRNBrushOperation record = At(4, 4);
    // From 50 m the target is 10 m up. Strength 100 allows about 99.6 m in one application, so the
    // ground reaches 60 m at once.
    record.targetAltitude = 60.0f;
    ASSERT_TRUE(terrain->ApplyBrush(kBrushId, record));
    EXPECT_FLOAT_EQ(Altitude(4, 4), 60.0f);
    EXPECT_EQ(record.changed.left, 3);
    Drain();
    EXPECT_EQ(recorder.Of(kVYRMessageTerrainHeightsChanged).size(), 1u);
}

namespace
{

// A texture image resource of one 2 x 2 image in the layout a case gives.
class cShapeImage : public cKWPersistResourceBase, public cIVYRTextureImage
{
public:
    // The description points at mLevels and mLevels points into mBytes, both inside this object,
    // so an instance must not be copied or moved. The bytes are taken over in the initialiser list
    // because the body already needs their address.
    cShapeImage(Uint32 pixelFormat, std::vector<Uint8> bytes) : mBytes(std::move(bytes))
    {
        mLevels[0] = mBytes.data();
        mDesc.imageCount = 1;
        mDesc.levels = 1;
        mDesc.width = mDesc.height = 2;
        mDesc.pixelFormat = pixelFormat;
        mDesc.pixelType = kKWGDriverType_UnsignedByte;
        mDesc.pixels = mLevels;
    }
    // The result goes out as void*, so the cast must choose the image base first: the two bases
    // lie at different addresses in the object, and the caller converts the pointer straight back
    // to that interface.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRTextureImageIID)
            return cKWPersistResourceBase::QueryInterface(iid, out);
        *out = static_cast<cIVYRTextureImage*>(this);
        // The pointer handed out carries a reference of its own, which the caller has to release.
        AddRef();
        return true;
    }
    // Both interfaces share the one count of the resource base, so a reference taken through
    // either keeps the whole object alive.
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }
    const cVYRTextureDesc* GetImageInfo() const override { return &mDesc; }

private:
    std::vector<Uint8> mBytes;
    const void* mLevels[1] = {};
    cVYRTextureDesc mDesc;
};

} // namespace

// A shape that is not in the cache is the texture image of its id in the terrain's texture
// group, read as grey levels: bytes as they stand, colours by their luminance. An image whose
// pixels are not bytes, or none at all, ends the application as a shape that does not load.
TEST_F(cTerrainBrush, ShapesComeFromTheirTextureImagesAsGreyLevels)
{
    const cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
    // Shapes are looked up through this service, so it has to be registered before the first brush
    // is applied. It is removed again after the last case.
    ASSERT_TRUE(frameWork.AddSystemService(resources));
    // Grey 200 and 50 in columns 0 and 1, as the first brush test's shape.
    const std::vector<Uint8> colours = {200, 200, 200, 255, 50, 50, 50, 255,
                                        200, 200, 200, 255, 50, 50, 50, 255};
    // Red 200 alone is grey 60 (0.299 x 200); blue 50 alone grey 6.
    const std::vector<Uint8> tinted = {0, 0, 200, 255, 50, 0, 0, 255,
                                       0, 0, 200, 255, 50, 0, 0, 255};
    const struct
    {
        const char* name;
        Uint32 format;
        std::vector<Uint8> bytes;
        bool loads;
        // Expected sample minus neutral at the two vertices, before the strength of 0.5. For the
        // tinted image the luminances 59.8 and 5.7 round to 60 and 6, which gives -68 and -122, so
        // the ground ends at 66 m and 39 m.
        Float32 left, centre;
    } cases[] = {
        {"grey bytes", kKWGDriverPixelFormat_Luminance, {200, 50, 200, 50}, true, 72, -78},
        {"grey colours", kKWGDriverPixelFormat_BGRA, colours, true, 72, -78},
        {"colours", kKWGDriverPixelFormat_BGRA, tinted, true, 60 - 128, 6 - 128},
        {"compressed", kKWGDriverPixelFormat_DXT1, {200, 50, 200, 50}, false, 0, 0},
        {"none", 0, {}, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the shape cached by the case before would be found under kShapeId, and the
        // new image would never be read.
        TRNReleaseBrushTable();
        Flat(100.0f);
        // The shape id of a brush is the last part of the resource key, behind the texture type
        // and the group.
        const cKWPersistResourceKey key(kVYRTextureResourceType, 0x891b0e1a, kShapeId);
        cKWRefPtr<cShapeImage> image;
        // The case without bytes registers no resource at all, so the lookup itself fails there.
        // The compressed case does register one and is turned down for its format.
        if (!c.bytes.empty())
        {
            image = new cShapeImage(c.format, c.bytes);
            image->SetKey(key);
            ASSERT_TRUE(resources->AddResourceWithKey(key, image.get()));
        }
        AddBrush(kBrushId, kTRNBrushRaiseLower, 32.0f, 0.5f, kShapeId, 128);
        sTRNBrushOperation record = At(4, 4);
        ASSERT_TRUE(terrain->ApplyBrush(kBrushId, record));
        // Asked after the application, so this also shows that a failed shape is still reported as
        // failed on a second request.
        EXPECT_EQ(TRNLoadBrushShape(kShapeId) != nullptr, c.loads);
        EXPECT_FLOAT_EQ(Altitude(3, 4), 100.0f + c.left * 0.5f);
        EXPECT_FLOAT_EQ(Altitude(4, 4), 100.0f + c.centre * 0.5f);
        EXPECT_FLOAT_EQ(Altitude(5, 4), 100.0f);
        // Frees the key, because the next case adds its own image under the same one.
        if (image)
            resources->RemoveResource(key);
    }
    frameWork.RemoveSystemService(resources);
}

// One application moves at most strength x 255 / 256, about 0.996 m. The way from 50 to 53.3 m
// takes three full steps and a shorter fourth one, so the fifth application already finds the
// ground at its target.
TEST_F(cTerrainBrush, LevelRisesByItsStepUntilItReachesTheTargetExactly)
{
    // No shape: the square footprint samples 255 everywhere.
    AddBrush(kBrushId, kTRNBrushLevel, 40.0f, 1.0f);
    const Float32 target = 53.3f;
    const Float32 step = 255.0f / 256.0f;
    sTRNBrushOperation record = At(4, 4);
    record.targetAltitude = target;
    ASSERT_TRUE(terrain->ApplyBrush(kBrushId, record));
    EXPECT_FLOAT_EQ(Altitude(4, 4), 50.0f + step);
    EXPECT_FLOAT_EQ(Altitude(5, 5), 50.0f + step);
    for (Uint32 n = 0; n < 4; ++n)
        terrain->ApplyBrush(kBrushId, record);
    // Compared exactly and not within a tolerance: the last step must store the target itself, or
    // tiny remainders would keep changing the ground.
    EXPECT_EQ(Altitude(4, 4), target);
    EXPECT_EQ(Altitude(3, 5), target);
    // The record has been used for every application before this one, so an empty rectangle also
    // shows that each call sets it anew.
    terrain->ApplyBrush(kBrushId, record);
    EXPECT_TRUE(TRNIsEmptyRect(record.changed));
}

// Material slides from a vertex to a lower neighbour once their difference exceeds the talus
// height. The 20 m peak less 4 m of talus leaves an excess of 16 m, of which strength 9 may still
// move no more than strength 1 would.
TEST_F(cTerrainBrush, ThermalErosionCapsItsStrengthAndGrowsTheRectangle)
{
    Tunables().talusHeight = 4.0f;
    // Diagonal neighbours are farther apart by the square root of 2, so the same slope allows them
    // a larger difference, about 5.66 m.
    Tunables().talusHeightDiagonal = 4.0f * std::sqrt(2.0f);
    Height(4, 4, 70.0f);
    AddBrush(kBrushId, kTRNBrushThermalErosion, 8.0f, 9.0f);
    sTRNBrushOperation record = At(4, 4);
    ASSERT_TRUE(terrain->ApplyBrush(kBrushId, record));
    // Towards the west first: excess 16 x 255 / 256 with the strength capped at 1.
    EXPECT_FLOAT_EQ(Altitude(3, 4), 50.0f + 16.0f * 255.0f / 256.0f);
    EXPECT_LT(Altitude(4, 4), 70.0f);
    // A footprint of 8 m covers the centre vertex alone. The rectangle still reaches one vertex
    // further on both sides, because the neighbours receive what the centre loses.
    EXPECT_EQ(record.changed.left, 3);
    EXPECT_EQ(record.changed.right, 5);
}

TEST_F(cTerrainBrush, QueriesOfKnownAndUnknownBrushes)
{
    AddBrush(kBrushId, kTRNBrushLevel, 40.0f, 1.0f);
    // The fraction is cut off, not rounded: 17.9 gives a cursor of 17.
    TRNGetBrushTable()[kBrushId].cursorSize[0] = 17.9f;
    EXPECT_FLOAT_EQ(terrain->GetBrushSize(kBrushId), 40.0f);
    EXPECT_EQ(terrain->GetBrushCursorSize(kBrushId), 17);
    Uint32 cursor[10] = {};
    ASSERT_TRUE(terrain->GetBrushCursor(kBrushId, cursor));
    EXPECT_EQ(cursor[0], 0xea3169e6u);
    EXPECT_EQ(cursor[1], 2u);
    EXPECT_EQ(cursor[7], 3u);
    EXPECT_EQ(cursor[8], 0x071e5700u);
    // For an unknown brush both sizes fall back to 32, while fetching its cursor and applying it
    // report failure.
    EXPECT_FLOAT_EQ(terrain->GetBrushSize(99), 32.0f);
    EXPECT_EQ(terrain->GetBrushCursorSize(99), 32);
    EXPECT_FALSE(terrain->GetBrushCursor(99, cursor));
    sTRNBrushOperation record = At(4, 4);
    EXPECT_FALSE(terrain->ApplyBrush(99, record));
    // A centre off the grid changes nothing, yet the brush is known.
    sTRNBrushOperation outside = At(20, 4);
    EXPECT_TRUE(terrain->ApplyBrush(kBrushId, outside));
    EXPECT_TRUE(TRNIsEmptyRect(outside.changed));
}

// The begin and end messages come from the stroke calls themselves. No brush is applied in
// between, and each message is still posted once.
TEST_F(cTerrainBrush, AStrokeIsALongOperation)
{
    AddBrush(kBrushId, kTRNBrushLevel, 40.0f, 1.0f);
    terrain->BeginBrushStroke(kBrushId, 0);
    terrain->EndBrushStroke(kBrushId, 0, 0);
    Drain();
    EXPECT_EQ(recorder.Of(kVYRMessageLongTerrainOperationBegin).size(), 1u);
    EXPECT_EQ(recorder.Of(kVYRMessageLongTerrainOperationEnd).size(), 1u);
}

TEST_F(cTerrainBrush, AStrokeSoundsItsStartUntilItsEndAndThenTheEndSound)
{
    using tCommands = std::vector<std::array<Uint32, 5>>;
    // The first number of a recorded command. A start is followed by the sound and then an owner,
    // a stop by the owner alone.
    constexpr Uint32 kStart = 0xea451903, kStop = 0x6a451908;
    // The start sound is owned by the brush id, by which the end of the stroke can stop it. The
    // end sound is started with owner 0 and is not stopped here. With no start sound, no stop is
    // sent either.
    struct sCase
    {
        Uint32 startSound, endSound;
        tCommands begun, ended;
    } cases[] = {
        {0x51,
         0x52,
         {{kStart, 0x51, kBrushId, 0, 0}},
         {{kStop, kBrushId, 0, 0, 0}, {kStart, 0x52, 0, 0, 0}}},
        {0x51, 0, {{kStart, 0x51, kBrushId, 0, 0}}, {{kStop, kBrushId, 0, 0, 0}}},
        {0, 0x52, {}, {{kStart, 0x52, 0, 0, 0}}},
        {0, 0, {}, {}},
    };
    cKWRefPtr<cSoundCommandsStandIn> sounds(new cSoundCommandsStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(sounds));
    for (const sCase& c : cases)
    {
        // The sum tells the cases apart in a failure report: 163, 81, 82 and 0.
        SCOPED_TRACE(c.startSound + c.endSound);
        AddBrush(kBrushId, kTRNBrushLevel, 40.0f, 1.0f);
        TRNGetBrushTable()[kBrushId].startSound = c.startSound;
        TRNGetBrushTable()[kBrushId].endSound = c.endSound;
        terrain->BeginBrushStroke(kBrushId, 0);
        EXPECT_EQ(sounds->commands, c.begun);
        // Cleared between the two calls, so that the second comparison sees the commands of the
        // end of the stroke alone.
        sounds->commands.clear();
        terrain->EndBrushStroke(kBrushId, 0, 0);
        EXPECT_EQ(sounds->commands, c.ended);
        sounds->commands.clear();
    }
    terrain->BeginBrushStroke(99, 0);
    terrain->EndBrushStroke(99, 0, 0);
    EXPECT_TRUE(sounds->commands.empty()) << "an unknown brush has no sounds";
    frameWork.RemoveSystemService(sounds);
}

// The source goes to the one vertex at the centre, although the footprint is 40 m wide, and the
// rectangle covers no more than that vertex. The strength becomes the source value.
TEST_F(cTerrainBrush, AWaterSourceBrushAddsASourceAtTheCentre)
{
    AddBrush(kBrushId, kTRNBrushWaterSource, 40.0f, 1.0f);
    sTRNBrushOperation record = At(2, 3);
    ASSERT_TRUE(terrain->ApplyBrush(kBrushId, record));
    EXPECT_FLOAT_EQ(water->GetRecord(terrain->GetVertexIndex(2, 3))->source, 1.0f);
    EXPECT_EQ(record.changed.left, 2);
    EXPECT_EQ(record.changed.bottom, 3);
}

// A flora simulator of two types that records what it is asked to plant.
class cPlantingFlora final : public cCountedStandIn<cFloraSimulatorDefaults>
{
public:
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool IsFlora(Uint32) const override { return false; }
    void GetFloraFamilyIDs(std::vector<Uint32>& out) const override { out.clear(); }
    bool IsFloraOrFamily(Uint32) const override { return false; }
    bool GetFloraRadius(Uint32, Float32&) const override { return false; }
    void GetFloraForId(Uint32, std::vector<Uint32>&) const override {}
    Sint64 GetFloraDemolitionCost(cIVYROccupant*) const override { return 0; }
    void GetFloraTypeIDs(std::vector<Uint32>& out) const override { out = {0x10, 0x20}; }
    // Keeps the type and the ground position, leaving out the height at index 1. It returns null
    // as no occupant is made, so the brush has to cope with a planting that yields nothing.
    cIVYROccupant* PlaceFlora(Uint32 type, Float32 (&position)[3], bool) override
    {
        planted.push_back({type, {position[0], position[2]}});
        return nullptr;
    }
    std::vector<std::pair<Uint32, std::pair<Float32, Float32>>> planted;
};

TEST_F(cTerrainBrush, PlantingPutsFloraOfTheTypesIntoTheCellsOfDryVerticesOnly)
{
    cPlantingFlora flora;
    // The brush finds the simulator through this global array. The object lives on the stack of
    // the test, so the entry is cleared again before the test ends.
    gVYRCachedCitySubsystems[kVYRSubsystemFloraSimulator] = &flora;
    AddBrush(kBrushId, kTRNBrushPlantFlora, 100.0f, 1.0f);
    // Water under the western half of the footprint.
    for (Uint32 z = 0; z <= 8; ++z)
        for (Uint32 x = 0; x <= 3; ++x)
            water->GetRecord(terrain->GetVertexIndex(x, z))->depth = 2.0f;
    // Planting is left to chance, so twenty applications are added up and the total is checked
    // against wide bounds.
    for (Uint32 n = 0; n < 20; ++n)
    {
        sTRNBrushOperation record = At(4, 4);
        ASSERT_TRUE(terrain->ApplyBrush(kBrushId, record));
        // The ground does not change.
        EXPECT_TRUE(TRNIsEmptyRect(record.changed));
    }
    gVYRCachedCitySubsystems[kVYRSubsystemFloraSimulator] = nullptr;
    // About 31 in 100 of 20 x 35 dry vertices.
    EXPECT_GT(flora.planted.size(), 100u);
    EXPECT_LT(flora.planted.size(), 330u);
    for (const auto& [type, at] : flora.planted)
    {
        EXPECT_TRUE(type == 0x10 || type == 0x20);
        // A footprint of 100 m reaches three vertices from the centre, which are 1 to 7. Each
        // plants within the 16 m cell that begins at it. The dry ones start at column 4, so x runs
        // from 64 to below 128 and z from 16 to below 128.
        EXPECT_GE(at.first, 4 * 16.0f);
        EXPECT_LT(at.first, 8 * 16.0f);
        EXPECT_GE(at.second, 16.0f);
        EXPECT_LT(at.second, 8 * 16.0f);
    }
}

// A row of vertices samples the footprint as each of its vertices does one by one, turned or
// not, on and off the shape and the grid.
TEST(cTerrainBrushFootprint, ARowSamplesAsItsVerticesDoOneByOne)
{
    // The values climb by 37 and wrap at 256, as in 11, 48, 85. Since 37 is odd, 256 pixels in a
    // row all differ, so a sample taken from a neighbouring pixel shows up as another value.
    const auto image = [](Uint32 width, Uint32 height)
    {
        sTRNGreyImage shape;
        shape.width = width;
        shape.height = height;
        for (Uint32 i = 0; i < width * height; ++i)
            shape.pixels.push_back(static_cast<Uint8>(i * 37 + 11));
        return shape;
    };
    const sTRNGreyImage square = image(64, 64);
    const sTRNGreyImage narrow = image(3, 5);
    const sTRNGreyImage flat = image(7, 2);
    const struct
    {
        const char* what;
        const sTRNGreyImage* shape;
        Float32 size;
        Float32 centre[2];
        Float32 angle;
    } cases[] = {
        {"a bump at a vertex", &square, 160.0f, {64.0f, 64.0f}, 0.0f},
        {"a bump off the vertices", &square, 100.0f, {37.5f, 70.25f}, 0.0f},
        {"a narrow shape at the corner", &narrow, 40.0f, {0.0f, 0.0f}, 0.0f},
        {"a flat shape past the far corner", &flat, 1000.0f, {160.0f, 160.0f}, 0.0f},
        {"a shape smaller than a cell", &narrow, 0.5f, {32.0f, 48.0f}, 0.0f},
        {"turned", &square, 160.0f, {64.0f, 64.0f}, 0.3f},
        {"half a turn", &flat, 90.0f, {50.0f, 20.0f}, 3.14159265f},
        {"a plain square", nullptr, 50.0f, {64.0f, 64.0f}, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The size is the width, and the height follows from the proportions of the image: the 3 x
        // 5 shape at 40 m is about 66.7 m high. Without a shape the footprint is square.
        const Float32 height = c.shape ? c.size * static_cast<Float32>(c.shape->height) /
                                             static_cast<Float32>(c.shape->width)
                                       : c.size;
        const sTRNBrushFootprint footprint{c.centre[0],       c.centre[1],       c.size, height,
                                           std::cos(c.angle), std::sin(c.angle), c.shape};
        for (Sint32 z = -3; z <= 14; ++z)
        {
            std::vector<std::pair<Sint32, Uint8>> row;
            // Both ends of the range are included, as in the loop below that asks vertex by
            // vertex. The callback runs for vertices inside the footprint and must do so from left
            // to right, because the two lists are compared in order.
            footprint.SampleRow(z, -3, 14,
                                [&](Sint32 x, Uint8 sample) {
                                    row.push_back({x, sample});
                                });
            std::vector<std::pair<Sint32, Uint8>> each;
            for (Sint32 x = -3; x <= 14; ++x)
                if (Uint8 sample = 0; footprint.Sample(x, z, sample))
                    each.push_back({x, sample});
            EXPECT_EQ(row, each) << "row " << z;
        }
    }
}

TEST_F(cTerrainBrush, ARotatingBrushTurnsItsShapeByItsStepAndAStillOneNever)
{
    constexpr Float32 kQuarter = 3.14159265f / 2;
    // Columns 200 and 50: unturned, each row of the footprint holds a raised and a lowered
    // vertex; a quarter turn either way makes each row one value.
    Shape(kShapeId, 2, 2, {200, 50, 200, 50});
    // The start is the rotation before the application. A brush that does not rotate must put even
    // a start of 1 back to 0. A rotating one turns by its step either way, so from 0 it ends at a
    // quarter or, wrapped round, at three quarters.
    struct
    {
        const char* name;
        bool rotates;
        Float32 step;
        Float32 start;
        bool turned;
    } const cases[] = {
        {"a step of 0 starting turned", false, 0.0f, 1.0f, false},
        {"a quarter step", true, kQuarter, 0.0f, true},
    };
    for (const auto& test : cases)
    {
        Flat(50.0f);
        AddBrush(kBrushId, kTRNBrushRaiseLower, 32.0f, 0.5f, kShapeId, 128);
        sTRNBrush& brush = TRNGetBrushTable()[kBrushId];
        brush.rotates = test.rotates;
        brush.rotationStep = test.step;
        brush.rotation = test.start;
        sTRNBrushOperation record = At(4, 4);
        ASSERT_TRUE(terrain->ApplyBrush(kBrushId, record)) << test.name;
        if (test.turned)
            EXPECT_TRUE(std::fabs(brush.rotation - kQuarter) < 1e-4f ||
                        std::fabs(brush.rotation - 3 * kQuarter) < 1e-4f)
                << test.name << " " << brush.rotation;
        else
            EXPECT_FLOAT_EQ(brush.rotation, 0.0f) << test.name;
        bool rowsOfOneValue = true;
        std::set<Float32> changed;
        for (Uint32 z = 0; z <= 8; ++z)
        {
            std::set<Float32> row;
            for (Uint32 x = 0; x <= 8; ++x)
                if (Altitude(x, z) != 50.0f)
                    row.insert(Altitude(x, z));
            // Rows without a change pass as well. Unturned, row 3 holds both 86 and 11 and fails
            // the condition.
            rowsOfOneValue = rowsOfOneValue && row.size() <= 1;
            changed.insert(row.begin(), row.end());
        }
        // Both values must appear somewhere and no others. This also keeps a brush that changed
        // nothing from passing as a turned one.
        EXPECT_EQ(changed, (std::set<Float32>{50.0f - 78 * 0.5f, 50.0f + 72 * 0.5f})) << test.name;
        EXPECT_EQ(rowsOfOneValue, test.turned) << test.name;
    }
}


// Effects made by the brush, started where it placed them.
class cBrushEffects : public cEffectsManagerDefaults
{
public:
    // Remembers where it was last placed and reports that position to its owner when started. An
    // effect started before it is placed would report the origin.
    class cEffect : public cEffectDefaults
    {
    public:
        explicit cEffect(cBrushEffects& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32, void**) override { return false; }
        Uint32 AddRef() override { return ++count; }
        Uint32 Release() override
        {
            if (--count > 0)
                return count;
            // The count is a member, so it may not be read after this, and the result is a plain
            // 0.
            delete this;
            return 0;
        }
        void Start(Uint32) override { mOwner.started.push_back(at); }
        void Stop(Uint32) override {}
        bool IsRunning() const override { return false; }
        void SetTransform(const cVYRModelTransform&) override {}
        bool GetPosition(Float32 (&)[3]) const override { return false; }
        void Place(const cVYRModelTransform& transform) override
        {
            at = {transform.translation[0], transform.translation[1], transform.translation[2]};
        }
        Uint32 count = 0;
        std::array<Float32, 3> at{};

    private:
        cBrushEffects& mOwner;
    };
    bool QueryInterface(Uint32, void**) override { return false; }
    // The manager lives on the stack of its test, so its references are not counted and no release
    // can delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void Update(Float32) override {}
    // Creation by name fails, which leaves the brush the key of its entry as the one way to get an
    // effect.
    bool CreateEffect(const char*, cIVYREffect** out) override
    {
        *out = nullptr;
        return false;
    }
    bool CreateEffect(Uint32 group, Uint32 instance, cIVYREffect** out) override
    {
        keys.insert({group, instance});
        auto* effect = new cEffect(*this);
        // A new effect starts with a count of 0. This reference belongs to the caller, whose
        // release then deletes the effect.
        effect->AddRef();
        *out = effect;
        return true;
    }
    std::set<std::pair<Uint32, Uint32>> keys;
    std::vector<std::array<Float32, 3>> started;
};

TEST_F(cTerrainBrush, TheEffectsBrushStartsOneEffectACellAStrokeAboveTheGroundOrTheSea)
{
    cBrushEffects effects;
    gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = &effects;
    sTRNBrushEntry& entry = AddBrush(kBrushId, kTRNBrushEffects, 40.0f, 1.0f);
    // The limit holds for the whole stroke. Three applications between its begin and end would
    // otherwise place up to three effects in the same cell.
    entry.maxPerCell = 1;
    entry.effectKey[0] = 0x61;
    entry.effectKey[1] = 0x62;
    // The western cells lie below the sea.
    for (Uint32 z = 0; z <= 8; ++z)
        for (Uint32 x = 0; x <= 3; ++x)
            Height(x, z, 1.0f);
    terrain->BeginBrushStroke(kBrushId, 0);
    for (int n = 0; n < 3; ++n)
    {
        sTRNBrushOperation record = At(4, 4);
        ASSERT_TRUE(terrain->ApplyBrush(kBrushId, record));
    }
    terrain->EndBrushStroke(kBrushId, 0, 0);
    // Cleared before the checks, as one of them can leave the test early while the manager is
    // about to go out of scope.
    gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = nullptr;
    EXPECT_EQ(effects.keys, (std::set<std::pair<Uint32, Uint32>>{{0x61, 0x62}}));
    ASSERT_FALSE(effects.started.empty());
    std::set<std::pair<Sint32, Sint32>> cells;
    for (const auto& at : effects.started)
    {
        // The positions are positive, so cutting off the fraction gives the cell: 71.5 m is cell
        // 4.
        const std::pair<Sint32, Sint32> cell{static_cast<Sint32>(at[0] / 16.0f),
                                             static_cast<Sint32>(at[2] / 16.0f)};
        EXPECT_TRUE(cells.insert(cell).second) << "one a cell in one stroke";
        // Ground at 1 m lies under the sea in the west, so there the sea level sets the height. In
        // the east the altitude of the ground does, with a small tolerance for interpolation.
        EXPECT_GE(at[1], terrain->GetSeaLevel());
        EXPECT_GE(at[1], terrain->GetAltitude(at[0], at[2]) - 0.001f);
    }
    // A 40 m square around vertex (4, 4) covers the vertices 3 to 5 each way, each of which
    // places in its own cell.
    EXPECT_EQ(cells, (std::set<std::pair<Sint32, Sint32>>{{3, 3}, {3, 4}, {3, 5}, {4, 3}, {4, 4},
                                                          {4, 5}, {5, 3}, {5, 4}, {5, 5}}));
}

} // namespace
