/*
 * Chooses the advice lines that a query window shows for a lot. AppendLotNotes finds the
 * occupant's lot, CollectLotNotes gathers localized texts under a priority, and
 * AppendFirstLotNotes puts the first three into the body. Most ratings depend on a growth
 * developer, which GetLotDeveloperRecord takes from the lot's building or, on an empty lot, from
 * the best candidate for its zone. All ratings are read at the cell of the lot's centre, and a lot
 * without a developer gets no notes at all.
 */
#include "gameui/query/VYRQueryTexts.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRZoneManager.h"
#include "gameui/query/VYRLotEvaluators.h"
#include "gameui/query/cVYRQueryTool.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/development/cVYRGrowthDeveloper.h"

#include <vector>

namespace
{

constexpr Uint32 kNoteTerribleCommuteReason = 4;

cIVYRBuildingDevelopmentSimulator* NotesBuildings()
{
    return VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
}

// Null without the simulator, and also when the developer of the type is not a growth developer,
// since the cast then fails.
cVYRGrowthDeveloper* NotesDeveloper(Uint32 type)
{
    const cIVYRBuildingDevelopmentSimulator* buildings = NotesBuildings();
    return buildings ? dynamic_cast<cVYRGrowthDeveloper*>(buildings->GetDeveloper(type))
                     : nullptr;
}

// Takes the first and third coordinates of the centre as the ground position; without a city the
// cell stays 0, 0.
void NotesCenterCell(cIVYRLot* lot, Sint32& cx, Sint32& cz)
{
    Float32 center[3] = {};
    lot->GetCenter(center);
    cx = cz = 0;
    if (const cIVYRCity* city = VYRGetCity())
        city->WorldToCell(center[0], center[2], cx, cz);
}

Sint32 NotesZoneType(Sint32 cx, Sint32 cz)
{
    const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    return zones ? zones->GetZoneType(cx, cz) : 0;
}

void NotesAdd(tVYRLotNotes& notes, Sint32 priority, Uint32 instance)
{
    cPXString text;
    cVYRLocalizedString::Load(text, kVYRQueryTextGroup, instance, nullptr);
    notes.emplace(priority, text);
}

// A rating's note when it gives level 2 or level 0 (0 for no note at that level).
void NotesRate(tVYRLotNotes& notes, tVYRLotEvaluator evaluate, cVYRGrowthDeveloper* developer,
               Sint32 cx, Sint32 cz, Uint32 high, Uint32 low)
{
    Sint32 priority = 0;
    const Uint32 level = evaluate(developer, cx, cz, priority);
    if (level == 2 && high != 0)
        NotesAdd(notes, priority, high);
    else if (level == 0 && low != 0)
        NotesAdd(notes, priority, low);
}

} // namespace

// A building's wealth comes from its record, 0 when the record is not found; a lot without a
// building answers with its own level instead.
Uint32 GetLotWealth(cIVYRLot* lot)
{
    if (!lot)
        return 0;
    if (const Uint32 type = lot->GetBuildingTypeId(false))
    {
        const cIVYRBuildingDevelopmentSimulator* buildings = NotesBuildings();
        const sVYRBuildingRecord* record = buildings ? buildings->FindBuildingRecord(type) : nullptr;
        return record ? record->wealth : 0;
    }
    return lot->GetLevel();
}

cVYRGrowthDeveloper* GetLotDeveloperRecord(cIVYRLot* lot)
{
    if (!lot)
        return nullptr;
    Sint32 cx = 0, cz = 0;
    NotesCenterCell(lot, cx, cz);
    const Sint32 zone = NotesZoneType(cx, cz);
    if (const Uint32 type = lot->GetBuildingTypeId(false))
    {
        const cIVYRBuildingDevelopmentSimulator* buildings = NotesBuildings();
        const sVYRBuildingRecord* record = buildings ? buildings->FindBuildingRecord(type) : nullptr;
        // A record found here also proves that buildings is not null, which the call below relies
        // on. Purpose 0 has no developer.
        if (!record || record->purpose == 0)
            return nullptr;
        return dynamic_cast<cVYRGrowthDeveloper*>(
            buildings->GetDeveloperFor(record->purpose, GetLotWealth(lot)));
    }
    // Any zone type outside 1 to 9 leaves the list empty, so the result is null.
    std::vector<Uint32> candidates;
    if (zone >= 1 && zone <= 3)
        candidates = {0x1010, 0x1020, 0x1030};
    else if (zone >= 4 && zone <= 6)
        candidates = {0x3110, 0x3120, 0x3130, 0x3320, 0x3330};
    else if (zone == 7)
        candidates = {0x4100};
    else if (zone == 8)
        candidates = {0x4400, 0x4300};
    else if (zone == 9)
        candidates = {0x4200, 0x4400, 0x4300};
    // Highest grid score wins, then the highest tie value. With scores 40 and 40 and ties 10 and
    // 25 the second candidate is taken; when both figures are equal the earlier one in the list
    // stays.
    Sint32 bestScore = -1000;
    Sint32 bestTie = -1000;
    cVYRGrowthDeveloper* best = nullptr;
    for (const Uint32 type : candidates)
    {
        cVYRGrowthDeveloper* developer = NotesDeveloper(type);
        const cIVYRZurGridSint16* grid = developer ? developer->GetDesirabilityGrid() : nullptr;
        if (!grid)
            continue;
        const Sint32 score = grid->GetValue(cx, cz);
        // The desirability from the sources alone settles a tie.
        const Sint32 tie = developer->GetDesirabilityAt(cx, cz);
        if (score > bestScore || (score == bestScore && tie > bestTie))
        {
            best = developer;
            bestScore = score;
            bestTie = tie;
        }
    }
    return best;
}

