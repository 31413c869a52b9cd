/*
 * Looks after the network pieces of a city. It keeps a placement tool for each network type that
 * has one, and sends demolition, single pieces and edge extensions through those tools. City
 * messages drive the rest through DoMessage, from group conversion when a city opens to demolition
 * and refitting when the terrain changes. mTrackedPieces, filled by insert messages and by Read,
 * is what the light switches and Write work on. The tools exist only between Init and the
 * pre-shutdown message or Shutdown, so code that uses them tests for null.
 */
#include "networks/cVYRNetworkManager.h"

#include "advisors/cIVYR24HourClock.h"
#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "framework/KWLog.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "networks/cIVYRRoadConstructionJob.h"
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/power/cVYRPowerLineNetworkTool.h"
#include "networks/underground/VYRUndergroundCellQueries.h"
#include "networks/underground/cVYRPipeConnectionOccupant.h"
#include "networks/underground/cVYRPipeFilter.h"
#include "networks/underground/cVYRPipeNetworkTool.h"
#include "networks/underground/cVYRPipeOccupant.h"
#include "networks/underground/cVYRSubwayNetworkTool.h"
#include "networks/underground/cVYRSubwayOccupantFilter.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/KWResourceText.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/PXLanguages.h"
#include "util/cIPXFile.h"
#include "util/cPXIniFile.h"
#include "web/dialogs/cVYRQuestionDialog.h"

#include <algorithm>
#include <climits>

namespace
{

// Init adds the manager for each of these types and Shutdown removes it by the same list, so the
// two stay matched. A new entry also needs a case in DoMessage, whose default does nothing.
constexpr Uint32 kNetworkManagerMessages[] = {
    kVYRMessageViewZRChange3,
    kVYRMessageTerrainHeightsChanged,
    kVYRMessageLongTerrainOperationBegin,
    kVYRMessageLongTerrainOperationEnd,
    kVYRMessageWaterSurfaceStateChanged,
    kVYRMessagePreCityShutdown,
    kVYRMessagePostCityInit,
    kVYRMessageInsertOccupant,
    kVYRMessageRemoveOccupant,
    kVYRMessageNightLightsOff,
    kVYRMessageNightLightsOn,
};

// The languages whose traffic drives on the left.
constexpr Uint32 kNetworkManagerUKLanguages[] = {kPXLanguageUKEnglish, kPXLanguageJapanese};

// A piece that floats on water.
constexpr Uint32 kNetworkManagerFlagFloating = 0x00040000;
// Piece flags the conversions and single pieces set and clear.
constexpr Uint32 kNetworkManagerFlagSinglePiece = 0x00200000;
constexpr Uint32 kNetworkManagerFlagTextured = 0x02000000;
constexpr Uint32 kNetworkManagerFlagTextureOriented = 0x04000000;
// Set where the two flags above are cleared; conversions and single pieces switch all three
// together.
constexpr Uint32 kNetworkManagerFlagFixedTexture = 0x08000000;
constexpr Float32 kNetworkManagerCellSize = 16.0f;
// The group of the model exemplars that converted groups take.
constexpr Uint32 kNetworkManagerGroupModels = 0xa8434037;
// One object reference in a record takes four bytes.
constexpr Uint64 kNetworkManagerReferenceBytes = 4;

// Pairs the type bits that select pieces with the tool that demolishes them. One road tool serves
// the whole surface mask. A piece with bits in two masks is handed to both tools.
struct sNetworkManagerGroup
{
    Uint32 mask;
    Uint32 toolType;
};

constexpr sNetworkManagerGroup kNetworkManagerGroups[] = {
    {cVYRNetworkManager::kSurfaceMask, kVYRNetworkRoad},
    {cVYRNetworkManager::kPipeMask, kVYRNetworkPipe},
    {cVYRNetworkManager::kSubwayMask, kVYRNetworkSubway},
};

struct sNetworkManagerConversion
{
    Uint32 customPathId;
    Uint32 modelBase;
};

// The bases lie at least 0x1000 apart. _ConvertGroup adds column * 256 + row * 16, which for 16 by
// 16 cells reaches at most 15 * 256 + 15 * 16 = 4080, so the ids of one group stay below the next
// base.
constexpr sNetworkManagerConversion kNetworkManagerConversions[] = {
    {0x02010000, 0x0c000000}, {0x02010100, 0x0c001000}, {0x02010200, 0x0c002000},
    {0x02010300, 0x0c003000}, {0x02011000, 0x0c004000}, {0x02011100, 0x0c005000},
    {0x02011200, 0x0c006000}, {0x02012000, 0x0c008000}, {0x02012100, 0x0c009000},
    {0x02012200, 0x0c00a000}, {0x02012300, 0x0c00b000},
};

// The model exemplar of one cell of a converted group.
cKWRefPtr<cIKWExemplar> _NetworkManagerGroupExemplar(Uint32 instance)
{
    // Null when there is no resource manager or no such exemplar; the caller then leaves the model
    // alone and changes just texture and flags.
    cKWRefPtr<cIKWExemplar> exemplar;
    cKWPersistResourceManagerPtr resources;
    if (resources)
        resources->GetResource(
            cKWPersistResourceKey(kKWExemplarType, kNetworkManagerGroupModels, instance),
            kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    return exemplar;
}

Uint32 _NetworkManagerModelBase(Uint32 customPathId)
{
    for (const sNetworkManagerConversion& entry : kNetworkManagerConversions)
        if (entry.customPathId == customPathId)
            return entry.modelBase;
    // Zero stands for a path id without a conversion; no base in the table is zero.
    return 0;
}

cIVYROccupantManager* _NetworkManagerOccupants()
{
    return VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
}

// The occupant's network interface with a reference; null for any other occupant.
cKWRefPtr<cIVYRNetworkOccupant> _NetworkManagerAsPiece(cIKWUnknown* occupant)
{
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (occupant)
        KWQuery(occupant, kVYRNetworkOccupantIID, piece.AsOutParam());
    return piece;
}

// The network piece on the cell that carries a type of the mask; null when there is none.
cKWRefPtr<cIVYRNetworkOccupant> _NetworkManagerPieceAt(cIVYROccupantManager* occupants, Sint32 x,
                                                       Sint32 z, Uint32 mask)
{
    if (!occupants)
        return {};
    cKWRefPtr<cVYRNetworkOccupantFilter> filter(new cVYRNetworkOccupantFilter(mask));
    cKWRefPtr<cIVYROccupant> occupant;
    if (!occupants->GetOccupantInCell(occupant.AsOutParam(), x, z, filter))
        return {};
    return _NetworkManagerAsPiece(occupant);
}

bool _NetworkManagerContains(const std::vector<cIVYROccupant*>& group, cIVYROccupant* occupant)
{
    return std::find(group.begin(), group.end(), occupant) != group.end();
}

void _NetworkManagerReleaseAll(std::vector<cIVYROccupant*>& list)
{
    // Each entry must be non-null and carry its own reference, as CollectPieceGroup leaves them.
    // The list is cleared afterwards so that no released pointer stays in it.
    for (cIVYROccupant* occupant : list)
        occupant->Release();
    list.clear();
}

bool _NetworkManagerInvalidateLighting(cIVYROccupant* occupant, void*)
{
    if (cKWRefPtr<cIVYRNetworkOccupant> piece = _NetworkManagerAsPiece(occupant))
        piece->InvalidateLighting();
    return true;
}

bool _NetworkManagerRepostFloating(cIVYROccupant* occupant, void*)
{
    cKWRefPtr<cIVYRNetworkOccupant> piece = _NetworkManagerAsPiece(occupant);
    if (piece && piece->HasAllFlags(kNetworkManagerFlagFloating) &&
        occupant->TestFlags(kVYROccupantFlagVisible))
        occupant->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    return true;
}

} // namespace

cIVYRNetworkManager* VYRGetNetworkManager()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRNetworkManager*>(city->GetNetworkManager()) : nullptr;
}

