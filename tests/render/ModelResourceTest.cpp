/*
 * Checks models read from generated files, and the geometry helpers used on them. The fixture
 * turns a description into a model through the rig, and the tests then ask that model for bounds,
 * draw lists, placed models and geometry, comparing buffer pointers and reference counts to see
 * what is shared. The rig's texture tables and lookup log outlive a single model, so a test that
 * reads several models has to clear them in between. The remaining tests need no rig: they build
 * placed models, transforms and cursors directly and compare them with worked values.
 */
#include "tests/render/ModelTestSupport.h"

#include "render/models/cVYRModelGeometry.h"
#include "render/models/cVYRPlacedModel.h"
#include "render/view/VYRGeometryHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{

class ModelResourceData : public ::testing::Test
{
protected:
    // A refused file fails the test through EXPECT_TRUE but does not stop it, because the rig
    // still hands back the model it created.
    cKWRefPtr<cVYRModelResource> Read(const sTestModel& description)
    {
        bool read = false;
        cKWRefPtr<cVYRModelResource> model = rig.Read(description, read);
        EXPECT_TRUE(read);
        return model;
    }

    // A member of the fixture, so each test gets a framework, texture tables and lookup log of its
    // own.
    cModelReadRig rig;
};

// Two frames over two vertex buffers, and a second mesh the first frame does not have.
sTestModel _TwoFrameModel()
{
    sTestModel model = TestSquareModel();
    model.frameCount = 2;
    sTestVertexBuffer tall = model.vertexBuffers[0];
    // Reaches past the square in y alone: the square spans y 0 to 4 and this buffer -3 to 9, while
    // its x and z stay within the square's.
    tall.positions = {{0, 0, 0}, {2, 9, 1}, {1, 1, 1}, {1, -3, 1}};
    model.vertexBuffers.push_back(tall);
    // The first number of a frame entry picks the vertex buffer: both meshes use buffer 0 in frame
    // 0 and buffer 1 in frame 1.
    model.meshes = {{"body", 0, {{0, 0, 0, 0}, {1, 0, 0, 0}}},
                    {"arm", 0, {{0, 0, 0, 0}, {1, 0, 0, 0}}}};
    return model;
}

// Takes the array by reference to keep its length of six; as a vector the box compares by value,
// and a failure prints its numbers.
std::vector<Float32> _Box6(const Float32 (&box)[6])
{
    return {box, box + 6};
}

} // namespace

TEST_F(ModelResourceData, TheBoundingBoxJoinsEveryFrameAndSkipsEmptyBuffers)
{
    // With the square's box of -1, 0, -2 to 3, 4, 5, the join takes y -3 and 9 from the second
    // buffer and the other four sides from the square.
    Float32 box[6];
    Read(_TwoFrameModel())->GetBoundingBox(box);
    EXPECT_EQ(_Box6(box), (std::vector<Float32>{-1, -3, -2, 3, 9, 5}));

    // With no positions to join, the box comes back with its minimum 1 above its maximum 0 on the
    // three axes, which is how an empty box is told from a box around one point.
    sTestModel empty = TestSquareModel();
    empty.vertexBuffers[0].positions.clear();
    empty.indexBuffers = {{2, {}}};
    empty.primitiveLists = {{}};
    Read(empty)->GetBoundingBox(box);
    EXPECT_EQ(_Box6(box), (std::vector<Float32>{1, 1, 1, 0, 0, 0}));
}

TEST_F(ModelResourceData, BuildFrameSharesTheRecordsAndRefusesFramesPastTheEnd)
{
    const cKWRefPtr<cVYRModelResource> model = Read(_TwoFrameModel());
    // The list starts with one blank part and material, so a refused frame that cleared or filled
    // it would show. The model has frames 0 and 1, which makes 2 the first one refused.
    cVYRModelDrawList list;
    list.parts.resize(1);
    list.materials.resize(1);
    EXPECT_FALSE(model->BuildFrame(2, list));
    EXPECT_EQ(list.parts.size(), 1u) << "a refused frame leaves the list";
    EXPECT_FALSE(list.parts[0].vertices);

    ASSERT_TRUE(model->BuildFrame(1, list));
    ASSERT_EQ(list.parts.size(), 2u);
    ASSERT_EQ(list.materials.size(), 2u);
    EXPECT_EQ(list.parts[1].vertices.get(), model->mVertexBuffers[1].get());
    EXPECT_EQ(model->mVertexBuffers[1]->refCount, 3u) << "the model's and two parts'";
    EXPECT_EQ(list.parts[0].indices.get(), model->mIndexBuffers[0].get());
    EXPECT_EQ(list.materials[1].flags, model->mMaterials[0]->flags);

    // Building into the same list replaces its parts: the two references to buffer 1 are given
    // back, leaving the model's own, and buffer 0 goes from 1 to 3.
    ASSERT_TRUE(model->BuildFrame(0, list));
    EXPECT_EQ(model->mVertexBuffers[1]->refCount, 1u);
    EXPECT_EQ(model->mVertexBuffers[0]->refCount, 3u);
}

