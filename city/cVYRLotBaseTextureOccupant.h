#pragma once

#include "city/VYRPooledClass.h"
#include "city/cIVYRLotBaseTextureOccupant.h"
#include "city/cVYROccupant.h"

#include <unordered_map>

class cPXRandom;

// The ground cover of a set of cells: one square a cell, each drawn by a model held in the
// occupant's attachment. Its box covers every cell; its height range is taken from the lot
// under the first cell.
class cVYRLotBaseTextureOccupant final : public cIVYRLotBaseTextureOccupant,
                                         public cVYROccupant,
                                         public cVYRPooled<cVYRLotBaseTextureOccupant, 13, 85>
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Uint32 kRandomSeedMask = 0x8C09C2D5;
    // The bytes of one stored cell.
    static constexpr Uint32 kStoredCellBytes = 14;
    // The second draw field of every model.
    static constexpr Uint32 kModelDrawField2 = 10;

    using cVYRPooled::operator new;
    using cVYRPooled::operator delete;

    cVYRLotBaseTextureOccupant();

    static cIKWUnknown* Create();
    // The class-wide generator of the variants.
    static cPXRandom& GetRandom();
    // Texture instance id to its number of variants, filled on first use for the whole run.
    static std::unordered_map<Uint32, Sint32>& GetVariantCounts();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    cIVYROccupant* GetOccupant() override { return this; }
    Sint32 GetOwnerTag() const override { return mOwnerTag; }
    void SetOwnerTag(Sint8 tag) override { mOwnerTag = tag; }
    Sint32 GetCells(std::vector<std::pair<Sint32, Sint32>>& cells,
                    std::vector<bool>* opaque) const override;
    bool HasTextureAt(Uint32 x, Uint32 z, bool* opaque) const override;
    void SetTextures(const cVYRLotBaseTextureCell* cells, Uint32 count, bool* changed) override;
    void Refresh(bool updateIfChanged, bool force, bool* changed) override;
    void BuildModels(bool activate) override;
    void ClearModels() override;

    const std::vector<cVYRLotBaseTextureCell>& GetTextureCells() const { return mCells; }

    bool Shutdown() override;
    // The centre of the box.
    void GetPosition(Float32 (&position)[3]) const override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    // Turning the shown flag on builds the missing models.
    void SetFlagByte(Uint8 value) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses every version but its own, and a cell count that the stream cannot hold.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRLotBaseTextureOccupantCID; }

private:
    ~cVYRLotBaseTextureOccupant() override;
    static Sint32 _GetVariantCount(Uint32 texture);
    // The cell with its variant drawn when it asks for one; inline, as most cells name theirs.
    static cVYRLotBaseTextureCell _WithVariant(const cVYRLotBaseTextureCell& cell)
    {
        cVYRLotBaseTextureCell copy = cell;
        _DrawVariantIfAsked(copy);
        return copy;
    }
    static constexpr Uint8 kAskedVariant = 0xFF;
    static void _DrawVariantIfAsked(cVYRLotBaseTextureCell& cell)
    {
        if (cell.variant == kAskedVariant)
            cell.variant = _DrawVariant(cell.texture);
    }
    static Uint8 _DrawVariant(Uint32 texture);
    // Overwrites each old cell with its partner of the same x and z; false when one has none.
    bool _MatchCells(const cVYRLotBaseTextureCell* cells, Uint32 count);
    // Draws the asked-for variants of the first cells, matched in place, and pairs the rest.
    [[gnu::noinline]] bool _FinishMatch(const cVYRLotBaseTextureCell* cells, Uint32 count,
                                        Uint32 same, bool asked);
    // The search for the cells from the first one out of the stored order on.
    bool _MatchRest(const cVYRLotBaseTextureCell* cells, Uint32 count, Uint32 same);
    // Cells of another count, or whose first one is not in the stored first place.
    [[gnu::noinline]] void _SetOtherTextures(const cVYRLotBaseTextureCell* cells, Uint32 count,
                                             bool* changed);
    // Takes the first set, or one that is not the stored set, whose models go.
    void _ReplaceCells(const cVYRLotBaseTextureCell* cells, Uint32 count);
    void _RecomputeBounds(bool* changed);
    // The height of the levelled ground of the lot at the cell, or -1 when there is none.
    static Float32 _GetLotSurface(const cVYRLotBaseTextureCell& cell);
    // Sets the box for ground at that surface (below 0: measured under the cells).
    void _SetBounds(Float32 surface, bool* changed);
    // Sets the box's x and z extent from the cells' places; true when it moved.
    bool _MeasureFootprint();
    // The height range of the ground under the cells.
    void _MeasureGround(Float32& low, Float32& high) const;
    void _RefreshModels(bool notify);
    void _RefreshModelItems(cIVYROccupantAttachment& attachment, bool notify);

    Sint8 mOwnerTag = 0;
    // What setting the cells again reads (the box's heights, the cells) lies at the object's
    // end, next to the start of the following one in the pool.
    Float32 mMinimum[3] = {0, 0, 0};
    Float32 mMaximum[3] = {0, 0, 0};
    // The box's x and z extent is the one of the cells' places; cleared whenever the places or
    // the box change otherwise.
    bool mFootprintMeasured = false;
    std::vector<cVYRLotBaseTextureCell> mCells;
};
