#include "CityStartStandIns.h"
#include "DecalStandIns.h"
#include "ModelTestSupport.h"
#include "RecordingDriver.h"
#include "RendererRig.h"

#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"

#include "render/decals/cIVYRDecalListOwner.h"
#include "render/decals/cIVYRShadowLighting.h"
#include "render/decals/cVYRDecalShadowList.h"
#include "render/lighting/cVYRLightingManager.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "util/cKWRefCount.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kDecalTexture = 0x5001;
constexpr Uint32 kDecalFlatTexture = 0x5002;
constexpr Uint32 kDecalShadowTexture = 0x5003;
constexpr Uint32 kDecalMask = 0xaa592b77;

// Textures answered from tables, with their sizes.
class cDecalTextures : public cModelTestTextures
{
public:
    void GetTextureInfo(cVYRTexture* texture, cVYRTextureInfo* info) override
    {
        // A null texture, or one without names, is looked up as name 0, which has no entry. A
        // failed lookup leaves info as the caller filled it.
        const auto found = sizes.find(texture && texture->names ? texture->names[0] : 0);
        if (found == sizes.end())
            return;
        info->width = found->second.first;
        info->height = found->second.second;
    }
    // Driver name to width and height.
    std::map<Uint32, std::pair<Uint32, Uint32>> sizes;
};

// The terrain renderer: what it was asked to redraw and to draw.
class cDecalOwner : public cKWRefCountOf<cIVYRDecalListOwner>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    void GetVisibleRows(Sint32& first, Sint32& end) const override
    {
        // These are points, not cells, and the end is exclusive: a side of 64 cells has 65 points.
        // With the whole map visible, the view does not cut the drawn rectangles.
        first = 0;
        end = 65;
    }
    void GetVisibleColumns(Sint32, Sint32& first, Sint32& end) const override
    {
        first = 0;
        end = 65;
    }
    Uint32 AcquireVertexBatch(cVYRDrawContext&) override
    {
        ++batches;
        return token;
    }
    void ReleaseVertexBatch(Uint32 released) override { releasedTokens.push_back(released); }
    void RedrawCells(const cVYRDecalCellRect& cells, bool water) override
    {
        redrawn.push_back(cells);
        redrawnWater = water;
    }
    Uint32 CountWetPoints(const cVYRDecalCellRect&) const override { return wetPoints; }
    void DrawGroundRect(cVYRDrawContext&, const Sint32 (&p)[4], bool) override
    {
        Log("ground", p);
    }
    void DrawGroundRectBatched(cVYRDrawContext&, const Sint32 (&p)[4], Uint32, bool) override
    {
        Log("batched", p);
    }
    void DrawWaterRect(cVYRDrawContext&, const Sint32 (&p)[4], bool) override { Log("water", p); }
    void DrawTopSurfaceRect(cVYRDrawContext&, const Sint32 (&p)[4], bool) override
    {
        Log("top", p);
    }
    void Log(const char* what, const Sint32 (&p)[4])
    {
        // The numbers keep the order they came in, for example "batched 9,9,12,12", so a test can
        // compare a whole call or just its leading word.
        drawn.push_back(std::string(what) + " " + std::to_string(p[0]) + "," +
                        std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                        std::to_string(p[3]));
    }

    Uint32 token = 0;
    Uint32 batches = 0;
    Uint32 wetPoints = 0;
    std::vector<Uint32> releasedTokens;
    std::vector<cVYRDecalCellRect> redrawn;
    bool redrawnWater = false;
    std::vector<std::string> drawn;
};

class cDecalLighting : public cIVYRShadowLighting
{
public:
    void GetShadowValues(Float32& a, Float32& f, Float32 (&rgb)[3]) override
    {
        a = alpha;
        f = fraction;
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
    }
    Float32 GetShadowStrength(Float32, Float32) override { return strength; }
    void GetSunDirection(Float32 (&d)[3]) override
    {
        // Down, and towards larger x and z, so shadow rectangles grow at their high edges. The {6,
        // 6, 11, 11} in ShadowsNeedAShadowQuality depends on it.
        d[0] = 1.0f;
        d[1] = -1.0f;
        d[2] = 1.0f;
    }
    bool ComputeShadowProjection(Uint32, const void*, const Float32*, const void*,
                                 Float32 (&m)[16]) override
    {
        // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity, and what the list
        // itself adds shows up plainly in maskMatrix.
        for (int i = 0; i < 16; ++i)
            m[i] = i % 5 == 0 ? 1.0f : 0.0f;
        return projects;
    }
    bool ComputeShadowCells(Uint32, const void*, const Float32 (&)[6], Sint32 (&c)[4]) override
    {
        c[0] = c[1] = 1;
        c[2] = c[3] = 3;
        return true;
    }

