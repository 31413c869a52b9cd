/*
 * Shows what the plop tool would place before the player commits: ghosts of the building and its
 * marked props, a footprint, a direction arrow, a coverage effect and coloured selections over the
 * lot's constraint cells. BuildPreview creates the ghosts and derives coverage and placement
 * limits from the building's properties, then UpdatePreview moves everything to a candidate
 * position or hides it. The ghosts and effects live in members that BuildPreview fills only while
 * they are empty, so ReleasePreview has to run before another lot is previewed.
 * _PlayPlacementEffects stands apart: it starts one-off effects for a placement, using the
 * coverage name and radius found earlier.
 */
#include "gameui/tools/cVYRPlopTool.h"

#include "city/VYRCityGlobals.h"
#include "city/VYRLotRotation.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "effects/cIVYREffectsManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cityview/cVYRPlopModeRegistry.h"
#include "render/view/VYRLocalGrid.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "terrain/cITRNCellOverlay.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// A quarter turn in radians, about half of pi. Multiplied by a rotation of 0 to 3 it gives the
// angle for PreviewTurn, so rotation 2 yields 3.14159.
constexpr Float32 kPreviewQuarterTurn = 1.570795f;
// The ghost's occupant flags and the properties that mark it as one.
constexpr Uint8 kPreviewGhostFlag = 0x10;
constexpr Uint8 kPreviewInsertedFlag = 0x01;
constexpr Uint32 kPreviewGhostProperties[] = {0x029244db, 0x29f013e6};
// A prop of the lot shows with the ghost when this Bool property is true.
constexpr Uint32 kPreviewGhostPropProperty = 0x4a89fcf3;
// The view layers a building's group switches on.
constexpr Uint32 kPreviewGroupLayer10 = 0x1401;
constexpr Uint32 kPreviewGroupLayer242 = 0x1302;
// The building properties that limit how often the tool places it.
constexpr Uint32 kPreviewOncePropertyUint32 = 0xea2e078b;
constexpr Uint32 kPreviewOncePropertyBool = 0xea3209f8;
constexpr Uint32 kPreviewCountedProperty = 0x0bd86fd3;
constexpr Sint32 kPreviewCountedAllowance = 16;

cIVYREffectsManager* PreviewEffects()
{
    return VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
}

cIVYRPropManager* PreviewProps()
{
    return VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
}

void PreviewStop(const cKWRefPtr<cIVYREffect>& effect)
{
    if (effect && effect->IsRunning())
        effect->Stop(0);
}

// Stops first and releases second, because dropping this reference need not end an effect that the
// effects manager keeps running.
void PreviewStopAndRelease(cKWRefPtr<cIVYREffect>& effect)
{
    PreviewStop(effect);
    effect.Reset();
}

// A turn about the vertical axis by the angle, stored row by row.
void PreviewTurn(cVYRModelTransform& placement, Float32 angle)
{
    const Float32 c = std::cos(angle), s = std::sin(angle);
    // For one quarter turn c is about 0 and s about 1, so the rows become (0, 0, 1), (0, 1, 0) and
    // (-1, 0, 0). The middle row leaves heights alone.
    const Float32 rows[3][3] = {{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            placement.rotation[i][j] = rows[i][j];
}

// The scale flag is added only for a scale other than 1. The rotation is not filled here, so a
// caller that passes kRotationSet in kind has to call PreviewTurn on the result before placing an
// effect with it.
cVYRModelTransform PreviewPlacement(Uint8 serial, Uint8 kind, const Float32 (&position)[3],
                                    Float32 scale)
{
    cVYRModelTransform placement;
    placement.serial = serial;
    placement.kind = kind;
    if (scale != 1.0f)
        placement.kind |= cVYRModelTransform::kScaleSet;
    std::copy(position, position + 3, placement.translation);
    placement.scale = scale;
    return placement;
}

// Falls back to 16 units when there is no terrain or it reports no positive size, so the lot
// offsets and the footprint never collapse to zero for want of a cell size.
Float32 PreviewCellSize()
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    return terrain && terrain->GetCellSize() > 0.0f ? terrain->GetCellSize() : 16.0f;
}

// UpdatePreview hides the tool's local grid while this is true, so that it does not lie over the
// terrain's cell overlay. Without a terrain or an overlay the local grid shows.
bool PreviewGridShown()
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    const cITRNCellOverlay* cells = terrain ? terrain->GetCellOverlay() : nullptr;
    return cells && cells->HidesControlOverlay();
}

} // namespace

