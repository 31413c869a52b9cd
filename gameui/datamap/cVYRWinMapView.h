#pragma once

#include "city/cIVYROccupant.h"
#include "city/cIVYRZurGrid.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cIKWMessageTarget.h"
#include "gameui/datamap/VYRMapRaster.h"
#include "gameui/datamap/cIVYRWinMapView.h"
#include "ui/window/KWWinGen.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <array>
#include <list>
#include <map>
#include <vector>

class cIKWBitmap;
class cIKWPropertyHolder;
class cIVYRCustomView;
class cIVYREffect;
class cIVYROccupant;
class cIVYROccupantFilter;
class cVYRMapViewOccupantFilter;
class cIVYRCrimeSimulator;
class cIVYRTrafficSimulator;
class cIVYRWinMiniMap;
class cVYRGridOverlay;

// Where data view definitions live: exemplars of this group, instance base + view.
constexpr Uint32 kVYRDataViewGroup = 0x690f693f;
constexpr Uint32 kVYRDataViewInstanceBase = 0x4a0b6800;
// The group of the legend's texts.
constexpr Uint32 kVYRDataViewTextGroup = 0x6a231eaa;
// The window ids of the panel the window drives, under its parent.
constexpr Uint32 kVYRMapPanelID = 0x8a2871b2;
constexpr Uint32 kVYRMapPanelCollapsedID = 0x8a2871b1;
constexpr Uint32 kVYRMapLegendID = 0xaa32bcd4;
constexpr Uint32 kVYRMapGroupsID = 0xaa32bcd5;
constexpr Uint32 kVYRMapLegendFrameID = 0x8a2871c3;
constexpr Uint32 kVYRMapPoliceExtraID = 0x8a2871c4;
constexpr Uint32 kVYRMapTrafficExtraID = 0xcb72f247;
constexpr Uint32 kVYRMapLegendTitleID = 0x8a909d6a;
constexpr Uint32 kVYRMapLegendLabelBase = 0x8a909e00;
constexpr Uint32 kVYRMapLegendSwatchBase = 0x8a909e10;
constexpr Uint32 kVYRMapLegendRows = 9;
// The kind of the animated traffic flow map, which redraws four times a second.
constexpr Uint32 kVYRMapKindTrafficFlow = 76;
// The development kinds, one per development code, shown by the view's development mode.
constexpr Uint32 kVYRMapKindDevelopmentFirst = 64;
constexpr Uint32 kVYRMapKindDevelopmentCount = 12;

// A building a data view points out: its coverage radius in world units (0 draws no ring) and
// where it stands. The crime hot spot's entry has no building.
struct sVYRMapHighlight
{
    cKWRefPtr<cIVYROccupant> occupant;
    // The view's effect over the building, while it is highlighted.
    cKWRefPtr<cIVYREffect> effect;
    Float32 radius = 0.0f;
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
};
using tVYRMapHighlights = std::map<cIVYROccupant*, sVYRMapHighlight>;