cVYRNetworkManager::cVYRNetworkManager()
{
    // The rectangle starts out empty, so an end message that arrives before any terrain change
    // refits nothing.
    _ResetPendingRect();
    LoadRemappingTables();
}

cVYRNetworkManager::~cVYRNetworkManager()
{
    // Does nothing if Init has not run or Shutdown has already been called.
    Shutdown();
}

cIKWUnknown* cVYRNetworkManager::Create()
{
    return static_cast<cIVYRNetworkManager*>(new cVYRNetworkManager());
}

bool cVYRNetworkManager::QueryInterface(Uint32 iid, void** out)
{
    // The class has several interface bases, and each has its own place inside the object. As the
    // result travels through a void pointer, the cast must name the base that was asked for, or
    // the caller would use the wrong function table. An unknown id leaves out untouched.
    if (iid == kKWUnknownIID || iid == kVYRNetworkManagerIID)
        *out = static_cast<cIVYRNetworkManager*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRNetworkManager::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

void cVYRNetworkManager::LoadRemappingTables()
{
    // Cleared first, so a missing rules resource leaves empty tables rather than old ones.
    mTables.Clear();
    const cKWPersistResourceKey key(0, cVYRNetworkRemappingTables::kRulesGroup,
                                    cVYRNetworkRemappingTables::kRulesInstance);
    cKWRefPtr<cIPXFile> text;
    if (!ReadResourceAsText(key, text.AsOutParam()))
        return;
    {
        // The parser has a block of its own so that it is gone before the text it was given is
        // closed.
        cPXIniFile rules(text.get());
        mTables.Load(rules);
    }
    text->Close();
}

bool cVYRNetworkManager::Init()
{
    if (mbInitialized)
        return true;
    // Set before the server is looked up, so Shutdown still cleans up after an Init that found no
    // server.
    mbInitialized = true;
    if (const cIKWLanguageManager* languages = KWGetCachedLanguageManager())
    {
        // The driving side follows the language at this moment; a later change of language counts
        // only when Init runs again after a Shutdown.
        const Uint32 language = languages->GetCurrentLanguage();
        mbUseUKPaths =
            std::find(std::begin(kNetworkManagerUKLanguages), std::end(kNetworkManagerUKLanguages),
                      language) != std::end(kNetworkManagerUKLanguages);
    }
    cIKWMessageServer* server = KWGetCachedMessageServer();
    // Without a server Init still succeeds, but the tool slots stay empty.
    if (!server)
        return true;
    for (Uint32 type : kNetworkManagerMessages)
        server->AddTarget(this, type);
    mbInLongTerrainOperation = false;
    for (Uint32 type = 0; type < kVYRNetworkTypeCount; ++type)
        mPlacementTools[type] = _MakeTool(type);
    return true;
}

bool cVYRNetworkManager::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    // Lets go of the pieces and the queue. Construction jobs are not handled here but at the
    // pre-city-shutdown message.
    mTrackedPieces.clear();
    mConversionQueue.clear();
    _DropTools();
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : kNetworkManagerMessages)
            server->RemoveTarget(this, type);
    return true;
}

cIVYRNetworkPlacementTool* cVYRNetworkManager::_MakeTool(Uint32 type)
{
    // The range is tested first, because shifting by the width of the type or more is undefined in
    // C++.
    if (type < kVYRNetworkTypeCount && (kSurfaceMask & (1u << type)))
    {
        auto* tool = new cVYRNetworkPlacementTool(type);
        // Converting a crossing costs money: the player is asked first.
        tool->SetConfirmDialog(VYRGetQuestionDialog());
        return tool;
    }
    if (type == kVYRNetworkPipe)
        return new cVYRPipeNetworkTool();
    if (type == kVYRNetworkPowerLine)
        return new cVYRPowerLineNetworkTool();
    if (type == kVYRNetworkSubway)
        return new cVYRSubwayNetworkTool();
    return nullptr;
}