    Float32 alpha = 0.5f;
    Float32 fraction = 0.0f;
    Float32 strength = 1.0f;
    bool projects = true;
};

class cDecalImage : public cKWRefCountOf<cIVYRDecalSource>
{
public:
    cDecalImage() { mbHeap = true; }
    bool QueryInterface(Uint32, void**) override { return false; }
    void GetImageSize(Uint32& w, Uint32& h) override
    {
        w = width;
        h = height;
    }
    Uint32 GetCurrentTexture() override { return 77; }
    Uint32 width = 64;
    Uint32 height = 32;
};

// A list over the terrain, in a framework with the texture manager and an application with
// render settings, drawn through the renderer rig's context.
class DecalList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.settings = &rig.settings;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        KWSetFrameWork(&frameWork);
        // The shadow texture is entered by key and not by id, although tests add it through
        // AddShadowDecalById. The flat texture has width 0 and the id 0x99 is in neither table,
        // which is why adding those must fail.
        textures->byId = {{kDecalTexture, kDecalTexture},
                          {kDecalFlatTexture, kDecalFlatTexture},
                          {kDecalMask, kDecalMask}};
        textures->byKey = {{kDecalShadowTexture, kDecalShadowTexture},
                           {kDecalTexture, kDecalTexture}};
        textures->sizes = {{kDecalTexture, {64, 32}},
                           {kDecalFlatTexture, {0, 32}},
                           {kDecalShadowTexture, {32, 32}},
                           {kDecalMask, {32, 32}}};
        frameWork.AddSystemService(textures);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderDecals, true);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderShadows, true);
        rig.settings.SetInt(cIVYRRenderSettings::kShadowQuality, 2);
        rig.Start(&driver, 320, 200);
        list = Make(false, false);
        // Rectangles reported while the list was being made are dropped, so a test can count from
        // zero.
        owner.redrawn.clear();
    }
    void TearDown() override
    {
        // The owner, terrain and renderer must still exist at this point. The vector also holds
        // lists whose local pointer went away with the test body, so those are shut down too.
        for (auto& made : lists)
            made->Shutdown();
        lists.clear();
        list.Reset();
        rig.Stop();
        frameWork.RemoveSystemService(textures);
        KWSetFrameWork(nullptr);
        KWSetApplication(nullptr);
    }
    cKWRefPtr<cVYRDecalShadowList> Make(bool immediate, bool surface)
    {
        cKWRefPtr<cVYRDecalShadowList> made{new cVYRDecalShadowList()};
        made->Init(&owner, &terrain, immediate, surface);
        made->SetShadowLighting(&lighting);
        lists.push_back(made);
        return made;
    }
    void Draw(cVYRDecalShadowList& which)
    {
        owner.drawn.clear();
        which.Draw(*rig.render->GetDrawContext());
    }

    cRecordingDriver driver;
    sRendererRig rig;
    cKWFrameWork frameWork;
    cKWRefPtr<cDecalTextures> textures{new cDecalTextures()};
    cStartApp app;
    cDecalTerrain terrain;
    cDecalOwner owner;
    cDecalLighting lighting;
    cKWRefPtr<cVYRDecalShadowList> list;
    std::vector<cKWRefPtr<cVYRDecalShadowList>> lists;
    // This lies on a cell corner, 160 / 16 = 10, so a decal reaches equally far to both sides of
    // it.
    const Float32 centre[2] = {160.0f, 160.0f};
};

} // namespace

