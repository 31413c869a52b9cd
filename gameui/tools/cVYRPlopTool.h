#pragma once

#include "gameui/cVYRViewInputControl.h"
#include "util/cPXString.h"

#include <unordered_set>
#include <vector>

class cIVYRBuildingDevelopmentSimulator;
class cIVYREffect;
class cIVYRLotConfiguration;
class cIVYRLotConfigurationManager;
class cIVYROccupant;
class cIVYRPropOccupant;

constexpr Uint32 kVYRPlopToolID = 0x88f154fb;
// The view's placement commands select the plop tool with this tool class and a lot id.
constexpr Uint32 kVYRPlopToolClass = 0x6a2b245f;
// Posted by the tool's own coverage effect of a placed building when it ends.
constexpr Uint32 kVYRMessagePlopModeEffectDone = 0x49d5b83f;
// The effect descriptions were read anew.
constexpr Uint32 kVYRMessageEffectsReloaded = 0xc9f775bb;

// Places a lot whole: a lot configuration set down where the player points, turned by the
// player or towards the best road, tested for room and cost, and on a click cleared, rezoned,
// created, developed with its building and paid for. The tool stays for the next placement
// until its allowance runs out. Its geometry, preview and choice lists live in files of their
// own.
class cVYRPlopTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kModeLot = 0;
    static constexpr Uint32 kModeBuilding = 1;
    static constexpr Uint32 kCursorInvalid = 0x88e70b76;
    static constexpr Uint32 kCursorValid = 0x417ee36b;
    static constexpr Uint32 kToolTipId = 0xe9c877fa;
    static constexpr Uint32 kTextGroup = 0x0a419226;
    static constexpr Sint64 kUnsetCost = -100000;
    static constexpr Uint32 kErrorSound = 0xaa62c9d5;
    static constexpr Sint32 kPlacementAllowance = 1000;
    // The view's commands that turn the lot.
    static constexpr Uint32 kCommandRotateLotCW = 0x6a935cd5;
    static constexpr Uint32 kCommandRotateLotCCW = 0x6a935cd1;
    // The rotate keys evaluate the candidate with exactly this modifier word.
    static constexpr Uint32 kFlagKeepRotation = 0x100;
    // The lots that sit on a straight piece of their network.
    static constexpr Uint32 kRoadPieceLot = 0xebf9a440;
    static constexpr Uint32 kHighwayPieceLot = 0x8bf9b356;
    static constexpr Uint32 kAvenuePieceLot = 0xabf9a45c;
    static constexpr Uint32 kGroundHighwayPieceLot = 0x2bf9b222;
    // Road, street, avenue and one-way road: the networks a lot fronts on.
    static constexpr Uint32 kFrontageNetworks = 0x449;
    // Road, highway, avenue and ground highway: the networks that carry piece lots.
    static constexpr Uint32 kPieceNetworks = 0x1045;
    static constexpr Uint32 kSurfaceNetworks = 0x1f4f;
    // The demolition's test of a lot's cells: whole-area and lot-driven options.
    static constexpr Uint32 kClearMode = 0x2800;
    static constexpr Uint32 kClearModeLayer242 = 0x800;

    // Mode 0 places lots, 1 buildings; the lot configuration and building are ids, 0 for none.
    cVYRPlopTool(Uint32 mode, Uint32 lotConfigurationId, Uint32 buildingId, bool includeHidden);

    // The footprint image of a lot of w x d cells: a transparent square of side pixels (ARGB,
    // row by row) holding the lot's rectangle in white, a 2 pixel opaque border round an
    // inside of alpha 0xaa; size is the world side the square covers.
    static std::vector<Uint32> MakeFootprintImage(Uint32 w, Uint32 d, Float32 cellSize,
                                                  Sint32& side, Float32& size);

    // Fails, having shut down again, in building mode when no lot holds the chosen building.
    bool Init() override;
    bool Shutdown() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseLeave() override;
    // Answers false to every message, as the others that listen to them must see them too.
    bool DoControlMessage(cIKWMessage* message) override;

    // Clears, rezones, creates, develops and pays for the current lot at the world position;
    // the cells it took. Refused before anything changes unless the cells are free, allowed
    // and paid for.
    bool PlaceLot(const Float32 (&position)[3], Uint32 rotation, bool playEffects,
                  Sint32 (&rect)[4]);
    // Whether the current lot may go at the position: its cells, whether they lie in the map,
    // its price, the lot manager's rating and the message for the player.
    bool EvaluatePlacement(const Float32 (&position)[3], Uint32 rotation, Sint32 (&rect)[4],
                           bool& inBounds, Sint64& cost, Uint32& rating, cPXString& message);
    // Another lot to place; the preview is built anew for it.
    void SetLotConfiguration(Uint32 id);

    // The "Lot Plop" and "Building Selection" lists: the picked id, or current without a pick.
    Uint32 ChooseLotConfiguration(Uint32 current);
    Uint32 ChooseBuilding(Uint32 current);

    Uint32 GetMode() const { return mMode; }
    Uint32 GetLotConfigurationId() const { return mLotConfigurationId; }
    Uint32 GetBuildingId() const { return mBuildingId; }
    Uint32 GetSelectedRotation() const { return mSelectedRotation; }
    void SetSelectedRotation(Uint32 rotation) { mSelectedRotation = rotation & 3u; }
    Uint32 GetEffectiveRotation() const { return mEffectiveRotation; }
    // 0, or the view layer 10 or 242 that the tool's building switches on.
    Uint32 GetDisplayLayer() const { return mDisplayLayer; }
    void SetDisplayLayer(Uint32 layer) { mDisplayLayer = layer; }
    Sint64 GetBuildingBaseCost() const { return mBuildingBaseCost; }
    Sint64 GetCandidateCost() const { return mCandidateCost; }
    Sint32 GetPlacementsLeft() const { return mPlacementsLeft; }
    Uint32 GetPlopModeFlags() const { return mPlopModeFlags; }
    Float32 GetCoverageRadius() const { return mCoverageRadius; }
    bool IsPlopModeEffectPlaying() const { return mbPlopModeEffectPlaying; }
    bool IsPreviewValid() const { return mbPreviewValid; }
    bool IsPreviewShown() const { return mbPreviewShown; }
    bool IsNetworkPieceMode() const { return mbNetworkPieceMode; }
    const cPXString& GetToolTipText() const { return mToolTip; }
    // World units, inclusive; (0, 0, -1, -1) when empty.
    const Sint32 (&GetLastPlacedArea() const)[4] { return mLastPlacedArea; }
    const std::unordered_set<Uint32>& GetCandidateLots() const { return mCandidateLots; }
    const std::vector<Uint32>& GetCandidateBuildings() const { return mCandidateBuildings; }
    size_t GetGhostPropCount() const { return mGhostProps.size(); }
    Float32 GetFootprintSize() const { return mFootprintSize; }
    size_t GetSelectionPoolSize(bool blue) const
    {
        return blue ? mBlueSelections.size() : mRedSelections.size();
    }

    // The cells the current lot covers at the rotation around the world point (x, z), and the
    // point snapped to the lot's centre; whether they lie in the map.
    bool ComputeLotCellRect(Uint32 rotation, Float32 x, Float32 z, Float32& snappedX,
                            Float32& snappedZ, Sint32 (&rect)[4]) const;
    // The rotation to place with: the selected one, unless another fronts a road where it does
    // not or scores more than 4 better. Writes the snapped point; whether any rotation fits.
    bool ChooseOrientation(cIVYRLotConfiguration* configuration, Float32 (&position)[3],
                           Uint32& rotation, Sint32 (&rect)[4]);
    // The roads along the front edge: 4 an avenue, 2 a road, 1 a street or one-way road.
    Sint32 ScoreRoadFrontage(const Sint32 (&rect)[4], Uint32 rotation) const;
    // Whether the demolition could clear the cells; the price when asked.
    bool CanClearLotArea(const Sint32 (&rect)[4], Sint64* cost) const;
    // A piece lot on the straight piece under the position: its id, rotation and cells.
    bool SnapToNetworkPiece(Uint32& lotId, Uint32& rotation, Float32 (&position)[3],
                            Sint32 (&rect)[4]) const;
    // No piece of another network within maxSteps connected steps of the rect's pieces.
    bool IsNetworkPieceIsolated(const Sint32 (&rect)[4], Uint32 maxSteps, Uint32 type) const;