cIVYRNetworkPlacementTool* cVYRNetworkManager::GetPlacementTool(Uint32 type, bool create)
{
    if (type >= kVYRNetworkTypeCount)
        return nullptr;
    // With create the caller gets a fresh tool that the manager keeps no record of. Without it the
    // caller borrows the shared tool, with no added reference, and gets null when the slot is
    // empty.
    return create ? _MakeTool(type) : mPlacementTools[type].get();
}

void cVYRNetworkManager::_DropTools()
{
    // May run twice, for the pre-city-shutdown message and again from Shutdown; the second run
    // finds the slots empty.
    for (cKWRefPtr<cIVYRNetworkPlacementTool>& tool : mPlacementTools)
        tool.Reset();
}

// Demolition

void cVYRNetworkManager::DemolishPieces(const std::vector<cIVYROccupant*>& pieces)
{
    if (mbDeferDemolition)
    {
        // The queue holds references, so a piece outlives its other holders until the deferral
        // ends. Nulls are left out, while duplicates stay in and are sorted out by
        // SetDeferDemolition.
        for (cIVYROccupant* occupant : pieces)
            if (occupant)
                mDeferredDemolition.emplace_back(occupant);
        return;
    }
    for (const sNetworkManagerGroup& group : kNetworkManagerGroups)
        _DemolishGroup(pieces, group.mask, group.toolType);
}

void cVYRNetworkManager::_DemolishGroup(const std::vector<cIVYROccupant*>& pieces, Uint32 mask,
                                        Uint32 toolType)
{
    // The collected pieces keep their references until the tool is done.
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> held;
    std::vector<cIVYRNetworkOccupant*> collected;
    for (cIVYROccupant* occupant : pieces)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece = _NetworkManagerAsPiece(occupant);
        if (piece && (piece->GetFlags() & mask) != 0)
        {
            collected.push_back(piece.get());
            held.push_back(piece);
        }
    }
    cIVYRNetworkPlacementTool* tool = mPlacementTools[toolType].get();
    if (!collected.empty() && tool)
    {
        // Init and Shutdown bracket the job; with no matching piece the tool is not opened at all.
        tool->Init();
        tool->DemolishPieces(collected);
        tool->Shutdown();
    }
}

void cVYRNetworkManager::SetDeferDemolition(bool defer)
{
    // Calls do not nest: two calls with true are undone by a single one with false.
    if (defer == mbDeferDemolition)
        return;
    // Must change before DemolishPieces runs below, which would otherwise put the whole list back
    // into the queue.
    mbDeferDemolition = defer;
    if (defer || mDeferredDemolition.empty())
        return;
    std::vector<cKWRefPtr<cIVYROccupant>> deferred;
    // Swapped out so that pieces deferred while this list is being demolished go into a fresh
    // queue and not into the one being walked.
    deferred.swap(mDeferredDemolition);
    // Brings equal pointers side by side, which std::unique needs: a queue of A, B, A becomes A,
    // A, B and then A, B, so no piece is handed over twice. std::less orders unrelated pointers,
    // which a bare < does not promise.
    std::sort(deferred.begin(), deferred.end(),
              [](const cKWRefPtr<cIVYROccupant>& a, const cKWRefPtr<cIVYROccupant>& b)
              { return std::less<cIVYROccupant*>()(a.get(), b.get()); });
    deferred.erase(
        std::unique(deferred.begin(), deferred.end(),
                    [](const cKWRefPtr<cIVYROccupant>& a, const cKWRefPtr<cIVYROccupant>& b)
                    { return a.get() == b.get(); }),
        deferred.end());
    // Holds bare pointers; the references in deferred keep the pieces alive until the return.
    std::vector<cIVYROccupant*> list;
    list.reserve(deferred.size());
    for (const cKWRefPtr<cIVYROccupant>& occupant : deferred)
        list.push_back(occupant.get());
    DemolishPieces(list);
}

bool cVYRNetworkManager::DemolishOccupant(cIVYRNetworkPlacementTool* tool, cIVYROccupant* occupant,
                                          bool* usedTool)
{
    if (!occupant || !occupant->TestFlags(kVYROccupantFlagFiled))
        return false;
    cKWRefPtr<cIVYRNetworkOccupant> piece = _NetworkManagerAsPiece(occupant);
    cIVYROccupantManager* occupants = _NetworkManagerOccupants();
    if (!piece || !occupants)
        return false;
    // Null for a null tool and for other kinds of tool. Both cases, like a piece without the group
    // flag, come down to a plain removal. usedTool is then left as it was, so the caller must set
    // it to false beforehand.
    auto* placement = dynamic_cast<cVYRNetworkPlacementTool*>(tool);
    if (!placement || !piece->HasAllFlags(kFlagGroupPiece))
        return occupants->RemoveOccupant(occupant, false, 0);
    // The record is read while the piece still stands on the cell; the tool builds the cell
    // again from it once the piece is gone.
    Sint32 x = 0;
    Sint32 z = 0;
    piece->GetCell(x, z);
    VYRNetworkCellRecord* record =
        placement->GetCellRecord(VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z)));
    // A failed removal returns before the rebuild, so the cell is not built again over a piece
    // that still stands.
    if (!occupants->RemoveOccupant(occupant, false, 0))
        return false;
    if (record)
    {
        placement->SetCommitMode(true);
        placement->CreateCellOccupants(*record, nullptr);
        if (usedTool)
            *usedTool = true;
    }
    return true;
}

bool cVYRNetworkManager::HasSubwayKindProperty(const cIKWPropertyHolder* properties) const
{
    return VYRHasSubwayKind(properties);
}

