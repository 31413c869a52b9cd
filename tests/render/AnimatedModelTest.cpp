/*
 * Exercises animated models built from a small square test model: how they pick and show a frame,
 * step with time, turn, blend and come out of the resource manager. The fixture reads a model
 * whose frames each name their own vertex buffer, makes an animated model from it and tells the
 * shown frame by which buffer the draw list points at. The tests check the stored frame number and
 * the drawn buffer separately, since one could change without the other. They also check the
 * returned codes, because a call can answer 2 even where the frame stays the same.
 */
#include "tests/render/ModelTestSupport.h"

#include "render/models/cVYRAnimatedModel.h"
#include "render/models/cVYREffectModel.h"
#include "render/view/VYRGeometryHelpers.h"
#include "resdb/cKWPersistResourceManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr Float32 kHalfPi = 1.5707964f;

class AnimatedModelTest : public ::testing::Test
{
protected:
    // A model of the frame count whose frames differ only by their vertex buffer.
    cKWRefPtr<cVYRModelResource> Model(Uint16 frames)
    {
        // The copies of buffer 0 are equal in content but become separate objects once read, so a
        // frame can be told by pointer. With 5 frames, frame 4 names buffer 4, and at least one
        // buffer at the end stays unnamed.
        sTestModel description = TestSquareModel();
        description.frameCount = frames;
        description.frameRate = 20;
        // The frames that come with the description go first, so that frame f of the mesh is the
        // one naming buffer f.
        description.meshes[0].frames.clear();
        for (Uint16 f = 0; f < frames; ++f)
        {
            description.vertexBuffers.push_back(description.vertexBuffers[0]);
            description.meshes[0].frames.push_back({Sint16(f), 0, 0, 0});
        }
        bool read = false;
        cKWRefPtr<cVYRModelResource> model = rig.Read(description, read);
        EXPECT_TRUE(read);
        return model;
    }
    // An animated model of the frame, held through its drawable.
    cVYRAnimatedModel* Animated(cVYRModelResource& model, Uint32 frame = 0)
    {
        // The pointer comes back untyped and stands for the interface, so it must be cast to the
        // interface before the class; a direct cast to the class could give a wrong address. The
        // fixture holds one drawable at a time, so a test finishes with one model before it asks
        // for the next. A failed creation gives null, which most tests dereference unchecked.
        void* out = nullptr;
        if (!model.CreateAnimatedModel(frame, &out))
            return nullptr;
        auto* animated = static_cast<cVYRAnimatedModel*>(static_cast<cIVYRAnimatedModel*>(out));
        held.Attach(animated->GetDrawable());
        return animated;
    }
    // The vertex buffer the draw list shows stands for its frame.
    static Sint32 Shown(cVYRAnimatedModel& animated, const cVYRModelResource& model)
    {
        // Compares addresses, not contents, as all the buffers hold the same vertices. Only part 0
        // is looked at; -1 means its buffer belongs to another model.
        for (std::size_t f = 0; f < model.mVertexBuffers.size(); ++f)
            if (animated.GetPart(0)->vertices.get() == model.mVertexBuffers[f].get())
                return static_cast<Sint32>(f);
        return -1;
    }

    cModelReadRig rig;
    // Declared after the rig, so it is destroyed before it and the model is let go while the rig
    // still stands.
    cKWRefPtr<cIVYRModelDrawable> held;
};

} // namespace