// Works in three independent steps, each guarded by its own empty member: the building ghost, the
// prop ghosts and the footprint image. Calling it again for the same lot therefore retries only
// what is still missing, such as a ghost that could not be created the first time.
void cVYRPlopTool::BuildPreview()
{
    cIVYRLotConfiguration* configuration = _LotConfiguration();
    if (!configuration)
        return;
    Uint32 w = 0, d = 0;
    configuration->GetSize(w, d);
    const Float32 s = PreviewCellSize();
    const cVYRLotObject* object = configuration->GetBuildingObject();
    cIVYRPropManager* props = PreviewProps();
    if (!mpGhost && object && mpBuildings && props)
    {
        mBuildingRotation = object->rotation;
        // Lot objects are measured from the lot's corner, while the ghost is placed about the
        // lot's centre, so half the lot is taken off. On a lot 2 cells wide with 16-unit cells, an
        // object at x 8 gets the offset 8 - 16 = -8.
        mBuildingOffset[0] = object->x - static_cast<Float32>(w) * s / 2.0f;
        mBuildingOffset[1] = object->y;
        mBuildingOffset[2] = object->z - static_cast<Float32>(d) * s / 2.0f;
        // An id of the lot object can stand for a family, so the ids are expanded first and the
        // first building of the result serves as the ghost.
        std::vector<Uint32> buildings;
        for (const Uint32 id : object->ids)
            mpBuildings->AppendFamilyMembers(buildings, id);
        cKWPersistResourceKey key;
        cKWRefPtr<cIVYRPropOccupant> ghost;
        if (!buildings.empty() && mpBuildings->GetBuildingKey(buildings.front(), key) &&
            props->CreateProp(key, ghost.AsOutParam()) && ghost && ghost->GetOccupant())
        {
            // Both members refer to the same object through two interfaces: mpGhostProp to turn
            // and insert it, mpGhost to read its properties. They are set and released together.
            mpGhostProp = ghost;
            mpGhost = ghost->GetOccupant();
            mpGhost->SetFlags(kPreviewGhostFlag);
            for (const Uint32 id : kPreviewGhostProperties)
                SetPropertyBool(mpGhost->GetPropertyHolder(), id, true);
            _PositionGhost(mPreviewPosition, false);
            // Has to come before SetPlopModes below, which passes on the mPlopModeFlags worked out
            // here.
            _ApplyCoverageKinds(mpGhost);
            // The buildings of the service in hand show their coverage.
            if (cIVYRView3DWin* view = GetView())
                if (cVYRPlopModeRegistry* modes = view->GetPlopModeRegistry())
                    modes->SetPlopModes(mPlopModeFlags);
            _RefreshPlopModes();
            _ApplyBuildingRules(mpGhost);
        }
    }
    if (mGhostProps.empty() && props)
        for (const cVYRLotObject& part : configuration->GetObjects())
        {
            // Takes only props that name exactly one id and have bit 0 of their flags clear. An
            // object with several ids is passed over, not resolved to one of them.
            if (part.type != kVYRLotObjectProp || (part.flags & 1) != 0 || part.ids.size() != 1)
                continue;
            cKWRefPtr<cIVYRPropOccupant> prop;
            if (!props->IsPropID(part.ids[0]) ||
                !props->CreatePropByID(part.ids[0], prop.AsOutParam()) || !prop ||
                !prop->GetOccupant())
                continue;
            // The prop has to be created before it can be asked whether it shows, since the
            // marking property sits on the occupant. A prop that fails the test is never inserted
            // and is let go when the local reference ends.
            cIVYROccupant* occupant = prop->GetOccupant();
            occupant->SetFlags(kPreviewGhostFlag);
            bool shown = false;
            // Only props marked for it show with the ghost; the others go at once.
            if (!GetPropertyBool(occupant->GetPropertyHolder(), kPreviewGhostPropProperty, shown) ||
                !shown)
                continue;
            for (const Uint32 id : kPreviewGhostProperties)
                SetPropertyBool(occupant->GetPropertyHolder(), id, true);
            mGhostProps.push_back({part.rotation,
                                   {part.x - static_cast<Float32>(w) * s / 2.0f, part.y,
                                    part.z - static_cast<Float32>(d) * s / 2.0f},
                                   prop});
        }
    // The empty image also stands for an unset mFootprintSize, which UpdatePreview needs as the
    // footprint's scale. Clearing the image in ReleasePreview is what gets the size worked out
    // again for the next lot.
    if (mFootprintImage.empty())
    {
        Sint32 side = 0;
        mFootprintImage = MakeFootprintImage(w, d, s, side, mFootprintSize);
        // The effects take no texture, so the footprint image stays the tool's own.
    }
}

