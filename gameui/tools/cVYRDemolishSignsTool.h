#pragma once

#include "gameui/cVYRViewInputControl.h"

class cIVYRPropOccupant;
class cVYRSignOrDecalFilter;

constexpr Uint32 kVYRDemolishSignsToolID = 0xcbcc987e;

// Takes signposts and ground labels out of the city with a click, marking the one under the
// pointer as it moves.
class cVYRDemolishSignsTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kCursorId = 0x8bd4b428;
    static constexpr Uint32 kSoundRemoved = 0x8a5ec047;
    // A label's opacity while hovered and after.
    static constexpr Float32 kHoverAlpha = 0.7f;
    static constexpr Float32 kRestAlpha = 0.5f;

    cVYRDemolishSignsTool();

    bool Init() override;
    bool Shutdown() override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // Without a new reference; null when none.
    cIVYRPropOccupant* GetHovered() const { return mpHovered.get(); }

protected:
    ~cVYRDemolishSignsTool() override;

private:
    // The sign or label under the pixel; labels have no render object and are found on the
    // ground.
    cKWRefPtr<cIVYRPropOccupant> _Pick(Sint32 x, Sint32 y) const;
    void _SetHovered(cIVYRPropOccupant* prop);
    static void _SetHoverLook(cIVYRPropOccupant* prop, bool on);

    cKWRefPtr<cVYRSignOrDecalFilter> mpFilter;
    cKWRefPtr<cIVYRPropOccupant> mpHovered;
};
