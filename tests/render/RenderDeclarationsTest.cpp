/*
 * Checks that the current-renderer pointer reads back as it was set, and that a model placed in
 * the resource manager comes back by key and makes drawable instances. Both tests change state
 * outside themselves, the renderer pointer and the framework pointer, and set it back to null
 * before their locals go away.
 */
#include "tests/render/RenderTestSupport.h"

#include "render/models/cIVYRAnimatedModel.h"

#include "framework/cKWFrameWork.h"
#include "render/VYRCurrentView.h"
#include "resdb/cKWPersistResourceManager.h"

#include <gtest/gtest.h>

TEST(CurrentViewTest, TheViewsRendererIsReachedUntilCleared)
{
    cTestRenderScene scene;
    EXPECT_EQ(VYRGetCurrent3DRender(), nullptr);
    VYRSetCurrent3DRender(&scene);
    EXPECT_EQ(VYRGetCurrent3DRender(), &scene);
    EXPECT_EQ(VYRGetCurrent3DRender()->GetViewTransform(), &scene.view);
    VYRSetCurrent3DRender(nullptr);
    EXPECT_EQ(VYRGetCurrent3DRender(), nullptr);
}

TEST(ModelResourceTest, AModelFoundByKeyMakesInstancesOfItsBox)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cKWPersistResourceManager> manager(new cKWPersistResourceManager());
    ASSERT_TRUE(frameWork.AddSystemService(manager));
    const cKWPersistResourceKey key{kVYRModelResourceType, kVYRModelResourceGroup, 0x1000};
    // The box is three minima, then three maxima, so box[4] below is the largest y, 5.
    ASSERT_TRUE(AddTestModel(*manager, key, {-1, 0, -2, 1, 5, 2}));

    cKWRefPtr<cIVYRModelResource> model;
    ASSERT_TRUE(manager->GetResource(key, kVYRModelResourceIID, model.AsPPVoid(), 0, 0));
    Float32 box[6];
    model->GetBoundingBox(box);
    EXPECT_EQ(box[4], 5.0f);
    const cKWRefPtr<cIVYRModelDrawable> instance = VYRCreateAnimatedDrawable(*model, 0);
    ASSERT_TRUE(instance);
    cVYRModelTransform transform;
    instance->GetTransform(transform);
    EXPECT_EQ(transform.kind, 0);
    EXPECT_EQ(transform.scale, 1.0f);
    EXPECT_EQ(transform.rotation[1][1], 1.0f);

    cKWRefPtr<cIVYRModelResource> absent;
    EXPECT_FALSE(manager->GetResource({kVYRModelResourceType, kVYRModelResourceGroup, 0x2000},
                                      kVYRModelResourceIID, absent.AsPPVoid(), 0, 0));
    // The model reference goes before the manager shuts down. The instance may stay until the end
    // of scope, as it copied the box and holds no pointer to its resource.
    model.Reset();
    manager->Shutdown();
    frameWork.RemoveSystemService(manager);
    KWSetFrameWork(nullptr);
}
