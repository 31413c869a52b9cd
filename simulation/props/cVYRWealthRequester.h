#pragma once

#include "framework/cIKWSerializableObject.h"
#include "simulation/cIVYRWealthRequester.h"

constexpr Uint32 kVYRWealthRequesterCID = 0x89c49986;
constexpr Uint32 kVYRDefaultWealthRequesterID = 0x49a1e995;

// The prop developer's own requester: the same weight everywhere, and props whose wealth
// matches the lot, or the network lots beside the cell, they stand on. It has no state, so its
// record is empty.
class cVYRWealthRequester final : public cIVYRWealthRequester, public cIKWSerializableObject
{
public:
    static constexpr Uint32 kWeight = 10;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    Uint32 GetRequestWeight(Sint32, Sint32, Sint32, Sint32) override { return kWeight; }
    Uint32 GetRequesterID() override { return kVYRDefaultWealthRequesterID; }
    bool ChoosesProps() override { return true; }
    Uint32 ChooseProp(const std::vector<Uint32>& candidates, Sint32 x, Sint32 z) override;

    bool Write(cIKWWriteStream&) override { return true; }
    bool Read(cIKWReadStream&) override { return true; }
    Uint32 GetClassID() const override { return kVYRWealthRequesterCID; }

    // The wealth that props of cell (x, z) must have.
    static Uint8 GetWealthAt(Sint32 x, Sint32 z);

private:
    Uint32 mRefCount = 0;
};