TEST_F(ModelResourceData, TexturesAreFoundByIdThenByKeyElseThePlaceholderOnce)
{
    const std::string key = "key " + std::to_string(kVYRTextureResourceType) + " " +
                            std::to_string(cModelReadRig::kGroup) + " 256";
    const std::string placeholder = "id " + std::to_string(0x07f94200);
    const struct
    {
        const char* name;
        bool byId, byKey;
        std::vector<std::string> lookups;
        Uint32 driverName, stageId;
    } cases[] = {
        {"by id", true, true, {"id 256"}, 50, 0x100},
        {"by key", false, true, {"id 256", key}, 60, 0x100},
        {"placeholder", false, false, {"id 256", key, placeholder}, 70, 0},
    };
    // The lookups column fixes the order as well as the result: a hit ends the search, so the id
    // case logs one line and the placeholder case three.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        rig.textures->lookups.clear();
        rig.textures->byId.clear();
        rig.textures->byKey.clear();
        if (c.byId)
            rig.textures->byId[0x100] = 50;
        if (c.byKey)
            rig.textures->byKey[0x100] = 60;
        // The placeholder can be found in all three cases, so the first two also show that it is
        // not asked for when the texture itself turns up.
        rig.textures->byId[0x07f94200] = 70;
        // A new model per case, since a model keeps the textures it has found and would otherwise
        // answer from the case before.
        const cKWRefPtr<cVYRModelResource> model = Read(TestSquareModel());
        for (int pass = 0; pass < 2; ++pass)
        {
            // The second pass uses a fresh list, so its texture has to come from the model and not
            // from what the first pass left in the list.
            cVYRModelDrawList list;
            ASSERT_TRUE(model->BuildFrame(0, list));
            const cVYRMaterialStage& stage = list.materials[0].stages[0];
            ASSERT_TRUE(stage.texture);
            EXPECT_EQ(stage.texture->names[0], c.driverName);
            EXPECT_EQ(stage.textureId, c.stageId);
        }
        EXPECT_EQ(rig.textures->lookups, c.lookups) << "the second frame looks nothing up";
    }
}

TEST_F(ModelResourceData, CreatorsBuildTheFrameOrMakeNothing)
{
    sTestModel description = TestSquareModel();
    description.frameCount = 5;
    description.meshes[0].frames.resize(5, description.meshes[0].frames[0]);
    const cKWRefPtr<cVYRModelResource> model = Read(description);
    // A marker that is neither null nor a model, so a refused call that wrote to the pointer would
    // be noticed.
    void* out = &rig;
    EXPECT_FALSE(model->CreatePlacedModel(5, &out));
    EXPECT_FALSE(model->CreateGeometry(5, &out));
    EXPECT_EQ(out, &rig) << "nothing is handed out";

    ASSERT_TRUE(model->CreateGeometry(4, &out));
    cKWRefPtr<cIVYRModelGeometry> geometry;
    // Attach takes over the reference the creator handed out. The cast must name the interface the
    // creator stored, because a void pointer carries no type to adjust from.
    geometry.Attach(static_cast<cIVYRModelGeometry*>(out));
    EXPECT_EQ(geometry->GetPartCount(), 1u);
    EXPECT_EQ(geometry->GetPart(0)->vertices.get(), model->mVertexBuffers[0].get());

    ASSERT_TRUE(model->CreatePlacedModel(4, &out));
    cKWRefPtr<cIVYRModelDrawable> placed;
    placed.Attach(static_cast<cIVYRModelDrawable*>(out));
    EXPECT_EQ(placed->GetSourceModel(), static_cast<cIVYRModelResource*>(model.get()));
    Float32 box[6];
    placed->GetLocalBounds(box);
    EXPECT_EQ(_Box6(box), (std::vector<Float32>{-1, 0, -2, 3, 4, 5}));
    // The placed model also answers as geometry. QueryInterface hands out a reference of its own,
    // which is given back by hand below.
    void* asGeometry = nullptr;
    ASSERT_TRUE(placed->QueryInterface(kVYRModelGeometryIID, &asGeometry));
    EXPECT_EQ(static_cast<cIVYRModelGeometry*>(asGeometry)->GetPartCount(), 1u);
    static_cast<cIVYRModelGeometry*>(asGeometry)->Release();
}

