/*
 * Checks how an avatar's trip dispatch keeps its places, flags, minutes and destination queue, and
 * what it tells its owner. The tests begin with places as plain values, then drive a dispatch by
 * direct calls and by messages sent through the server, and read the results from it and from the
 * owner's recorded notes. Init starts the counting of clock messages and Shutdown ends it, so the
 * order of these calls is part of what is tested. Later tests save and reload a dispatch, hang a
 * marker over it, and destroy one in the middle of a delivery.
 */
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "advisors/cIVYR24HourClock.h"
#include "app/VYRAppMessages.h"
#include "framework/KWMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/markers/cVYRMarkerManager.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/DispatchManagerStandIn.h"
#include "tests/advisors/MyPellTestSupport.h"
#include "tests/city/StandIn.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{
// Hands out the city's marker manager and nothing else.
class cPellDispatchManager : public cDispatchManagerStandIn
{
public:
    cVYRMarkerManager* GetMarkerManager() override { return markers.get(); }
    cKWRefPtr<cVYRMarkerManager> markers{new cVYRMarkerManager()};
};

class MyPellDispatchTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        SetVYRCity(&city);
    }
    void TearDown() override
    {
        // Withdraws the global city before the fixture's member behind it is destroyed.
        ClearVYRCity(&city);
        cAdvisorFixture::TearDown();
    }
    // Delivers at once and does not queue, so the effects can be checked on the next line.
    void Send(Uint32 type, Uint32 data1 = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(1, data1);
        messages->Send(message.get());
    }

    cPellTestCity city;
    cPellTestOwner owner;
};

TEST(MyPellPlaceTest, CellOfIsAFloorOfSixteenths)
{
    // Negative coordinates tell a floor from a cut: -0.1 / 16 is just below zero and must give
    // cell -1, as a cut would give 0, a cell of the city.
    const std::vector<std::pair<Float32, Sint32>> cases = {
        {0.0f, 0}, {15.9f, 0}, {16.0f, 1}, {48.0f, 3}, {56.0f, 3}, {-0.1f, -1}, {-16.0f, -1},
    };
    for (const auto& [coordinate, cell] : cases)
        EXPECT_EQ(cVYRMyPellPlace::CellOf(coordinate), cell) << coordinate;
}

TEST_F(MyPellDispatchTest, PlaceOperationsKeepTheirFields)
{
    cVYRMyPellPlace place;
    place.SetCell(3, 5);
    // A cell is 16 units wide and SetCell uses its low corner: 3 * 16 = 48 and 5 * 16 = 80.
    EXPECT_FLOAT_EQ(place.x, 48.0f);
    EXPECT_FLOAT_EQ(place.z, 80.0f);
    place.SetPosition(place.x, place.z);
    EXPECT_EQ(std::make_pair(place.cellX, place.cellZ), std::make_pair(3, 5));

    place.stay = 12;
    place.leaveMinute = 40;
    place.regionX = 2;
    place.seekWork = 1;
    place.inCity = 0;
    place.Clear();
    // Clear resets the location and its two marks but keeps the stay, the leaving minute and the
    // region.
    EXPECT_EQ(std::make_tuple(place.stay, place.leaveMinute, place.regionX),
              std::make_tuple(12, 40, 2));
    EXPECT_EQ(std::make_tuple(place.seekWork, place.inCity, place.cellX),
              std::make_tuple(0, 1, -1));
    // The position follows the cleared cell: -1 * 16 = -16.
    EXPECT_FLOAT_EQ(place.x, -16.0f);

    cVYRMyPellPlace other = place;
    other.stay = 99;
    EXPECT_TRUE(other == place) << "the stay is no part of a place's identity";
    other.regionZ = 7;
    EXPECT_FALSE(other == place);
}

