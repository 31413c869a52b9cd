/*
 * Keeps one instance in the fire scape for each burning occupant it is told about. Init registers
 * for the occupant and city messages and sets up the scape with its sounds; once a city is loaded,
 * DoMessage enumerates the fires already in it, and afterwards follows single insertions and
 * removals. One filter decides what counts as a fire on both paths, and the occupant's address
 * serves as the key that ties a removal to its addition.
 */
#include "audio/game/cVYRAudioEventHandlerDisasterFire.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRFireOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYROccupantFilter.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"

#include <cstdint>

namespace
{
constexpr Uint32 kFireMessages[] = {kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant,
                                    kVYRMessagePostCityInit};

// Accepts exactly the fire occupants.
class cFireOccupantFilter final : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override
    {
        // The query's success is the test; the reference it yields is dropped again when the local
        // pointer goes out of scope.
        cKWRefPtr<cIKWUnknown> fire;
        return occupant && occupant->QueryInterface(kVYRFireOccupantIID, fire.AsPPVoid());
    }
};

// An occupant's identity as the scape's key.
Uint32 FireKey(cIVYROccupant* occupant)
{
    // Adding and removing both pass the cIVYROccupant pointer, so one occupant gives the same key
    // each time.
    return Uint32(reinterpret_cast<std::uintptr_t>(occupant));
}
} // namespace

cVYRAudioEventHandlerDisasterFire::cVYRAudioEventHandlerDisasterFire()
    : mpFilter(new cFireOccupantFilter())
{
}

cVYRAudioEventHandlerDisasterFire::~cVYRAudioEventHandlerDisasterFire() = default;

cIKWUnknown* cVYRAudioEventHandlerDisasterFire::Create()
{
    return static_cast<cIKWMessageTarget*>(new cVYRAudioEventHandlerDisasterFire());
}

bool cVYRAudioEventHandlerDisasterFire::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == 1 || iid == kVYRAudioEventHandlerIID)
        *out = static_cast<cIVYRAudioEventHandler*>(this);
    else if (iid == kSndEventHandlerIID)
        *out = static_cast<cISndEventHandler*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAudioEventHandlerDisasterFire::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRAudioEventHandlerDisasterFire::Release()
{
    // The count is kept in a local because the member no longer exists after the delete.
    const Uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

bool cVYRAudioEventHandlerDisasterFire::Init()
{
    if (mbInitialised)
        return true;
    if (!KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, mpMessages))
        return false;
    // Registered before the scape manager is known; DoMessage ignores whatever arrives until
    // mpScapes is set.
    for (Uint32 type : kFireMessages)
        mpMessages->AddTarget(static_cast<cIKWMessageTarget*>(this), type);
    if (!KWGetSystemService(kAudioScapeManagerSystemServiceID, kVYRAudioScapeManagerIID, mpScapes))
        return false;
    if (!mpScapes->AddScape("Fires", kVYRScapeFires, 0, 100.0f))
        return false;
    // The last two arguments form adjoining ranges without gap or overlap: 1 to 9, 10 to 49, and
    // 50 up to the largest signed 32-bit value. A value of 10 therefore belongs to the second
    // sound. When changing one bound, move its neighbour too.
    mpScapes->AddScapeSound(kVYRScapeFires, 0x29dc19ef, 1, 0, 1, 9);
    mpScapes->AddScapeSound(kVYRScapeFires, 0x09dc19a2, 1, 0, 10, 49);
    mpScapes->AddScapeSound(kVYRScapeFires, 0x09dc1982, 1, 0, 50, 0x7fffffff);
    mbInitialised = true;
    return true;
}

bool cVYRAudioEventHandlerDisasterFire::Shutdown()
{
    // A failed Init keeps its registrations, as the start-up leaves them; they go here too.
    if (mpMessages)
        for (Uint32 type :
             {kVYRMessagePostCityInit, kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant})
            mpMessages->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
    // Dropped only after the removals, which need it. With both pointers empty, a second Shutdown
    // does nothing and still returns true.
    mpMessages.Reset();
    mpScapes.Reset();
    mbInitialised = false;
    return true;
}

void cVYRAudioEventHandlerDisasterFire::_Add(cIVYROccupant* occupant)
{
    // Expects an occupant and a scape manager that are not null; _Collect and DoMessage check this
    // beforehand.
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    occupant->GetPosition(position);
    mpScapes->AddInstance(kVYRScapeFires, FireKey(occupant), position, 0.0f);
}

bool cVYRAudioEventHandlerDisasterFire::_Collect(cIVYROccupant* occupant, void* context)
{
    // The enumeration hands the handler back as the context, since a static callback has no object
    // of its own. A null occupant is refused with false.
    if (!occupant)
        return false;
    static_cast<cVYRAudioEventHandlerDisasterFire*>(context)->_Add(occupant);
    return true;
}

bool cVYRAudioEventHandlerDisasterFire::DoMessage(cIKWMessage* message)
{
    if (!message || !mpScapes)
        return true;
    switch (message->GetType())
    {
        case kVYRMessagePostCityInit:
        {
            cIVYRCity* city = VYRGetCity();
            cIVYRCitySubsystem* subsystem = city ? city->GetOccupantManager() : nullptr;
            cKWRefPtr<cIVYROccupantManager> occupants;
            // A missing city also ends here, because it leaves the subsystem null; the city can
            // thus be used below without another test.
            if (!subsystem ||
                !subsystem->QueryInterface(kVYROccupantManagerIID, occupants.AsPPVoid()) ||
                !occupants)
                break;
            // The whole city, whatever the heights.
            constexpr Float32 kHeights = 1.0e6f;
            // The box spans x from 0 to the city's width and z from 0 to its depth, while y
            // reaches a million units either way.
            const Float32 minimum[3] = {0.0f, -kHeights, 0.0f};
            const Float32 maximum[3] = {city->GetCityWidth(), kHeights, city->GetCityDepth()};
            occupants->EnumerateOccupants(_Collect, this, minimum, maximum, mpFilter.get());
            break;
        }
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            // These messages can name other occupants than fires, so the filter is asked before
            // the scape is touched.
            if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant ||
                !mpFilter->IsOccupantIncluded(occupant.get()))
                break;
            if (message->GetType() == kVYRMessageInsertOccupant)
                _Add(occupant.get());
            else
                mpScapes->RemoveInstance(kVYRScapeFires, FireKey(occupant.get()));
            break;
        }
        default:
            break;
    }
    return true;
}
