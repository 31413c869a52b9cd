/*
 * Checks how the occupant model manager drives its background loader, from city start to shutdown.
 * Messages are handed straight to the manager; scrolling or turning the view starts a load
 * request, and animation ticks carry it to completion. The number of items attached to one
 * building shows whether its model is currently built.
 */
#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRModelBackgroundLoader.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/OccupantModelManagerFixture.h"
#include "util/PXSystemInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace
{

constexpr Uint32 kModelManagerThreadKeyProperty = 0x27812820;
constexpr Uint32 kModelManagerThreadInstance = 0x1;

class OccupantModelManagerThreads : public cOccupantModelManagerCityTest
{
protected:
    void TearDown() override
    {
        // The building is let go before the base fixture takes down the city it was filed in.
        building.Reset();
        cOccupantModelManagerCityTest::TearDown();
    }

    void Send(Uint32 type)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        models->DoMessage(message);
    }
    // Animation ticks until the manager hears that its load request completed.
    bool TickUntilLoaded()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            Send(kVYRMessageAnimationTick);
            // Asked after the tick, because it is the tick that lets the manager hear of the
            // completion.
            if (!models->IsLoadRequestInProgress())
                return true;
            PXSleepMicroseconds(1000, false);
        }
        return false;
    }
    // A building in cell (1, 1) with one model, filed without the manager hearing of it.
    void FileUnheardBuilding()
    {
        ASSERT_TRUE(AddTestModel(*manager, {kVYRModelResourceType, kVYRModelResourceGroup,
                                            kModelManagerThreadInstance}));
        building = static_cast<cVYRBuildingOccupant*>(
            static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create()));
        // From 16 to 32 on both ground axes is exactly cell 1, as cells are 16 units wide.
        const Float32 minimum[3] = {16.0f, 0, 16.0f};
        const Float32 maximum[3] = {32.0f, 20, 32.0f};
        building->SetBoundingBox(minimum, maximum);
        // The model's type, group and instance are set before the building is initialised and
        // filed, so it has its key by the time the loader looks for it.
        ASSERT_TRUE(SetPropertyUint32Array(
            building->GetPropertyHolder(), kModelManagerThreadKeyProperty,
            {kVYRModelResourceType, kVYRModelResourceGroup, kModelManagerThreadInstance}));
        building->Init();
        ASSERT_TRUE(occupants->InsertOccupant(building, 0));
    }
    Sint16 ItemCount() const
    {
        const cIVYROccupantAttachment* attachment = building->GetAttachment();
        // A building without an attachment counts as having no items.
        return attachment ? attachment->GetItemCount() : 0;
    }

    cKWRefPtr<cVYRBuildingOccupant> building;
};

} // namespace

TEST_F(OccupantModelManagerThreads, LoaderBuildsTheScrolledViewAndStopsWithTheManager)
{
    Send(kVYRMessagePostCityInit);
    // A reference of the test's own, so that the loader can still be asked after the manager has
    // shut down.
    cKWRefPtr<cVYRModelBackgroundLoader> loader = models->GetBackgroundLoader();
    ASSERT_TRUE(loader);
    EXPECT_TRUE(loader->IsStarted());

    FileUnheardBuilding();
    // The manager did not hear of the building, so the request started by the scroll is what finds
    // it.
    Send(kVYRMessageMouseScrollBegin);
    Send(kVYRMessageMouseScrollEnd);
    EXPECT_TRUE(models->IsLoadRequestInProgress());
    ASSERT_TRUE(TickUntilLoaded());
    EXPECT_EQ(ItemCount(), 1) << "the loader's cells are built on the animation tick";

    // A turn drops the models at once; the loader builds them again for the new rotation.
    const Sint32 before[2] = {0, 0};
    // Only the second value changes, turning the rotation from 0 to 1. The message carries
    // pointers to these arrays, so they must last through DoMessage.
    const Sint32 after[2] = {0, 1};
    cKWRefPtr<cKWMessage> turn = KWCreateMessage(kVYRMessageViewZRChange2);
    turn->SetDataPointer(1, before);
    turn->SetDataPointer(2, after);
    models->DoMessage(turn);
    EXPECT_TRUE(models->IsLoadRequestInProgress());
    EXPECT_EQ(ItemCount(), 0);
    ASSERT_TRUE(TickUntilLoaded());
    EXPECT_EQ(ItemCount(), 1);
    // The field holds one bit for the rotation that was built: rotation 1 gives 1 << 1 = 2.
    EXPECT_EQ(building->GetAttachment()->GetField4(), 1u << 1);

    EXPECT_TRUE(models->Shutdown());
    EXPECT_FALSE(loader->IsStarted());
    EXPECT_EQ(models->GetBackgroundLoader(), nullptr);
}
