#pragma once

#include "city/cIVYROccupantFilter.h"
#include "effects/cIVYREffectInstance.h"
#include "effects/cVYREffectCounted.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cPXString;
using cKWTokenList = std::vector<cPXString>;

// The settings of an effect component that acts on the city: fire, toxic spill, demolition,
// extinguishing, a message, pauses and a contribution to an effect map.
class cVYRGameEffectDescription final
    : public cVYREffectCounted<cVYRGameEffectDescription, cIVYREffectDescription>
{
public:
    static constexpr Uint32 kKind = 5;
    static constexpr Uint16 kVersion = 1;
    static constexpr Uint32 kNoNetworks = 1u << 0;
    static constexpr Uint32 kNoFlora = 1u << 1;
    static constexpr Uint32 kDezone = 1u << 2;
    static constexpr Uint32 kSingle = 1u << 3;
    static constexpr Uint32 kPauseZur = 1u << 4;
    static constexpr Uint32 kPauseZurHidden = 1u << 5;
    static constexpr Uint32 kPauseClock = 1u << 6;
    static constexpr Uint32 kOptionMask = 0x7f;

    bool QueryInterface(Uint32 iid, void** out) override;

    Uint32 GetKind() const override { return kKind; }
    cIVYREffectInstance* CreateInstance() override;
    bool Read(cIKWReadStream& stream) override;
    bool Write(cIKWWriteStream& stream) const override;

    // The switches of the block's line; a line without an action throws cParseError.
    void ParseSwitches(cKWTokenList& tokens);

    // The map falloff as a ring count, rounded up and saturated.
    Uint32 GetRings() const;

    Uint32 options = 0;
    Uint32 reserved = 0;
    Uint32 demolishRadius = 0;
    Uint32 demolishMode = 1;
    Float32 minDemolishSize = 0;
    Float32 maxDemolishSize = 0;
    Uint32 burnStrength = 0;
    Uint32 toxic = 0;
    Uint32 extinguishAmount = 0;
    Uint32 messageType = 0;
    Uint32 messageData = 0;
    Uint32 mapNumber = 0;
    Float32 mapStrength = 16.0f;
    Float32 mapSizeX = 0;
    Float32 mapSizeZ = 0;
    Float32 mapFalloff = 0;
    Float32 lifespan = 0;
};

// One playing game effect component.
class cVYRGameEffectInstance final
    : public cVYREffectCounted<cVYRGameEffectInstance, cIVYREffectInstance>
{
public:
    explicit cVYRGameEffectInstance(cVYRGameEffectDescription* description);
    ~cVYRGameEffectInstance() override;

    bool QueryInterface(Uint32 iid, void** out) override;

    void Start(Uint32 mode) override;
    void Stop(Uint32 mode) override;
    bool IsActive() const override { return mbActive; }
    void SetTransform(const cVYREffectTransform& local, const cVYREffectTransform& parent) override;
    void Update(Float32 dt) override;
    bool SetParameter(Uint32, const Uint32*, Uint32) override { return false; }
    bool SetDynamicParameter(Uint32 id, const void* values, Uint32 count) override;

    Sint32 GetCellX() const { return mCellX; }
    Sint32 GetCellZ() const { return mCellZ; }
    const Float32* GetPosition() const { return mPosition; }
    const Sint32* GetMapRect() const { return mMapRect; }
    Uint32 GetActionCount() const { return mActionCount; }
    Uint32 GetMessageData() const { return mMessageData; }

private:
    void _PerformAction();
    void _Demolish();
    void _TakeBackMap();

    cKWRefPtr<cVYRGameEffectDescription> mpDescription;
    Float32 mPosition[3] = {};
    Sint32 mCellX = -1;
    Sint32 mCellZ = -1;
    bool mbPending = true;
    bool mbActive = false;
    Float32 mElapsed = 0;
    Uint32 mActionCount = 0;
    Sint32 mMapRect[4] = {};
    bool mbMapApplied = false;
    Sint32 mAppliedRect[4] = {};
    Float32 mAppliedStrength = 0;
    Uint32 mMessageData = 0;
};

// Spares signposts, text decals and, as the options say, networks, flora and occupants outside
// the size limits.
class cVYRGameEffectDemolitionFilter final
    : public cVYREffectCounted<cVYRGameEffectDemolitionFilter, cIVYROccupantFilter>
{
public:
    cVYRGameEffectDemolitionFilter(Uint32 options, Float32 minimumSize, Float32 maximumSize);

    bool QueryInterface(Uint32 iid, void** out) override;

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;
    bool IsOccupantTypeIncluded(Uint32) override { return false; }
    bool IsPropertyHolderIncluded(const cIKWPropertyHolder*) override { return false; }

private:
    Uint32 mOptions;
    Float32 mMinimumSize;
    Float32 mMaximumSize;
};

// A cell coordinate from a world one, 16 units a cell; NaN and far values saturate.
Sint32 VYREffectCellOf(Float32 world);
// Float to unsigned, truncated; NaN and negatives give 0, huge values the largest.
Uint32 VYREffectSaturatedUint32(Float64 value);