void CollectLotNotes(cIVYRLot* lot, tVYRLotNotes& notes)
{
    if (!lot)
        return;
    const bool bitA = lot->GetFlag3();
    Sint32 cx = 0, cz = 0;
    NotesCenterCell(lot, cx, cz);
    const Uint32 buildingType = lot->GetBuildingTypeId(false);
    const Sint32 zone = NotesZoneType(cx, cz);
    // This return comes before the first NotesAdd, so even the notes on the lot's state need a
    // developer.
    cVYRGrowthDeveloper* developer = GetLotDeveloperRecord(lot);
    if (!developer)
        return;
    // An empty lot counts as wealth 0 here, although GetLotWealth would give its level; the level
    // check at the end can therefore never add its note to an empty lot.
    const Uint32 wealth = buildingType ? GetLotWealth(lot) : 0;

    Uint32 marker = 0;
    if (GetPropertyUint32(lot->GetPropertyHolder(), 0x8999b20b, marker) && marker > 0)
        NotesAdd(notes, 90, 0x0a5bba2a);
    // Needs the fourth flag clear, together with either the third flag set or no building on the
    // lot.
    if ((bitA || buildingType == 0) && !lot->GetFlag4())
        NotesAdd(notes, 100, 0x6a5bbba0);
    // Pollution and garbage have a text for level 2 alone; the three ratings after them speak at
    // level 0 as well. Level 1 is silent for all of them.
    NotesRate(notes, &EvaluatePollution, developer, cx, cz, 0x8a5bbbf1, 0);
    NotesRate(notes, &EvaluateGarbage, developer, cx, cz, 0x0a82439f, 0);
    NotesRate(notes, &EvaluateSchool, developer, cx, cz, 0x2a5bbc39, 0xca5bbc43);
    NotesRate(notes, &EvaluateHospital, developer, cx, cz, 0x6a5bbc57, 0x2a5bbc4d);
    NotesRate(notes, &EvaluateCrime, developer, cx, cz, 0x6a5bbc73, 0x4a5bbc61);
    // A lot left for its terrible commute tells so even where the trips are short now.
    const bool commuteLeft = lot->GetState() == kVYRLotStateVacant &&
                             lot->GetReason() == kNoteTerribleCommuteReason;
    if (zone >= 1 && zone <= 3)
    {
        NotesRate(notes, &EvaluateTraffic, developer, cx, cz, 0x6a5bbc80, 0x2a5bbc91);
        NotesRate(notes, &EvaluateTripLength, developer, cx, cz, 0xaa5bbc97,
                  commuteLeft ? 0xaa5bbc97 : 0xaa5bbc9f);
    }
    else if (zone >= 4 && zone <= 6)
    {
        NotesRate(notes, &EvaluateTraffic, developer, cx, cz, 0x0aa87852, 0x6aa87825);
        NotesRate(notes, &EvaluateTripLength, developer, cx, cz, 0x2aa8786b, 0xcaa8785c);
    }
    else if (zone >= 7 && zone <= 9)
    {
        // These zones share the traffic texts of zones 1 to 3 and the trip length texts of zones 4
        // to 6.
        NotesRate(notes, &EvaluateTraffic, developer, cx, cz, 0x6a5bbc80, 0x2a5bbc91);
        NotesRate(notes, &EvaluateTripLength, developer, cx, cz, 0x2aa8786b, 0xcaa8785c);
    }
    if (lot->GetState() == kVYRLotStateVacant)
        NotesAdd(notes, 0, 0x0a5fbdf2);
    else if (lot->GetState() == kVYRLotStateConstructing)
        NotesAdd(notes, 0, 0x4a5fbdc4);
    // The building is wealthier than the lot's level, for example wealth 3 on a lot of level 2.
    if (lot->GetLevel() < wealth)
        NotesAdd(notes, 1, 0x6a5fbed8);
}

void AppendFirstLotNotes(const tVYRLotNotes& notes, cIKWString& body)
{
    int shown = 0;
    for (const auto& [priority, text] : notes)
    {
        // The counter is compared before it is raised, so passes 0, 1 and 2 write a note and the
        // fourth one stops.
        if (shown++ == 3)
            break;
        // Text that the caller already put into the body is also set apart by a line break, while
        // an empty body starts directly with the note.
        if (body.Strlen() != 0)
            body.Append("\n", 1);
        body.Append(text);
    }
}

void AppendLotNotes(cIVYROccupant* occupant, cIKWString& body)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLot* lot = lots && occupant ? lots->GetLotAtOccupant(occupant) : nullptr;
    if (!lot)
        return;
    tVYRLotNotes notes;
    CollectLotNotes(lot, notes);
    AppendFirstLotNotes(notes, body);
}