TEST_F(MyPellDispatchTest, PlaceIsValidInsideTheCityCells)
{
    // With 64 cells a side the valid indices run from 0 to 63, and each axis is tried just past
    // both ends.
    city.cells = 64;
    const std::vector<std::tuple<Sint32, Sint32, bool>> cases = {
        {0, 0, true},   {63, 63, true}, {-1, 0, false},
        {0, -1, false}, {64, 0, false}, {0, 64, false},
    };
    for (const auto& [x, z, valid] : cases)
    {
        cVYRMyPellPlace place;
        place.SetCell(x, z);
        EXPECT_EQ(place.IsValid(), valid) << x << "," << z;
    }
}

TEST_F(MyPellDispatchTest, SquaredDistanceIsTheNearestCornerPair)
{
    cVYRMyPellPlace a;
    a.SetCell(2, 2);
    cVYRMyPellPlace b;
    b.SetCell(5, 6);
    // Counted in cells: 3 * 3 + 4 * 4 = 25. In world units it would be 6400.
    EXPECT_EQ(cVYRMyPellPlace::SquaredDistance(a, b), 25);
    EXPECT_EQ(cVYRMyPellPlace::SquaredDistance(a, a), 0);
}

TEST_F(MyPellDispatchTest, InitNotifiesTheOwnerDirectlyWithOldValues)
{
    cKWRefPtr<cVYRMyPellDispatch> dispatch(new cVYRMyPellDispatch(&owner));
    // Taken before Init, so that any notification posted to the server would show as a longer
    // queue.
    const Uint32 queued = messages->GetQueueLength();
    ASSERT_TRUE(dispatch->Init());
    EXPECT_EQ(messages->GetQueueLength(), queued) << "notifications never go through the server";
    ASSERT_FALSE(owner.notes.empty());
    const sPellNote state = owner.Last(kDispatchNotifyState);
    // States can be negative, while a note's values are otherwise compared as unsigned, hence the
    // casts.
    EXPECT_EQ(static_cast<Sint32>(state.oldValue), kTripStateNone);
    EXPECT_EQ(static_cast<Sint32>(state.newValue), kTripStateAtLocation);
    const sPellNote flags = owner.Last(kDispatchNotifyFlags);
    EXPECT_EQ(flags.oldValue, 0u);
    EXPECT_EQ(flags.newValue, kTripPlaced);
    EXPECT_TRUE(dispatch->GetWorkPlace().seekWork);
    // A fresh dispatch stands at its work place, which is still marked as seeking work.
    EXPECT_TRUE(dispatch->GetCurrentPlace() == dispatch->GetWorkPlace());
    dispatch->Shutdown();
}

TEST_F(MyPellDispatchTest, MinutesAdvanceByFivePerClockMessage)
{
    cKWRefPtr<cVYRMyPellDispatch> dispatch(new cVYRMyPellDispatch(&owner));
    Send(kVYRMessageClockTimeChanged);
    EXPECT_EQ(dispatch->GetMinutes(), 0) << "nothing counts before Init";
    dispatch->Init();
    cVYRMyPellPlace work;
    work.SetCell(1, 1);
    work.stay = 12;
    dispatch->SetWork(work, false);
    dispatch->PutAtWork();
    // The leaving minute is the current minute plus the stay, here 0 + 12.
    const Sint32 leave = dispatch->GetCurrentPlace().leaveMinute;
    EXPECT_EQ(leave, 12);
    Send(kVYRMessageClockTimeChanged);
    Send(kVYRMessageClockTimeChanged);
    EXPECT_LT(dispatch->GetMinutes(), leave) << "the stay still runs after two messages";
    // Minutes go 5, 10, 15 and never equal 12, so the end of a stay has to be found with at least,
    // not with equality.
    Send(kVYRMessageClockTimeChanged);
    EXPECT_EQ(dispatch->GetMinutes(), 15);
    EXPECT_GE(dispatch->GetMinutes(), leave);
    dispatch->Shutdown();
    Send(kVYRMessageClockTimeChanged);
    EXPECT_EQ(dispatch->GetMinutes(), 15) << "Shutdown unregisters";
}

