// The base textures that paint the ground of lots: the lot configuration's texture objects, or
// generic edge textures chosen by which sides of a cell are lot edges.
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotBaseTextureOccupant.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRLotBaseTextureOccupant.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRMakeByClass.h"
#include "simulation/lots/cVYRLotDeveloper.h"

#include <cmath>

namespace
{

constexpr Sint32 kTexturesLotDeveloperTag = 2;
constexpr Uint32 kTexturesResourceType = 0x7ab50e44;
constexpr Uint32 kTexturesResourceGroup = 0x0986135e;
constexpr Uint8 kTexturesGenericLayer = 3;
// The code of one side of a cell. LookUpBaseTexture packs each code into four bits, so a new code
// must stay below 16.
constexpr Uint8 kTexturesSideInside = 0;
constexpr Uint8 kTexturesSideEdge = 1;
constexpr Uint8 kTexturesSideFront = 2;
constexpr Float32 kTexturesCellSize = 16.0f;

// Zones whose lots carry no generic texture: none, the airport, the seaport and plopped lots.
bool _TexturesUnpainted(Uint8 zone)
{
    return zone == 0 || zone == 11 || zone == 12 || zone == 15;
}

} // namespace

// Looks for the ground paint in the lot's anchor cell alone. The pointer handed out carries a
// reference that the caller must release, and it is null whenever the result is false. A newly
// made occupant is initialised but not yet filed with the occupant manager; _SetLotTextures does
// that once the cells are set.
bool cVYRLotDeveloper::GetLotBaseTexture(cIVYRLot* lot, cIVYRLotBaseTextureOccupant** out,
                                         bool create)
{
    *out = nullptr;
    if (!lot)
        return false;
    Sint32 x = 0;
    Sint32 z = 0;
    lot->GetAnchor(x, z);
    cKWRefPtr<cIVYROccupant> found;
    if (mpOccupantManager &&
        mpOccupantManager->GetOccupantInCellOfType(found.AsOutParam(), x, z,
                                                   kVYROccupantTypeLotBaseTexture) &&
        found)
        found->QueryInterface(kVYRLotBaseTextureOccupantIID, reinterpret_cast<void**>(out));
    else if (create)
    {
        *out = VYRMakeByClass<cIVYRLotBaseTextureOccupant>(kVYRLotBaseTextureOccupantCID,
                                                           kVYRLotBaseTextureOccupantIID,
                                                           cVYRLotBaseTextureOccupant::Create)
                   .Detach();
        if (*out)
            (*out)->GetOccupant()->Init();
    }
    // Found and newly made occupants both get the tag, so the owner is the same whichever way the
    // occupant was obtained.
    if (*out)
        (*out)->SetOwnerTag(kTexturesLotDeveloperTag);
    return *out != nullptr;
}

// Finds the texture for the four side codes, falling back to the entry under key 0. When neither
// entry exists, the three outputs keep the values the caller put in them.
void cVYRLotDeveloper::LookUpBaseTexture(const Uint8 (&codes)[4], Uint32& texture, Uint8& rotation,
                                         Uint8& mirror)
{
    // Each code takes four bits, with side 0 in the highest ones: codes 2, 1, 0, 1 give the key
    // 0x2101.
    const Uint16 key = static_cast<Uint16>((((codes[0] & 0xf) * 16 + (codes[1] & 0xf)) * 16 +
                                            (codes[2] & 0xf)) *
                                               16 +
                                           (codes[3] & 0xf));
    auto it = mBaseTextures.find(key);
    if (it == mBaseTextures.end())
        it = mBaseTextures.find(0);
    if (it == mBaseTextures.end())
        return;
    texture = it->second.texture;
    rotation = it->second.rotation;
    mirror = it->second.mirror;
}

// Draws one of the ids and then looks for a variant of it that fits the lot's wealth and
// condition. The list must not be empty, because an element is drawn before anything else is
// tested; UpdateBaseTextures skips objects without ids.
Uint32 cVYRLotDeveloper::_ChooseConfigurationTexture(cIVYRLot* lot, const std::vector<Uint32>& ids)
{
    const Uint32 base = ids[GetRandom().Uniform(static_cast<Uint32>(ids.size()))];
    Uint32 wealth = lot->GetLevel();
    if (wealth == 0)
    {
        const Uint32 building = lot->GetBuildingTypeId(false);
        const sVYRBuildingRecord* record =
            building != 0 && mpDevelopment ? mpDevelopment->FindBuildingRecord(building) : nullptr;
        // For a lot of level 0 the building decides: no building counts as wealth 1, a building
        // with a record gives the record's wealth, and a building without one gives 0.
        wealth = building == 0 ? 1 : record ? record->wealth : 0;
    }
    const Uint8 condition = lot->GetCondition();
    // Conditions 0 and 1 form group 0, 2 and 3 form group 1, and everything higher forms group 2.
    const Uint32 group = condition <= 1 ? 0 : condition <= 3 ? 1 : 2;
    const Uint32 high = base & 0xffff0000u;
    cKWPersistResourceManagerPtr resources;
    if (!resources)
        return base;
    // The most specific variant comes first. For base 0x12345678, wealth 2 and group 1 the ids
    // tried are 0x12342100, 0x12342000 and 0x12340100. The first with a texture record wins, and
    // the drawn base is the answer when none has one.
    for (const Uint32 candidate :
         {high | wealth * 0x1000 | group * 0x100, high | wealth * 0x1000, high | group * 0x100})
        if (resources->DoesRecordExist(
                cKWPersistResourceKey(kTexturesResourceType, kTexturesResourceGroup, candidate)))
            return candidate;
    return base;
}