// Draws the lot centred in a square image whose side is a power of two from 16 to 256, and returns
// in size the world length that the whole square covers. A lot of 3 by 2 cells of 16 units is 48
// by 32, so side and size are both 64, with margins of 8 and 16 pixels.
std::vector<Uint32> cVYRPlopTool::MakeFootprintImage(Uint32 w, Uint32 d, Float32 cellSize,
                                                     Sint32& side, Float32& size)
{
    Sint64 wide = static_cast<Sint64>(static_cast<Float32>(w) * cellSize);
    Sint64 deep = static_cast<Sint64>(static_cast<Float32>(d) * cellSize);
    const Sint64 m = std::max(wide, deep);
    // Longer lots are shrunk to fit, keeping their proportions. A lot of 320 by 160 units becomes
    // 256 by 128 pixels, while size stays 320 so that the effect still covers the real ground.
    if (m > 256)
    {
        side = 256;
        wide = wide * 256 / m;
        deep = deep * 256 / m;
        size = static_cast<Float32>(m);
    }
    else
    {
        side = 16;
        while (side < m)
            side *= 2;
        size = static_cast<Float32>(side);
    }
    std::vector<Uint32> image(static_cast<size_t>(side) * static_cast<size_t>(side), 0u);
    const Sint64 x0 = (side - wide) / 2, z0 = (side - deep) / 2;
    // Right and bottom are exclusive and all edges are clipped to the image. A rectangle that is
    // empty or turned inside out, as the inner one is for a side under 4 pixels, draws nothing.
    const auto fill = [&](Sint64 left, Sint64 top, Sint64 right, Sint64 bottom, Uint32 pixel)
    {
        for (Sint64 z = std::max<Sint64>(top, 0); z < std::min<Sint64>(bottom, side); ++z)
            for (Sint64 x = std::max<Sint64>(left, 0); x < std::min<Sint64>(right, side); ++x)
                image[static_cast<size_t>(z * side + x)] = pixel;
    };
    fill(x0, z0, side - x0, side - z0, 0xffffffffu);
    // Overwrites the inside of the first fill, which leaves a border two pixels wide in the
    // stronger value.
    fill(x0 + 2, z0 + 2, side - x0 - 2, side - z0 - 2, 0xaaffffffu);
    return image;
}