TEST_F(MyPellDispatchTest, ViewTurnStopsCameraFollowing)
{
    cKWRefPtr<cVYRMyPellDispatch> dispatch(new cVYRMyPellDispatch(&owner));
    dispatch->Init();
    for (const Uint32 view : {kVYRMessageViewZRChange2, kVYRMessageViewTChange2})
    {
        // The low byte of 0x101 is 1 and turns following on. That of 0x100 is 0, although the
        // whole value is not.
        Send(kVYRMessageMyPell_FollowWithCamera, 0x101);
        EXPECT_TRUE(dispatch->IsFollowing());
        Send(view);
        EXPECT_FALSE(dispatch->IsFollowing());
    }
    Send(kVYRMessageMyPell_FollowWithCamera, 0x100);
    EXPECT_FALSE(dispatch->IsFollowing()) << "only the low byte counts";
    dispatch->Shutdown();
}

TEST_F(MyPellDispatchTest, SetHomeTakesOnlyValidPlacesOfThisCity)
{
    cKWRefPtr<cVYRMyPellDispatch> dispatch(new cVYRMyPellDispatch(&owner));
    cVYRMyPellPlace home;
    home.SetCell(4, 4);
    // Each refused place differs from the good one in a single point, so each refusal has one
    // cause.
    cVYRMyPellPlace outside = home;
    outside.inCity = 0;
    cVYRMyPellPlace seeking = home;
    seeking.seekWork = 1;
    cVYRMyPellPlace off;
    off.SetCell(-1, 4);
    for (const cVYRMyPellPlace* refused : {&outside, &seeking, &off})
    {
        EXPECT_FALSE(dispatch->SetHome(*refused));
        EXPECT_FALSE(dispatch->HasFlag(kTripHomeSet));
    }
    EXPECT_TRUE(dispatch->SetHome(home));
    EXPECT_TRUE(dispatch->HasFlag(kTripHomeSet));
    EXPECT_TRUE(dispatch->GetHomePlace() == home);
}

TEST_F(MyPellDispatchTest, QueueDestinationClearsWithBitFour)
{
    cKWRefPtr<cVYRMyPellDispatch> dispatch(new cVYRMyPellDispatch(&owner));
    cVYRMyPellPlace a;
    a.SetCell(1, 1);
    cVYRMyPellPlace b;
    b.SetCell(2, 2);
    dispatch->QueueDestination(a, 0);
    // The queue is now b, a. Without the front flag a destination goes to the end.
    dispatch->QueueDestination(b, cVYRMyPellDispatch::kQueueFront);
    ASSERT_EQ(dispatch->GetDestinationQueue().size(), 2u);
    EXPECT_TRUE(dispatch->GetDestinationQueue().front() == b);
    // The old entries go before the new one is added, so a alone remains.
    dispatch->QueueDestination(a, cVYRMyPellDispatch::kQueueClear);
    ASSERT_EQ(dispatch->GetDestinationQueue().size(), 1u);
    EXPECT_TRUE(dispatch->GetDestinationQueue().front() == a);
}

TEST_F(MyPellDispatchTest, ModelsAnswerDefaultsWhenUnset)
{
    cVYRMyPellDispatch dispatch;
    // Starts at nonzero values, so the zeros below prove that ModelKey wrote the key. Their OR is
    // zero only if all three words are.
    Uint32 key[3] = {9, 9, 9};
    dispatch.ModelKey(1, key);
    EXPECT_EQ(key[0] | key[1] | key[2], 0u);
    EXPECT_EQ(dispatch.ModelValue(1), -1);
    const Uint32 set[3] = {1, 2, 3};
    dispatch.SetModel(1, set, 7);
    dispatch.ModelKey(1, key);
    EXPECT_EQ(key[2], 3u);
    dispatch.SetModelValue(1, 8, false);
    EXPECT_EQ(dispatch.ModelValue(1), 8);
    dispatch.AddRef();
}