bool cVYRNetworkManager::FindPipeAt(Sint32 x, Sint32 z, cIVYROccupant** out)
{
    // The class id is all that tells this search from the one for pipe markers.
    return FindUndergroundOccupantAtCell(x, z, out, kVYRPipeOccupantCID);
}

bool cVYRNetworkManager::FindPipeMarkerAt(Sint32 x, Sint32 z, cIVYROccupant** out)
{
    return FindUndergroundOccupantAtCell(x, z, out, kVYRPipeConnectionOccupantCID);
}

// Piece groups

bool cVYRNetworkManager::CollectPieceGroup(cIVYRNetworkOccupant* piece,
                                           std::vector<cIVYROccupant*>& group,
                                           cIVYROccupantManager* manager,
                                           cIVYRNetworkOccupant* origin)
{
    // No piece means an empty group, not a failure.
    if (!piece)
        return true;
    if (!manager)
        manager = _NetworkManagerOccupants();
    // A neighbour belongs to the group if it shares the anchor cell of origin; by default the
    // starting piece sets that cell.
    if (!origin)
        origin = piece;
    cIVYRCity* city = VYRGetCity();
    std::vector<cIVYRNetworkOccupant*> pending = {piece};
    // An explicit stack: a long group must not run the call stack out.
    while (!pending.empty())
    {
        cIVYRNetworkOccupant* current = pending.back();
        pending.pop_back();
        cIVYROccupant* occupant = current->AsOccupant();
        // Two neighbours can both push the same piece before it is popped, so membership is tested
        // again here. Pieces that are in the list on entry count as visited.
        if (_NetworkManagerContains(group, occupant))
            continue;
        // One reference for each entry goes to the caller, who must release it, as _ConvertGroup
        // does.
        occupant->AddRef();
        group.push_back(occupant);
        // Without a city or an occupant manager the group is the starting piece alone.
        if (!manager || !city)
            continue;
        Sint32 x = 0;
        Sint32 z = 0;
        current->GetCell(x, z);
        // Pushed from 3 down to 0, so the stack hands side 0 back first. This settles the order of
        // the list, not which pieces it holds.
        for (Sint32 side = 3; side >= 0; --side)
        {
            const Sint32 nx = x + kVYRNetworkSideDX[side];
            const Sint32 nz = z + kVYRNetworkSideDZ[side];
            if (nx < 0 || nx >= city->GetCellCountX() || nz < 0 || nz >= city->GetCellCountZ())
                continue;
            cKWRefPtr<cIVYRNetworkOccupant> next =
                _NetworkManagerPieceAt(manager, nx, nz, kSurfaceMask);
            // Touching is not enough: the neighbour must be a group piece with the same anchor
            // cell, which keeps two groups that stand side by side apart.
            if (next && next->HasAllFlags(kFlagGroupPiece) &&
                !_NetworkManagerContains(group, next->AsOccupant()) &&
                next->IsSameAnchorCell(origin))
                pending.push_back(next.get());
        }
    }
    return true;
}

void cVYRNetworkManager::QueueGroupConversion(cIVYRNetworkOccupant* piece)
{
    // Held by reference until the post-city-init message, since the conversion looks the other
    // members up on the map.
    if (piece)
        mConversionQueue.emplace_back(piece);
}

void cVYRNetworkManager::_ConvertGroups()
{
    std::list<cKWRefPtr<cIVYRNetworkOccupant>> queue;
    // Taken over whole, so a queued piece is tried once and one queued meanwhile waits for the
    // next round.
    queue.swap(mConversionQueue);
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : queue)
        _ConvertGroup(piece.get());
}