protected:
    ~cVYRPlopTool() override;

private:
    cIVYRLotConfiguration* _LotConfiguration() const;
    // The building the base cost is read for: the chosen one, else the lot's first.
    Uint32 _CostBuilding();
    void _ShowToolTip(const cPXString& text);
    void _RegisterMessages(bool on);
    // Where the preview stands; a placement moves it out of the way.
    void UpdatePreview(bool valid, bool show, const Float32 (&position)[3]);
    void BuildPreview();
    void ReleasePreview();
    // Drops the footprint and arrow, which the next preview update makes anew.
    void _DropFootprintEffects();
    void _PlayPlacementEffects(const Float32 (&position)[3], Uint32 cells);
    // A placed water building or subway station gets its connection at the lot's centre cell.
    void _ConnectUnderground(cIVYROccupant* building, const Sint32 (&rect)[4], Float32 height);
    void _RefreshPlopModes();
    // Display layer and placements left, from the properties of the lot's building.
    void _ApplyBuildingRules(cIVYROccupant* building);
    // The coverage of the building's kind: flags, radius and effect names.
    void _ApplyCoverageKinds(cIVYROccupant* building);
    // A prop of the lot shown with the ghost building, at its place in the lot.
    struct sGhostProp
    {
        Uint8 rotation;
        Float32 offset[3];
        cKWRefPtr<cIVYRPropOccupant> prop;
    };
    // Sets the ghost and its props where the candidate stands, turned with the lot, or takes
    // them away.
    void _PositionGhost(const Float32 (&position)[3], bool show);
    void _PositionGhostPart(cIVYRPropOccupant* prop, Uint8 rotation, const Float32 (&offset)[3],
                            const Float32 (&position)[3], bool show);
    // The blue and red rectangles of the lot's selection areas at the candidate.
    void _UpdateLotSelections(const Float32 (&position)[3]);
    // Stops the selections of both pools; emptied also lets go of them.
    void _StopSelections(bool emptied);

    Uint32 mMode;
    Uint32 mLotConfigurationId;
    Uint32 mBuildingId;
    bool mbIncludeHidden;
    Uint32 mSelectedRotation = 0;
    Uint32 mEffectiveRotation = 0;
    Uint32 mDrawnRotation = 0xffffffffu;
    Sint32 mLastMouse[2] = {0, 0};
    cKWRefPtr<cIVYRLotConfigurationManager> mpLots;
    std::unordered_set<Uint32> mCandidateLots;
    cKWRefPtr<cIVYRBuildingDevelopmentSimulator> mpBuildings;
    std::vector<Uint32> mCandidateBuildings;
    Sint32 mLastPlacedArea[4] = {0, 0, -1, -1};
    Float32 mPreviewPosition[3] = {0.0f, -3.4028235e38f, 0.0f};
    bool mbPreviewValid = false;
    bool mbPreviewShown = false;
    cPXString mToolTip;
    // Preview.
    cKWRefPtr<cIVYREffect> mpLocalGrid;
    cKWRefPtr<cIVYREffect> mpFootprint;
    cKWRefPtr<cIVYREffect> mpArrow;
    // Pools of selection effects, reused while the candidate moves.
    std::vector<cKWRefPtr<cIVYREffect>> mBlueSelections;
    std::vector<cKWRefPtr<cIVYREffect>> mRedSelections;
    // The ghost of the lot's building, a prop made from the building's exemplar.
    cKWRefPtr<cIVYRPropOccupant> mpGhostProp;
    cKWRefPtr<cIVYROccupant> mpGhost;
    std::vector<sGhostProp> mGhostProps;
    Uint8 mBuildingRotation = 0;
    // From the lot's centre, in the lot's own orientation.
    Float32 mBuildingOffset[3] = {};
    // The world side of the square the footprint covers, and its image.
    Float32 mFootprintSize = 0.0f;
    std::vector<Uint32> mFootprintImage;
    Float32 mCoverageRadius = 0.0f;
    // 1 police, 2 fire, 4 health, 8 education.
    Uint32 mPlopModeFlags = 0;
    cPXString mPlopModePlacedEffect;
    cPXString mPlopModeCursorEffectName;
    cKWRefPtr<cIVYREffect> mpPlopModeCursor;
    bool mbPlopModeEffectPlaying = false;
    Sint64 mBuildingBaseCost = kUnsetCost;
    // The building's price is negative: no candidate is offered.
    bool mbCostRefused = false;
    Sint64 mCandidateCost = kUnsetCost;
    Uint32 mDisplayLayer = 0;
    bool mbNetworkPieceMode = false;
    Sint32 mPlacementsLeft = kPlacementAllowance;
};