TEST_F(MyPellDispatchTest, LoadedDispatchKeepsItsPlacesAtCityStart)
{
    cKWRefPtr<cVYRMyPellDispatch> dispatch(new cVYRMyPellDispatch(&owner));
    dispatch->Init();
    cVYRMyPellPlace home;
    home.SetCell(6, 7);
    dispatch->SetHome(home);
    const Uint32 steps[3] = {4, 5, 6};
    dispatch->SetModel(2, steps, 11);
    dispatch->QueueDestination(home, 0);
    // Saved while the dispatch is still running. The same bytes serve as the yardstick after
    // reloading.
    const std::vector<Uint8> bytes = records.Of(*dispatch);
    dispatch->Shutdown();

    cKWRefPtr<cVYRMyPellDispatch> loaded(new cVYRMyPellDispatch());
    ASSERT_TRUE(records.Read(*loaded, bytes));
    EXPECT_TRUE(loaded->IsLoaded());
    // The record restores no owner, so one is attached after reading and before the city start is
    // announced.
    loaded->AdoptOwner(&owner);
    // Leaves only the notes of the start-up to be counted.
    owner.notes.clear();
    // Init is not called on a loaded dispatch. This message completes its start, where a fresh
    // set-up would overwrite the restored places.
    Send(kVYRMessagePostCityInit);
    EXPECT_FALSE(loaded->IsLoaded());
    EXPECT_TRUE(loaded->GetHomePlace() == home) << "a loaded dispatch keeps its places";
    EXPECT_EQ(loaded->ModelValue(2), 11);
    EXPECT_EQ(loaded->GetDestinationQueue().size(), 1u);
    // The owner hears the restored flags first and then the state, both as changes from a blank
    // start.
    ASSERT_EQ(owner.notes.size(), 2u);
    EXPECT_EQ(owner.notes[0].id, kDispatchNotifyFlags);
    EXPECT_EQ(owner.notes[0].oldValue, 0u);
    EXPECT_EQ(owner.notes[1].id, kDispatchNotifyState);
    EXPECT_EQ(static_cast<Sint32>(owner.notes[1].oldValue), -2);
    EXPECT_EQ(static_cast<Sint32>(owner.notes[1].newValue), kTripStateAtLocation);
    // Starting up must not alter anything that is saved, or a city loaded and saved again would
    // drift.
    EXPECT_EQ(records.Of(*loaded), bytes);
    Send(kVYRMessagePostCityInit);
    EXPECT_EQ(owner.notes.size(), 2u) << "the start-up runs once";
    loaded->Shutdown();
}