TEST(PlacedModel, WithoutASourceTheBoxIsEmptyAndTransformsMoveSerials)
{
    const cKWRefPtr<cVYRPlacedModel> placed(new cVYRPlacedModel);
    // Scale 2 and translation 1 on x turn the corner values 0 and 1 into 1 and 3 on x, and into 0
    // and 2 on y and z.
    cVYRModelTransform transform;
    transform.scale = 2.0f;
    transform.translation[0] = 1.0f;
    transform.serial = 40;
    placed->SetTransform(transform);
    Float32 box[6];
    placed->GetLocalBounds(box);
    EXPECT_EQ(_Box6(box), (std::vector<Float32>{1, 1, 1, 0, 0, 0}));
    placed->GetWorldBounds(box);
    // The box is taken corner by corner, so the empty box turns into a proper one.
    EXPECT_EQ(_Box6(box), (std::vector<Float32>{1, 0, 0, 3, 2, 2}));

    // Starts at 7 and is passed twice, giving 9; the placed model's own 40 shows up in neither
    // result.
    cVYRModelTransform out;
    out.serial = 7;
    placed->GetTransform(out);
    placed->GetTransform(out);
    EXPECT_EQ(out.serial, 9u) << "each call advances the caller's serial";
    EXPECT_EQ(out.scale, 2.0f);
    cVYRModelTransform own;
    own.serial = 0;
    placed->GetTransform(own);
    EXPECT_EQ(own.serial, 1u) << "the own serial is not copied out";

    // Preset to 99 so that the 0 must have been written by the call; with no materials there is no
    // texture to name.
    Uint32 name = 99;
    placed->GetFirstTextureID(name);
    EXPECT_EQ(name, 0u);
    EXPECT_EQ(placed->GetPassFlags(), 2u);
}

