/*
 * Checks how a model instance holds an animated model together with one posed record per part. The
 * fixture reads a described model through the rig, wraps it as an animated model and keeps that
 * alive while the tests set, copy, pose, load and play instances over it. Instances share records
 * by counting references, so many checks compare the counts of records and model around a step.
 */
#include "render/models/cVYRModelInstance.h"

#include "render/models/cVYRAnimatedModel.h"
#include "render/models/cVYRModelData.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/ViewFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

// Two meshes of two frames: the first mesh shows one buffer in both, the second a buffer each.
sTestModel TwoPartModel()
{
    // Buffers 1 and 2 hold the same points, the square raised by 10, but are separate objects.
    // Going from frame 0 to frame 1 therefore replaces the second part's buffer without moving a
    // vertex, while the first part stays on buffer 0.
    sTestModel description = TestSquareModel();
    description.frameCount = 2;
    description.frameRate = 20;
    sTestVertexBuffer second = description.vertexBuffers[0];
    for (auto& p : second.positions)
        p[1] += 10.0f;
    description.vertexBuffers.push_back(second);
    description.vertexBuffers.push_back(second);
    description.meshes = {sTestMesh{}, sTestMesh{}};
    description.meshes[0].frames = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    description.meshes[1].name = "arm";
    description.meshes[1].frames = {{1, 0, 0, 0}, {2, 0, 0, 0}};
    return description;
}

class ModelInstanceTest : public ::testing::Test
{
protected:
    cKWRefPtr<cVYRModelResource> Model(const sTestModel& description)
    {
        bool read = false;
        cKWRefPtr<cVYRModelResource> model = rig.Read(description, read);
        EXPECT_TRUE(read);
        return model;
    }
    // An animated model of the first frame, held through its drawable.
    cVYRAnimatedModel* Animated(cVYRModelResource& model)
    {
        // The result is typed as the interface, so the cast passes through it on the way down to
        // the class. Attach adopts the new object's reference, which keeps the returned raw
        // pointer valid as long as the fixture lives. The result is null if creation fails.
        void* out = nullptr;
        if (!model.CreateAnimatedModel(0, &out))
            return nullptr;
        auto* animated = static_cast<cVYRAnimatedModel*>(static_cast<cIVYRAnimatedModel*>(out));
        held.emplace_back();
        held.back().Attach(animated->GetDrawable());
        return animated;
    }
    static std::vector<Uint16> Counts(const cVYRModelInstance& instance)
    {
        std::vector<Uint16> counts;
        for (Uint32 i = 0; i < instance.GetPartCount(); ++i)
            counts.push_back(instance.GetPart(i)->refCount);
        return counts;
    }
    // The drawable's count, read by taking and dropping one.
    static Uint32 Refs(cIVYRModelDrawable* drawable)
    {
        // Needs a drawable that somebody still holds: starting from zero, the Release would be the
        // last one.
        drawable->AddRef();
        return drawable->Release();
    }

    cModelReadRig rig;
    // Declared after the rig and so destroyed before it: the drawables are let go while the rig
    // still exists.
    std::vector<cKWRefPtr<cIVYRModelDrawable>> held;
};

} // namespace

TEST_F(ModelInstanceTest, SettingAModelMakesARecordPerPartAndNullEmptiesIt)
{
    const cKWRefPtr<cVYRModelResource> model = Model(TwoPartModel());
    cVYRAnimatedModel* animated = Animated(*model);
    ASSERT_NE(animated, nullptr);
    // Measured rather than assumed, so the checks do not depend on who else refers to the model.
    const Uint32 before = Refs(animated);

    cVYRModelInstance instance;
    EXPECT_TRUE(instance.SetModel(animated));
    EXPECT_EQ(instance.GetModel(), animated);
    EXPECT_EQ(Refs(animated), before + 1) << "the instance holds one reference";
    EXPECT_EQ(Counts(instance), (std::vector<Uint16>{1, 1}));
    EXPECT_EQ(instance.GetPart(1)->source.get(), animated->GetPart(1)->vertices.get());
    const cVYRPosedPart* first = instance.GetPart(0);
    EXPECT_TRUE(instance.SetModel(animated));
    EXPECT_EQ(instance.GetPart(0), first) << "the same model keeps its records";
    EXPECT_EQ(Refs(animated), before + 1);

    EXPECT_TRUE(instance.SetModel(nullptr));
    EXPECT_EQ(instance.GetModel(), nullptr);
    EXPECT_EQ(instance.GetPartCount(), 0u);
    EXPECT_EQ(Refs(animated), before);
    EXPECT_FALSE(instance.Update(nullptr));
}

