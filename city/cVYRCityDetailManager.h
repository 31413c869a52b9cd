#pragma once

#include "city/cIVYRCityDetailManager.h"
#include "framework/cIKWSerializableObject.h"
#include "util/cPXRandom.h"

// The city subsystem that keeps the setting under which the city's lots are furnished.
class cVYRCityDetailManager : public cIVYRCityDetailManager, public cIKWSerializableObject
{
public:
    static constexpr Uint32 kVersion = 0;

    cVYRCityDetailManager() = default;
    cVYRCityDetailManager(const cVYRCityDetailManager&) = delete;
    cVYRCityDetailManager& operator=(const cVYRCityDetailManager&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Compares the stored setting with the current one and takes the current one.
    bool Init() override;
    bool Shutdown() override { return true; }
    Uint32 GetDetailLevel() const override { return mDetailLevel; }

    bool Write(cIKWWriteStream& stream) override;
    // Refuses another version.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRCityDetailManagerCID; }

protected:
    virtual ~cVYRCityDetailManager() = default;

private:
    // Removes the props and flora of each lot that its configuration no longer lists.
    void _RemoveUnlisted();
    // Places the listed props and flora that no occupant of a lot's cells stands for.
    void _PlaceMissing();

    cPXRandom mRandom;
    Uint32 mDetailLevel = kVYRNoCityDetail;
    Uint32 mRefCount = 0;
};
