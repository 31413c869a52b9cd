/*
 * Supplies reference counting and an accept-all test for lot configuration filters. A new filter
 * starts at count 0, so its creator must call AddRef; a derived class overrides the test and is
 * deleted through the virtual destructor.
 */
#pragma once

#include "city/cIVYRLotConfigurationFilter.h"

// The filter that includes every configuration; callers derive their tests from it.
class cVYRLotConfigurationFilter : public cIVYRLotConfigurationFilter
{
public:
    cVYRLotConfigurationFilter() = default;
    cVYRLotConfigurationFilter(const cVYRLotConfigurationFilter&) = delete;
    cVYRLotConfigurationFilter& operator=(const cVYRLotConfigurationFilter&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool IsLotConfigurationIncluded(cIVYRLotConfiguration*) override { return true; }

protected:
    virtual ~cVYRLotConfigurationFilter() = default;

private:
    Uint32 mRefCount = 0;
};
