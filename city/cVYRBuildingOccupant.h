#pragma once

#include "city/cIVYRBuildingOccupant.h"
#include "city/cVYROccupant.h"

#include <cstddef>

class cPXFixedSizePool;

// A placed building: a world-space box standing on its bottom centre, quarter turns, a lit flag
// among bits that are carried unchanged, its construction completion and the key of its record
// in the building development simulator. Buildings come from a class-wide pool of pages.
class cVYRBuildingOccupant : public cIVYRBuildingOccupant, public cVYROccupant
{
public:
    static constexpr Uint16 kVersion = 2;
    // A page holds this many buildings: 8 KB where they are small enough, else the next
    // power of two that holds them.
    static constexpr Uint32 kBlocksPerPage = 88;
    static constexpr Uint32 kSmallestPageLog2 = 13;
    static constexpr Uint32 kReturnCount = 66;
    static constexpr Uint8 kLitBit = 1;

    cVYRBuildingOccupant();

    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    // The pool every building comes from, and the log2 size of its pages.
    static cPXFixedSizePool& GetPool();
    static Uint32 PoolPageLog2();

    // The creation function of the class directors: a building with a count of 0.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }

    cIVYROccupant* GetOccupant() override { return this; }
    Uint32 GetBuildingKey() const override { return mBuildingKey; }
    void SetBuildingKey(Uint32 key) override { mBuildingKey = key; }
    Uint32 ReservedQuery() const override { return 0; }
    void ReservedSet(Uint32) override {}
    void SetBoundingBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3]) override;
    const Float32& GetCompletion() const override { return mCompletion; }
    void SetCompletion(const Float32& completion) override { mCompletion = completion; }
    const sVYRBuildingRecord& GetBuildingRecord() const override;
    const cIKWString& GetBuildingDisplayName() const override;
    const cIKWString& GetBuildingExemplarName() const override;
    Sint32 GetOrientation() const override { return mOrientation; }
    bool SetOrientation(Sint32 quarterTurns) override;
    bool IsLit() const override { return (mLitFlags & kLitBit) != 0; }
    void SetLit(bool lit) override;
    void SetCustomName(const cIKWString& name) override;
    bool GetName(cIKWString& out) override;

    // The centre of the box's base.
    void GetPosition(Float32 (&position)[3]) const override;
    // Moves the box without resizing it.
    void SetPosition(Float32 x, Float32 y, Float32 z) override;
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    // Insertions and removals are followed by the building's own message.
    void PostOccupantMessage(Uint32 type, Uint32 data) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses every version but its own.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRBuildingOccupantCID; }

protected:
    ~cVYRBuildingOccupant() override;

private:
    Uint32 mBuildingKey = 0;
    Float32 mBoundsMin[3] = {};
    Float32 mBoundsMax[3] = {};
    Sint8 mOrientation = 0;
    Uint8 mLitFlags = 0;
    Float32 mCompletion = 1.0f;
};