void cVYRNetworkManager::_ConvertGroup(cIVYRNetworkOccupant* piece)
{
    // Several members of one group may be queued. Converting the first clears this mark on the
    // collected members, and the others stop here.
    if (!piece->IsManagerTracked())
        return;
    std::vector<cIVYROccupant*> group;
    CollectPieceGroup(piece, group, nullptr, nullptr);
    Uint32 anchorCell[2] = {};
    cKWRefPtr<cIVYRNetworkOccupant> anchor;
    if (piece->GetAnchorCell(anchorCell[0], anchorCell[1]))
        anchor =
            _NetworkManagerPieceAt(_NetworkManagerOccupants(), static_cast<Sint32>(anchorCell[0]),
                                   static_cast<Sint32>(anchorCell[1]), kSurfaceMask);
    const Sint32 anchorX = static_cast<Sint32>(anchorCell[0]);
    const Sint32 anchorZ = static_cast<Sint32>(anchorCell[1]);
    // An anchor cell that is not given, a cell without a surface piece and an unlisted path id all
    // end in a base of 0, and the group stays as it is.
    const Uint32 modelBase = anchor ? _NetworkManagerModelBase(anchor->GetCustomPathId()) : 0;
    if (modelBase != 0)
    {
        const Uint8 orientation = anchor->GetOrientation();
        // Turns an offset on the map back into the model's own axes: the mirror for bit 0x80, the
        // half turn for bit 2, the quarter turn for bit 1. (2, 0) becomes (0, -2) with orientation
        // 1 and (0, 2) with orientation 3. The mirror has to come before the quarter turn, which
        // swaps the axes.
        auto offsetOf = [&](cIVYRNetworkOccupant* member, Sint32& dx, Sint32& dz)
        {
            Sint32 x = 0;
            Sint32 z = 0;
            member->GetCell(x, z);
            dx = x - anchorX;
            dz = z - anchorZ;
            if (orientation & 0x80)
                dx = -dx;
            if (orientation & 2)
            {
                dx = -dx;
                dz = -dz;
            }
            if (orientation & 1)
            {
                const Sint32 turned = dz;
                dz = -dx;
                dx = turned;
            }
        };
        std::vector<cKWRefPtr<cIVYRNetworkOccupant>> members;
        for (cIVYROccupant* occupant : group)
            if (cKWRefPtr<cIVYRNetworkOccupant> member = _NetworkManagerAsPiece(occupant))
                members.push_back(member);
        // Starting at 0 is right because the anchor's own offset is (0, 0). Subtracting the
        // smallest offsets keeps column and row from going negative, which would give an id below
        // the base.
        Sint32 minX = 0;
        Sint32 minZ = 0;
        for (const cKWRefPtr<cIVYRNetworkOccupant>& member : members)
        {
            Sint32 dx = 0;
            Sint32 dz = 0;
            offsetOf(member.get(), dx, dz);
            minX = std::min(minX, dx);
            minZ = std::min(minZ, dz);
        }
        for (const cKWRefPtr<cIVYRNetworkOccupant>& member : members)
        {
            Sint32 dx = 0;
            Sint32 dz = 0;
            offsetOf(member.get(), dx, dz);
            // With smallest offsets (0, -2), the member at offset (1, 0) is column 1, row 2: (1 *
            // 16 + 2) * 16 = 0x120, so base 0x0c001000 gives 0x0c001120. The same number serves as
            // model instance and as texture id.
            const Uint32 instance =
                modelBase + static_cast<Uint32>(((dx - minX) * 16 + (dz - minZ)) * 16);
            // Other kinds of piece, and those whose exemplar is missing, get the texture only. The
            // model takes the turn without the mirror bit.
            if (auto* model = dynamic_cast<cVYRNetworkOccupantWithPreBuiltModel*>(member.get()))
                if (cKWRefPtr<cIKWExemplar> exemplar = _NetworkManagerGroupExemplar(instance))
                {
                    const Float32 zero[3] = {};
                    model->SetPreBuiltModel(exemplar, orientation & 3, zero);
                }
            member->SetCustomPathIdField(0);
            member->SetTexture(instance, orientation);
            member->ClearFlags(kNetworkManagerFlagTextured);
            member->ClearFlags(kNetworkManagerFlagTextureOriented);
            member->SetFlags(kNetworkManagerFlagFixedTexture);
            member->SetManagerTracked(false);
            // Posted last, so that listeners find model, texture and flags already changed.
            member->AsOccupant()->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
        }
    }
    // Gives back the references taken by CollectPieceGroup, also when nothing was converted.
    _NetworkManagerReleaseAll(group);
}

// Remapping

Uint32 cVYRNetworkManager::RemapTextureId(Uint32 id, Uint8& orientation)
{
    return mTables.RemapTextureId(id, orientation);
}

Uint32 cVYRNetworkManager::RemapShadowId(Uint32 id, Uint8& orientation, Uint32 types,
                                         Uint32 edgeKey)
{
    return mTables.RemapShadowId(id, orientation, types, edgeKey);
}

Uint32 cVYRNetworkManager::RemapUKPathId(Uint32 id)
{
    // Outside the left-driving languages the id passes through unchanged.
    return mbUseUKPaths ? mTables.RemapUKPathId(id) : id;
}

// Construction jobs

void cVYRNetworkManager::AddConstructionJob(cIVYRRoadConstructionJob* job)
{
    // Null is turned away here, so _StopConstructionJobs can call its entries unchecked.
    if (job)
        mConstructionJobs.emplace_back(job);
}

void cVYRNetworkManager::RemoveConstructionJob(cIVYRRoadConstructionJob* job)
{
    // A job that is not in the list is ignored, so one that has taken itself off can be removed
    // again by _StopConstructionJobs without effect.
    const auto it = std::find_if(mConstructionJobs.begin(), mConstructionJobs.end(),
                                 [job](const cKWRefPtr<cIVYRRoadConstructionJob>& entry)
                                 { return entry.get() == job; });
    if (it != mConstructionJobs.end())
        mConstructionJobs.erase(it);
}

void cVYRNetworkManager::_StopConstructionJobs()
{
    while (!mConstructionJobs.empty())
    {
        // Takes the front entry anew each time instead of walking with an iterator, because Finish
        // may change the list. The local reference keeps the job alive once its entry is gone.
        cKWRefPtr<cIVYRRoadConstructionJob> job = mConstructionJobs.front();
        job->Finish();
        // A job that did not take itself off would be told again for ever.
        RemoveConstructionJob(job.get());
    }
}

cIVYROccupantFilter* cVYRNetworkManager::CreatePipeFilter()
{
    return new cVYRPipeFilter();
}

cIVYROccupantFilter* cVYRNetworkManager::CreateSubwayFilter()
{
    return new cVYRSubwayOccupantFilter();
}

// Single pieces and dangling edges

