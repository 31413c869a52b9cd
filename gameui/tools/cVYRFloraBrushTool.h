#pragma once

#include "audio/game/cVYRAudioCOMDirector.h"

#include "gameui/cVYRViewInputControl.h"

class cIVYRFloraSimulator;

constexpr Uint32 kVYRFloraBrushToolID = 0x26d7881c;

// Plants flora of one type: a click plants one plant under the pointer, and a drag with the
// left button held plants one at every point the pointer passes, each paid for at the type's
// price. The idle tool shows the price, a stroke its running total.
class cVYRFloraBrushTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kCursorId = 0x66db057f;
    static constexpr Uint32 kPlantSound = 0x49dc0c90;
    static constexpr Uint32 kErrorSound = 0xaa62c9d5;
    // The sound system's commands that start a sound and place it.
    static constexpr Uint32 kSoundStart = kVYRSoundEventStart;
    static constexpr Uint32 kSoundPlace = kVYRSoundEventPlace;
    // The aura simulator's event for a new plant.
    static constexpr Uint32 kNewPlantAura = 1;

    explicit cVYRFloraBrushTool(Uint32 floraType);

    bool Init() override;
    bool Shutdown() override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    Uint32 GetFloraType() const { return mFloraType; }
    bool IsPainting() const { return mbPainting; }
    Sint64 GetUnitCost() const { return mUnitCost; }
    Sint64 GetStrokeTotal() const { return mStrokeTotal; }
    bool IsOutOfMoney() const { return mbOutOfMoney; }

protected:
    ~cVYRFloraBrushTool() override;

private:
    void _PlantAt(Float32 (&point)[3]);
    bool _Affordable() const;
    bool _PickGround(Sint32 x, Sint32 y, Float32 (&point)[3]) const;

    Uint32 mFloraType = 0;
    cKWRefPtr<cIVYRFloraSimulator> mpFlora;
    bool mbPainting = false;
    Sint64 mUnitCost = 0;
    Sint64 mStrokeTotal = 0;
    bool mbOutOfMoney = false;
};