TEST_F(DecalList, EveryAddFormGivesAHandleOrRefuses)
{
    const cKWPersistResourceKey key(kVYRTextureResourceType, kVYRDefaultTextureGroup,
                                    kDecalTexture);
    const cKWPersistResourceKey missing(kVYRTextureResourceType, kVYRDefaultTextureGroup, 0x99);
    cKWRefPtr<cDecalImage> image{new cDecalImage()};
    cKWRefPtr<cDecalImage> empty{new cDecalImage()};
    empty->width = 0;
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    const Float32 badCentre[2] = {nan, 10.0f};
    struct sCase
    {
        const char* what;
        Sint32 handle;
        bool placed;
    };
    // The adds run right here, in the order written, since a braced list is evaluated from left to
    // right. The "by id" decal is therefore the first in a new list and gets record 0, which is
    // examined after the loop; a row placed before it would change that.
    const sCase cases[] = {
        {"by id", list->AddDecalById(kDecalTexture, centre, 32.0f, 0.0f), true},
        {"by key", list->AddDecalByKey(key, centre, 32.0f, 0.25f), true},
        {"texture", list->AddDecal(textures->Texture(kDecalTexture), centre, 32.0f, 0.0f), true},
        {"source", list->AddDecalFromSource(image, centre, 32.0f, 0.0f), true},
        {"ring", list->AddRingDecal(kDecalTexture, centre, 64.0f, 0.0f), true},
        {"shadow by id", list->AddShadowDecalById(kDecalShadowTexture, centre, 16.0f, 0.25f, true),
         true},
        {"unknown id", list->AddDecalById(0x99, centre, 32.0f, 0.0f), false},
        {"unknown key", list->AddDecalByKey(missing, centre, 32.0f, 0.0f), false},
        {"no texture", list->AddDecal(nullptr, centre, 32.0f, 0.0f), false},
        {"no source", list->AddDecalFromSource(nullptr, centre, 32.0f, 0.0f), false},
        {"texture of width 0", list->AddDecalById(kDecalFlatTexture, centre, 32.0f, 0.0f), false},
        {"source of width 0", list->AddDecalFromSource(empty, centre, 32.0f, 0.0f), false},
        {"width 0", list->AddDecalById(kDecalTexture, centre, 0.0f, 0.0f), false},
        {"NaN width", list->AddDecalById(kDecalTexture, centre, nan, 0.0f), false},
        {"NaN position", list->AddDecalById(kDecalTexture, badCentre, 32.0f, 0.0f), false},
        {"infinite rotation", list->AddRingDecal(kDecalTexture, centre, 32.0f, inf), false},
        {"ring of width 0", list->AddRingDecal(kDecalFlatTexture, centre, 32.0f, 0.0f), false},
    };
    for (const sCase& c : cases)
    {
        if (c.placed)
            EXPECT_LT(c.handle, -1) << c.what << ": a placement handle has bit 31";
        else
            EXPECT_EQ(c.handle, kVYRNoDecal) << c.what;
    }
    // a 64 x 32 texture 32 metres wide at (160, 160) covers cells 9 to 11 by 9 to 10
    const cVYRDecalRecord* first = list->GetRecord(0);
    ASSERT_NE(first, nullptr);
    // In x the decal spans 144 to 176 metres, which is cells 9 to 11. It is 16 metres deep, from
    // 152 to 168, or 9.5 to 10.5 cells, and that widens to 9 to 11 as well.
    EXPECT_EQ(first->cellRect, (cVYRDecalCellRect{9, 9, 11, 11}));
    EXPECT_EQ(first->flags, 0x91u);
    // A contour decal has no placement, so its handle indexes the records directly and bit 31 is
    // clear. Its rectangle is the whole map.
    const Sint32 contour = list->AddContourDecal(kDecalTexture);
    EXPECT_GE(contour, 0) << "a record index";
    EXPECT_EQ(list->GetRecord(contour)->cellRect, (cVYRDecalCellRect{0, 0, 64, 64}));
    // Element 5 multiplies y, so v follows the height and the texture repeats after 64 / 2 = 32
    // metres of it.
    EXPECT_FLOAT_EQ(list->GetRecord(contour)->textureMatrix[5], 2.0f / 64.0f);
    EXPECT_EQ(list->AddContourDecal(0x99), kVYRNoDecal);
}

