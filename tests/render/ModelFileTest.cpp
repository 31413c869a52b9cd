/*
 * Writes small model files from descriptions, reads them back through the shared rig and checks
 * what the reader accepts, refuses or drops. The tests start from the square of TestSquareModel
 * and change a part of it. Read then checks the reader's verdict before a test looks into the
 * model; tests of damaged files patch or shorten the bytes of WriteTestModel instead. A broken
 * file fails as a whole, while a mesh with a bad frame is left out of a model that still reads.
 */
#include "tests/render/ModelTestSupport.h"

#include "render/models/cVYRMaterial.h"
#include "render/models/cVYRModelData.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

class ModelFileTest : public ::testing::Test
{
protected:
    // The verdict is a flag apart from the returned pointer. A mismatch is noted without ending
    // the test, and callers that expect a refusal must not use the result.
    cKWRefPtr<cVYRModelResource> Read(const sTestModel& description, bool expected = true)
    {
        bool read = false;
        cKWRefPtr<cVYRModelResource> model = rig.Read(description, read);
        EXPECT_EQ(read, expected);
        return model;
    }
    static std::vector<Float32> Box(const cVYRModelResource& model)
    {
        Float32 box[6];
        model.GetBoundingBox(box);
        return {box, box + 6};
    }

    cModelReadRig rig;
};

const std::vector<Float32> kSquareBox = {-1, 0, -2, 3, 4, 5};
// The low corner lies above the high one, which no real box has: this is what a model gives when
// none of its vertex buffers has bounds.
const std::vector<Float32> kEmptyModelBox = {1, 1, 1, 0, 0, 0};

} // namespace

