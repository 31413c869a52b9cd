#pragma once

#include "gameui/cVYRViewInputControl.h"
#include "gameui/commands/cVYRScriptCommandSet.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"

#include <memory>

class cPXRectBitGrid;
class cVYRView3DWin;
class cVYRViewInputControl;

constexpr Uint32 kCommandID_PlaceNetwork = 0xcbade58e;
constexpr Uint32 kCommandID_PlaceNetworkIntersection = 0x2badf573;
constexpr Uint32 kCommandID_PlaceLot = 0x2bb48d26;
constexpr Uint32 kCommandID_PlaceZone = 0xebb48d31;
constexpr Uint32 kCommandID_Demolish = 0x2bb48d41;
constexpr Uint32 kCommandID_GetViewTarget = 0x0bb9853c;
constexpr Uint32 kCommandID_SetViewTarget = 0x8bb756a4;

// A replayed drag reaches the network tool as the player's does: for the drag's length the
// type's tool is the current city view's current control, over whatever tool the player had,
// and Finish takes off what it made, and only that, so that the player's tool is current again.
class cVYRScriptedNetworkDrag
{
public:
    explicit cVYRScriptedNetworkDrag(Uint32 type);
    cVYRScriptedNetworkDrag(const cVYRScriptedNetworkDrag&) = delete;
    cVYRScriptedNetworkDrag& operator=(const cVYRScriptedNetworkDrag&) = delete;
    ~cVYRScriptedNetworkDrag();

    void Finish();
    // The tool the drag made current; null when there was no view or no tool of the type.
    cVYRViewInputControl* GetControl() const { return mpControl.get(); }

private:
    cVYRView3DWin* mpView = nullptr;
    cKWRefPtr<cVYRViewInputControl> mpControl;
};

// Scripts and command lines build in the open city and move its view with these: networks
// between two cells, lots, zones and demolition over sets of cell rectangles, and the camera's
// target. Every tool a command makes lives only for that command.
class cVYRCityCommands final : public cVYRScriptCommandSet
{
public:
    cVYRCityCommands();

    // The cells of the rectangle of four arguments at first and of the further groups of four
    // that follow while a group starts below first + 64, up to the first group whose right or
    // bottom is not beyond its left or top. Rectangles are cut to the city's cells before any
    // grid is made. Null when the first rectangle is inverted or no cell lies in the city.
    static std::unique_ptr<cPXRectBitGrid> CollectCells(const cKWCommandParameters* input,
                                                        Uint32 first, const KWRect& cityCells);

protected:
    void DoCommand(Uint32 commandId, const cKWCommandParameters* input,
                   cKWCommandParameters* output) override;

private:
    Sint32 _PlaceNetwork(const cKWCommandParameters* input);
    Sint32 _PlaceLot(const cKWCommandParameters* input);
    Sint32 _PlaceZone(const cKWCommandParameters* input, cKWCommandParameters* output);
    Sint32 _Demolish(const cKWCommandParameters* input, cKWCommandParameters* output);
    Sint32 _GetViewTarget(const cKWCommandParameters* input, cKWCommandParameters* output);
    Sint32 _SetViewTarget(const cKWCommandParameters* input);
};

// Replays a left-button drag on the screen from the centre of cell (x1, z1) to that of (x2, z2)
// through the cursor automation commands, with the view centred on the first cell. Does nothing
// without the command server, the terrain, the camera or the view transform.
void VYRScriptedDrag(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);