// Tests police, fire, health and education in that order. The flags add up while the effect names
// and radius are replaced, so a building that is both a police and a fire station ends with flags
// 3 and the fire names. Only the flags are cleared at the start: a building of no kind keeps
// whatever names and radius were there, which is why ReleasePreview resets them.
void cVYRPlopTool::_ApplyCoverageKinds(cIVYROccupant* building)
{
    mPlopModeFlags = 0;
    const cIKWPropertyHolder* properties = building->GetPropertyHolder();
    Uint32 value = 0;
    // A later kind that applies takes over the names and the radius; no radius counts 32.
    const auto apply =
        [this](Uint32 flag, const char* placed, const char* cursor, bool found, Float32 radius)
    {
        mPlopModeFlags |= flag;
        mPlopModePlacedEffect.FromChar(placed);
        mPlopModeCursorEffectName.FromChar(cursor);
        mCoverageRadius = found ? radius : 32.0f;
    };
    if (auto* police =
            VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
        police && police->IsStation(building))
    {
        const Float32 factor = 0.5f;
        Float32 reach = 0.0f, radius = 0.0f;
        const bool found = police->GetRadiusForValue(building, &factor, &reach, &radius);
        apply(1, "PlopMode_Police_Plop", "PlopMode_Police_Inactive", found, radius);
    }
    if (auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
            kVYRSubsystemFireProtectionSimulator);
        fire && fire->IsFireStation(building))
    {
        const Float32 factor = 0.5f;
        Float32 reach = 0.0f, radius = 0.0f;
        const bool found = fire->GetCoverageDistance(building, &factor, &reach, &radius);
        apply(2, "PlopMode_Fire_Plop", "PlopMode_Fire_Inactive", found, radius);
    }
    auto* residential =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    const auto schoolOrHealth =
        [&](Uint32 flag, Uint32 property, const char* placed, const char* cursor)
    {
        // Only the presence of the property matters; the value read is not used.
        if (!GetPropertyUint32(properties, property, value))
            return;
        const Float32 factor = 0.7f;
        Float32 reach = 0.0f, radius = 0.0f;
        const bool found =
            residential && residential->GetBuildingCoverage(building, &factor, &reach, &radius);
        apply(flag, placed, cursor, found, radius);
    };
    schoolOrHealth(4, 0x091b42a2, "PlopMode_Health_Plop", "PlopMode_Health_Inactive");
    schoolOrHealth(8, 0x691b42b3, "PlopMode_Education_Plop", "PlopMode_Education_Inactive");
}

// Sets the display layer and the number of placements left. A building in neither group leaves
// mDisplayLayer as it was, and one in both gets 10.
void cVYRPlopTool::_ApplyBuildingRules(cIVYROccupant* building)
{
    if (building->IsInGroup(kPreviewGroupLayer10))
        mDisplayLayer = 10;
    else if (building->IsInGroup(kPreviewGroupLayer242))
        mDisplayLayer = 242;
    const cIKWPropertyHolder* properties = building->GetPropertyHolder();
    mPlacementsLeft = kPlacementAllowance;
    Uint32 once = 0;
    bool onceFlag = false;
    // The Uint32 property counts by being present, whatever its value, while the Bool property has
    // to be present and true.
    if (GetPropertyUint32(properties, kPreviewOncePropertyUint32, once) ||
        (GetPropertyBool(properties, kPreviewOncePropertyBool, onceFlag) && onceFlag))
        mPlacementsLeft = 1;
    Uint8 entry = 0;
    if (GetPropertyUint8(properties, kPreviewCountedProperty, entry))
    {
        // The traffic simulator answers 0 past the end of its table.
        const auto* traffic =
            VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
        const Uint32 counted = traffic ? traffic->GetFerryTerminalCount(entry) : 0;
        // Replaces either limit set above with what remains of 16: 5 already counted leave 11, and
        // 16 or more leave 0. The count is capped while still unsigned, so a large one cannot turn
        // the result negative.
        mPlacementsLeft = kPreviewCountedAllowance -
                          static_cast<Sint32>(std::min<Uint32>(counted, kPreviewCountedAllowance));
    }
}

void cVYRPlopTool::_PositionGhost(const Float32 (&position)[3], bool show)
{
    if (mpGhostProp)
        _PositionGhostPart(mpGhostProp, mBuildingRotation, mBuildingOffset, position, show);
    for (const sGhostProp& part : mGhostProps)
        _PositionGhostPart(part.prop, part.rotation, part.offset, position, show);
    // The ghosts' model parts have no tint for a valid or refused candidate.
}