// A list given no lighting of its own, as the terrain view makes them, casts model shadows
// through the renderer's scene lighting.
TEST_F(DecalList, AListWithoutALightingOfItsOwnCastsThroughTheScenes)
{
    auto* scene = dynamic_cast<cVYRLightingManager*>(rig.render->GetSceneLighting());
    ASSERT_NE(scene, nullptr) << "the renderer makes its scene lighting at Init";
    scene->ApplyView(1, 0);
    // This list does not come from Make, so it has no test lighting and TearDown does not know it;
    // the test has to shut it down itself.
    cKWRefPtr<cVYRDecalShadowList> plain{new cVYRDecalShadowList()};
    plain->Init(&owner, &terrain, false, false);
    // A box's four top and bottom corners and where each lies on the silhouette texture.
    const Float32 corners[12] = {100, 0, 100, 140, 0, 100, 100, 20, 140, 140, 20, 140};
    // One pair for each corner, in the same order: the corner at (140, 0, 100) lies at (1, 0) on
    // the texture.
    const Float32 outline[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const Float32 bounds[6] = {100, 0, 100, 140, 20, 140};
    cVYRTexture* silhouette = textures->Texture(kDecalShadowTexture);
    const Sint32 shadow = plain->AddShadow(silhouette, 4, corners, outline, bounds, nullptr);
    EXPECT_GE(shadow, 0) << "a record index";
    // Points that span nothing cannot be fitted: the lighting refuses the projection.
    const Float32 same[12] = {100, 0, 100, 100, 0, 100, 100, 0, 100, 100, 0, 100};
    EXPECT_EQ(plain->AddShadow(silhouette, 4, same, outline, bounds, nullptr), kVYRNoDecal);
    plain->Shutdown();
}

TEST_F(DecalList, ShadowsNeedAShadowQuality)
{
    const Float32 bounds[6] = {100, 0, 100, 140, 20, 140};
    const Float32 points[4] = {0, 0, 1, 1};
    // The corners can be null here because the lighting that Make sets ignores them and answers
    // with the identity.
    const Sint32 shadow = list->AddShadow(textures->Texture(kDecalShadowTexture), 2, nullptr,
                                          points, bounds, nullptr);
    ASSERT_GE(shadow, 0) << "a record index";
    // the 20-metre box grows 2 cells towards the sun's fall
    EXPECT_EQ(list->GetRecord(shadow)->cellRect, (cVYRDecalCellRect{6, 6, 11, 11}));
    // The identity is halved and shifted by a quarter, so the range 0 to 1 lands on 0.25 to 0.75,
    // the middle of the mask.
    EXPECT_FLOAT_EQ(list->GetRecord(shadow)->maskMatrix[0], 0.5f);
    EXPECT_FLOAT_EQ(list->GetRecord(shadow)->maskMatrix[12], 0.25f);
    lighting.projects = false;
    EXPECT_EQ(list->AddShadow(textures->Texture(kDecalShadowTexture), 2, nullptr, points, bounds,
                              nullptr),
              kVYRNoDecal);
    // Put back so that the refusals below come from the shadow quality and not from the
    // projection.
    lighting.projects = true;

    rig.settings.SetInt(cIVYRRenderSettings::kShadowQuality, 0);
    cKWRefPtr<cVYRDecalShadowList> off = Make(false, false);
    EXPECT_EQ(off->AddShadowDecalById(kDecalShadowTexture, centre, 16.0f, 0.0f, false),
              kVYRNoDecal);
    EXPECT_EQ(off->AddShadow(textures->Texture(kDecalShadowTexture), 2, nullptr, points, bounds,
                             nullptr),
              kVYRNoDecal);
    EXPECT_EQ(off->GetRecord(0), nullptr) << "no record was made";
}

TEST_F(DecalList, ARingHandleActsOnAllEightPieces)
{
    const Sint32 ring = list->AddRingDecal(kDecalTexture, centre, 96.0f, 0.0f);
    ASSERT_NE(ring, kVYRNoDecal);
    const Float32 red[3] = {1.0f, 0.0f, 0.0f};
    list->SetEnabled(ring, false);
    list->SetOpacity(ring, 0.25f);
    list->SetColour(ring, red);
    list->SetDrawState(ring, 2);
    list->SetAmbientOverride(ring, 1);
    // The ring went into an empty list, so its pieces are records 0 to 7 and can be read by index.
    for (Sint32 piece = 0; piece < 8; ++piece)
    {
        const cVYRDecalRecord* record = list->GetRecord(piece);
        ASSERT_NE(record, nullptr);
        // The mask keeps bits 0x80, 0x40 and 0x01. A freshly added plain decal has flags 0x91,
        // with the first and last of these set; after the calls above only 0x40 may be left.
        EXPECT_EQ(record->flags & 0xc1u, 0x40u) << piece;
        EXPECT_EQ(record->opacity, 0.25f);
        EXPECT_EQ(record->colour[1], 0.0f);
        EXPECT_EQ(record->drawState, 2);
    }
    EXPECT_FALSE(list->IsEnabled(ring));
    EXPECT_EQ(list->GetOpacity(ring), 0.25f);
    EXPECT_EQ(list->GetDrawState(ring), 2);
    EXPECT_TRUE(list->IsAmbientOverride(ring));
    Float32 colour[3];
    EXPECT_EQ(list->GetColour(colour, ring)[0], 1.0f);
    // a draw state past the table is refused
    list->SetDrawState(ring, 9);
    EXPECT_EQ(list->GetDrawState(ring), 2);

    list->Remove(ring);
    // The second removal must do nothing. If it freed the entries again, one entry could later be
    // given to two decals.
    list->Remove(ring);
    for (Sint32 piece = 0; piece < 8; ++piece)
        EXPECT_EQ(list->GetRecord(piece), nullptr);
    // the freed entries come back oldest first, each once
    EXPECT_EQ(list->AddDecalById(kDecalTexture, centre, 32.0f, 0.0f), Sint32(0x80000000));
    EXPECT_NE(list->GetRecord(0), nullptr);
    EXPECT_EQ(list->GetRecord(1), nullptr);
    // the neutral answers
    EXPECT_FALSE(list->IsEnabled(kVYRNoDecal));
    EXPECT_EQ(list->GetOpacity(1000), 0.0f);
    // A placement index far past the end. The array still holds the ring's red, so a 0 shows that
    // the answer is not just left over.
    EXPECT_EQ(list->GetColour(colour, Sint32(0x80001000))[0], 0.0f);
    list->SetOpacity(Sint32(0x80001000), 0.5f);
    list->Remove(5000);
}

TEST_F(DecalList, OpacityStepsAndReportedRectangles)
{
    cKWRefPtr<cVYRDecalShadowList> immediate = Make(true, false);
    const Sint32 a = list->AddDecalById(kDecalTexture, centre, 32.0f, 0.0f);
    const Sint32 b = immediate->AddDecalById(kDecalTexture, centre, 32.0f, 0.0f);
    ASSERT_EQ(owner.redrawn.size(), 1u) << "an immediate list reports nothing";
    EXPECT_EQ(owner.redrawn[0], (cVYRDecalCellRect{9, 9, 11, 11}));
    struct sStep
    {
        Float32 to;
        Float32 kept;
        Float32 immediateKept;
    };
    // A normal list drops small changes, and it measures them from the value it kept, not from the
    // last one asked for. So 0.53 is dropped, being 0.03 from 0.5, while 0.56 is taken, being 0.06
    // from 0.5 although only 0.03 from 0.53. The ends are no exception: 0.98 after 1.0 and 0.03
    // after 0.0 are dropped. The immediate list takes each value as it comes.
    const sStep steps[] = {{0.5f, 0.5f, 0.5f},  {0.53f, 0.5f, 0.53f}, {0.56f, 0.56f, 0.56f},
                           {1.0f, 1.0f, 1.0f},  {0.98f, 1.0f, 0.98f}, {0.0f, 0.0f, 0.0f},
                           {0.03f, 0.0f, 0.03f}};
    for (const sStep& step : steps)
    {
        list->SetOpacity(a, step.to);
        immediate->SetOpacity(b, step.to);
        EXPECT_FLOAT_EQ(list->GetOpacity(a), step.kept) << step.to;
        EXPECT_FLOAT_EQ(immediate->GetOpacity(b), step.immediateKept) << step.to;
    }

    owner.redrawn.clear();
    // Float32 can still tell this value from 160, so it is the tolerance that drops the move and
    // not rounding.
    const Float32 nudge[2] = {160.00005f, 160.0f};
    list->SetPosition(a, nudge);
    EXPECT_TRUE(owner.redrawn.empty()) << "a move below 0.0001 changes nothing";
    const Float32 moved[2] = {320.0f, 160.0f};
    list->SetPosition(a, moved);
    // A move reports the old rectangle first and then the new one, since the ground has to be
    // redrawn in both places. At 320 metres the centre is cell 20, so x runs from 19 to 21.
    ASSERT_EQ(owner.redrawn.size(), 2u);
    EXPECT_EQ(owner.redrawn[0], (cVYRDecalCellRect{9, 9, 11, 11}));
    EXPECT_EQ(owner.redrawn[1], (cVYRDecalCellRect{19, 9, 21, 11}));
    // a record index is no placement
    const Sint32 contour = list->AddContourDecal(kDecalTexture);
    list->SetPosition(contour, moved);
    cVYRDecalPlacement out;
    out.width = 7.0f;
    // For a handle that is no placement, GetPlacement returns the handle itself and leaves out
    // untouched, hence the 7. For a placement it returns the stored reserved value, the 42 below.
    EXPECT_EQ(list->GetPlacement(contour, out), contour);
    EXPECT_EQ(out.width, 7.0f);
    out.reserved = 42;
    out.centreX = 480.0f;
    list->SetPlacement(a, out);
    cVYRDecalPlacement back;
    EXPECT_EQ(list->GetPlacement(a, back), 42);
    EXPECT_EQ(back.centreX, 480.0f);
    // a placement that is not a number is refused
    out.width = std::numeric_limits<Float32>::quiet_NaN();
    list->SetPlacement(a, out);
    EXPECT_EQ(list->GetPlacement(a, back), 42);
    EXPECT_EQ(back.width, 7.0f);

    cPXString text;
    list->Describe(text);
    // The list holds two records by now, but the counts are those of the last Draw, and it has not
    // been drawn.
    EXPECT_STREQ(text.c_str(), "0 decals, 0 shadows");
}

TEST_F(DecalList, RenderPropertiesChooseThePasses)
{
    list->AddDecalById(kDecalTexture, centre, 32.0f, 0.0f);
    const Float32 shadowAt[2] = {320.0f, 320.0f};
    list->AddShadowDecalById(kDecalShadowTexture, shadowAt, 16.0f, 0.0f, false);
    // Only the two-stage pass fades by the shadow strength: with none it draws no shadow.
    lighting.strength = 0.0f;
    struct sCase
    {
        bool decals;
        bool shadows;
        Sint32 quality;
        bool secondStage;
        Uint32 drawn;
    };
    // The two-stage pass needs a quality of 3 together with the second stage. The fifth row has
    // both, so its shadow fades away and only the decal is drawn. The first row has quality 2 and
    // the sixth no second stage, so both keep their shadow although the strength is 0.
    const sCase cases[] = {
        {true, true, 2, true, 2},   {false, true, 2, false, 1}, {true, false, 2, false, 1},
        {false, false, 2, false, 0}, {true, true, 3, true, 1},   {true, true, 3, false, 2},
    };
    for (const sCase& c : cases)
    {
        rig.settings.SetBool(cIVYRRenderSettings::kRenderDecals, c.decals);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderShadows, c.shadows);
        rig.settings.SetBool(cIVYRRenderSettings::kUseSecondStage, c.secondStage);
        rig.settings.SetInt(cIVYRRenderSettings::kShadowQuality, c.quality);
        cKWMessage changed(kVYRMessageRenderSettingsChanged);
        list->DoMessage(&changed);
        owner.token = 9;
        owner.releasedTokens.clear();
        Draw(*list);
        EXPECT_EQ(owner.drawn.size(), c.drawn) << c.decals << c.shadows << c.quality
                                               << c.secondStage;
        // This holds for the fourth row too: the token is given back exactly once even when
        // nothing is drawn.
        EXPECT_EQ(owner.releasedTokens, std::vector<Uint32>{9}) << "asked and handed back";
    }
    ASSERT_FALSE(owner.drawn.empty());
    // The log is that of the last row, and the decal was added before the shadow. Cells 9 and 10
    // have the points 9, 10 and 11, so the exclusive end is 12.
    EXPECT_EQ(owner.drawn[0], "batched 9,9,12,12") << "points one past the cells";
}