bool cVYRNetworkManager::PlaceSinglePiece(cIVYROccupant** out, Uint32 type, const Sint32 (&cell)[2],
                                          Uint32 tagA, Uint32 tagB, Uint32 customPathId,
                                          Uint8 orientation)
{
    // out is written on success alone, with a reference that the caller must release.
    if (!out || type >= kVYRNetworkTypeCount)
        return false;
    // The tool's result is not read; the piece is looked up on the cell afterwards. A piece of
    // this type that already stood there is therefore taken too, even when the type has no tool.
    if (cIVYRNetworkPlacementTool* tool = mPlacementTools[type].get())
    {
        tool->Init();
        tool->PlaceSinglePiece(cell[0], cell[1], 0x100, 0, type);
        tool->Shutdown();
    }
    cKWRefPtr<cIVYRNetworkOccupant> piece = _NetworkManagerPieceAt(
        _NetworkManagerOccupants(), cell[0], cell[1], VYRNetworkTypeBit(type));
    if (!piece)
        return false;
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot = lots ? lots->GetLot(cell[0], cell[1], false) : nullptr;
    // On a lot with a building the piece is laid level, all four corners at one height taken from
    // the building.
    if (cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr)
    {
        Float32 position[3] = {};
        building->GetOccupant()->GetPosition(position);
        // A buried type's tool puts the piece its depth below the building.
        const cIVYRNetworkPlacementTool* tool = mPlacementTools[type].get();
        const Float32 height = tool ? tool->AdjustHeight(position[1]) : position[1];
        const Float32 heights[4] = {height, height, height, height};
        piece->SetCornerHeights(heights);
    }
    // With a path id of 0 the orientation argument is not used. The path goes in first, so the
    // texture id read back is the one the piece has after that change.
    if (customPathId != 0)
    {
        piece->SetCustomPathId(customPathId);
        piece->SetTexture(piece->GetTextureId(), orientation);
    }
    piece->SetFlags(kNetworkManagerFlagSinglePiece);
    piece->SetFlags(kNetworkManagerFlagFixedTexture);
    piece->ClearFlags(kNetworkManagerFlagTextured);
    piece->ClearFlags(kNetworkManagerFlagTextureOriented);
    piece->SetUsable(false);
    // ExtendDanglingEdges later reads the second tag as the sides that ought to be connected.
    piece->SetTagPair(tagA, tagB);
    *out = piece->AsOccupant();
    (*out)->AddRef();
    return true;
}

void cVYRNetworkManager::ExtendDanglingEdges(cIVYRLot* lot,
                                             const std::vector<cIVYROccupant*>& pieces)
{
    cIVYROccupantManager* occupants = _NetworkManagerOccupants();
    if (!lot || !occupants)
        return;
    Sint32 rect[4] = {};
    lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    // Both ends of the rectangle count as inside.
    auto inside = [&rect](Sint32 x, Sint32 z)
    { return x >= rect[0] && x <= rect[2] && z >= rect[1] && z <= rect[3]; };
    for (cIVYROccupant* occupant : pieces)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece = _NetworkManagerAsPiece(occupant);
        if (!piece)
            continue;
        // Finds the lowest type the piece carries, so a crossing is extended as that type alone. A
        // piece without a type bit is passed over.
        Uint32 type = 0;
        while (type < kVYRNetworkTypeCount && !piece->HasAnyFlag(VYRNetworkTypeBit(type)))
            ++type;
        if (type == kVYRNetworkTypeCount)
            continue;
        // A surface piece may join a neighbour of any surface type, not just its own.
        const Uint32 mask = (VYRNetworkTypeBit(type) & kSurfaceMask) ? kSurfaceMask : 0xb0;
        Uint32 tags[2] = {};
        piece->GetTagPair(tags[0], tags[1]);
        // The sides the tag asks for, less those already connected: 0101 wanted with 0001 present
        // leaves 0100, which is side 2.
        const Uint32 open = VYREdgeMask(tags[1]) & ~piece->GetEdgeMaskAll();
        Sint32 x = 0;
        Sint32 z = 0;
        piece->GetCell(x, z);
        for (Uint32 side = 0; side < 4; ++side)
        {
            if (!(open & (1u << side)))
                continue;
            Sint32 endX = x + kVYRNetworkSideDX[side];
            Sint32 endZ = z + kVYRNetworkSideDZ[side];
            // Sides 2 and 3 are followed only when they leave the lot. A link between two cells of
            // the lot is thus made from side 0 or 1, and not a second time from the other end.
            if (side >= 2 && inside(endX, endZ))
                continue;
            if (!_NetworkManagerPieceAt(occupants, endX, endZ, mask))
                continue;
            // Runs through the lot while pieces follow one another and stops at the latest on the
            // first cell outside. Take a lot from x = 10 to 12, a piece at 12 and a side that
            // steps x by -1, with pieces at 11, 10 and 9: the end moves from 11 to 10 to 9 and
            // stops, and the tool draws one run from 12 to 9.
            while (inside(endX, endZ) &&
                   _NetworkManagerPieceAt(occupants, endX + kVYRNetworkSideDX[side],
                                          endZ + kVYRNetworkSideDZ[side], mask))
            {
                endX += kVYRNetworkSideDX[side];
                endZ += kVYRNetworkSideDZ[side];
            }
            if (cIVYRNetworkPlacementTool* tool = mPlacementTools[type].get())
            {
                tool->Init();
                tool->PlaceBetween(x, z, endX, endZ, 0, nullptr, true, -1);
                tool->Shutdown();
            }
        }
    }
}

const char* cVYRNetworkManager::GetNetworkTypeName(Uint32 type) const
{
    return VYRNetworkTypeName(type);
}

// Messages

bool cVYRNetworkManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessagePreCityShutdown:
            // The jobs finish while the placement tools still exist.
            _StopConstructionJobs();
            _DropTools();
            break;
        case kVYRMessagePostCityInit:
            _ConvertGroups();
            // The lights-on message marks a change. A city that opens during the lighting period
            // is switched here instead of waiting for one.
            if (const auto* clock =
                    VYRGetCachedCitySubsystemAs<cIVYR24HourClock>(kVYRSubsystem24HourClock))
                if (clock->IsLightingPeriod())
                    _SetTrackedLights(true);
            break;
        case kVYRMessageTerrainHeightsChanged:
            _OnTerrainChanged(*message);
            break;
        case kVYRMessageLongTerrainOperationBegin:
            // Emptied so that a rectangle left from an earlier change does not join the one
            // gathered from now on.
            _ResetPendingRect();
            mbInLongTerrainOperation = true;
            break;
        case kVYRMessageLongTerrainOperationEnd:
            _RefitBuried();
            break;
        case kVYRMessageWaterSurfaceStateChanged:
            if (cIVYROccupantManager* occupants = _NetworkManagerOccupants())
                occupants->ForEachOccupantInSectorsOfType(&_NetworkManagerRepostFloating, nullptr,
                                                          nullptr, nullptr,
                                                          kVYROccupantTypeNetwork);
            break;
        case kVYRMessageViewZRChange3:
            _OnViewChange(*message);
            break;
        case kVYRMessageInsertOccupant:
            _OnOccupantMessage(*message, true);
            break;
        case kVYRMessageRemoveOccupant:
            _OnOccupantMessage(*message, false);
            break;
        case kVYRMessageNightLightsOff:
            _SetTrackedLights(false);
            break;
        case kVYRMessageNightLightsOn:
            _SetTrackedLights(true);
            break;
        default:
            break;
    }
    return true;
}