// Tries both sides of the accepted range: 0.7 and 1.0 to 1.5 read, 1.6 and above do not. The
// description holds one property and one region in every row, so a version without those chunks
// must yield 0 and one with them 1.
TEST_F(ModelFileTest, EveryAcceptedVersionReadsItsOwnLayout)
{
    const struct
    {
        Uint16 major, minor;
        bool accepted;
    } cases[] = {{0, 7, true},  {1, 0, true},  {1, 1, true}, {1, 2, true}, {1, 3, true},
                 {1, 4, true},  {1, 5, true},  {1, 6, false}, {2, 0, false}, {0xFFFF, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        sTestModel description = TestSquareModel(c.major, c.minor);
        description.properties = {{1, 4, "kind", "door"}};
        description.regions = {{"door", {{1, 2, 3, 4, 5, 6, 7}}}};
        const cKWRefPtr<cVYRModelResource> model = Read(description, c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(Box(*model), kSquareBox);
        const cVYRModelAnimInfo& info = *model->GetAnimInfo();
        EXPECT_EQ(info.meshCount, 1u);
        EXPECT_EQ(info.properties.size(), description.HasProperties() ? 1u : 0u);
        EXPECT_EQ(info.regions.size(), description.HasRegions() ? 1u : 0u);
        const cVYRVertexBuffer& vertices = *model->mVertexBuffers[0];
        EXPECT_EQ(vertices.stride, 12u);
        EXPECT_EQ(vertices.format, static_cast<Uint32>(description.vertexBuffers[0].format));
    }
}

// A chunk left out altogether fails the read, unlike one that is written with no entries.
TEST_F(ModelFileTest, AVersionThatHasTheLastChunksNeedsThem)
{
    sTestModel noProperties = TestSquareModel(1, 1);
    noProperties.omitProperties = true;
    Read(noProperties, false);
    sTestModel noRegions = TestSquareModel(1, 2);
    noRegions.omitRegions = true;
    Read(noRegions, false);
}

TEST_F(ModelFileTest, FilterBytesBelongToVersionFiveOnly)
{
    sTestModel description = TestSquareModel(1, 4);
    description.materials[0].textures[0].wrapT = 3;
    std::vector<Uint8> bytes = WriteTestModel(description);
    bool read = false;
    const cKWRefPtr<cVYRModelResource> model = rig.Read(bytes, read);
    ASSERT_TRUE(read);
    const cVYRMaterial& material = *model->mMaterials[0];
    EXPECT_EQ(material.textureCount, 1u);
    EXPECT_EQ(material.stages[0].textureId, 0x100u);
    EXPECT_EQ(material.stages[0].wrapT, 3u);

    // The same body under version 1.5 reads two bytes too many inside the texture entry.
    bytes[18] = 5;
    // Byte 18 is the low byte of the minor version, so the reader now takes the 1.4 body for a 1.5
    // one.
    rig.Read(bytes, read);
    EXPECT_FALSE(read);
}

// A buffer has bounds when its stride is at least 12 bytes, three floats, whatever the format
// calls them: 20 and 12 give the square's box, while 8, 4 and 0 give none. Form A uses the stride
// stored in the file; form B works it out from the format, so those rows store 0. A vertex that is
// too short is no error, and each row must read.
TEST_F(ModelFileTest, VertexFormsGiveTheirStrideAndABoxFromTheFirstThreeFloats)
{
    const Uint32 colour = kKWVertexElement_Color;
    const Sint32 colourOnly = static_cast<Sint32>(KWBuildVertexFormat(1, &colour));
    // A format that names no position: its first three floats still place the vertex.
    const Uint32 normal = kKWVertexElement_Normal;
    const Sint32 normalOnly = static_cast<Sint32>(KWBuildVertexFormat(1, &normal));
    const struct
    {
        const char* name;
        Uint16 minor;
        Sint32 format;
        Uint16 stride;
        Uint16 expectedStride;
        bool box;
    } cases[] = {
        {"form A as stored", 0, 2, 20, 20, true},
        {"form A too short for a position", 0, 2, 8, 8, false},
        {"form B position", 5, TestPositionFormat(), 0, 12, true},
        {"form B too short for three floats", 5, colourOnly, 0, 4, false},
        {"form B with a normal only", 5, normalOnly, 0, 12, true},
        {"form B of size 0", 5, 0x7FFFFFF0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        sTestModel description = TestSquareModel(1, c.minor);
        description.vertexBuffers[0].format = c.format;
        description.vertexBuffers[0].stride = c.stride;
        // Without positions the indices are checked against vertices all the same.
        const cKWRefPtr<cVYRModelResource> model = Read(description);
        const cVYRVertexBuffer& vertices = *model->mVertexBuffers[0];
        EXPECT_EQ(vertices.stride, c.expectedStride);
        EXPECT_EQ(vertices.data.size(), std::size_t{c.expectedStride} * 4);
        EXPECT_EQ(vertices.HasBounds(), c.box);
        EXPECT_EQ(Box(*model), c.box ? kSquareBox : kEmptyModelBox);
    }
}

// Neither the size-2 entry without indices nor the size-4 entry makes a buffer. Each leaves a null
// pointer at its position instead of closing the gap, so the third buffer is still number 2 for
// the meshes.
TEST_F(ModelFileTest, IndexEntriesWithoutIndicesLeaveTheirPositionEmpty)
{
    sTestModel description = TestSquareModel();
    // Size 4 consumes only its three fields, so the entry after it still reads.
    description.indexBuffers = {{2, {}}, {4, {9, 9}}, {2, {0, 1, 2}}};
    // A primitive ends with its first element and its count. A frame names vertex buffer, index
    // buffer, primitive list and material, in that order.
    description.primitiveLists = {{{0, 0, 4}}, {{0, 0, 3}}};
    description.meshes = {{"plain", 0, {{0, 0, 0, 0}}},
                          {"sized", 0, {{0, 1, 0, 0}}},
                          {"indexed", 0, {{0, 2, 1, 0}}}};
    const cKWRefPtr<cVYRModelResource> model = Read(description);
    ASSERT_EQ(model->mIndexBuffers.size(), 3u);
    EXPECT_FALSE(model->mIndexBuffers[0]);
    EXPECT_FALSE(model->mIndexBuffers[1]);
    ASSERT_TRUE(model->mIndexBuffers[2]);
    EXPECT_EQ(model->mIndexBuffers[2]->indices, (std::vector<Uint16>{0, 1, 2}));
    // Lists over an empty position draw vertices directly.
    EXPECT_EQ(model->GetAnimInfo()->meshCount, 3u);
}

TEST_F(ModelFileTest, MaterialsComeFromTheServiceWithTheLastIdRule)
{
    sTestModel description = TestSquareModel();
    sTestTexture second;
    second.id = 0;
    // The last of the two textures has id 0. The material itself stays, but its texture count
    // becomes 0, so the entry before the last is lost too.
    sTestMaterial dropped = description.materials[0];
    dropped.textures = {sTestTexture{}, second};
    description.materials.push_back(dropped);
    const cKWRefPtr<cVYRModelResource> model = Read(description);
    ASSERT_EQ(model->mMaterials.size(), 2u);
    const cVYRMaterial& first = *model->mMaterials[0];
    EXPECT_EQ(first.flags, 0x22u | kVYRMaterialDepthWrite | kVYRMaterialColorWrite);
    EXPECT_EQ(first.alphaReference, 0x80u);
    EXPECT_EQ(first.blendSource, 4u);
    EXPECT_EQ(first.textureCount, 1u);
    EXPECT_EQ(first.stages[0].magFilter, 1u);
    EXPECT_EQ(first.stages[0].minFilter, 5u);
    EXPECT_EQ(model->mMaterials[1]->textureCount, 0u) << "the last entry has id 0";

    // A third texture entry is one too many, and it fails the whole read rather than being
    // ignored.
    description.materials[1].textures.push_back(sTestTexture{});
    Read(description, false);
}

// A mesh is kept whole or not at all: one bad frame out of three drops it. Each case spoils only
// the mesh "tested", so "kept" must be the one that remains.
TEST_F(ModelFileTest, MeshesWhoseFramesReachOutsideTheModelAreDropped)
{
    const struct
    {
        const char* name;
        std::function<void(sTestModel&)> change;
    } cases[] = {
        {"material 5 of 5 in the third frame",
         [](sTestModel& m) { m.meshes[1].frames[2][3] = 5; }},
        {"a negative vertex buffer", [](sTestModel& m) { m.meshes[1].frames[0][0] = -1; }},
        {"a missing index buffer", [](sTestModel& m) { m.meshes[1].frames[1][1] = 2; }},
        {"a missing primitive list", [](sTestModel& m) { m.meshes[1].frames[0][2] = 1; }},
        {"a primitive past its indices",
         [](sTestModel& m) {
             // First element 4 and count 3 ask for elements 4 to 6, which runs past the square's
             // indices.
             m.primitiveLists.push_back({{0, 4, 3}});
             m.meshes[1].frames[0][2] = 1;
         }},
        {"an index at the vertex count",
         [](sTestModel& m) {
             // The square has 4 vertices, so 3 is the last valid index and 4 is one too far.
             m.indexBuffers.push_back({2, {0, 1, 4}});
             m.primitiveLists.push_back({{0, 0, 3}});
             m.meshes[1].frames[0] = {0, 1, 1, 0};
         }},
        {"a primitive past the vertices of an unindexed part",
         [](sTestModel& m) {
             // The empty index buffer makes this a direct draw, which is checked against the
             // vertices: 2 + 3 = 5 is more than 4.
             m.indexBuffers.push_back({2, {}});
             m.primitiveLists.push_back({{0, 2, 3}});
             m.meshes[1].frames[0] = {0, 1, 1, 0};
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        sTestModel description = TestSquareModel();
        description.frameCount = 3;
        // With five materials the last valid number is 4. The kept mesh uses 4 and the first case
        // 5, so the limit is tried from both sides.
        description.materials.resize(5, description.materials[0]);
        const sTestMesh kept{"kept", 0, {{0, 0, 0, 4}, {0, 0, 0, 4}, {0, 0, 0, 4}}};
        description.meshes = {kept, {"tested", 0, kept.frames}};
        c.change(description);
        const cKWRefPtr<cVYRModelResource> model = Read(description);
        const cVYRModelAnimInfo& info = *model->GetAnimInfo();
        ASSERT_EQ(info.meshCount, 1u);
        ASSERT_EQ(info.meshes.size(), 1u);
        EXPECT_EQ(info.meshes[0].name.str(), "kept");
    }
}

TEST_F(ModelFileTest, AnimationHeaderKeepsTheLowBytes)
{
    const cKWRefPtr<cVYRModelResource> model = Read(TestSquareModel());
    const cVYRModelAnimInfo& info = *model->GetAnimInfo();
    EXPECT_EQ(info.frameCount, 1u);
    EXPECT_EQ(info.frameRate, 15u);
    EXPECT_EQ(info.value2, 0x02u);
    EXPECT_EQ(info.value3, 0x04u);
    EXPECT_EQ(info.value4, 2.5f);
    EXPECT_EQ(info.meshes[0].name.str(), "body");
}

TEST_F(ModelFileTest, PropertiesSortBySignedKeyAndRegionsMergeByLowerCaseName)
{
    sTestModel description = TestSquareModel();
    // The second number of each entry is its key. Compared as signed, 3, -1, 2 sort to -1, 2, 3;
    // as unsigned, -1 would be the largest and come last.
    description.properties = {{1, 3, "c", "three"}, {2, -1, "a", "minus"}, {3, 2, "b", "two"}};
    // "Door" and "DOOR" join under "door" even with "roof" between them, and their entries keep
    // the file's order: 1, then 2 and 3.
    description.regions = {{"Door", {{1, 0, 0, 0, 0, 0, 0}}},
                           {"roof", {{5, 0, 0, 0, 0, 0, 0}}},
                           {"DOOR", {{2, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0}}}};
    const cKWRefPtr<cVYRModelResource> model = Read(description);
    const cVYRModelAnimInfo& info = *model->GetAnimInfo();
    ASSERT_EQ(info.properties.size(), 3u);
    EXPECT_EQ(info.properties[0].key, -1);
    EXPECT_EQ(info.properties[0].value.str(), "minus");
    EXPECT_EQ(info.properties[1].key, 2);
    EXPECT_EQ(info.properties[2].key, 3);
    EXPECT_EQ(info.properties[2].valueA, 1u);
    ASSERT_EQ(info.regions.size(), 2u);
    const auto door = info.regions.find("door");
    ASSERT_NE(door, info.regions.end());
    ASSERT_EQ(door->second.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(door->second[i].values[0], Float32(i + 1));
}

TEST_F(ModelFileTest, AFileCutShortAnywhereFails)
{
    sTestModel description = TestSquareModel();
    // Both chunks get an entry so that some of the cuts fall inside a property and a region.
    description.properties = {{1, 3, "c", "three"}};
    description.regions = {{"door", {{1, 0, 0, 0, 0, 0, 0}}}};
    const std::vector<Uint8> bytes = WriteTestModel(description);
    for (std::size_t size = 0; size < bytes.size(); ++size)
    {
        // Starts as true, so the reader itself has to report the failure.
        bool read = true;
        rig.Read(std::vector<Uint8>(bytes.begin(), bytes.begin() + size), read);
        EXPECT_FALSE(read) << size;
    }
}

// Each case overwrites one count of a valid file, low byte first, with more than the remaining
// bytes can hold: 0x7FFFFFFF, 65535 and 0x80000000, which is negative when taken as signed.
TEST_F(ModelFileTest, CountsThatCannotFitFailBeforeAnythingIsSized)
{
    const std::vector<Uint8> square = WriteTestModel(TestSquareModel());
    // Offsets in the square's file: the VERT count, the vertex count, the INDX count.
    const struct
    {
        // The vertex data starts at byte 40 and takes 4 * 12 = 48 bytes, so the INDX count, 8
        // bytes past its end, is at 96.
        std::size_t offset;
        std::vector<Uint8> value;
    } cases[] = {
        {28, {0xFF, 0xFF, 0xFF, 0x7F}},
        {34, {0xFF, 0xFF}},
        {40 + 4 * 12 + 8, {0x00, 0x00, 0x00, 0x80}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offset);
        std::vector<Uint8> bytes = square;
        std::copy(c.value.begin(), c.value.end(), bytes.begin() + c.offset);
        bool read = true;
        rig.Read(bytes, read);
        EXPECT_FALSE(read);
    }
}

TEST_F(ModelFileTest, TheFactoryMakesAndReadsOnlyModels)
{
    // Starts as a non-null pointer, so the null checks prove that a refused call clears it.
    void* out = &rig;
    EXPECT_FALSE(rig.factory->CreateInstance(0x12345678, kVYRModelResourceIID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(rig.factory->CreateInstance(kVYRModelResourceType, 0x777, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(rig.factory->CreateInstance(kVYRModelResourceType, kKWPersistResourceIID, &out));
    cKWRefPtr<cIKWPersistResource> resource;
    // Attach takes over the reference that came with CreateInstance. The cast has to name the
    // interface asked for, because a void pointer carries no base class adjustment.
    resource.Attach(static_cast<cIKWPersistResource*>(out));
    EXPECT_EQ(resource->GetType(), kVYRModelResourceType);
    void* model = nullptr;
    ASSERT_TRUE(resource->QueryInterface(kVYRModelResourceIID, &model));
    // Gives back the reference the query took. The pointer keeps its old value, so the refused
    // query after it must be what clears it.
    static_cast<cIVYRModelResource*>(model)->Release();
    EXPECT_FALSE(resource->QueryInterface(0x777, &model));
    EXPECT_EQ(model, nullptr);

    // The record holds a valid model, so the changed type alone causes the refusal, and it must
    // come before the first byte is read.
    resource->SetType(0x12345678);
    const cKWRefPtr<cTestRecord> record(
        new cTestRecord({}, nullptr, true, WriteTestModel(TestSquareModel())));
    EXPECT_FALSE(rig.factory->ReadResourceData(resource, record));
    EXPECT_EQ(record->GetPosition(), 0u) << "nothing is read";
    EXPECT_FALSE(rig.factory->WriteResourceData(resource, record));
}