TEST_F(MyPellDispatchTest, RecordRefusesOtherVersionsAndCountsThatCannotFit)
{
    cKWRefPtr<cVYRMyPellDispatch> dispatch(new cVYRMyPellDispatch());
    const std::vector<Uint8> bytes = records.Of(*dispatch);
    cKWRefPtr<cVYRMyPellDispatch> plain(new cVYRMyPellDispatch());
    ASSERT_TRUE(records.Read(*plain, bytes));

    ASSERT_EQ(bytes[0], 1) << "the version leads, least significant byte first";
    std::vector<Uint8> later = bytes;
    later[0] = 2;
    cKWRefPtr<cVYRMyPellDispatch> refused(new cVYRMyPellDispatch());
    EXPECT_FALSE(records.Read(*refused, later));

    // A fresh record ends with the step count, the model count, the selector and the queue.
    const size_t stepCount = bytes.size() - 16;
    // A negative count, the largest positive one, and a modest one that still cannot fit: only 12
    // bytes follow the count.
    for (const Sint32 count : {-1, 0x7fffffff, 1000})
    {
        std::vector<Uint8> damaged = bytes;
        // Writes the count with its lowest byte first, so 1000, or 0x3E8, becomes E8 03 00 00.
        for (int i = 0; i < 4; ++i)
            damaged[stepCount + i] = static_cast<Uint8>(static_cast<Uint32>(count) >> (8 * i));
        cKWRefPtr<cVYRMyPellDispatch> read(new cVYRMyPellDispatch());
        EXPECT_FALSE(records.Read(*read, damaged)) << count;
    }
}
TEST_F(MyPellDispatchTest, MarkerHangsOverTheAvatarsPlace)
{
    cPellDispatchManager manager;
    manager.markers->Init();
    city.subsystems.push_back({kVYRSubsystemDispatchManager, &manager});
    cKWRefPtr<cVYRMyPellDispatch> dispatch(new cVYRMyPellDispatch(&owner));
    dispatch->Init();
    EXPECT_EQ(dispatch->ShowMarker(0, cPXString("Ann")), -1) << "nothing to carry it yet";
    // The wish is kept although no marker could be made, so a later RefreshMarker can fulfil it.
    EXPECT_TRUE(dispatch->HasFlag(kTripMarkerWanted));

    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    building->SetPosition(40.0f, 0.0f, 40.0f);
    cVYRMyPellPlace home;
    home.SetOccupant(building->GetOccupant());
    ASSERT_TRUE(dispatch->SetHome(home));
    // Work is set to the same building, so PutAtWork moves the avatar to a place that has an
    // occupant to carry the marker.
    dispatch->SetWork(home, false);
    dispatch->PutAtWork();
    dispatch->RefreshMarker();
    EXPECT_NE(dispatch->GetMarkerId(), -1) << "over the building it is at";
    EXPECT_EQ(manager.markers->GetLiveCount(3), 1u);
    const Sint32 id = dispatch->GetMarkerId();
    dispatch->RefreshMarker();
    // A refresh without movement must keep the marker, not remove it and make another under a new
    // id.
    EXPECT_EQ(dispatch->GetMarkerId(), id) << "kept while nothing moved";

    dispatch->HideMarker();
    EXPECT_EQ(dispatch->GetMarkerId(), -1);
    EXPECT_FALSE(dispatch->HasFlag(kTripMarkerWanted));
    // The dispatch goes before the marker manager that it works with.
    dispatch->Shutdown();
    manager.markers->Shutdown();
}
} // namespace

namespace
{
// Lets the resident's dispatch go while the message server delivers a message to it, as a city
// closing from a posted quit message does.
class cPellDispatchDropper : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWMessageTargetIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget*>(this);
        return true;
    }
    // The count is fixed because the dropper lives on the test's stack and references do not
    // decide its lifetime.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage*) override
    {
        if (dispatch)
        {
            dispatch->Shutdown();
            // Gives up the last reference, so the destructor runs while the server is still
            // delivering. A second delivery finds null and does nothing.
            dispatch = nullptr;
        }
        return true;
    }
    cKWRefPtr<cVYRMyPellDispatch> dispatch;
};
} // namespace

// A dispatch shut down and let go inside a delivery leaves the server nothing to do for it
// afterwards: a removal asked for from its destructor was queued with a reference to the dying
// object, which the next delivery let go of again.
TEST_F(MyPellDispatchTest, ADispatchLetGoWhileAMessageIsDeliveredLeavesNoRegistrationBehind)
{
    constexpr Uint32 kDrop = 0x7a0e7700;
    cPellDispatchDropper dropper;
    // A resident not moved in: its dispatch never registered.
    dropper.dispatch = new cVYRMyPellDispatch(&owner);
    const Uint32 ids[] = {kDrop};
    KWAddNotifications(&dropper, messages, ids, 1);
    Send(kDrop);
    EXPECT_EQ(dropper.dispatch, nullptr);
    // The changes asked for during the delivery are applied by the next one.
    Send(kDrop);
    // The dropper is a local, so it must leave the server before it goes out of scope.
    KWRemoveNotifications(&dropper, messages, ids, 1);
}
