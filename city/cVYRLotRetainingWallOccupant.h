#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRLotRetainingWallOccupant.h"
#include "city/cVYROccupant.h"

class cIVYROccupantAttachment;
class cPXRandom;
class cVYRLotRetainingWallModel;
struct KWRect;

// The retaining walls of one levelled lot, filed over the lot's rectangle: its position is the
// centre of the lot at the lot's elevation, and its box reaches down by the wall height.
class cVYRLotRetainingWallOccupant final
    : public cIVYRLotRetainingWallOccupant,
      public cVYROccupant,
      public cVYRPooled<cVYRLotRetainingWallOccupant, 13, cPXFixedSizePool::kAsManyAsFit>
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Uint32 kRandomSeedMask = 0x0c09c347;
    static constexpr Uint32 kTextureIdsProperty = 0x295961f2;
    static constexpr Uint32 kRepeatLengthProperty = 0x295961f3;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRLotRetainingWallOccupant();

    static cIKWUnknown* Create();
    // The class-wide generator that picks wall exemplars.
    static cPXRandom& GetRandom();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }
    bool SetSize(Float32 width, Float32 height, Float32 depth) override;
    cIVYRLot* GetLot() const override { return mpLot; }
    void SetLot(cIVYRLot* lot) override;
    Uint32 GetSideMask() const override { return mSideMask; }
    void SetSideMask(Uint32 mask) override { mSideMask = mask; }
    void GetSideValues(Sint32 (&values)[4]) const override
    {
        for (Uint32 side = 0; side < 4; ++side)
            values[side] = mSideValues[side];
    }
    void SetSideValues(const Sint32 (&values)[4]) override;
    Uint32 GetExemplarID() const override { return mExemplarID; }
    void SetExemplarID(Uint32 id) override { mExemplarID = id; }

    // Lets the lot go.
    bool Shutdown() override;
    void GetPosition(Float32 (&position)[3]) const override;
    // Posts no message.
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses every version but its own; a side with a value is a side of the mask.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRLotRetainingWallOccupantCID; }

private:
    ~cVYRLotRetainingWallOccupant() override;
    // Clears the lot's hold on this wall.
    void _ForgetLot();

    Uint32 mExemplarID = 0;
    cKWRefPtr<cIVYRLot> mpLot;
    Uint32 mSideMask = 0;
    Sint32 mSideValues[4] = {0, 0, 0, 0};
    Float32 mPosition[3] = {0, 0, 0};
    Float32 mSize[3] = {0, 0, 0};
};

// What the lot developer and the occupant-model loader call. Sides: 0 the lot's -z edge, 1 +x,
// 2 +z, 3 -x.

// Builds the wall of a levelled lot (create), or removes the lot's wall; true only when a wall
// was removed.
bool UpdateLotRetainingWall(cIVYRLot* lot, bool create);
// Brings the wall of a levelled lot up to date side by side, creating it when missing.
void RefreshLotRetainingWall(cIVYRLot* lot);
// Refreshes the wall of every lot around the lot, not the lot's own.
void RefreshNeighbourRetainingWalls(cIVYRLot* lot);
// The side signatures of a lot at elevation over its inclusive cell rectangle, and the highest
// ground along its exposed sides; true when a side is exposed.
bool ComputeWallSides(cIVYRLot* lot, Float32 elevation, const KWRect& cells, Sint32 (&values)[4],
                      Float32& highest);
// A random wall exemplar id of the lot's configuration, or 0.
Uint32 PickWallExemplar(cIVYRLot* lot);
// Adds or removes the model of one side.
bool SetSideModel(cIVYROccupant* occupant, cIVYRLotRetainingWallOccupant* wall, Sint32 side,
                  bool add, bool registerModel);
// The attached model of the side, with a reference added.
bool FindSideModel(cIVYROccupantAttachment* attachment, Sint32 side,
                   cVYRLotRetainingWallModel** model);
// Builds the models of every side of the mask, or drops every attached drawable.
bool RebuildSideModels(cIVYROccupant* occupant, bool add, bool registerModel);