TEST_F(ModelInstanceTest, CopyAssignmentSharesPlaceByPlace)
{
    const cKWRefPtr<cVYRModelResource> twoParts = Model(TwoPartModel());
    const cKWRefPtr<cVYRModelResource> onePart = Model(TestSquareModel());
    cVYRAnimatedModel* two = Animated(*twoParts);
    cVYRAnimatedModel* one = Animated(*onePart);
    const Uint32 twoRefs = Refs(two);
    const Uint32 oneRefs = Refs(one);

    cVYRModelInstance a;
    cVYRModelInstance c;
    ASSERT_TRUE(a.SetModel(two));
    ASSERT_TRUE(c.SetModel(one));
    cVYRModelInstance b;
    // Copying adds one reference to the model and one to each record, so with two instances each
    // record counts 2.
    b = a;
    EXPECT_EQ(b.GetModel(), two);
    EXPECT_EQ(Refs(two), twoRefs + 2);
    EXPECT_EQ(b.GetPart(0), a.GetPart(0)) << "shared, not duplicated";
    EXPECT_EQ(Counts(a), (std::vector<Uint16>{2, 2}));
    b = a;
    EXPECT_EQ(Counts(a), (std::vector<Uint16>{2, 2})) << "the same records change nothing";

    // The second part's buffer changes with the frame: only that place differs afterwards.
    two->SetFrame(1);
    // Update gives this instance a new record for the changed part instead of altering the shared
    // one, which the other instance still uses. Part 0 keeps two holders; the old and the new
    // record of part 1 have one each.
    ASSERT_TRUE(a.Update(two));
    EXPECT_EQ(a.GetPart(0), b.GetPart(0));
    EXPECT_NE(a.GetPart(1), b.GetPart(1));
    EXPECT_EQ(Counts(a), (std::vector<Uint16>{2, 1}));
    EXPECT_EQ(Counts(b), (std::vector<Uint16>{2, 1}));
    b = a;
    EXPECT_EQ(Counts(a), (std::vector<Uint16>{2, 2}))
        << "the first place is kept, the second taken and b's old one freed";

    // A shorter source: the places beyond it are released.
    b = c;
    // The target has swapped two records for one: the two-part model loses a reference and the
    // one-part model gains one.
    EXPECT_EQ(b.GetPartCount(), 1u);
    EXPECT_EQ(Counts(a), (std::vector<Uint16>{1, 1}));
    EXPECT_EQ(Counts(c), (std::vector<Uint16>{2}));
    EXPECT_EQ(Refs(two), twoRefs + 1);
    EXPECT_EQ(Refs(one), oneRefs + 2);

    // A newly constructed instance empties the target.
    b = cVYRModelInstance();
    EXPECT_EQ(b.GetModel(), nullptr);
    EXPECT_EQ(b.GetPartCount(), 0u);
    EXPECT_EQ(Counts(c), (std::vector<Uint16>{1}));
    EXPECT_EQ(Refs(one), oneRefs + 1);

    // Copy construction shares in the same way: the records go from 1 to 2, then back to 1 when
    // the source is cleared, which leaves the copy as the model's one remaining instance.
    const cVYRModelInstance copied(a);
    EXPECT_EQ(Counts(copied), (std::vector<Uint16>{2, 2}));
    a.Clear();
    EXPECT_EQ(a.GetModel(), nullptr);
    EXPECT_EQ(Counts(copied), (std::vector<Uint16>{1, 1})) << "clearing releases what it held";
    EXPECT_EQ(Refs(two), twoRefs + 1);
}

