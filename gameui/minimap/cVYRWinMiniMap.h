#pragma once

#include "framework/cIKWMessageTarget.h"
#include "gameui/minimap/VYRMiniMapImage.h"
#include "gameui/minimap/cIVYRWinMiniMap.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <vector>

class cIKWBitmap;

// The ramps exemplar and its two colour properties.
constexpr Uint32 kVYRMiniMapRampsGroup = 0x690f693f;
constexpr Uint32 kVYRMiniMapRampsInstance = 0x8a356f2c;
constexpr Uint32 kVYRMiniMapLandRampProperty = 0xea3573af;
constexpr Uint32 kVYRMiniMapWaterRampProperty = 0x6b733233;
// Sent when an exemplar is saved in the game: word 1 its group, word 2 its instance.
constexpr Uint32 kVYRMessageExemplarChanged = 0xc53d10aa;

// The city screen's minimap: the whole city from above, terrain shaded by height and slope,
// water tinted by depth, zones in their colours and networks in light grey, turned with the
// view, with the outline of the ground the 3D view shows. A press or drag moves the camera.
// Work is deferred: messages mark 16 x 16-cell tiles dirty and the picture is rebuilt at most
// once a second. The data map window lays its painted views over it.
class cVYRWinMiniMap : public KWWin, public cIVYRWinMiniMap, public cIKWMessageTarget
{
public:
    cVYRWinMiniMap();
    cVYRWinMiniMap(cIKWWinMgr* manager, cKWKeyboardState* context);
    // Made by the class registry.
    static cIKWUnknown* Create();

    // 0xca318385 gives the minimap interface, every other id goes to the window.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }

    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool OnDraw() override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDownR(Sint32, Sint32, Uint32) override { return true; }
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseEnter(cIKWWin*) override;
    bool OnMouseLeave(cIKWWin*) override;

    // cIVYRWinMiniMap
    cIKWWin* GetWindow() override { return this; }
    void SetOverlayImage(cIKWBitmap* image) override;
    void SetAllZoneColours(Uint32 rgb) override;
    void ClearZoneColours() override;
    void SetZoneColour(Uint32 index, Uint32 rgb) override;
    Uint32 SetFlags(Uint32 mask, Uint32 value) override;
    void Refresh() override;

    // cIKWMessageTarget
    bool DoMessage(cIKWMessage* message) override;

    // Window-local pixels; the camera looks at the city point under them.
    void CentreCameraAt(Sint32 x, Sint32 y);
    void LoadColourRamps();
    void MarkCellRectDirty(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1);
    void MarkAllTilesDirty();
    // Recomputes the dirty tiles from the terrain and the zones into the image buffer.
    void RebuildDirtyTiles();

    Uint32 GetLayerFlags() const { return mLayerFlags; }
    Uint32 GetImageSize() const { return mImageSize; }
    Sint32 GetCellShift() const { return mCellShift; }
    bool IsAttached() const { return mbAttached; }
    bool IsDragging() const { return mbDragging; }
    bool IsContentDirty() const { return mbContentDirty; }
    bool IsRedrawPending() const { return mbRedrawPending; }
    Uint32 GetDirtyTiles(Uint32 row) const { return row < 16 ? mDirtyTiles[row] : 0; }
    Uint32 GetZoneColour(Uint32 index) const { return index < 16 ? mZoneColours[index] : 0; }
    const std::array<Uint32, 256>& GetLandRamp() const { return mLandRamp; }
    const std::array<Uint32, 256>& GetWaterRamp() const { return mWaterRamp; }
    const cVYRMiniMapBuffer& GetImageBuffer() const { return mImageBuffer; }
    cIKWBitmap* GetDisplaySurface() const { return mDisplaySurface.get(); }
    cIKWBitmap* GetOverlayImage() const { return mOverlayImage.get(); }
    bool GetMarkerBlink() const { return mbMarkerBlink; }

protected:
    ~cVYRWinMiniMap() override;

private:
    bool _CreateDisplaySurface();
    void _AttachToCity();
    void _FitBufferToCity();
    void _DetachFromCity();
    void _RegisterNetworkMessages();
    void _UnregisterNetworkMessages();
    void _OnNetworkOccupant(cIKWMessage& message, bool removed);
    void _DrawNetworkLayer();
    void _DrawViewOutline();
    void _DrawSituationMarker();
    bool _IsShownInTree();
    Uint32 _CameraRotation() const;

    Uint32 mLayerFlags = kMiniMapLayerZones | kMiniMapLayerNetworks | kMiniMapLayerViewOutline;
    Uint32 mImageSize = 0;
    Uint32 mCellsX = 0;
    Uint32 mCellsZ = 0;
    cKWRefPtr<cIKWBitmap> mDisplaySurface;
    cKWRefPtr<cIKWBitmap> mOverlayImage;
    Float32 mTickAccumulator = 0.0f;
    bool mbAttached = false;
    bool mbTilesDirty = false;
    bool mbContentDirty = false;
    bool mbRedrawPending = false;
    bool mbDragging = false;
    bool mbNetworkMessagesRegistered = false;
    bool mbMarkerBlink = false;
    // Whether the tick manager holds this target, so that no registration outlives the window.
    bool mbTickRegistered = false;
    Sint32 mCellShift = 0;
    std::array<Uint32, 16> mZoneColours{};
    cVYRMiniMapBuffer mImageBuffer;
    std::array<Uint32, 16> mDirtyTiles{};
    std::array<Uint32, 256> mLandRamp{};
    std::array<Uint32, 256> mWaterRamp{};
    std::vector<Uint32> mNetworkCells;
};