// Puts the cells into the lot's ground occupant, making the occupant if needed. An empty list
// returns before the look-up, so it never creates an occupant without cells.
void cVYRLotDeveloper::_SetLotTextures(cIVYRLot* lot,
                                       const std::vector<cVYRLotBaseTextureCell>& cells)
{
    cKWRefPtr<cIVYRLotBaseTextureOccupant> ground;
    if (cells.empty() || !GetLotBaseTexture(lot, ground.AsOutParam(), true))
        return;
    ground->SetTextures(cells.data(), static_cast<Uint32>(cells.size()), nullptr);
    cIVYROccupant* occupant = ground->GetOccupant();
    if (!mpOccupantManager)
        return;
    // An occupant that is already filed is moved and its change announced, while a new one is
    // inserted. The textures are set before either step, so the manager handles an occupant that
    // already has its cells.
    if (occupant->TestFlags(kVYROccupantFlagFiled))
    {
        mpOccupantManager->MoveOccupant(occupant, true);
        occupant->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    }
    else
        mpOccupantManager->InsertOccupant(occupant, 0);
}

// Even with generic textures switched on, lots of the unpainted zones go on to the texture objects
// of their configuration, since BuildGenericBaseTexture would only remove their paint.
void cVYRLotDeveloper::UpdateBaseTextures(cIVYRLot* lot, cIVYRLotConfiguration* configuration)
{
    if (!lot || !configuration)
        return;
    if (mbGenericBaseTextures && !_TexturesUnpainted(lot->GetZoneType()))
    {
        BuildGenericBaseTexture(lot);
        return;
    }
    std::vector<cVYRLotBaseTextureCell> cells;
    for (const cVYRLotObject& object : configuration->GetObjects())
    {
        if (object.type != kVYRLotObjectLotTexture || object.ids.empty())
            continue;
        Float32 position[3] = {};
        Sint32 orientation = 0;
        GetLotObjectPosition(lot, configuration, object, position, orientation);
        // A zero in the first place means that the object paints nothing, whatever ids follow it.
        const Uint32 texture =
            object.ids[0] == 0 ? 0 : _ChooseConfigurationTexture(lot, object.ids);
        if (texture == 0)
            continue;
        // Positions are in world units and a cell is 16 of them wide, so 40.0 / 16 = 2.5 falls in
        // cell 2. Element 1 of the position plays no part in the choice of cell.
        const Sint32 x = static_cast<Sint32>(std::trunc(position[0] / kTexturesCellSize));
        const Sint32 z = static_cast<Sint32>(std::trunc(position[2] / kTexturesCellSize));
        if (!mpCity || !mpCity->IsCellInCity(x, z))
            continue;
        cVYRLotBaseTextureCell cell;
        cell.texture = texture;
        cell.x = static_cast<Uint8>(x);
        cell.z = static_cast<Uint8>(z);
        cell.orientation = static_cast<Uint8>(orientation);
        cell.mirror = object.topFlag;
        cells.push_back(cell);
    }
    _SetLotTextures(lot, cells);
}

// The ground paint belongs to the lot: left behind, a de-zoned cell keeps showing its old zone's
// colour in the city view.
void cVYRLotDeveloper::OnLotRemoved(cIVYRLot* lot)
{
    if (lot)
        _RemoveBaseTextureOccupants(lot);
}

// Repaints empty lots only, and does so whether or not generic textures are switched on. A change
// to an unpainted zone also comes through here, and BuildGenericBaseTexture then takes the old
// paint away.
void cVYRLotDeveloper::OnLotZoneChanged(cIVYRLot* lot)
{
    if (lot && lot->GetState() == kVYRLotStateEmpty)
        BuildGenericBaseTexture(lot);
}

