/*
 * Exercises the foundation occupant and its model against a terrain whose heights the tests set
 * and a driver that records its calls. The occupant's part is its box, its turn and its stored
 * record; the model's part is fitting to the ground, vertex layout, visible sides and texture
 * choice. A model gets its box first, then geometry is built from that box or fitted to the
 * terrain, and drawing looks up the textures of one zoom level, which decide the material key.
 * Terrain cells are 16 units wide, so box coordinates divided by 16 give the vertices used.
 */
#include "city/cVYRFoundationModel.h"
#include "city/cVYRFoundationOccupant.h"
#include "city/cVYRLotBaseTextureModel.h"
#include "city/cVYRLotRetainingWallModel.h"
#include "render/context/cVYRDrawContext.h"
#include "tests/city/PropVariantFixture.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RecordingDriver.h"

namespace
{

using Foundation = cPropVariantTest;

// Joins both corners into one vector, so that a single comparison covers all six bounds and a
// failure prints them together.
std::vector<Float32> Box(const Float32 (&minimum)[3], const Float32 (&maximum)[3])
{
    return {minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2]};
}

TEST_F(Foundation, TheBoxHangsFromItsTopAndTheTurnIsClamped)
{
    cKWRefPtr<cIVYRFoundationOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRFoundationOccupantCID,
                                                   kVYRFoundationOccupantIID, made.AsPPVoid()));
    EXPECT_EQ(made->GetOccupant()->GetOccupantType(), kVYROccupantTypeFoundation);
    EXPECT_TRUE(made->SetSize(32, 6, 16));
    // The position is the middle of the box in x and z but its top in y: 40 plus or minus 16 gives
    // 24 to 56, 24 plus or minus 8 gives 16 to 32, and the height of 6 reaches down from 10 to 4.
    made->GetOccupant()->SetPosition(40, 10, 24);
    Float32 minimum[3];
    Float32 maximum[3];
    made->GetOccupant()->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(Box(minimum, maximum), (std::vector<Float32>{24, 4, 16, 56, 10, 32}));

    const struct
    {
        // Turns are clamped to 0 to 3 and not wrapped: 5 is stored as 3, where a remainder by 4
        // would give 1. The setter returns true for a clamped value too.
        Sint32 asked, stored;
    } turns[] = {{5, 3}, {-2, 0}, {2, 2}, {3, 3}, {0, 0}};
    for (const auto& t : turns)
    {
        EXPECT_TRUE(made->SetRotation(t.asked));
        EXPECT_EQ(made->GetRotation(), t.stored) << t.asked;
    }
}

TEST_F(Foundation, RecordRestoresEveryField)
{
    cKWRefPtr<cVYRFoundationOccupant> foundation(new cVYRFoundationOccupant());
    foundation->SetOwnerID(0x1234);
    foundation->SetAuxiliaryValue(2.5f);
    foundation->SetPosition(1, 2, 3);
    foundation->SetSize(4, 5, 6);
    foundation->SetVariant(-2);
    foundation->SetRotation(1);
    const std::vector<Uint8> record = StoredRecord(*foundation);
    // Byte 1 of the record carries the version, which the loop below changes to get records that
    // must be refused.
    EXPECT_EQ(record[1], 2);
    cKWRefPtr<cVYRFoundationOccupant> read = Restored<cVYRFoundationOccupant>(record);
    EXPECT_EQ(read->GetOwnerID(), 0x1234u);
    EXPECT_EQ(read->GetAuxiliaryValue(), 2.5f);
    EXPECT_EQ(read->GetVariant(), -2);
    EXPECT_EQ(read->GetRotation(), 1);
    // Storing the restored object again covers the position and size as well, which have no check
    // of their own here.
    EXPECT_EQ(StoredRecord(*read), record);
    for (Uint8 version : {1, 3})
    {
        std::vector<Uint8> other = record;
        other[1] = version;
        cKWRefPtr<cVYRFoundationOccupant> refused(new cVYRFoundationOccupant());
        cBytesReadStream in(other);
        EXPECT_FALSE(refused->Read(in));
        // A refused record is left right after its two version bytes: none of the fields behind
        // them is consumed.
        EXPECT_EQ(in.position, 2u);
    }
}

