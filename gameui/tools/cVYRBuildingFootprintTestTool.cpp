/*
 * Tests the network piece under the mouse for room for a piece building and shows the answer on
 * the map. OnMouseMove turns the screen point into a cell, and TestNetworkPiece returns the fit,
 * place, direction and lot for it. The fit selects the cell effect and the lot selects a preview
 * prop; both are kept between moves and replaced only when their value changes, or when the effect
 * is missing. Shutdown and the destructor remove both again.
 */
#include "gameui/tools/cVYRBuildingFootprintTestTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "effects/cIVYREffectsManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/models/cIVYRModelDrawable.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "terrain/cITRNTerrain.h"

#include <utility>
#include <vector>

namespace
{

// One bit for each type in kFootprintLots: 0, 2, 3, 6, 10 and 12. A type added to the table needs
// its bit here too, or the search will not ask for its pieces.
constexpr Uint32 kFootprintPieceTypes = 0x144d;
// The types that count as a second network, again one bit per type. A piece with flags 0x401
// carries types 0 and 10; taking out type 0 leaves 0x400, so the cell is refused.
constexpr Uint32 kFootprintCellTypes = 0x1f4f;
constexpr Float32 kFootprintWideShift = 8.0f;
constexpr Uint8 kFootprintPreviewFlag = 0x10;
constexpr Uint8 kFootprintFiledFlag = 0x01;
constexpr Uint32 kFootprintPreviewProperties[] = {0x029244db, 0x29f013e6};

// Pairs of network type and lot configuration. The order matters, as TestNetworkPiece takes the
// first type that the piece carries.
constexpr std::pair<Uint32, Uint32> kFootprintLots[] = {
    {0, 0xebf9a440}, {2, 0x8bf9b356},  {3, 0x2bf9b3a8},
    {6, 0xabf9a45c}, {10, 0x4bf9b3e1}, {12, 0x2bf9b222},
};

} // namespace

cVYRBuildingFootprintTestTool::cVYRBuildingFootprintTestTool()
{
    mControlId = kVYRBuildingFootprintTestToolID;
    mCursorId = kCursorId;
}

cVYRBuildingFootprintTestTool::~cVYRBuildingFootprintTestTool()
{
    // Both calls do nothing when Shutdown has already run, so the cleanup may happen twice.
    _ReleaseCellEffect();
    _RemovePreview();
}

Uint32 cVYRBuildingFootprintTestTool::LotConfigurationForType(Uint32 networkType)
{
    for (const auto& [type, lot] : kFootprintLots)
        if (type == networkType)
            return lot;
    // Zero stands for no lot, and OnMouseMove then shows no preview.
    return 0;
}

bool cVYRBuildingFootprintTestTool::Init()
{
    if (IsInitialized())
        return true;
    cVYRViewInputControl::Init();
    mLastFit = 1;
    return true;
}

bool cVYRBuildingFootprintTestTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    _ReleaseCellEffect();
    // The preview is no building of the city: it must not stay to be saved with it.
    _RemovePreview();
    // Forgotten so that after the next Init the same lot counts as new and gets its preview again.
    mLastLotConfigurationId = 0;
    return cVYRViewInputControl::Shutdown();
}

void cVYRBuildingFootprintTestTool::_ReleaseCellEffect()
{
    if (mpCellEffect)
        mpCellEffect->Stop(0);
    mpCellEffect.Reset();
}

void cVYRBuildingFootprintTestTool::_RemovePreview()
{
    if (!mpPreview)
        return;
    // Without the prop manager or the occupant, only the tool's own reference is dropped.
    if (auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager))
        if (cIVYROccupant* occupant = mpPreview->GetOccupant())
            props->RemoveProp(occupant);
    mpPreview.Reset();
}

cVYRBuildingFootprintTestTool::sPieceFit
cVYRBuildingFootprintTestTool::TestNetworkPiece(Sint32 cellX, Sint32 cellZ)
{
    sPieceFit out;
    // The position is filled before any test, so a cell that does not fit still has a centre for
    // its effect to stand on. Its two values are the world x and z.
    if (const cIVYRCity* city = VYRGetCity())
        city->CellCenterToWorld(cellX, cellZ, out.position[0], out.position[1]);
    const auto* network =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    const cIVYRNetworkOccupant* piece =
        network ? network->FindOccupantAt(cellX, cellZ, kFootprintPieceTypes, true) : nullptr;
    if (!piece)
        return out;
    Uint32 type = 0;
    bool found = false;
    for (const auto& entry : kFootprintLots)
        if (!found && piece->CarriesNetworkType(entry.first))
        {
            type = entry.first;
            found = true;
        }
    // A cell carrying a second network has no room for a piece building.
    if (!found || (piece->GetFlags() & kFootprintCellTypes & ~(1u << type)) != 0)
        return out;
    const Uint32 edges = piece->GetEdgeWord(static_cast<Uint8>(type));
    bool connected[4] = {};
    bool side[4] = {};
    if (!VYRReadTwoSidedEdges(edges, connected, side))
        return out;
    // These types get fit 2 and a building set off from the cell's centre.
    const bool wide = type == 2 || type == 6 || type == 12;
    // Only a straight piece fits, joined at edges 0 and 2 or at 1 and 3. A bend joining 0 and 1
    // falls through to the last return and gets no lot.
    if (connected[0] && connected[2])
    {
        out.fit = wide ? 2 : 1;
        out.direction = 2;
        // The shift goes across the piece's run: a centre at z 40 moves to 32 when side[1] is set
        // and to 48 otherwise.
        if (wide)
            out.position[1] += side[1] ? -kFootprintWideShift : kFootprintWideShift;
    }
    else if (connected[1] && connected[3])
    {
        out.fit = wide ? 2 : 1;
        out.direction = 1;
        if (wide)
            out.position[0] += side[0] ? -kFootprintWideShift : kFootprintWideShift;
    }
    else
        return out;
    out.lotConfigurationId = LotConfigurationForType(type);
    return out;
}

bool cVYRBuildingFootprintTestTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    cIVYRView3DWin* view = GetView();
    const cIVYRCity* city = VYRGetCity();
    Float32 point[3] = {};
    // Off the terrain the effect and the preview stay where the last move put them.
    if (!view || !city || !view->PickWorldPoint(x, y, point, 0))
        return true;
    Sint32 cellX = 0, cellZ = 0;
    city->WorldToCell(point[0], point[2], cellX, cellZ);
    const sPieceFit fit = TestNetworkPiece(cellX, cellZ);
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    // Read at the fitted position, which may be shifted off the cell's centre, and not at the
    // point under the mouse.
    const Float32 height = terrain ? terrain->GetAltitude(fit.position[0], fit.position[1]) : 0.0f;

    // The first fitting cell after Init has the fit that Init starts from, and still needs
    // its effect.
    if (fit.fit != mLastFit || !mpCellEffect)
    {
        _ReleaseCellEffect();
        mLastFit = fit.fit;
        // Fits 1 and 2 share one effect; any other value but 0 has none.
        const char* name = fit.fit == 0                   ? "building_footprint_notok"
                           : fit.fit == 1 || fit.fit == 2 ? "building_footprint_ok"
                                                          : nullptr;
        if (auto* effects =
                VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
            effects && name)
            effects->CreateEffect(name, mpCellEffect.AsOutParam());
    }
    if (mpCellEffect)
    {
        if (!mpCellEffect->IsRunning())
            mpCellEffect->Start(0);
        cVYRModelTransform placement;
        placement.kind = cVYRModelTransform::kTranslationSet;
        placement.translation[0] = fit.position[0];
        placement.translation[1] = height;
        placement.translation[2] = fit.position[1];
        // Placed on each move, since the cell can change while the fit stays the same.
        mpCellEffect->Place(placement);
    }

    if (fit.lotConfigurationId != mLastLotConfigurationId)
    {
        _RemovePreview();
        // Stored before the preview is made, so a lot whose preview fails is not tried again on
        // each move, only after the lot has changed.
        mLastLotConfigurationId = fit.lotConfigurationId;
        auto* lots = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
            kVYRSubsystemLotConfigurationManager);
        auto* buildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
        auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
        cIVYRLotConfiguration* configuration =
            fit.lotConfigurationId != 0 && lots ? lots->GetLotConfiguration(fit.lotConfigurationId)
                                                : nullptr;
        const cVYRLotObject* object = configuration ? configuration->GetBuildingObject() : nullptr;
        if (object && buildings && props)
        {
            // The lot's building object lists ids that are expanded into family members; the first
            // member supplies the key for the prop.
            std::vector<Uint32> family;
            for (const Uint32 id : object->ids)
                buildings->AppendFamilyMembers(family, id);
            cKWPersistResourceKey key;
            cKWRefPtr<cIVYRPropOccupant> preview;
            // mpPreview is set only when every step has succeeded, so a failure leaves the tool
            // without a preview but still with its effect.
            if (!family.empty() && buildings->GetBuildingKey(family.front(), key) &&
                props->CreateProp(key, preview.AsOutParam()) && preview && preview->GetOccupant())
            {
                mpPreview = preview;
                cIVYROccupant* occupant = preview->GetOccupant();
                // Marked as a preview before InsertProp hands it to the prop manager below.
                occupant->SetFlags(kFootprintPreviewFlag);
                for (const Uint32 id : kFootprintPreviewProperties)
                    SetPropertyBool(occupant->GetPropertyHolder(), id, true);
            }
        }
    }
    // A change to lot 0 has already removed the preview above, so one found here belongs to the
    // current fit. It is turned and moved even when the lot is the same as before.
    if (mpPreview)
    {
        mpPreview->SetOrientation(static_cast<Sint32>(fit.direction));
        cIVYROccupant* occupant = mpPreview->GetOccupant();
        // InsertProp is called only while the occupant lacks kFootprintFiledFlag; later moves just
        // give it a new position.
        auto* props = VYRGetCachedCitySubsystemAs<cIVYRPropManager>(kVYRSubsystemPropManager);
        if (occupant)
        {
            occupant->SetPosition(fit.position[0], height, fit.position[1]);
            // Shown once it stands at its first place.
            if (props && !occupant->TestFlags(kFootprintFiledFlag))
                props->InsertProp(occupant);
        }
    }
    return true;
}