TEST(PlacedModel, AFirstMaterialThatBlendsChoosesTheBlendedPass)
{
    // The multiplying and opaque rows share source 8 and flags 0x0180, so the destination alone
    // decides between pass 4 and pass 2. Multiplying also loses bit 0x80 of its flags, 0x0180
    // becoming 0x0100, and its envMode is 0 instead of 1.
    const struct
    {
        const char* name;
        Uint8 source, destination;
        Uint16 flags;
        Uint32 passFlags;
        Uint8 drawBits;
        Uint16 materialFlags;
        Uint8 envMode;
    } cases[] = {
        {"multiplying", 8, 1, 0x0180, 4, 0x0e, 0x0100, 0},
        {"blending", 4, 5, 0x0190, 4, 0, 0x0190, 1},
        {"opaque", 8, 0, 0x0180, 2, 0, 0x0180, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const cKWRefPtr<cVYRPlacedModel> placed(new cVYRPlacedModel);
        placed->GetDrawList().materials.resize(2);
        // A reference into the draw list that is read again at the end, so setting a null source
        // has to leave the materials in place.
        cVYRMaterial& first = placed->GetDrawList().materials[0];
        first.blendSource = c.source;
        first.blendDestination = c.destination;
        first.flags = c.flags;
        placed->SetSourceModel(nullptr);
        EXPECT_EQ(placed->GetPassFlags(), c.passFlags);
        cVYRModelDrawInfo info;
        placed->GetDrawInfo(info);
        EXPECT_EQ(info.bits, c.drawBits);
        EXPECT_EQ(first.flags, c.materialFlags);
        EXPECT_EQ(first.stages[0].envMode, c.envMode);
    }
}

TEST(GeometryHelpers, MinAndMaxOfFourStartFromTheFloatLimits)
{
    // Comparisons with NaN are false, so a NaN never replaces the running value and four of them
    // leave the start value. Likewise negative infinity is not greater than -FLT_MAX.
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    EXPECT_EQ(VYRMin4(nan, nan, nan, nan), FLT_MAX);
    EXPECT_EQ(VYRMax4(-inf, -inf, -inf, -inf), -FLT_MAX);
    EXPECT_EQ(VYRMin4(3, nan, -2, 5), -2.0f);
    EXPECT_EQ(VYRMax4(nan, 1, inf, 0), inf);
}

TEST(GeometryHelpers, QuarterTurnsAndDirectionsByTheRemainder)
{
    // Rotation 5 leaves remainder 1 and acts as one turn. In C++ -1 leaves -1, which matches no
    // turn: the vector stays as it was and the direction keeps its 7s in x and z.
    const struct
    {
        Sint32 rotation;
        Float32 x, z;
        Float32 directionX, directionZ;
    } cases[] = {
        {0, 2, 3, 0, -1}, {1, -3, 2, 1, 0},  {2, -2, -3, 0, 1},
        {3, 3, -2, -1, 0}, {5, -3, 2, 1, 0}, {-1, 2, 3, 7, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        Float32 v[3] = {2, 5, 3};
        VYRRotateQuarterTurns(v, c.rotation);
        EXPECT_EQ(v[0], c.x);
        EXPECT_EQ(v[1], 5.0f);
        EXPECT_EQ(v[2], c.z);
        Float32 direction[3] = {7, 7, 7};
        VYRRotationToDirection(direction, c.rotation);
        EXPECT_EQ(direction[0], c.directionX);
        EXPECT_EQ(direction[1], 0.0f);
        EXPECT_EQ(direction[2], c.directionZ);
    }
    EXPECT_FLOAT_EQ(VYRRotationToAngle(1), -1.5707964f);
    // The second argument enters negated, so heading (0, -1), the direction of rotation 0, gives
    // angle 0.
    EXPECT_FLOAT_EQ(VYRHeadingAngle(0, -1), std::atan2(0.0f, 1.0f));
}

TEST(GeometryHelpers, ABoxUnderATransformStaysAProperBox)
{
    cVYRModelTransform scaled;
    scaled.scale = 2.0f;
    scaled.translation[0] = 1.0f;
    Float32 box[6] = {0, 0, 0, 1, 1, 1};
    TransformBoundingBox(scaled, box);
    EXPECT_EQ(_Box6(box), (std::vector<Float32>{1, 0, 0, 3, 2, 2}));

    // Negating x and z swaps which end is the smaller: x 0 to 2 becomes -2 to 0 and z 1 to 4
    // becomes -4 to -1, so minimum and maximum must be sorted again.
    cVYRModelTransform halfTurn;
    halfTurn.rotation[0][0] = -1.0f;
    halfTurn.rotation[2][2] = -1.0f;
    Float32 turned[6] = {0, 0, 1, 2, 3, 4};
    TransformBoundingBox(halfTurn, turned);
    EXPECT_EQ(_Box6(turned), (std::vector<Float32>{-2, 0, -4, 0, 3, -1}));
}

TEST(GeometryHelpers, CursorsStepByTheirPlayMode)
{
    // Entry n is the first frame of sequence n and entry n + 1 its end: sequence 0 has frames 3
    // and 4, sequence 1 has 5, 6 and 7. The last entry just closes sequence 1.
    const Uint16 firsts[] = {3, 5, 8};
    const struct
    {
        const char* name;
        Uint16 sequence;
        Uint8 mode;
        std::vector<Uint16> frames;
        Sint8 direction;
    } cases[] = {
        {"two-frame ping-pong", 0, cVYRAnimCursor::kPingPong, {4, 3, 4, 3}, -1},
        {"loop", 1, cVYRAnimCursor::kLoop, {6, 7, 5, 6}, 1},
        {"once", 1, 1, {6, 7, 7, 7}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cVYRAnimCursor cursor;
        cursor.firstFrames = firsts;
        cursor.sequence = c.sequence;
        cursor.frameCount = static_cast<Uint16>(firsts[c.sequence + 1] - firsts[c.sequence]);
        cursor.frame = firsts[c.sequence];
        cursor.playMode = c.mode;
        std::vector<Uint16> frames;
        for (std::size_t step = 0; step < c.frames.size(); ++step)
        {
            // Stepping also succeeds once the play-once cursor rests on its last frame 7; the
            // direction of 0 is what tells that it has stopped.
            EXPECT_TRUE(VYRStepAnimationFrame(cursor));
            frames.push_back(cursor.frame);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(cursor.direction, c.direction);
    }
}