TEST_F(DecalList, SnapshotsAndFaintShadows)
{
    list->AddRingDecal(kDecalTexture, centre, 96.0f, 0.0f);
    list->AddDecalById(kDecalTexture, centre, 32.0f, 0.0f);
    cKWRefPtr<cVYRDecalShadowList> immediate = Make(true, false);
    immediate->AddDecalById(kDecalTexture, centre, 32.0f, 0.0f);
    // The test sends no message for this setting, so Draw has to find it by itself.
    rig.settings.SetBool(cIVYRRenderSettings::kRenderSnapshot, true);
    Draw(*list);
    EXPECT_EQ(list->GetDecalCount(), 1u) << "ring pieces are left out of snapshots";
    Draw(*immediate);
    EXPECT_TRUE(owner.drawn.empty());
    rig.settings.SetBool(cIVYRRenderSettings::kRenderSnapshot, false);
    Draw(*immediate);
    EXPECT_EQ(immediate->GetDecalCount(), 1u);

    rig.settings.SetInt(cIVYRRenderSettings::kShadowQuality, 3);
    rig.settings.SetBool(cIVYRRenderSettings::kUseSecondStage, true);
    cKWRefPtr<cVYRDecalShadowList> shadows = Make(false, false);
    shadows->AddShadowDecalById(kDecalShadowTexture, centre, 16.0f, 0.0f, false);
    lighting.alpha = 1.0f;
    const struct
    {
        Float32 strength;
        Uint32 drawn;
    } fades[] = {{0.05f, 1}, {0.049f, 0}, {1.0f, 1}};
    // The limit itself is still drawn: 0.05 passes and 0.049 does not. The last entry shows that a
    // skipped shadow comes back, and it leaves the strength at 1.0 for the water list below.
    for (const auto& fade : fades)
    {
        lighting.strength = fade.strength;
        Draw(*shadows);
        EXPECT_EQ(shadows->GetShadowCount(), fade.drawn) << fade.strength;
    }
    // a surface list draws its shadows cell by cell unless every point is wet
    cKWRefPtr<cVYRDecalShadowList> water = Make(false, true);
    water->AddShadowDecalById(kDecalShadowTexture, centre, 16.0f, 0.0f, false);
    owner.wetPoints = 0;
    Draw(*water);
    ASSERT_EQ(owner.drawn.size(), 1u);
    EXPECT_EQ(owner.drawn[0].rfind("top", 0), 0u);
    // The shadow covers cells 9 to 11 both ways, which is 3 by 3 = 9 points, so 100 counts as all
    // of them being wet.
    owner.wetPoints = 100;
    Draw(*water);
    ASSERT_EQ(owner.drawn.size(), 1u);
    EXPECT_EQ(owner.drawn[0].rfind("water", 0), 0u);
}

