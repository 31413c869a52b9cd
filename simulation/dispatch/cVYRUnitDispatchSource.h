#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "simulation/dispatch/VYRDispatchUnits.h"
#include "simulation/dispatch/cVYRStationDispatchSource.h"
#include "simulation/frame/cVYRSimulatorRegistrations.h"
#include "util/cKWRefPtr.h"

class cIVYRCity;

// What tells one kind of aircraft source from another.
struct sVYRUnitDispatchSourceConstants
{
    Uint32 classId;
    Uint32 type;
    // Station properties: the number of units, the mask of those at home, the first number.
    Uint32 countProperty;
    Uint32 maskProperty;
    Uint32 firstProperty;
    Uint32 group;
    Uint16 oldestVersion;
};

// The source of the aircraft kept at stations: fire planes and police helicopters are this one
// code with their own constants. It numbers each station's units in a block of its own and
// keeps which are at home in the station's property set, so that they are saved with it.
class cVYRUnitDispatchSource : public cVYRStationDispatchSource,
                               public cIKWMessageTarget,
                               public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kFlags = 0x11882;

    explicit cVYRUnitDispatchSource(const sVYRUnitDispatchSourceConstants& constants);
    ~cVYRUnitDispatchSource() override;
    cVYRUnitDispatchSource(const cVYRUnitDispatchSource&) = delete;
    cVYRUnitDispatchSource& operator=(const cVYRUnitDispatchSource&) = delete;

    // Answers the source, message-target and serialisable ids only.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefs.count; }
    Uint32 Release() override { return mRefs.ReleaseOf(this); }

    // Takes the city, registers for the occupant and dispatch messages and with the dispatch
    // manager; once.
    bool Init();
    bool Shutdown();

    bool HandlesType(Uint32 type) override { return type == mConstants.type; }
    bool CanDispatchAt(Float32 x, Float32 z, bool* allBusy) override;
    bool GetStations(cVYROccupantRefList& out) override;
    bool GetStationUnits(cIVYROccupant* station, Uint32* mask, Uint32* first,
                         Uint32* count) override;
    bool GetDispatchParameters(cIVYROccupant* station, Uint32* group, Uint32 (&extra)[3],
                               Uint32* flags, Float32 (&target)[3]) override;

    void OnInsertOccupant(cIVYROccupant* occupant);
    void OnRemoveOccupant(cIVYROccupant* occupant);
    void OnDispatchBegin(Uint32) {}
    void OnDispatchActive(Uint32 id, bool active);
    void OnDispatchEnd(Uint32 id);

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return mConstants.classId; }

    bool IsInitialised() const { return mbInitialised; }
    Uint32 GetNextUnitNumber() const { return mNextUnitNumber; }

protected:
    void StoreUnitMask(cIVYROccupant* station, Uint32 mask) override;

private:
    sVYRUnitDispatchSourceConstants mConstants;
    bool mbInitialised = false;
    sVYRShutdownRefCount mRefs;
    cKWRefPtr<cIVYRCity> mpCity;
    cVYRSimulatorRegistrations mRegistrations;
    Uint32 mNextUnitNumber = 1;
};