TEST_F(AnimatedModelTest, CreationBuildsTheFrameOrMakesNothing)
{
    const cKWRefPtr<cVYRModelResource> model = Model(5);
    // Any non-null address serves as a marker: a refused creation must leave the caller's pointer
    // as it was. Frames run from 0 to 4, so 5 is the first one refused.
    void* out = &rig;
    EXPECT_FALSE(model->CreateAnimatedModel(5, &out));
    EXPECT_EQ(out, &rig);
    cVYRAnimatedModel* animated = Animated(*model, 2);
    ASSERT_TRUE(animated);
    EXPECT_EQ(animated->GetFrame(), 2u);
    EXPECT_EQ(Shown(*animated, *model), 2);
    EXPECT_EQ(animated->GetPassFlags(), 1u);
    EXPECT_EQ(animated->GetFrameCount(), 5u);
    EXPECT_EQ(animated->GetAnimInfo(), model->GetAnimInfo());
    void* control = nullptr;
    ASSERT_TRUE(held->QueryInterface(kVYRAnimatedModelIID, &control));
    EXPECT_EQ(static_cast<cIVYRAnimatedModel*>(control), animated);
    // Gives back the reference the query added; the fixture's own reference keeps the model alive
    // for the lines below.
    held->Release();

    EXPECT_EQ(animated->SetFrame(4), 2u);
    EXPECT_EQ(Shown(*animated, *model), 4);
    EXPECT_EQ(animated->SetFrame(5), 0u) << "a frame the model lacks";
    EXPECT_EQ(animated->GetFrame(), 4u);
}