TEST_F(DecalList, DrawStatesAndStagesAreThoseOfThePasses)
{
    const cVYRDrawStateBits shadow = list->GetDrawStateBits(4);
    // The fields are masked and shifted out one by one, so bits not named here can change without
    // failing the test.
    EXPECT_TRUE(shadow.value & cVYRDrawStateBits::kDepthWrite);
    EXPECT_EQ((shadow.value & cVYRDrawStateBits::kDepthFuncMask) >>
                  cVYRDrawStateBits::kDepthFuncShift,
              1u);
    EXPECT_EQ((shadow.value & cVYRDrawStateBits::kAlphaReferenceMask) >>
                  cVYRDrawStateBits::kAlphaReferenceShift,
              8u);
    const cVYRDrawStateBits seen = list->GetDrawStateBits(3);
    EXPECT_FALSE(seen.value & cVYRDrawStateBits::kDepthWrite);
    EXPECT_EQ((seen.value & cVYRDrawStateBits::kDepthFuncMask) >>
                  cVYRDrawStateBits::kDepthFuncShift,
              4u);
    const cVYRTextureCombine colour = {0, {2, 3, 1}, 1, {0, 2, 1}, 0, 0, 0};
    EXPECT_EQ(list->GetShadowColourStage(), colour);
    const cVYRTextureCombine debug = {0, {0, 3, 1}, 0, {0, 3, 1}, 0, 0, 0};
    EXPECT_EQ(list->GetDebugStage(), debug);
    void* out = nullptr;
    // QueryInterface hands out a reference through a void pointer. The pointer may be cast only to
    // the interface that was asked for, and the Release at the end gives the reference back.
    ASSERT_TRUE(list->QueryInterface(kVYRRenderLayerIID, &out));
    auto* layer = static_cast<cIVYRRenderLayer*>(out);
    const Float32 origin[3] = {0, 0, 0};
    Float32 hit[3];
    EXPECT_FALSE(layer->Pick(origin, origin, 0, hit));
    layer->Release();
}
