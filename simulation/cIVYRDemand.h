#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRDemandCID = 0x8990c12d;
constexpr Uint32 kVYRDemandIID = 0x0797a4e8;

// One demand figure of the city: what it has (supply), what it wants (need), additions to both
// that wait for the next commit, and the value between a lower and an upper cap. Every commit
// announces the value as a per-mille figure of its cap.
class cIVYRDemand : public cIKWUnknown
{
public:
    // Takes the open city and the message server; false without them, and then nothing is
    // announced.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // The figure, truncated, for a demand as it stands (recomputed first unless loaded).
    virtual bool AnnounceValue() = 0;

    virtual Uint32 GetDemandID() const = 0;
    virtual bool SetDemandID(Uint32 id) = 0;
    virtual Float32 GetSupply() const = 0;
    virtual Float32 GetNeed() const = 0;
    virtual Float32 GetPendingSupply() const = 0;
    virtual Float32 GetPendingNeed() const = 0;
    virtual Float32 GetValue() const = 0;
    virtual Float32 GetUpperCap() const = 0;
    virtual Float32 GetLowerCap() const = 0;
    // Pending until CommitPending.
    virtual bool AddToSupply(Float32 delta) = 0;
    virtual bool AddToNeed(Float32 delta) = 0;
    virtual bool SetSupply(Float32 value) = 0;
    virtual bool SetNeed(Float32 value) = 0;
    // A cap is never set across the other: it stops at it.
    virtual void SetUpperCap(Float32 value) = 0;
    virtual void SetLowerCap(Float32 value) = 0;
    // The two parts of the boost factor.
    virtual Float32 GetRegionalFactor() const = 0;
    virtual void SetRegionalFactor(Float32 value) = 0;
    virtual Float32 GetLocalFactor() const = 0;
    virtual void SetLocalFactor(Float32 value) = 0;
    // The fraction 0 to 1 that lowers the upper limit.
    virtual Float32& GetSaturation() = 0;
    virtual void SetSaturation(const Float32& value) = 0;
    // 0 none; 1 the census and neighbour sums feed supply; 2 they feed need.
    virtual Uint32 GetKind() const = 0;
    virtual void SetKind(Uint32 kind) = 0;
    // Moves the pending amounts in and recomputes; true when any was not 0.
    virtual bool CommitPending() = 0;
    // Recomputes the value and announces it; callers pass false.
    virtual void Update(bool force) = 0;
};
