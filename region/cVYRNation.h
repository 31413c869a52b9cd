#pragma once

#include "city/cVYRLinearCurve.h"
#include "framework/cIKWMessageTarget.h"
#include "region/cIVYRNation.h"
#include "util/cIKWString.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <memory>
#include <vector>

// The nation: it owns the regions, opens the current one and answers the tuning curves.
class cVYRNation : public cIVYRNation, public cIKWMessageTarget
{
public:
    cVYRNation() = default;
    cVYRNation(const cVYRNation&) = delete;
    cVYRNation& operator=(const cVYRNation&) = delete;

    static cIKWUnknown* Create();

    // The first name in [first, last) equal to the text byte for byte, case and length included;
    // last when none is.
    template <typename tIterator>
    static tIterator FindName(tIterator first, tIterator last, const cIKWString& name)
    {
        for (; first != last; ++first)
            if (first->IsEqual(name, true))
                return first;
        return last;
    }

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    Uint32 GetRegionCount() const override { return static_cast<Uint32>(mRegions.size()); }
    Sint32 GetCurrentRegionIndex() const override { return mCurrentRegion; }
    cIVYRRegion* GetCurrentRegion() const override { return GetRegion(mCurrentRegion); }
    cIVYRRegion* GetRegion(Sint32 index) const override;
    // An index that names no region is refused.
    void SetCurrentRegion(Sint32 index) override;
    void RescanRegions() override;
    // Without a simulator the calendar stands at its start.
    Float32 GetDateCurveValue(Uint32 key) override;
    // The value at a date of the simulation calendar (month 1 to 12). Without a curve for the key
    // or for key 0 the curve part is 0; a difficulty level without an offset adds nothing.
    Float32 GetDateCurveValueAt(Uint32 key, Sint32 year, Uint32 month) const;

    // Rescans on kVYRMessageRefreshTutorialRegions; true for every message.
    bool DoMessage(cIKWMessage* message) override;

protected:
    virtual ~cVYRNation() = default;

    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    std::vector<cKWRefPtr<cIVYRRegion>> mRegions;
    Sint32 mCurrentRegion = 0;
    std::map<Uint32, std::unique_ptr<cVYRPiecewiseLinearCurve>> mCurves;
    std::vector<Float32> mOffsets;
};