// Brings one ghost part in line with the candidate. A hidden part is taken out of the prop manager
// but kept by the tool, so showing it again only inserts it. The inserted flag tells the two
// conditions apart, which makes repeated calls with the same arguments harmless.
void cVYRPlopTool::_PositionGhostPart(cIVYRPropOccupant* prop, Uint8 turn,
                                      const Float32 (&offset)[3], const Float32 (&position)[3],
                                      bool show)
{
    cIVYRPropManager* props = PreviewProps();
    cIVYROccupant* occupant = prop ? prop->GetOccupant() : nullptr;
    if (!occupant || !props)
        return;
    if (!show)
    {
        if (occupant->TestFlags(kPreviewInsertedFlag))
            props->RemoveProp(occupant);
        return;
    }
    const Float32 ox = offset[0], oz = offset[2];
    Float32 x = position[0], z = position[2];
    // Applies the offset from the lot's centre, turned a quarter for each step. With offset x -8,
    // z 4 and a candidate at x 100, z 200, rotations 0 to 3 give (108, 196), (104, 208), (92, 204)
    // and (96, 192).
    switch (mEffectiveRotation & 3u)
    {
        case 0:
            x -= ox, z -= oz;
            break;
        case 1:
            x += oz, z -= ox;
            break;
        case 2:
            x += ox, z += oz;
            break;
        default:
            x -= oz, z += ox;
            break;
    }
    // The part's own turn and the tool's add up and wrap at four: 3 + 2 gives 1.
    const auto rotation = static_cast<Sint32>((turn + mEffectiveRotation) & 3u);
    occupant->SetPosition(x, position[1], z);
    if (!occupant->TestFlags(kPreviewInsertedFlag))
    {
        // Position and orientation are both set before insertion, so the prop manager receives the
        // part as it should stand and no change message is needed.
        prop->SetOrientation(rotation);
        props->InsertProp(occupant);
        return;
    }
    // A shown ghost's models are made anew when it turns, and follow it when it moves.
    if (prop->GetOrientation() != rotation)
    {
        prop->SetOrientation(rotation);
        occupant->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    }
    if (auto* occupants =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager))
        occupants->MoveOccupant(occupant, true);
}

// Expects mbPreviewValid to hold the validity of the previous call. It is only read here, so the
// footprint, the arrow and the cursor all compare against the same earlier value, and the caller
// is the one to store the new value afterwards.
void cVYRPlopTool::UpdatePreview(bool valid, bool show, const Float32 (&position)[3])
{
    cIVYRLotConfiguration* configuration = _LotConfiguration();
    if (show)
    {
        VYRDrawLocalGridOverlay(mpLocalGrid, position);
        VYRSetOverlayVisible(mpLocalGrid, !PreviewGridShown());
        cIVYREffectsManager* effects = PreviewEffects();
        // The effect is scaled by the diameter, so a radius of 32 gives a scale of 64. The radius
        // is 0 after ReleasePreview, which keeps the effect from being placed until a building has
        // set its coverage.
        if (mpPlopModeCursor && mCoverageRadius > 0.0f)
        {
            mpPlopModeCursor->Place(PreviewPlacement(2, cVYRModelTransform::kTranslationSet,
                                                     position, 2.0f * mCoverageRadius));
            if (!mpPlopModeCursor->IsRunning())
                mpPlopModeCursor->Start(0);
        }
        // Valid and refused candidates use different effects, so a change of validity needs a new
        // one. A footprint that was stopped by hiding the preview is also made anew, unlike the
        // arrow, which is kept and restarted.
        if (valid != mbPreviewValid || !mpFootprint || !mpFootprint->IsRunning())
        {
            PreviewStopAndRelease(mpFootprint);
            if (effects)
                effects->CreateEffect(valid ? "building_footprint_ok" : "building_footprint_notok",
                                      mpFootprint.AsOutParam());
        }
        if (mpFootprint && configuration)
        {
            cVYRModelTransform placement = PreviewPlacement(
                3, cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet, position,
                mFootprintSize * 0.99999f);
            PreviewTurn(placement, static_cast<Float32>(mEffectiveRotation) * kPreviewQuarterTurn);
            mpFootprint->Place(placement);
            if (!mpFootprint->IsRunning())
                mpFootprint->Start(0);
        }
        if (valid != mbPreviewValid || !mpArrow)
        {
            PreviewStopAndRelease(mpArrow);
            if (effects)
                effects->CreateEffect("Lot_Direction_Arrow", mpArrow.AsOutParam());
        }
        if (mpArrow && configuration)
        {
            Uint32 w = 0, d = 0;
            configuration->GetSize(w, d);
            // Moves the arrow from the centre towards the lot's front edge, 6 units short of it
            // and in whole units. With 16-unit cells a depth of 3 gives 24 - 6 = 18, and a depth
            // of 1 gives 2.
            const Float32 t = std::trunc(static_cast<Float32>(d) * PreviewCellSize() * 0.5f - 6.0f);
            Float32 point[3] = {position[0], position[1], position[2]};
            switch (mEffectiveRotation & 3u)
            {
                case 0:
                    point[2] -= t;
                    break;
                case 1:
                    point[0] += t;
                    break;
                case 2:
                    point[2] += t;
                    break;
                default:
                    point[0] -= t;
                    break;
            }
            cVYRModelTransform placement = PreviewPlacement(
                2, cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet, point,
                1.0f);
            // The arrow turns by the negative angle, opposite to the footprint above, so the two
            // signs must not be merged into one shared placement.
            PreviewTurn(placement, static_cast<Float32>(mEffectiveRotation) * -kPreviewQuarterTurn);
            mpArrow->Place(placement);
            if (!mpArrow->IsRunning())
                mpArrow->Start(0);
        }
        _PositionGhost(position, true);
        _UpdateLotSelections(position);
    }
    else
    {
        VYRSetOverlayVisible(mpLocalGrid, false);
        PreviewStop(mpPlopModeCursor);
        PreviewStop(mpFootprint);
        PreviewStop(mpArrow);
        _PositionGhost(position, false);
        _StopSelections(true);
    }
    if (valid != mbPreviewValid)
        SetCursor(valid ? kCursorValid : kCursorInvalid);
}