TEST_F(AnimatedModelTest, RotationsTakeOnlyTheGivenAxes)
{
    const cKWRefPtr<cVYRModelResource> model = Model(1);
    cVYRAnimatedModel& animated = *Animated(*model);
    // An angle of -100 marks an axis as not given. The second call gives only the Y axis.
    const Float32 aboutX[3] = {0.5f, -100.0f, -100.0f};
    animated.SetRotation(aboutX);
    const Float32 aboutY[3] = {-100.0f, kHalfPi, -100.0f};
    animated.SetRotation(aboutY);
    cVYRModelTransform turned;
    animated.GetTransform(turned);
    // The cosine of the nearest Float32 to a quarter turn is tiny but not 0, so the expected
    // matrix is computed rather than written as 0 and 1, and can be compared exactly.
    const Float32 c = std::cos(kHalfPi), s = std::sin(kHalfPi);
    // A turn about Y alone: the 0.5 set about X before is replaced, not combined, or the middle
    // row would not be 0, 1, 0.
    const Float32 expected[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(turned.rotation[i][j], expected[i][j]) << i << j;
    EXPECT_TRUE(turned.kind & cVYRModelTransform::kRotationSet);

    const Float32 none[3] = {-100.0f, -100.0f, -100.0f};
    cVYRModelTransform before;
    animated.GetTransform(before);
    // The serial must stay as well as the matrix, so a call that gives no axis does not pass for a
    // change.
    animated.SetRotation(none);
    cVYRModelTransform after;
    animated.GetTransform(after);
    EXPECT_EQ(std::memcmp(before.rotation, after.rotation, sizeof before.rotation), 0);
    EXPECT_EQ(before.serial, after.serial) << "nothing given changes nothing";

    // All three axes follow the composed formula; a point then turns with it.
    const Float32 all[3] = {0.3f, 0.2f, 0.1f};
    animated.SetRotation(all);
    const Float32 position[3] = {1, 2, 3};
    EXPECT_EQ(animated.SetPosition(position), 1u);
    // A unit point along X picks out the first column of the rotation, and the position is added
    // after the turn: x is 1 + 0.980 * 0.995, about 1.975, and z about 2.841.
    Float32 point[3] = {1, 0, 0};
    animated.TransformPoint(point);
    EXPECT_NEAR(point[0], 1 + std::cos(0.2f) * std::cos(0.1f), 1e-6);
    EXPECT_NEAR(point[2], 3 + std::sin(0.3f) * std::sin(0.1f) -
                              std::cos(0.3f) * std::sin(0.2f) * std::cos(0.1f),
                1e-6);
}

TEST_F(AnimatedModelTest, StepsFollowThePlayMode)
{
    const cKWRefPtr<cVYRModelResource> model = Model(3);
    // Mode 1 runs once, 2 goes to and fro and 3 loops. The direction is the one after the last
    // step: 0 once stopped, 1 forward, -1 backward. A ping-pong model turns on the step after it
    // reaches an end, so the one that ends on frame 2 still has direction 1.
    const struct
    {
        const char* name;
        Uint8 mode;
        Uint32 start;
        bool backward;
        std::vector<Sint32> frames;
        Sint8 direction;
    } cases[] = {
        {"once", 1, 0, false, {1, 2, 2, 2}, 0},
        {"loop", 3, 1, false, {2, 0, 1, 2}, 1},
        {"ping-pong from the end", 2, 2, false, {1, 0, 1, 2}, 1},
        {"ping-pong from the start backward", 2, 0, true, {1, 2, 1, 0}, -1},
        {"loop backward", 3, 0, true, {2, 1, 0, 2}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cVYRAnimatedModel& animated = *Animated(*model, c.start);
        animated.SetPlayMode(c.mode);
        if (c.backward)
        {
            // Turn a ping-pong model at the start to run backward, then take the chosen mode.
            animated.SetPlayMode(2);
            animated.SetFrame(2);
            // Stepping on from the last of three frames turns the direction to -1. Setting the
            // frame and the mode afterwards keeps that direction, which is what lets the loop case
            // run 2, 1, 0, 2.
            animated.StepFrame();
            animated.SetFrame(c.start);
            animated.SetPlayMode(c.mode);
        }
        std::vector<Sint32> frames;
        for (std::size_t step = 0; step < c.frames.size(); ++step)
        {
            // The answer is 2 even for the steps of the "once" case that stay on frame 2.
            EXPECT_EQ(animated.StepFrame(), 2u);
            frames.push_back(Shown(animated, *model));
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(animated.GetDirection(), c.direction);
    }
}

TEST_F(AnimatedModelTest, TicksStepByTheRateWithAndWithoutCatchingUp)
{
    const cKWRefPtr<cVYRModelResource> model = Model(3);
    cVYRAnimatedModel& once = *Animated(*model);
    once.SetPlayMode(1);
    // The rate is in frames per unit of tick time, so at 0.5 a tick of 1 adds half a frame and the
    // second such tick steps.
    EXPECT_EQ(once.SetFrameRate(0.5f), 0u);
    EXPECT_EQ(once.Tick(1.0f), 0u);
    EXPECT_EQ(once.Tick(1.0f), 2u);
    EXPECT_EQ(once.GetFrame(), 1u);
    EXPECT_EQ(once.Tick(2.0f), 2u);
    EXPECT_EQ(once.GetFrame(), 2u);
    // The stop comes on the step after the last frame, not on reaching it; that tick still answers
    // 2, and clears the progress.
    EXPECT_EQ(once.Tick(2.0f), 2u);
    EXPECT_EQ(once.GetDirection(), 0);
    EXPECT_EQ(once.GetProgress(), 0.0f);
    EXPECT_EQ(once.Tick(100.0f), 0u) << "a stopped model stays stopped";

    // Five frames' worth without catching up: one step, and the next tick steps again.
    cVYRAnimatedModel& late = *Animated(*model);
    late.SetFrameRate(0.5f);
    EXPECT_EQ(late.Tick(10.0f), 2u);
    EXPECT_EQ(late.GetFrame(), 1u);
    // Of the 5 frames gained one is used and the rest is cut to 1, so even a tiny tick is enough
    // for the next step.
    EXPECT_EQ(late.GetProgress(), 1.0f);
    EXPECT_EQ(late.Tick(0.001f), 2u);
    EXPECT_EQ(late.GetFrame(), 2u);

    cVYRAnimatedModel& eager = *Animated(*model);
    eager.SetFrameRate(0.5f);
    eager.SetCatchUp(true);
    EXPECT_EQ(eager.Tick(10.0f), 2u);
    // The frames run 1, 2, 0, 1, 2.
    EXPECT_EQ(eager.GetFrame(), 2u) << "five steps of a three-frame loop";
    // Taking 1 at a time from so large a Float32 would leave it unchanged, so a plain countdown of
    // the steps would never end.
    EXPECT_EQ(eager.Tick(std::numeric_limits<Float32>::max()), 2u) << "and it returns";

    // The model's own rate: 20 frames a second.
    cVYRAnimatedModel& own = *Animated(*model);
    // At 20 frames a second a frame lasts 50 milliseconds: 49 falls short, and 49 + 2 passes it.
    EXPECT_EQ(own.Tick(49.0f), 0u);
    EXPECT_EQ(own.Tick(2.0f), 2u);
}

TEST_F(AnimatedModelTest, APingPongTurnTakesOneFrameOfTime)
{
    const cKWRefPtr<cVYRModelResource> model = Model(3);
    cVYRAnimatedModel& animated = *Animated(*model, 2);
    animated.SetPlayMode(2);
    animated.SetFrameRate(0.5f);
    // 2.5 * 0.5 is 1.25 frames: one step turns the model back to frame 1 and a quarter is left.
    // Progress carries the sign of the direction, hence -0.25; the next ticks take it to -0.75 and
    // then past -1.
    EXPECT_EQ(animated.Tick(2.5f), 2u);
    EXPECT_EQ(animated.GetFrame(), 1u);
    EXPECT_FLOAT_EQ(animated.GetProgress(), -0.25f);
    EXPECT_EQ(animated.Tick(1.0f), 0u) << "half a frame later nothing steps";
    EXPECT_EQ(animated.Tick(1.0f), 2u);
    EXPECT_EQ(animated.GetFrame(), 0u);

    cVYRAnimatedModel& eager = *Animated(*model, 2);
    eager.SetPlayMode(2);
    eager.SetFrameRate(0.5f);
    eager.SetCatchUp(true);
    EXPECT_EQ(eager.Tick(6.0f), 2u);
    EXPECT_EQ(Shown(eager, *model), 1) << "2, 1, 0, 1";
}

TEST_F(AnimatedModelTest, ASingleFrameModelNeverMoves)
{
    const cKWRefPtr<cVYRModelResource> model = Model(1);
    cVYRAnimatedModel& animated = *Animated(*model);
    animated.SetFrameRate(0.5f);
    // A full frame of time still counts as a step and answers 2, but the frame and the progress
    // stay at 0.
    EXPECT_EQ(animated.Tick(2.0f), 2u);
    EXPECT_EQ(animated.StepFrame(), 2u);
    EXPECT_EQ(animated.GetFrame(), 0u);
    EXPECT_EQ(animated.GetProgress(), 0.0f);
}

TEST_F(AnimatedModelTest, AlphaHighlightAndTintSetTheDrawBits)
{
    const cKWRefPtr<cVYRModelResource> model = Model(1);
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // Alpha blends only when enabled and below a limit between 0.99 and 0.995. Above it, disabled,
    // not a number or -100, it is stored as 1. The last row blends through pass flag 4 although
    // its alpha is off.
    const struct
    {
        Uint8 enable;
        Float32 alpha;
        Uint32 passFlags;
        bool blended;
        Float32 stored;
    } cases[] = {
        {1, 0.99f, 1, true, 0.99f},  {1, 0.995f, 1, false, 1.0f}, {0, 0.5f, 1, false, 1.0f},
        {1, nan, 1, false, 1.0f},    {1, -100.0f, 1, false, 1.0f}, {0, 0.5f, 4, true, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        cVYRAnimatedModel& animated = *Animated(*model);
        animated.SetPassFlags(c.passFlags);
        EXPECT_EQ(animated.SetAlpha(c.enable, c.alpha), 2u);
        cVYRModelDrawInfo info;
        animated.GetDrawInfo(info);
        EXPECT_EQ((info.bits & 2) != 0, c.blended);
        EXPECT_EQ(info.colour[3], c.stored);
    }

    cVYRAnimatedModel& animated = *Animated(*model);
    EXPECT_EQ(animated.SetHighlight(0), 0u);
    EXPECT_EQ(animated.SetHighlight(0x305), 2u);
    // The whole argument is compared with the stored byte: 0x305 never equals 5, so repeating it
    // counts as a change, while 5 itself does not.
    EXPECT_EQ(animated.SetHighlight(0x305), 2u) << "the stored value is the low byte";
    EXPECT_EQ(animated.SetHighlight(5), 0u);
    EXPECT_EQ(animated.SetTint(0), 0u);
    EXPECT_EQ(animated.SetTint(7), 2u);
    // Tint is on or off: 7 has turned it on, so 1 changes nothing.
    EXPECT_EQ(animated.SetTint(1), 0u);
    cVYRModelDrawInfo info;
    animated.GetDrawInfo(info);
    // Highlight and tint together leave 0x01 and 0x04 set, with the blend bit 0x02 clear.
    EXPECT_EQ(info.bits, 0x05u);
    EXPECT_EQ(info.highlight, 5u);
}

TEST_F(AnimatedModelTest, ACursorChoosesFramesInItsSequence)
{
    const cKWRefPtr<cVYRModelResource> model = Model(5);
    cVYRAnimatedModel& animated = *Animated(*model);
    // Each entry is a sequence's first frame and the last one closes the list: sequence 0 holds
    // frames 0 and 1, sequence 1 holds frames 2 to 4. Sequence 2 is past the count and is refused.
    const Uint16 firsts[] = {0, 2, 5};
    cVYRAnimCursor cursor;
    cursor.sequenceCount = 2;
    cursor.frameCount = 2;
    cursor.firstFrames = firsts;
    animated.AttachCursor(&cursor);
    EXPECT_EQ(animated.SelectSequence(0), 0u) << "the cursor's own sequence";
    EXPECT_EQ(animated.SelectSequence(2), 0u);
    EXPECT_EQ(animated.SelectSequence(1), 2u);
    EXPECT_EQ(animated.GetFrameCount(), 3u);
    // With a cursor, a frame past the sequence's end falls back to its first frame, where a model
    // without one refuses it. The frame number counts within the sequence, so 0 here is model
    // frame 2.
    EXPECT_EQ(animated.SetFrame(3), 2u);
    EXPECT_EQ(Shown(animated, *model), 2) << "the sequence's first frame";
    EXPECT_EQ(animated.GetFrame(), 0u);
    animated.StepFrame();
    EXPECT_EQ(Shown(animated, *model), 3);
}

TEST_F(AnimatedModelTest, ModelsAndVariantsComeFromTheResourceManager)
{
    const cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
    ASSERT_TRUE(rig.frameWork.AddSystemService(resources));
    const cKWPersistResourceKey first(kVYRModelResourceType, cModelReadRig::kGroup, 1);
    const cKWPersistResourceKey second(kVYRModelResourceType, cModelReadRig::kGroup, 2);
    const cKWRefPtr<cVYRModelResource> one = Model(2);
    const cKWRefPtr<cVYRModelResource> two = Model(2);
    one->SetKey(first);
    two->SetKey(second);
    ASSERT_TRUE(resources->AddResourceWithKey(first, static_cast<cIKWPersistResource*>(one.get())));
    ASSERT_TRUE(resources->AddResourceWithKey(second, static_cast<cIKWPersistResource*>(two.get())));

    cIVYRAnimatedModel* out = nullptr;
    // First a key of another type, then one of the right type under which nothing was added; both
    // must fail.
    EXPECT_FALSE(LoadModelResourceByType({0x12345678, 0, 1}, &out));
    EXPECT_FALSE(LoadModelResourceByType({kVYRModelResourceType, cModelReadRig::kGroup, 3}, &out));
    ASSERT_TRUE(LoadModelResourceByType(first, &out));
    auto& animated = static_cast<cVYRAnimatedModel&>(*out);
    held.Attach(out->GetDrawable());
    EXPECT_EQ(animated.GetSourceModel(), static_cast<cIVYRModelResource*>(one.get()));

    // The entries are instance numbers, looked up with the type and group of the base key. Entry 1
    // gives instance 2, the second model; entry 2 gives instance 9, which was never added.
    const Uint32 variants[] = {1, 2, 9};
    animated.AttachVariants(variants, first);
    EXPECT_EQ(animated.SelectVariant(0, 4), 0u) << "the model it shows";
    EXPECT_EQ(animated.SelectVariant(1, 4), 2u);
    EXPECT_EQ(animated.GetSourceModel(), static_cast<cIVYRModelResource*>(two.get()));
    // Changing the source model must also rebuild the draw list, which would otherwise still show
    // the first model's buffer.
    EXPECT_EQ(animated.GetPart(0)->vertices.get(), two->mVertexBuffers[0].get());
    EXPECT_EQ(animated.SelectVariant(2, 4), 2u) << "a variant not found keeps the model";
    EXPECT_EQ(animated.GetSourceModel(), static_cast<cIVYRModelResource*>(two.get()));

    // The drawable is let go before the manager shuts down, and the service leaves the rig's
    // framework last.
    held.Reset();
    resources->Shutdown();
    rig.frameWork.RemoveSystemService(resources);
}

TEST_F(AnimatedModelTest, EffectModelsComeFromTheResourceManagerWithTheirSettings)
{
    const cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
    ASSERT_TRUE(rig.frameWork.AddSystemService(resources));
    const cKWPersistResourceKey key(kVYRModelResourceType, cModelReadRig::kGroup, 1);
    const cKWRefPtr<cVYRModelResource> model = Model(3);
    model->SetKey(key);
    ASSERT_TRUE(resources->AddResourceWithKey(key, static_cast<cIKWPersistResource*>(model.get())));
    cVYREffectModelSettings settings;
    settings.zoom = 3;
    settings.rotation = 2;
    settings.scaleStep = 0.01f;
    settings.hasValue = true;
    settings.value = 9;

    EXPECT_FALSE(VYRLoadEffectModel({kVYRModelResourceType, cModelReadRig::kGroup, 2}, settings));
    held = VYRLoadEffectModel(key, settings);
    const auto* effect = dynamic_cast<const cVYREffectModel*>(held.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetSourceModel(), static_cast<cIVYRModelResource*>(model.get()));
    EXPECT_EQ(effect->GetPart(0)->vertices.get(), model->mVertexBuffers[0].get()) << "frame 0";
    EXPECT_EQ(effect->GetSettings().zoom, 3);
    EXPECT_EQ(effect->GetSettings().rotation, 2);
    EXPECT_FLOAT_EQ(effect->GetSettings().scaleStep, 0.01f);
    EXPECT_TRUE(effect->GetSettings().hasValue);
    EXPECT_EQ(effect->GetSettings().value, 9);
    // It animates as any animated model does.
    void* control = nullptr;
    ASSERT_TRUE(held->QueryInterface(kVYRAnimatedModelIID, &control));
    auto* animated = static_cast<cIVYRAnimatedModel*>(control);
    // The frame is set through the interface and read through the effect model, which shows that
    // both are one object.
    EXPECT_EQ(animated->SetFrame(2), 2u);
    EXPECT_EQ(effect->GetPart(0)->vertices.get(), model->mVertexBuffers[2].get());
    // Balances the query's reference, this time through the drawable the interface hands out.
    animated->GetDrawable()->Release();

    held.Reset();
    resources->Shutdown();
    rig.frameWork.RemoveSystemService(resources);
}