TEST_F(Foundation, FittingDeepensTheBoxInWholeStepsToTheLowestBorderGround)
{
    const struct
    {
        const char* name;
        Float32 lowest; // the border vertex (2, 3)
        Float32 water;  // standing on it
        // Forcing rebuilds the geometry even if the depth stays the same, which is what sets the
        // first two cases apart.
        bool force;
        bool rebuilt;
        // With the top at 30.2, ground at -10 lies 40.2 below it; three steps of 16 make 48, and
        // 30.2 - 48 is -17.8. A depth of 20.2 takes two steps, as the box already does, so its
        // bottom stays at 10 and is not moved to a step boundary.
        Float32 bottom;
    } cases[] = {
        {"ground at the bottom keeps two steps", 10, 0, true, true, 10},
        {"same without force", 10, 0, false, false, 10},
        {"ground 20 lower needs three steps", -10, 0, false, true, -17.8f},
        {"water raises the surface", -10, 20, false, false, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The ground elsewhere lies at 25, above the bottom of the box, so that vertex (2, 3)
        // alone decides the depth.
        terrain.altitude = 25;
        terrain.heights.clear();
        terrain.waterDepths.clear();
        terrain.heights[{2, 3}] = c.lowest;
        // Water depths are indexed by row, with 65 vertices to a row of 64 cells. A depth of 20
        // over ground at -10 puts the surface back at 10.
        terrain.waterDepths[3 * 65 + 2] = c.water;
        terrain.heights[{1, 1}] = -100; // inside the border, not looked at
        cKWRefPtr<cVYRFoundationModel> model(new cVYRFoundationModel());
        // 32 by 48 units cover vertices 0 to 2 in x and 0 to 3 in z, which makes (2, 3) a corner
        // of the border and (1, 1) an inner vertex.
        model->SetBoundingBox({0, 10, 0}, {32, 30.2f, 48});
        EXPECT_EQ(model->FitToTerrain(c.force), c.rebuilt);
        Float32 minimum[3];
        Float32 maximum[3];
        model->GetWorldBounds(minimum, maximum);
        EXPECT_NEAR(minimum[1], c.bottom, 1e-4);
        EXPECT_EQ(maximum[1], 30.2f);
        // Vertex 1 is the lower start of side 0, so this shows that the new bottom reached the
        // geometry and not just the bounds.
        if (c.rebuilt)
            EXPECT_NEAR(model->GetSideVertices()[1].y, c.bottom, 1e-4);
    }
}

TEST_F(Foundation, FittingReadsNoVertexOffTheGrid)
{
    // Vertex (65, 3) of a 64-cell city would be read as (0, 4) of the next row.
    terrain.altitude = 25;
    terrain.heights[{0, 4}] = -100;
    cKWRefPtr<cVYRFoundationModel> model(new cVYRFoundationModel());
    // The box ends at x = 1056, which is vertex 66, while the last one on the grid is 64.
    // Unchecked, (65, 3) has index 3 * 65 + 65 = 260, the same as 4 * 65 + 0, and the -100 stored
    // there would deepen the box.
    model->SetBoundingBox({1008, 10, 0}, {1056, 30.2f, 48});
    EXPECT_FALSE(model->FitToTerrain(false));
    Float32 minimum[3];
    Float32 maximum[3];
    model->GetWorldBounds(minimum, maximum);
    EXPECT_EQ(minimum[1], 10);
}

// The drawable each lot model gives the renderer: its world box and texture, the model owner's
// pass flags and count.
TEST_F(Foundation, LotModelsAreDrawablesOfTheirBoxAndTexture)
{
    cKWRefPtr<cVYRFoundationModel> foundation(new cVYRFoundationModel());
    foundation->SetBoundingBox({0, 0, 0}, {32, 16, 48});
    cVYRLotBaseTextureCell cell;
    cell.texture = 0x5000;
    cKWRefPtr<cVYRLotBaseTextureModel> baseTexture(new cVYRLotBaseTextureModel(cell));
    cKWRefPtr<cVYRLotRetainingWallModel> wall(new cVYRLotRetainingWallModel());
    cIKWUnknown* const primaries[] = {foundation.get(),
                                      static_cast<cIVYRLotBaseTextureModel*>(baseTexture.get()),
                                      static_cast<cIVYRLotRetainingWallModel*>(wall.get())};
    // The foundation and the wall have no texture set and report their class ID instead; the base
    // texture reports the one of its cell.
    const Uint32 textures[] = {cVYRFoundationModel::kClassID, 0x5000,
                               cVYRLotRetainingWallModel::kClassID};
    for (int i = 0; i < 3; ++i)
    {
        cKWRefPtr<cIVYRModelDrawable> drawable;
        ASSERT_TRUE(primaries[i]->QueryInterface(kVYRModelDrawableIID, drawable.AsPPVoid())) << i;
        cKWRefPtr<cIKWUnknown> base;
        EXPECT_TRUE(primaries[i]->QueryInterface(kKWUnknownIID, base.AsPPVoid())) << i;
        EXPECT_EQ(drawable->GetPassFlags(), 2u);
        Uint32 texture = 0;
        drawable->GetFirstTextureID(texture);
        EXPECT_EQ(texture, textures[i]) << i;
        Float32 box[6];
        Float32 local[6];
        drawable->GetWorldBounds(box);
        drawable->GetLocalBounds(local);
        // Both bounds are equal because these models keep their boxes in world coordinates, with
        // no transform between the two.
        EXPECT_EQ(std::vector<Float32>(box, box + 6), std::vector<Float32>(local, local + 6));
        if (i == 0)
            EXPECT_EQ(std::vector<Float32>(box, box + 6),
                      (std::vector<Float32>{0, 0, 0, 32, 16, 48}));
        // The caller's reference, the two queries and this one share the owner's count.
        EXPECT_EQ(drawable->AddRef(), 4u);
        // Gives back the extra reference taken for the count; without it the model would outlive
        // its smart pointers.
        drawable->Release();
    }
    cKWRefPtr<cIVYRLotRetainingWallModel> same;
    EXPECT_TRUE(wall->QueryInterface(kVYRLotRetainingWallModelIID, same.AsPPVoid()));
    EXPECT_EQ(same.get(), static_cast<cIVYRLotRetainingWallModel*>(wall.get()));
}

TEST_F(Foundation, ModelSidesAndTopFollowTheBox)
{
    cKWRefPtr<cVYRFoundationModel> model(new cVYRFoundationModel());
    model->SetBoundingBox({0, 0, 0}, {32, 16, 48});
    model->SetTextureScales(8, 3);
    model->BuildGeometry(true, true);
    const auto& sides = model->GetSideVertices();
    // Side 1 (+x): from the top at max z down and along to min z.
    const Float32 side1[4][5] = {
        {32, 16, 48, 0, 0}, {32, 0, 48, 0, 1}, {32, 0, 0, 2, 1}, {32, 16, 0, 2, 0}};
    for (Uint32 i = 0; i < 4; ++i)
    {
        const auto& vertex = sides[4 + i];
        EXPECT_EQ((std::vector<Float32>{vertex.x, vertex.y, vertex.z, vertex.u, vertex.v}),
                  std::vector<Float32>(side1[i], side1[i] + 5))
            << i;
        EXPECT_EQ(vertex.alpha, 255);
    }
    // The first vertex of each remaining side tells where it stands: side 0 at minimum z, side 2
    // at maximum z and side 3 at minimum x.
    EXPECT_EQ(sides[0].z, 0);
    EXPECT_EQ(sides[8].z, 48);
    EXPECT_EQ(sides[12].x, 0);
    const auto& top = model->GetTopVertices();
    // The top repeats its texture every 8 units, the first scale: 32 / 8 = 4 and 48 / 8 = 6.
    EXPECT_EQ((std::vector<Float32>{top[2].x, top[2].y, top[2].z, top[2].u, top[2].v}),
              (std::vector<Float32>{32, 16, 48, 4, 6}));
    EXPECT_EQ(model->GetMaterialKey(), cVYRFoundationModel::kClassID);
}

TEST_F(Foundation, TheCameraSeesTwoSidesPerViewRotation)
{
    const struct
    {
        Uint8 rotation;
        // The pair follows the view: (rotation + 1) % 4 and (rotation + 2) % 4, so rotation 2
        // shows sides 3 and 0.
        Sint32 a, b;
    } cases[] = {{0, 1, 2}, {1, 2, 3}, {2, 3, 0}, {3, 0, 1}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRFoundationModel> model(new cVYRFoundationModel());
        EXPECT_FALSE(model->IsZoomPrepared(2));
        EXPECT_TRUE(model->Draw(2, c.rotation, false));
        EXPECT_EQ(model->GetVisibleSideA(), c.a) << int(c.rotation);
        EXPECT_EQ(model->GetVisibleSideB(), c.b) << int(c.rotation);
        // Drawing prepares just the level drawn; level 3 stays unprepared until it is needed.
        EXPECT_TRUE(model->IsZoomPrepared(2));
        EXPECT_FALSE(model->IsZoomPrepared(3));
    }
}

// What a foundation drawn through the draw context hands the driver: its two visible sides with
// the side texture and its top with the top texture, each a fan of four vertices.
TEST_F(Foundation, AModelDrawsItsVisibleSidesAndTopWithTheirLevelsTextures)
{
    constexpr Uint32 kSideFallback = 0x69f20000;
    constexpr Uint32 kTopFallback = 0x0912220f;
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    // A default texture's ID is the fallback base plus the zoom level, hence the 2. The top's
    // default is left out on purpose for the last part of the test.
    textures->byId = {{0x100, 51}, {0x200, 52}, {2 + kSideFallback, 53}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cRecordingDriver driver;
    driver.mode.textureUnits = 1;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.Init();
    context.zoom = 2;
    const std::string side = "BindTextureToUnit(51,0)";
    const std::string fan = "DrawArrays(2,0,4)";
    const struct
    {
        const char* name;
        Uint32 sideId, topId, pass;
        std::vector<std::string> calls;
        // The key is made from the side texture, or from the top's if there is no side, and stays
        // the class ID while nothing has been drawn.
        Uint32 materialKey;
    } cases[] = {
        {"both textures", 0x100, 0x200, 0, {side, fan, fan, "BindTextureToUnit(52,0)", fan},
         51 | 0x2ab6},
        {"a top only", 0, 0x200, 0, {"BindTextureToUnit(52,0)", fan}, 52 | 0x2ab6},
        {"a missing side takes the level's default", 0x999, 0, 0,
         {"BindTextureToUnit(53,0)", fan, fan}, 53 | 0x2ab6},
        {"no textures", 0, 0, 0, {}, cVYRFoundationModel::kClassID},
        {"a later pass", 0x100, 0x200, 1, {}, cVYRFoundationModel::kClassID},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cVYRFoundationModel> model(new cVYRFoundationModel());
        const Uint32 sideIds[] = {c.sideId, c.sideId, c.sideId, c.sideId, c.sideId};
        const Uint32 topIds[] = {c.topId, c.topId, c.topId, c.topId, c.topId};
        model->SetTextureIDs(sideIds, topIds);
        model->SetBoundingBox({0, 0, 0}, {32, 16, 48});
        model->BuildGeometry(true, true);
        // Empties the recorder, so that calls made before the draw are not counted as part of it.
        driver.Take();
        cIVYRModelDrawable& drawable = *model;
        EXPECT_TRUE(drawable.Draw(context, c.pass));
        std::vector<std::string> calls;
        for (const std::string& call : driver.Take())
            if (call.rfind("BindTextureToUnit", 0) == 0 || call.rfind("DrawArrays", 0) == 0)
                calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(model->GetMaterialKey(), c.materialKey);
        if (c.sideId == 0x999)
            EXPECT_EQ(model->GetSideTextureIDs()[2], 2 + kSideFallback);
    }

    // A top whose texture and default are both missing is not drawn; the level stays prepared
    // and the sides are drawn alone.
    cKWRefPtr<cVYRFoundationModel> model(new cVYRFoundationModel());
    const Uint32 sideIds[] = {0x100, 0x100, 0x100, 0x100, 0x100};
    const Uint32 topIds[] = {0x777, 0x777, 0x777, 0x777, 0x777};
    model->SetTextureIDs(sideIds, topIds);
    model->SetBoundingBox({0, 0, 0}, {32, 16, 48});
    textures->lookups.clear();
    driver.Take();
    model->Draw(context, 0);
    // One lookup serves both sides (0x100 is 256); the top tries its own ID (0x777 is 1911) and
    // then its default before giving up.
    EXPECT_EQ(textures->lookups,
              (std::vector<std::string>{"id 256", "id 1911", "id " + std::to_string(2 + kTopFallback)}));
    EXPECT_EQ(model->GetTopTexture(), nullptr);
    frameWork.RemoveSystemService(textures);
}

} // namespace
