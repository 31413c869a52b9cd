#pragma once

// A city with a real occupant manager and an animation tick manager among the framework's
// services, for the prop kinds that file, hide and tick themselves.

#include "app/cVYRAnimationTickManager.h"
#include "city/cVYROccupantManager.h"
#include "framework/cKWMessage.h"
#include "tests/city/ZoneFixture.h"

#include <bit>

class cPropVariantTest : public cZoneTest
{
protected:
    void SetUp() override
    {
        cZoneTest::SetUp();
        frameWork.AddSystemService(ticks);
        ticks->Init();
        occupants = new cVYROccupantManager();
        occupants->SetSize(1024, 1024);
        occupants->Init();
        testCity->subsystems[kVYRSubsystemOccupantManager] = occupants;
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        occupants->Shutdown();
        testCity->subsystems[kVYRSubsystemOccupantManager] = nullptr;
        CacheCitySubsystems();
        occupants.Reset();
        ticks->Shutdown();
        frameWork.RemoveSystemService(ticks);
        cZoneTest::TearDown();
    }
    // An animation tick of that many milliseconds, as the tick manager sends it.
    static cKWRefPtr<cKWMessage> Tick(Float32 milliseconds)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAnimationTick);
        message->SetData(2, static_cast<Uint32>(milliseconds * 1000));
        message->SetData(3, std::bit_cast<Uint32>(milliseconds));
        return message;
    }
    // Whether the target is in the tick manager's band of the priority (it stays there).
    bool IsTicked(cIKWMessageTarget* target, Uint32 priority)
    {
        if (!ticks->RemoveTickTarget(target, priority))
            return false;
        ticks->AddTickTarget(target, priority);
        return true;
    }
    // The object's count once the queued messages that hold it are delivered.
    template <typename tObject>
    Uint32 CountOf(const cKWRefPtr<tObject>& object)
    {
        messages->ProcessQueue(messages->GetQueueLength());
        object->AddRef();
        return object->Release();
    }
    template <typename tObject>
    static std::vector<Uint8> StoredRecord(tObject& from)
    {
        cBytesWriteStream out;
        EXPECT_TRUE(from.Write(out));
        return out.bytes;
    }
    template <typename tObject>
    static cKWRefPtr<tObject> Restored(const std::vector<Uint8>& record)
    {
        cKWRefPtr<tObject> object(new tObject());
        cBytesReadStream in(record);
        EXPECT_TRUE(object->Read(in));
        return object;
    }

    cKWRefPtr<cVYRAnimationTickManager> ticks{new cVYRAnimationTickManager()};
    cKWRefPtr<cVYROccupantManager> occupants;
};