TEST_F(ModelInstanceTest, PosingPutsEachVertexWhereTheViewShowsTheModel)
{
    const cViewFixture fixture;
    ASSERT_TRUE(fixture.transform.IsValid());
    const cKWRefPtr<cVYRModelResource> model = Model(TwoPartModel());
    cVYRAnimatedModel* animated = Animated(*model);
    cVYRModelInstance instance;
    ASSERT_TRUE(instance.SetModel(animated));

    // Works out each vertex independently, as stored position plus place, then projected, and
    // compares it with the three floats kept per vertex. It reads the animated model's current
    // buffers, so call it once the instance has taken them. A failed ASSERT in here leaves the
    // lambda, not the test.
    const auto expectPosed = [&](const Float32(&at)[3], const char* what)
    {
        for (Uint32 part = 0; part < instance.GetPartCount(); ++part)
        {
            const cVYRVertexBuffer& buffer = *animated->GetPart(part)->vertices;
            const std::vector<Float32>& points = instance.GetPart(part)->points;
            ASSERT_EQ(points.size(), 3u * buffer.count) << what;
            for (Uint16 v = 0; v < buffer.count; ++v)
            {
                Float32 p[3];
                std::memcpy(p, buffer.data.data() + v * buffer.stride, sizeof p);
                Vec3 expected{p[0] + at[0], p[1] + at[1], p[2] + at[2]};
                fixture.transform.ProjectToScreenDepth(expected);
                EXPECT_NEAR(points[3 * v], expected.x, 1e-2f) << what << " part " << part;
                EXPECT_NEAR(points[3 * v + 1], expected.y, 1e-2f) << what << " part " << part;
                EXPECT_NEAR(points[3 * v + 2], expected.z, 1e-4f) << what << " part " << part;
            }
        }
    };
    const Float32 first[3] = {2048.0f, 0.0f, 2048.0f};
    instance.SetPosition(first);
    instance.Pose(fixture.transform, false);
    expectPosed(first, "placed");
    // A new position replaces the old one: a vertex at x = -1 must be placed at 2099, not at 4147
    // as it would be if both were added.
    const Float32 moved[3] = {2100.0f, 5.0f, 1990.0f};
    instance.SetPosition(moved);
    instance.Pose(fixture.transform, false);
    expectPosed(moved, "moved");

    // A model whose buffers were replaced is taken again only when asked to.
    animated->SetFrame(1);
    // Buffers 1 and 2 hold equal points, so posed positions cannot show which one is in use, but
    // the source pointer can. It stays on buffer 1 after false and moves to buffer 2 after true.
    instance.Pose(fixture.transform, false);
    EXPECT_EQ(instance.GetPart(1)->source.get(), model->mVertexBuffers[1].get());
    instance.Pose(fixture.transform, true);
    EXPECT_EQ(instance.GetPart(1)->source.get(), model->mVertexBuffers[2].get());
    expectPosed(moved, "remade");

    cVYRModelInstance empty;
    empty.Pose(fixture.transform, true);
    EXPECT_EQ(empty.GetPartCount(), 0u) << "an empty instance poses nothing";
}

TEST_F(ModelInstanceTest, LoadsByKeyAndPlaysOnlyWhileStarted)
{
    const cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
    // Load is given nothing but a key, so the manager must be registered, and the model added to
    // it under that key, before a load can succeed.
    ASSERT_TRUE(rig.frameWork.AddSystemService(resources));
    const cKWPersistResourceKey key(kVYRModelResourceType, cModelReadRig::kGroup, 7);
    const cKWRefPtr<cVYRModelResource> model = Model(TwoPartModel());
    model->SetKey(key);
    ASSERT_TRUE(resources->AddResourceWithKey(key, static_cast<cIKWPersistResource*>(model.get())));

    EXPECT_FALSE(cVYRModelInstance::Load({kVYRModelResourceType, cModelReadRig::kGroup, 8}));
    EXPECT_FALSE(cVYRModelInstance::Load({0x12345678, cModelReadRig::kGroup, 7}));
    cKWRefPtr<cVYRModelInstance> instance = cVYRModelInstance::Load(key);
    ASSERT_TRUE(instance);
    ASSERT_NE(instance->GetModel(), nullptr);
    EXPECT_EQ(instance->GetModel()->GetSourceModel(),
              static_cast<cIVYRModelResource*>(model.get()));
    EXPECT_EQ(instance->GetPartCount(), 2u);
    // The box covers both parts: y from 0 to 4 for the square and 10 to 14 for the raised copy
    // make 0 to 14.
    Float32 box[6] = {1, 1, 1, 0, 0, 0};
    instance->GetBoundingBox(box);
    EXPECT_EQ((std::array<Float32, 6>{box[0], box[1], box[2], box[3], box[4], box[5]}),
              (std::array<Float32, 6>{-1, 0, -2, 3, 14, 5}));
    EXPECT_EQ(instance->GetFrameCount(), 2u);

    // 20 frames a second: 60 ms is one frame, but only once playing.
    instance->Advance(60.0f);
    EXPECT_EQ(instance->GetFrame(), 0u);
    // A frame lasts 1000 / 20 = 50 ms, so 60 ms from here reaches frame 1. The 60 ms given before
    // Play must not be saved up, as 120 ms would be more than two frames.
    instance->Play(true);
    instance->Advance(60.0f);
    EXPECT_EQ(instance->GetFrame(), 1u);
    instance->RestartAt(0);
    EXPECT_EQ(instance->GetFrame(), 0u);

    // Its owner is what picking the model reports.
    cIKWUnknown* const owner = static_cast<cIKWPersistResourceManager*>(resources.get());
    instance->SetOwner(owner);
    EXPECT_EQ(instance->GetModel()->GetAssociatedObject(), owner);
    EXPECT_EQ(instance->GetOwner(), owner);
    instance->SetOwner(nullptr);

    cIVYRModelDrawable* drawable = instance->GetModel();
    // This extra reference keeps the drawable alive past the Reset so that its count can still be
    // read.
    drawable->AddRef();
    instance.Reset();
    EXPECT_EQ(drawable->Release(), 0u) << "the last reference of a loaded instance frees it";
    EXPECT_TRUE(rig.frameWork.RemoveSystemService(resources));
}