void cVYRNetworkManager::_SetTrackedLights(bool on)
{
    // Visits the tracked pieces rather than the whole city, and skips those that have no visual
    // state.
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : mTrackedPieces)
        if (piece->HasVisualState())
            piece->SetVisualState(on);
}

void cVYRNetworkManager::_OnViewChange(const cIKWMessage& message)
{
    // Each word points at a zoom and a rotation; a message without them changes nothing.
    const auto* before = static_cast<const Sint32*>(message.GetDataPointer(1));
    const auto* after = static_cast<const Sint32*>(message.GetDataPointer(2));
    // Word 1 is the rotation. A step from one zoom to another at the same rotation returns here
    // and leaves the lighting as it is.
    if (!before || !after || before[1] == after[1])
        return;
    if (cIVYROccupantManager* occupants = _NetworkManagerOccupants())
        occupants->ForEachOccupantInSectorsOfType(&_NetworkManagerInvalidateLighting, nullptr,
                                                  nullptr, nullptr, kVYROccupantTypeNetwork);
}

void cVYRNetworkManager::_OnOccupantMessage(const cIKWMessage& message, bool insert)
{
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    // Occupants without the network interface, and pieces that are not of the prebuilt model kind,
    // leave here untracked.
    if (!message.GetObject(2, kVYRNetworkOccupantIID, piece.AsPPVoid()) || !piece ||
        !piece->IsPreBuiltModelKind())
        return;
    if (insert)
    {
        mTrackedPieces.push_back(piece);
        return;
    }
    // The last entry moves into the gap, so no other element has to shift; the list keeps no fixed
    // order. A piece that is not in the list is ignored.
    const auto it = std::find(mTrackedPieces.begin(), mTrackedPieces.end(), piece);
    if (it == mTrackedPieces.end())
        return;
    *it = mTrackedPieces.back();
    mTrackedPieces.pop_back();
}

// Terrain

void cVYRNetworkManager::_ResetPendingRect()
{
    // A minimum above the maximum means empty. Merging (4, 2) to (9, 7) into this gives exactly
    // that rectangle, so the first change needs no special case.
    mPendingTerrainRect[0] = INT_MAX;
    mPendingTerrainRect[1] = INT_MAX;
    mPendingTerrainRect[2] = -1;
    mPendingTerrainRect[3] = -1;
}

bool cVYRNetworkManager::_IsOffTerrain(cIVYRNetworkOccupant* piece, Sint32 x, Sint32 z) const
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    for (Uint32 corner = 0; corner < 4; ++corner)
    {
        // Corners in the order (0, 0), (1, 0), (1, 1), (0, 1).
        const Float32 wx =
            kNetworkManagerCellSize * static_cast<Float32>(x + (corner == 1 || corner == 2));
        // For cell (3, 2), corner 2 lies at x = 64 and z = 48.
        const Float32 wz = kNetworkManagerCellSize * static_cast<Float32>(z + (corner >= 2));
        const Float32 ground = terrain ? terrain->GetAltitude(wx, wz) : 0.0f;
        // One corner out of range is enough. A piece that has sunk below the ground by any amount
        // counts as off, while one above it is accepted up to and including kTerrainTolerance.
        // Without a terrain the ground is taken as 0.
        const Float32 d = piece->GetHeightAt(wx, wz) - ground;
        if (d < 0.0f || d > kTerrainTolerance)
            return true;
    }
    return false;
}