// Marks the cells of the lot's water and terrain constraints at the candidate position. Effects
// are pooled by colour and reused from call to call; used counts how many of each pool this call
// needs, and the rest are stopped at the end. If no cell rectangle can be computed both counts
// stay 0, so all selections stop.
void cVYRPlopTool::_UpdateLotSelections(const Float32 (&position)[3])
{
    cIVYRLotConfiguration* configuration = _LotConfiguration();
    const cIVYRCity* city = VYRGetCity();
    size_t used[2] = {0, 0};
    Sint32 rect[4] = {};
    Float32 snapped[2] = {};
    if (configuration && city &&
        ComputeLotCellRect(mEffectiveRotation, position[0], position[2], snapped[0], snapped[1],
                           rect))
    {
        Uint32 w = 0, d = 0;
        configuration->GetSize(w, d);
        cIVYREffectsManager* effects = PreviewEffects();
        for (const cVYRLotObject& object : configuration->GetObjects())
        {
            if (object.type != kVYRLotObjectWaterConstraint &&
                object.type != kVYRLotObjectTerrainConstraint)
                continue;
            Sint32 local[4] = {};
            // The 8 units move an edge to the middle of a 16-unit cell, away from the border where
            // rounding could choose the wrong side. The upper edge then names the cell after the
            // last, hence the 1 taken off below: with cells counted from zero, edges at 16 and 48
            // give cells 1 to 2.
            city->WorldToCell(object.minX + 8.0f, object.minZ + 8.0f, local[0], local[1]);
            city->WorldToCell(object.maxX + 8.0f, object.maxZ + 8.0f, local[2], local[3]);
            local[2] -= 1;
            local[3] -= 1;
            Sint32 turned[4] = {};
            VYRRotateLotRect(mEffectiveRotation, w, d, local, turned);
            // Shifts the turned cells by the lot's first cell and makes the upper edge exclusive
            // again. Cells (1, 0) to (2, 0) on a lot starting at (10, 20) become the area 11, 20,
            // 13, 21.
            const Float32 area[4] = {static_cast<Float32>(turned[0] + rect[0]),
                                     static_cast<Float32>(turned[1] + rect[1]),
                                     static_cast<Float32>(turned[2] + rect[0] + 1),
                                     static_cast<Float32>(turned[3] + rect[1] + 1)};
            const bool blue = object.type == kVYRLotObjectWaterConstraint;
            std::vector<cKWRefPtr<cIVYREffect>>& pool = blue ? mBlueSelections : mRedSelections;
            size_t& next = used[blue ? 0 : 1];
            // The pool grows by one when all its effects are taken. If creation fails the object
            // is skipped and next stays put, so next never passes the end of the pool.
            if (next == pool.size())
            {
                cKWRefPtr<cIVYREffect> made;
                if (!effects ||
                    !effects->CreateEffect(blue ? "selection_blue" : "selection_red",
                                           made.AsOutParam()) ||
                    !made)
                    continue;
                pool.push_back(made);
            }
            pool[next]->SetParameter(12, area, 4);
            pool[next]->Start(0);
            ++next;
        }
    }
    for (size_t i = used[0]; i < mBlueSelections.size(); ++i)
        PreviewStop(mBlueSelections[i]);
    for (size_t i = used[1]; i < mRedSelections.size(); ++i)
        PreviewStop(mRedSelections[i]);
}

