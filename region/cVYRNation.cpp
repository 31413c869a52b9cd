#include "region/cVYRNation.h"

#include "city/VYRCityGlobals.h"
#include "framework/KWLog.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "region/cIVYRRegion.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"

namespace
{

constexpr Sint32 kCalendarStartYear = 2000;
constexpr Uint32 kNationMessages[] = {kVYRMessageRefreshTutorialRegions};

} // namespace

cIKWUnknown* cVYRNation::Create()
{
    return static_cast<cIVYRNation*>(new cVYRNation());
}

bool cVYRNation::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRNationIID)
        *out = static_cast<cIVYRNation*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRNation::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRNation::Release()
{
    if (static_cast<Sint32>(mRefCount) > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

bool cVYRNation::Init()
{
    // Waits for region/: find the region folders and read the nation's tuning exemplar.
    KWAddNotifications(kNationMessages, static_cast<cIKWMessageTarget*>(this));
    mbInitialized = true;
    return true;
}

bool cVYRNation::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    KWRemoveNotifications(kNationMessages, static_cast<cIKWMessageTarget*>(this));
    if (cIVYRRegion* current = GetCurrentRegion())
        current->Close();
    mRegions.clear();
    mCurves.clear();
    return true;
}

cIVYRRegion* cVYRNation::GetRegion(Sint32 index) const
{
    return index >= 0 && static_cast<Uint32>(index) < mRegions.size() ? mRegions[index].get()
                                                                      : nullptr;
}

void cVYRNation::SetCurrentRegion(Sint32 index)
{
    if (index == mCurrentRegion)
        return;
    cIVYRRegion* next = GetRegion(index);
    if (!next)
    {
        KWLogError("Error: cVYRNation::SetCurrentRegion : There is no region %d (%08x)\n", index,
                   GetRegionCount());
        return;
    }
    if (cIVYRRegion* current = GetCurrentRegion())
        current->Close();
    mCurrentRegion = index;
    next->Open();
}

void cVYRNation::RescanRegions()
{
    // Waits for region/: install or repair the tutorial regions and their cities.
}

Float32 cVYRNation::GetDateCurveValue(Uint32 key)
{
    cKWRefPtr<cIVYRSimulator> simulator;
    if (!KWGetSystemService(kVYRSimulatorSysServiceId, kVYRSimulatorIID, simulator))
        return GetDateCurveValueAt(key, kCalendarStartYear, 1);
    Uint32 year = 0;
    Uint32 month = 0;
    simulator->GetDateParts(&year, &month, nullptr, nullptr, nullptr);
    return GetDateCurveValueAt(key, static_cast<Sint32>(year), month);
}

Float32 cVYRNation::GetDateCurveValueAt(Uint32 key, Sint32 year, Uint32 month) const
{
    const Uint32 months =
        static_cast<Uint32>((static_cast<Sint64>(year) - kCalendarStartYear) * 12 + month - 1);
    auto found = mCurves.find(key);
    if (found == mCurves.end())
        found = mCurves.find(0);
    Float32 value = 0;
    if (found != mCurves.end())
        value = found->second->Evaluate(static_cast<Float32>(months));
    if (cIVYRCity* city = VYRGetCity())
    {
        const Uint32 level = city->GetDifficultyLevel();
        if (level < mOffsets.size())
            value += mOffsets[level];
    }
    return value;
}

bool cVYRNation::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kVYRMessageRefreshTutorialRegions)
        RescanRegions();
    return true;
}