void cVYRNetworkManager::_OnTerrainChanged(const cIKWMessage& message)
{
    cIVYRCity* city = VYRGetCity();
    if (!city)
        return;
    const Uint32 xs = message.GetData(1);
    const Uint32 zs = message.GetData(2);
    const Uint32 kind = message.GetData(4);
    const Sint32 lastX = city->GetCellCountX() - 1;
    const Sint32 lastZ = city->GetCellCountZ() - 1;
    // The high half of a word is the first position and the low half the last; the first is moved
    // back by one cell and both are clamped to the city. In a city 64 cells wide, 0x00000040 reads
    // as 0 to 64, becomes -1 to 64 and ends as 0 to 63. std::max keeps the upper bound from
    // falling below the lower, which std::clamp does not allow.
    const Sint32 rect[4] = {
        std::clamp(static_cast<Sint32>(xs >> 16) - 1, 0, std::max(lastX, 0)),
        std::clamp(static_cast<Sint32>(zs >> 16) - 1, 0, std::max(lastZ, 0)),
        std::clamp(static_cast<Sint32>(xs & 0xffff), 0, std::max(lastX, 0)),
        std::clamp(static_cast<Sint32>(zs & 0xffff), 0, std::max(lastZ, 0)),
    };
    // A long operation gathers one enclosing rectangle: (2, 2) to (5, 5) and (10, 1) to (12, 3)
    // become (2, 1) to (12, 5), cells between them included.
    if (mbInLongTerrainOperation)
    {
        mPendingTerrainRect[0] = std::min(mPendingTerrainRect[0], rect[0]);
        mPendingTerrainRect[1] = std::min(mPendingTerrainRect[1], rect[1]);
        mPendingTerrainRect[2] = std::max(mPendingTerrainRect[2], rect[2]);
        mPendingTerrainRect[3] = std::max(mPendingTerrainRect[3], rect[3]);
    }
    else
        std::copy(std::begin(rect), std::end(rect), mPendingTerrainRect);
    cIVYROccupantManager* occupants = _NetworkManagerOccupants();
    // Demolition is settled for each message at once and on its own rectangle, even inside a long
    // operation; only the refit of buried pieces waits for the end.
    if (kind != kVYRTerrainKindNoDemolition && kind != kVYRTerrainKindKeepsAll && occupants)
    {
        cKWRefPtr<cVYRNetworkOccupantFilter> filter(new cVYRNetworkOccupantFilter(kAllTypesMask));
        cVYROccupantRefList found;
        occupants->GetOccupantsInCellRect(found, rect, rect + 2, filter, UINT_MAX);
        std::vector<cIVYROccupant*> demolish;
        for (const cKWRefPtr<cIVYROccupant>& occupant : found)
        {
            cKWRefPtr<cIVYRNetworkOccupant> piece = _NetworkManagerAsPiece(occupant.get());
            if (!piece)
                continue;
            if (kind != kVYRTerrainKindKeepsBuried && piece->HasAnyFlag(kPipeMask | kSubwayMask))
                continue;
            // Under this kind a tunnel piece stays, whatever its height over the ground.
            if (kind == kVYRTerrainKindKeepsTunnels && piece->HasAnyFlag(kVYRNetworkFlagTunnel))
                continue;
            Sint32 x = 0;
            Sint32 z = 0;
            piece->GetCell(x, z);
            if (_IsOffTerrain(piece.get(), x, z))
                demolish.push_back(occupant.get());
        }
        // demolish holds bare pointers, so the references in found must last until this call is
        // over. While demolition is deferred the pieces are only queued here.
        DemolishPieces(demolish);
        occupants->ReleaseOccupantList(found);
    }
    // Inside a long operation the end message does this once, for the merged rectangle.
    if (!mbInLongTerrainOperation)
        _RefitBuried();
}

void cVYRNetworkManager::_RefitBuried()
{
    cIVYROccupantManager* occupants = _NetworkManagerOccupants();
    // An empty rectangle skips the work, but the long-operation flag below is cleared on either
    // path.
    if (mPendingTerrainRect[0] <= mPendingTerrainRect[2] &&
        mPendingTerrainRect[1] <= mPendingTerrainRect[3] && occupants)
    {
        cKWRefPtr<cVYRNetworkOccupantFilter> filter(
            new cVYRNetworkOccupantFilter(kPipeMask | kSubwayMask));
        cVYROccupantRefList found;
        occupants->GetOccupantsInCellRect(found, mPendingTerrainRect, mPendingTerrainRect + 2,
                                          filter, UINT_MAX);
        // One search serves both types; a tool is opened only when a piece of its type was found.
        for (Uint32 type : {kVYRNetworkPipe, kVYRNetworkSubway})
        {
            const bool any = std::any_of(found.begin(), found.end(),
                                         [type](const cKWRefPtr<cIVYROccupant>& occupant)
                                         {
                                             cKWRefPtr<cIVYRNetworkOccupant> piece =
                                                 _NetworkManagerAsPiece(occupant.get());
                                             return piece && piece->CarriesNetworkType(type);
                                         });
            if (cIVYRNetworkPlacementTool* tool = mPlacementTools[type].get(); tool && any)
            {
                tool->Init();
                // RefitToTerrain is called through the underground tool class, so the cast checks
                // that the slot holds such a tool.
                if (auto* buried = dynamic_cast<cVYRUndergroundNetworkTool*>(tool))
                {
                    std::vector<cKWRefPtr<cIVYROccupant>> pieces;
                    for (const cKWRefPtr<cIVYROccupant>& occupant : found)
                        if (cKWRefPtr<cIVYRNetworkOccupant> piece =
                                _NetworkManagerAsPiece(occupant.get());
                            piece && piece->CarriesNetworkType(type))
                            pieces.push_back(occupant);
                    buried->RefitToTerrain(pieces);
                }
                tool->Shutdown();
            }
        }
        occupants->ReleaseOccupantList(found);
        // Emptied once used, so a further end message without new changes refits nothing.
        _ResetPendingRect();
    }
    mbInLongTerrainOperation = false;
}

// Persistence

bool cVYRNetworkManager::Write(cIKWWriteStream& stream)
{
    // The record is a 16-bit version, a 32-bit count and then one reference per piece, and Read
    // takes them in the same order. A new layout needs a new kVersion, because Read refuses any
    // other number.
    stream.WriteUint16(kVersion);
    stream.WriteUint32(static_cast<Uint32>(mTrackedPieces.size()));
    for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : mTrackedPieces)
        VYRWriteObjectRef(stream, piece.get());
    return !stream.IsFailed();
}

bool cVYRNetworkManager::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (stream.IsFailed() || !stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRNetworkManager::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    // The byte constant is 64 bits wide, so the product cannot wrap: 0x40000001 references make
    // 0x100000004 bytes, where 32 bits would keep just 4. If the bytes left are not known the test
    // is skipped, and the loop ends at the first reference that fails to read.
    if (VYRGetBytesLeft(stream, left) && count * kNetworkManagerReferenceBytes > left)
    {
        KWLogError("Error: cVYRNetworkManager::Read : Piece count of version 1 exceeds the "
                   "record (%08x)\n",
                   count);
        return false;
    }
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        // A failure ends the load; pieces read before it stay in the list.
        if (!VYRReadObjectRef(stream, kVYRNetworkOccupantIID, piece.AsPPVoid(), false))
            return false;
        // A null reference would stop the lighting step; it is not kept.
        if (piece)
            mTrackedPieces.push_back(piece);
    }
    return !stream.IsFailed();
}