// The city screen's data map window: one data view at a time (land value, pollution, police and
// the other simulators' maps) painted into the minimap and laid as coloured cells on the 3D
// ground. A view is an exemplar that names its map kind, colours and legend. The window itself
// stays out of sight: it works through the panel and legend windows beside it under its parent.
// Redraws wait for the view's map-changed message and come at most once a second.
class cVYRWinMapView : public KWWinGen, public cIVYRWinMapView, public cIKWMessageTarget
{
public:
    cVYRWinMapView();
    // Made by the window-class factory; answers its generic window interface.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWinGen::AddRef(); }
    Uint32 Release() override { return KWWinGen::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    // The panel, not the window, is shown and hidden.
    void Show() override;
    void Hide() override;
    bool IsVisible() override;

    // cIVYRWinMapView
    void SetBaseView(Uint32 view) override;
    void PushView(Uint32 view) override;
    void RemoveView(Uint32 view) override;

    // cIKWMessageTarget
    bool DoMessage(cIKWMessage* message) override;

    void RefreshView();
    // Loads and applies the view's definition; false while no city is ready or when the
    // definition is missing (the previous view then stays).
    bool SelectView(Uint32 view);
    // Paints the current kind into the minimap and the ground overlay (the window's own
    // Redraw is the toolkit's).
    void RedrawMap();
    void UpdateLegend(Uint32 view);
    // The view's highlighted buildings collected again from their simulator; true when the set
    // changed. Each building's highlight is switched as it joins or leaves the set.
    bool CollectHighlights();
    void AddHighlight(cIVYROccupant* occupant, Float32 radius);
    bool MergeHighlights();
    void StartHighlightVisual(sVYRMapHighlight& entry);
    // The occupant filter a view's definition asks for.
    static cKWRefPtr<cVYRMapViewOccupantFilter>
    MakeViewFilter(const cIKWPropertyHolder* properties);
    const tVYRMapHighlights& GetHighlights() const { return mCurrentHighlights; }
    Uint32 GetHighlightKind() const { return mHighlightKind; }
    // The minimap's zone colours for the city view's zone display.
    void SetTargetZoneColours();

    Uint32 GetEffectiveView() const;
    Uint32 GetMapKind() const { return mMapKind; }
    Uint32 GetSelectedView() const { return mSelectedView; }
    Uint32 GetBaseView() const { return mBaseView; }
    Uint32 GetMainView() const { return mMainView; }
    Uint32 GetValueRange() const { return mValueRange; }
    Uint64 GetScaleU16() const { return mScaleU16; }
    Sint64 GetScaleS16() const { return mScaleS16; }
    bool IsSmoothing() const { return mbSmoothing; }
    bool IsFootprintAveraging() const { return mbFootprintAveraging; }
    bool IsDirty() const { return mbDirty; }
    bool IsCityReady() const { return mbCityReady; }
    bool IsShown() const { return mbShown; }
    bool IsPoliceExtra() const { return mbPoliceExtra; }
    Uint32 GetLastRedraw() const { return mLastRedraw; }
    Uint32 GetRingColour() const { return mRingColour; }
    Uint32 GetFootprintColour() const { return mFootprintColour; }
    const std::array<Uint32, 256>& GetPalette() const { return mPalette; }
    const std::array<Uint32, 256>& GetPremultipliedPalette() const { return mPremultiplied; }
    const std::vector<Uint32>& GetRegisteredMessages() const { return mRegisteredMessages; }
    const std::vector<Uint8>& GetTrafficTypes() const { return mTrafficTypes; }
    const std::list<Uint32>& GetViewStack() const { return mViewStack; }
    cVYRGridOverlay* GetGroundOverlay() const { return mGroundOverlay.get(); }

    // The palette index of a 16-bit cell under the view's scales.
    static Uint8 IndexOfUint16(Uint16 value, Uint64 scale);
    static Uint8 IndexOfSint16(Sint16 value, Sint64 scale);
    static Uint8 IndexOfFloat32(Float32 value);
    // The traffic of a query type (a travel type's class) through the cell.
    static Float64 GetTrafficAmount(const cIVYRTrafficSimulator& traffic, Uint32 query, Sint32 x,
                                    Sint32 z);
    // The traffic flow map's dot phase, 0 to 15, one step per paint.
    static Uint32 GetTrafficFlowPhase() { return sTrafficFlowPhase; }

protected:
    ~cVYRWinMapView() override;

private:
    cIKWWin* _Root();
    cKWRefPtr<cIVYRWinMiniMap> _MapTarget();
    void _ShowChild(Uint32 id, bool show);
    bool _IsChildVisible(Uint32 id);
    void _RegisterMapMessages();
    void _UnregisterMapMessages();
    void _ApplyDefinition(const cIKWPropertyHolder* properties);
    void _ApplyPalette(const cIKWPropertyHolder* properties);
    void _DropViewLink();
    void _SetTickBand(Uint32 band);

    // Painting, one per element type; each ends in the byte painter.
    void _PaintUint8(const tVYRMapGridU8& grid, cIKWBitmap* image, Float32 sx, Float32 sz);
    void _PaintSint8(const tVYRMapGridS8& grid, cIKWBitmap* image, Float32 sx, Float32 sz);
    void _PaintUint16(const cIVYRZurGridUint16* grid, cIKWBitmap* image);
    void _PaintSint16(const cIVYRZurGridSint16* grid, cIKWBitmap* image);
    // False when the kind's record is missing: nothing is handed to the minimap then.
    bool _PaintKind(cIKWBitmap* image);
    bool _PaintDevelopment(cIKWBitmap* image);
    void _PaintTrafficFlow(cIKWBitmap* image);
    // The icons of the crimes of the month over their cells, turned against the view.
    void _DrawCrimeIncidents(cIVYRCrimeSimulator& crime, cIKWBitmap* image);
    // The cell rectangles of the lots whose kind bit is in the footprint mask.
    std::vector<KWRect> _MaskFootprints() const;
    // The highlighted buildings' footprints and coverage rings over the painted grid.
    void _DrawHighlights(cIKWBitmap* image);
    void _ClearHighlights();
    void _InstallViewFilter(cIVYROccupantFilter* filter);
    void _ClearGroundCells();

    // Panel
    bool _OnControl(Uint32 id);
    void _SelectMainView(Uint32 button, Uint32 view);
    void _SelectDevelopmentView(Uint32 button, Uint32 view);
    void _SelectTrafficView(Uint32 button, Uint32 view);
    void _ShowLayout(Uint32 layout);

    bool mbInitialised = false;
    bool mbMessagesRegistered = false;
    cKWRefPtr<cVYRGridOverlay> mGroundOverlay;
    bool mbOverlayEnabled = true;
    bool mbOverlayAdded = false;
    bool mbCityReady = false;
    bool mbTickRegistered = false;
    Uint32 mTickBand = 0;
    Uint32 mMapKind = 0;
    Uint32 mDevelopmentMode = 3;
    std::array<Uint32, 256> mPalette{};
    std::array<Uint32, 256> mPremultiplied{};
    bool mbSmoothing = false;
    bool mbFootprintAveraging = false;
    Uint32 mFootprintMask = 0;
    Uint32 mValueRange = 256;
    Uint64 mScaleU16 = 256;
    Sint64 mScaleS16 = 256;
    Uint32 mHighlightKind = 0;
    cPXString mEffectName;
    Uint32 mFootprintColour = 0;
    Uint32 mRingColour = 0;
    Uint32 mDevelopmentView = 99;
    Uint32 mTrafficView = 76;
    Uint32 mMainView = 0;
    Uint8 mTrafficCountMode = 0;
    std::vector<Uint8> mTrafficTypes;
    bool mbPoliceExtra = false;
    std::vector<Uint32> mRegisteredMessages;
    std::list<Uint32> mViewStack;
    Uint32 mSelectedView = 0;
    cKWRefPtr<cIVYRCustomView> mViewLink;
    Uint32 mBaseView = 0;
    bool mbShown = false;
    bool mbDirty = false;
    Uint32 mLastRedraw = 0;
    cKWRefPtr<cIVYRZurGridSint16> mDevelopmentGrid;
    tVYRMapHighlights mCurrentHighlights;
    tVYRMapHighlights mNewHighlights;
    static Uint32 sTrafficFlowPhase;
};