// Without emptied the stopped effects stay pooled for reuse; with it the next _UpdateLotSelections
// has to create them again.
void cVYRPlopTool::_StopSelections(bool emptied)
{
    for (auto* pool : {&mBlueSelections, &mRedSelections})
    {
        for (const cKWRefPtr<cIVYREffect>& selection : *pool)
            PreviewStop(selection);
        if (emptied)
            pool->clear();
    }
}

void cVYRPlopTool::_DropFootprintEffects()
{
    PreviewStopAndRelease(mpFootprint);
    PreviewStopAndRelease(mpArrow);
}

void cVYRPlopTool::ReleasePreview()
{
    PreviewStopAndRelease(mpPlopModeCursor);
    _DropFootprintEffects();
    _StopSelections(true);
    // Must run before the references below are dropped, because it needs them to take inserted
    // ghosts out of the prop manager.
    _PositionGhost(mPreviewPosition, false);
    mpGhost.Reset();
    mpGhostProp.Reset();
    mGhostProps.clear();
    mFootprintImage.clear();
    // The next lot's building sets up its own coverage.
    mPlopModeFlags = 0;
    mCoverageRadius = 0.0f;
    mPlopModePlacedEffect.FromChar("");
    mPlopModeCursorEffectName.FromChar("");
}

void cVYRPlopTool::_PlayPlacementEffects(const Float32 (&position)[3], Uint32 cells)
{
    cIVYREffectsManager* effects = PreviewEffects();
    if (!effects)
        return;
    // Sizes outside 1 to 4 use the nearest effect: 0 plays the smallest and 6 the largest.
    const char* name = cells <= 1   ? "placement_effects_1x1"
                       : cells == 2 ? "placement_effects_2x2"
                       : cells == 3 ? "placement_effects_3x3"
                                    : "placement_effects_4x4";
    // The effects manager keeps the effects running once started.
    cKWRefPtr<cIVYREffect> placed;
    if (effects->CreateEffect(name, placed.AsOutParam()) && placed)
    {
        placed->Place(PreviewPlacement(1, cVYRModelTransform::kTranslationSet, position, 1.0f));
        placed->Start(0);
    }
    cKWRefPtr<cIVYREffect> coverage;
    if (!mPlopModePlacedEffect.IsEmpty() &&
        effects->CreateEffect(mPlopModePlacedEffect.ToChar(), coverage.AsOutParam()) && coverage)
    {
        mbPlopModeEffectPlaying = true;
        coverage->Place(PreviewPlacement(2, cVYRModelTransform::kTranslationSet, position,
                                         2.0f * mCoverageRadius));
        // Set before Start so that the message is in place however soon the effect ends.
        coverage->SetFinishMessage(kVYRMessagePlopModeEffectDone, 0);
        coverage->Start(0);
    }
}