void cVYRLotDeveloper::BuildGenericBaseTexture(cIVYRLot* lot)
{
    if (!lot || !mpCity)
        return;
    const Uint8 zone = lot->GetZoneType();
    if (_TexturesUnpainted(zone))
    {
        // Returning without this would leave the paint of the former zone on a lot that has just
        // changed to an unpainted one.
        _RemoveBaseTextureOccupants(lot);
        return;
    }
    // The part common to all cells of the lot. The loop below copies it and fills in the position
    // and the looked-up texture, orientation and mirroring.
    cVYRLotBaseTextureCell painted;
    if (const auto* zones =
            VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager))
    {
        // Red sits in the top byte, then green, then blue: 0x80ff4000 gives 0x80, 0xff and 0x40.
        // The lowest byte is ignored, as the opacity is asked for separately.
        const Uint32 colour = zones->GetZoneOverlayColor(zone);
        painted.red = static_cast<Uint8>(colour >> 24);
        painted.green = static_cast<Uint8>(colour >> 16);
        painted.blue = static_cast<Uint8>(colour >> 8);
        painted.opacity = zones->GetZoneOverlayAlpha();
    }
    painted.blendMode = kTexturesGenericLayer;
    painted.variant = 0xff;
    const KWRect rect = _LotRect(lot);
    // The rectangle includes its right and bottom cells, so equal bounds mean a single cell. Such
    // a lot in zones 7 to 9 keeps all four codes at inside and therefore looks up key 0.
    const bool industrialCell =
        zone >= 7 && zone <= 9 && rect.left == rect.right && rect.top == rect.bottom;
    const Uint8 front = lot->GetFacing() & 3;
    // Steps to the neighbouring cell for sides 0 to 3: lower z, higher x, higher z, lower x. The
    // lot's facing is compared with the same index, so both must keep this order.
    constexpr Sint32 kSideX[4] = {0, 1, 0, -1};
    constexpr Sint32 kSideZ[4] = {-1, 0, 1, 0};
    std::vector<cVYRLotBaseTextureCell> cells;
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        {
            if (!mpCity->IsCellInCity(x, z))
                continue;
            Uint8 codes[4] = {kTexturesSideInside, kTexturesSideInside, kTexturesSideInside,
                              kTexturesSideInside};
            for (Uint8 side = 0; side < 4 && !industrialCell; ++side)
            {
                const cIVYRLot* neighbour =
                    mpLotManager ? mpLotManager->GetLot(x + kSideX[side], z + kSideZ[side], false)
                                 : nullptr;
                // A side is a lot edge when the next cell holds another lot or none at all. In a
                // lot two cells wide along x, one deep and facing side 0, the left cell gets 2, 0,
                // 1, 1 and the right cell 2, 1, 1, 0.
                if (neighbour != lot)
                    codes[side] = side == front ? kTexturesSideFront : kTexturesSideEdge;
            }
            cVYRLotBaseTextureCell cell = painted;
            LookUpBaseTexture(codes, cell.texture, cell.orientation, cell.mirror);
            cell.x = static_cast<Uint8>(x);
            cell.z = static_cast<Uint8>(z);
            cells.push_back(cell);
        }
    _SetLotTextures(lot, cells);
}

// Searches the whole lot rectangle, not just the anchor cell that GetLotBaseTexture looks in, so
// paint filed under any cell of the lot is found. The lot must not be null.
void cVYRLotDeveloper::_RemoveBaseTextureOccupants(cIVYRLot* lot)
{
    if (!mpOccupantManager)
        return;
    const KWRect rect = _LotRect(lot);
    const Sint32 minimum[2] = {rect.left, rect.top};
    const Sint32 maximum[2] = {rect.right, rect.bottom};
    cVYROccupantRefList grounds;
    mpOccupantManager->GetOccupantsInCellRectOfType(grounds, minimum, maximum,
                                                    kVYROccupantTypeLotBaseTexture, 0xffffffffu);
    for (const cKWRefPtr<cIVYROccupant>& ground : grounds)
    {
        // Only filed occupants can be taken out of the manager, but all are shut down. The
        // references in the list keep each one alive between the two steps.
        if (ground->TestFlags(kVYROccupantFlagFiled))
            mpOccupantManager->RemoveOccupant(ground, false, 0);
        ground->Shutdown();
    }
    mpOccupantManager->ReleaseOccupantList(grounds);
}

// Passes false for creation, so a lot without ground paint does not gain any here.
void cVYRLotDeveloper::RefreshBaseTexture(cIVYRLot* lot, bool changed)
{
    cKWRefPtr<cIVYRLotBaseTextureOccupant> ground;
    if (GetLotBaseTexture(lot, ground.AsOutParam(), false))
        ground->Refresh(true, changed, nullptr);
}

void cVYRLotDeveloper::SetGenericBaseTextures(bool on)
{
    if (on == mbGenericBaseTextures)
        return;
    // The flag has to change before the walk, because UpdateBaseTextures reads it to choose
    // between generic and configured textures.
    mbGenericBaseTextures = on;
    cIVYRLotListIterator* lots = mpLotManager ? mpLotManager->NewLotIterator() : nullptr;
    if (!lots)
        return;
    // The lots are collected first and the iterator is destroyed before any repainting, so
    // painting never runs inside an open iteration.
    cVYRLotRefList walked;
    cIVYRLot* lot = nullptr;
    while (lots->Next(lot))
        walked.emplace_back(lot);
    lots->Destroy();
    for (const cKWRefPtr<cIVYRLot>& each : walked)
        if (on)
            BuildGenericBaseTexture(each);
        else
            UpdateBaseTextures(each, each->GetLotConfiguration());
}
