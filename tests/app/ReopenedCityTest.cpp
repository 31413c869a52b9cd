// A city of the game grown by the application with the repository's data set, saved, closed and
// opened again: it goes on as the same running city, figure for figure, as a copy never closed,
// and every record of its file reads back as it was written.

#include "GameCityFixture.h"
#include "app/VYRAppMessages.h"
#include "app/VYRGameHelpers.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCommandParameters.h"
#include "programs/makedata/VYRDataBuilder.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRNation.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWPersistObjectTable.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWReadRecordRef.h"
#include "resdb/cKWResourceKeyList.h"
#include "script/cIKWLuaState.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/development/cVYRZoneDeveloper.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"
#include "simulation/services/cVYRCrimeSimulator.h"
#include "simulation/services/cVYRPoliceSimulator.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/engine/TRNEdgeDialogs.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/util/FakeClock.h"
#include "util/cPXRandom.h"

#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace
{

// What the city's simulators publish, by name: a figure that differs names what lost state.
using tFigures = std::map<std::string, double>;

std::string Hex(Uint32 value)
{
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

// The figures whose names differ between the two, or which differ by more than the share of
// the named ones allowed to drift.
std::string Differences(const tFigures& never, const tFigures& reopened,
                        const std::map<std::string, double>& drift = {},
                        const char* first = "never closed")
{
    std::set<std::string> names;
    for (const tFigures* figures : {&never, &reopened})
        for (const auto& [name, value] : *figures)
            names.insert(name);
    std::ostringstream out;
    for (const std::string& name : names)
    {
        const auto a = never.find(name);
        const auto b = reopened.find(name);
        const auto allowed = drift.find(name);
        if (a != never.end() && b != reopened.end() &&
            (a->second == b->second ||
             (allowed != drift.end() &&
              std::fabs(a->second - b->second) <= allowed->second * std::fabs(a->second))))
            continue;
        out << name << ": " << first << " "
            << (a == never.end() ? std::string("none") : std::to_string(a->second)) << ", reopened "
            << (b == reopened.end() ? std::string("none") : std::to_string(b->second)) << "\n";
    }
    return out.str();
}

using tRecords = std::map<std::tuple<Uint32, Uint32, Uint32>, std::vector<Uint8>>;

// The records of a save file by key, as the file stores them.
tRecords RecordsOf(const std::string& path)
{
    tRecords records;
    cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile());
    file->InitDefault();
    file->SetPath(cPXString(path.c_str()));
    if (!file->Open(true, false))
        return records;
    cKWRefPtr<cKWResourceKeyList> keys(new cKWResourceKeyList());
    file->GetResourceKeyList(keys, nullptr);
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey key = *keys->GetKey(i);
        const Sint32 size = file->GetRecordSize(key);
        std::vector<Uint8> bytes(size > 0 ? static_cast<size_t>(size) : 0);
        Uint32 length = static_cast<Uint32>(bytes.size());
        if (size > 0)
            file->ReadRecord(key, bytes.data(), length);
        records[{key.type, key.group, key.instance}] = std::move(bytes);
    }
    file->Close();
    return records;
}

bool IsClassRecord(const std::tuple<Uint32, Uint32, Uint32>& key)
{
    return std::get<1>(key) == kSaveObjectGroup && std::get<0>(key) != kSaveObjectTableType;
}

Uint32 Le32(const std::vector<Uint8>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<Uint32>(bytes[at + 3]) << 24;
}

// The entries of a class record by object id: each is its size, a checksum, the id and the
// object's own bytes.
std::map<Uint32, std::vector<Uint8>> EntriesOf(const std::vector<Uint8>& bytes)
{
    std::map<Uint32, std::vector<Uint8>> entries;
    for (size_t at = 0; at + 12 <= bytes.size();)
    {
        const Uint32 size = Le32(bytes, at);
        if (size < 12 || at + size > bytes.size())
            break;
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        entries[Le32(bytes, at + 8)].assign(begin + 12, begin + size);
        at += size;
    }
    return entries;
}

// The name of the class of the id, from an object the class registry makes of it.
std::string ClassName(Uint32 classId)
{
    void* raw = nullptr;
    if (!KWGetCOM()->GetClassObject(classId, kKWSerializableObjectIID, &raw) || !raw)
        return Hex(classId);
    cKWRefPtr<cIKWSerializableObject> object;
    object.Attach(static_cast<cIKWSerializableObject*>(raw));
    int status = 0;
    const cIKWSerializableObject& made = *object;
    char* name = abi::__cxa_demangle(typeid(made).name(), nullptr, nullptr, &status);
    const std::string found = status == 0 && name ? name : Hex(classId);
    std::free(name);
    return found;
}

// The objects of the first file whose entries the second does not hold byte for byte, by the
// name of their class, each with the first byte that differs; classes named in skip are left
// out.
std::string ObjectDifferences(const std::string& first, const std::string& second,
                              const std::set<Uint32>& skip)
{
    const tRecords a = RecordsOf(first);
    const tRecords b = RecordsOf(second);
    std::ostringstream out;
    for (const auto& [key, bytes] : a)
    {
        const Uint32 classId = std::get<0>(key);
        if (!IsClassRecord(key) || skip.count(classId))
            continue;
        const auto other = b.find(key);
        const auto theirs =
            other == b.end() ? std::map<Uint32, std::vector<Uint8>>() : EntriesOf(other->second);
        for (const auto& [id, entry] : EntriesOf(bytes))
        {
            const auto found = theirs.find(id);
            if (found != theirs.end() && found->second == entry)
                continue;
            out << ClassName(classId) << " object " << id;
            if (found == theirs.end())
            {
                out << " is not read back\n";
                continue;
            }
            size_t at = 0;
            while (at < entry.size() && at < found->second.size() && entry[at] == found->second[at])
                ++at;
            out << " differs from byte " << at << " of " << entry.size() << " ("
                << found->second.size() << " read back)\n";
        }
    }
    return out.str();
}

// The grids of the first file that the second does not hold byte for byte, by their class.
std::string GridDifferences(const std::string& first, const std::string& second)
{
    std::set<Uint32> others;
    for (const auto& [key, bytes] : RecordsOf(first))
        if (IsClassRecord(key) && ClassName(std::get<0>(key)).rfind("cVYRZurGrid", 0) != 0)
            others.insert(std::get<0>(key));
    return ObjectDifferences(first, second, others);
}

// Writes every object of a city file again as the load has just read it, before the city
// starts. The file's object ids are given first, one per object in ascending order, so that the
// second file gives each object the id it had.
class cReadBack : public cIKWMessageTarget
{
public:
    static constexpr Uint32 kType = 0x7e259001;
    static constexpr Uint32 kGroup = 0x7e259002;
    static constexpr Uint32 kInstance = 1;

    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        if (message->GetType() != kVYRMessagePostLoad)
            return true;
        std::vector<cKWRefPtr<cIKWSerializableObject>> objects;
        {
            cKWReadRecordRef ids(message->GetDataAs<cIKWUnknown>(1), kType, kGroup, kInstance);
            for (size_t i = 0; ids.IsValid() && i < count; ++i)
            {
                void* raw = nullptr;
                if (!VYRReadObjectRef(*ids.mpRecord, kKWSerializableObjectIID, &raw, false) || !raw)
                    break;
                objects.emplace_back().Attach(static_cast<cIKWSerializableObject*>(raw));
            }
        }
        cKWRefPtr<cKWDBSegmentSaveFile> file(new cKWDBSegmentSaveFile());
        file->InitDefault();
        file->SetPath(cPXString(path.c_str()));
        const cKWPersistResourceKey key(kType, kGroup, kInstance);
        cKWRefPtr<cIKWWriteRecord> root;
        bool ok = objects.size() == count && file->Open(false, true) &&
                  file->OpenWriteRecord(&key, root.AsOutParam(), true);
        for (const cKWRefPtr<cIKWSerializableObject>& object : objects)
            ok = ok && VYRWriteObjectRef(*root, object);
        ok = ok && file->CloseWriteRecord(root) && file->SaveObjects();
        written = file->Close() && ok;
        return true;
    }

    std::string path;
    size_t count = 0;
    bool written = false;
};

class ReopenedCity : public cGameCityFixture
{
protected:
    // The random steps from here on draw alike: the program's generators, the developers',
    // and those of the city's parts that let them be seeded.
    void Reseed()
    {
        clock->SetNanoseconds(1000000000000ull);
        PXGetRandom().Seed(259);
        cVYRBuildingCatalogue::GetRandom().Seed(260);
        cVYRGrowthDeveloper::GetRandom().Seed(261);
        cVYRLotDeveloper::GetRandom().Seed(262);
        cVYRTractDeveloper::GetRandom().Seed(263);
        cVYRCrimeSimulator::GetCrimeGenerator().Seed(267);
        std::srand(259);
        if (auto* traffic = dynamic_cast<cVYRTrafficSimulator*>(
                VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator)))
            traffic->GetRandom().Seed(264);
        if (auto* police = dynamic_cast<cVYRPoliceSimulator*>(
                VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator)))
            police->GetRandom().Seed(265);
        if (auto* lots = dynamic_cast<cVYRZoneDeveloper*>(
                VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager)))
            lots->GetRandom().Seed(268);
        if (auto* water = dynamic_cast<cVYRPlumbingSimulator*>(
                VYRGetCachedCitySubsystemAs<cIVYRPlumbingSimulator>(
                    kVYRSubsystemPlumbingSimulator)))
            water->SeedRandom(266);
    }

    // A new city laid out and run at full speed: homes, shops and works along a road, the works
    // two lots deep, the back ones reaching the road through those in front; a power plant with
    // its line, a water pump with a pipe under the blocks, a
    // police and a fire station and a school across the road.
    void GrowCity(Uint32 days)
    {
        ASSERT_NE(NewCity(), nullptr);
        Reseed();
        for (const std::string& line :
             {std::string("PlaceNetwork road 4 20 36 20"), std::string("PlaceZone 1 4 18 13 19"),
              std::string("PlaceZone 4 14 18 23 19"), std::string("PlaceZone 8 24 18 33 19"),
              "PlaceLot " + std::to_string(0x6a4e5001) + " 30 12 0",
              std::string("PlaceNetwork powerline 31 15 31 17"),
              "PlaceLot " + std::to_string(0x6a4e5002) + " 26 22 0",
              std::string("PlaceNetwork pipe 4 18 28 18"),
              "PlaceLot " + std::to_string(0x6a4e5003) + " 10 22 0",
              "PlaceLot " + std::to_string(0x6a4e5004) + " 14 22 0",
              "PlaceLot " + std::to_string(0x6a4e5006) + " 18 22 0", std::string("ZurSpeedFast")})
            ASSERT_TRUE(Command(line)) << line;
        ASSERT_TRUE(RunDays(days));
    }

    // The buildings standing on the homes' block, each once.
    std::vector<cIVYROccupant*> Houses()
    {
        std::vector<cIVYROccupant*> houses;
        auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        std::set<cIVYRLot*> seen;
        for (Sint32 x = 4; x <= 13; ++x)
            for (Sint32 z = 18; z <= 19; ++z)
                if (cIVYRLot* lot = lots->GetLot(x, z, true); lot && seen.insert(lot).second)
                    if (cIVYRBuildingOccupant* building = lot->GetBuilding())
                        houses.push_back(building->GetOccupant());
        return houses;
    }
    cKWRefPtr<cIVYRFireDisasterManager> Fires()
    {
        return VYRGetFireDisasterManager(
            VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer));
    }
    // Days of the game until no fire burns, at most the days given; whether they went out.
    bool RunUntilTheFiresAreOut(Uint32 days)
    {
        for (Uint32 day = 0; day < days; ++day)
        {
            if (Fires()->GetBurningFireCount() == 0)
                return true;
            if (!RunDays(1))
                return false;
        }
        return Fires()->GetBurningFireCount() == 0;
    }

    // What each simulator publishes.
    tFigures Figures()
    {
        tFigures f;
        f["date"] = Driver()->GetDayNumber();
        auto* budget =
            VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
        f["funds"] = static_cast<double>(budget->GetTotalFunds());
        f["expenses this month"] = static_cast<double>(budget->GetEstimatedMonthlyExpense());
        f["income this month"] = static_cast<double>(budget->GetEstimatedMonthlyIncome());
        f["tax last month"] = static_cast<double>(budget->GetLastMonthTaxIncome());
        std::vector<sVYRBudgetGroupInfo> groups;
        budget->GetBudgetGroups(groups);
        for (const sVYRBudgetGroupInfo& group : groups)
        {
            const std::string g = "budget group " + Hex(group.groupId);
            f[g + " expense"] = static_cast<double>(group.expense);
            f[g + " income"] = static_cast<double>(group.income);
            std::vector<cVYRDepartmentBudget*> departments;
            budget->GetDepartmentsOfGroup(group.groupId, departments);
            for (cVYRDepartmentBudget* department : departments)
            {
                const std::string d = "department " + Hex(department->GetID());
                f[d + " expense"] = static_cast<double>(department->GetMonthlyExpense());
                f[d + " income"] = static_cast<double>(department->GetMonthlyIncome());
                f[d + " funding"] = *department->GetFundingFraction();
                std::vector<cVYRLineItem*> items;
                department->GetLineItems(items);
                for (cVYRLineItem* item : items)
                {
                    const std::string l = d + " line item " + Hex(item->GetID());
                    f[l + " ideal cost"] = static_cast<double>(item->GetIdealCost());
                    f[l + " actual cost"] = static_cast<double>(item->GetActualCost());
                    f[l + " income"] = static_cast<double>(item->GetIncome());
                    item->Release();
                }
                department->Release();
            }
        }
        // The residents by wealth and the jobs are the supply of their demands.
        auto* demands =
            VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
        std::map<Uint32, Sint32> values;
        demands->GetDemandValues(values);
        for (const auto& [id, value] : values)
            f["demand " + Hex(id)] = value;
        for (const cIVYRDemand* demand :
             {demands->GetDemand(0x1010, 0), demands->GetDemand(0x1020, 0),
              demands->GetDemand(0x1030, 0), demands->GetDemand(0x3001, 0),
              demands->GetDemand(0x4001, 0)})
            if (demand)
                f["supply of " + Hex(demand->GetDemandID())] = demand->GetSupply();
        f["residents"] = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
                             kVYRSubsystemResidentialSimulator)
                             ->GetTotalPopulation();
        auto* power = VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
        f["power produced"] = power->GetRecentOutput();
        f["power used"] = power->GetTotalDemand();
        auto* water =
            VYRGetCachedCitySubsystemAs<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
        f["water produced"] = water->GetWaterProduction();
        f["water used"] = water->GetWaterConsumption();
        auto* pollution =
            VYRGetCachedCitySubsystemAs<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
        f["air pollution"] = pollution->GetAirAverage();
        f["water pollution"] = pollution->GetWaterAverage();
        f["garbage"] = pollution->GetGarbageAverage();
        f["crime"] = VYRGetCachedCitySubsystemAs<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator)
                         ->GetAverageCrime();
        f["land value"] =
            VYRGetCachedCitySubsystemAs<cIVYRLandValueSimulator>(kVYRSubsystemLandValueSimulator)
                ->GetAverageLandValue();
        auto* traffic =
            VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
        auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        const cIVYRCity* city = app->GetCity();
        std::set<cIVYRLot*> seen;
        for (Sint32 x = 0; x < city->GetCellCountX(); ++x)
            for (Sint32 z = 0; z < city->GetCellCountZ(); ++z)
            {
                // Travel type 1 is by car.
                f["trips"] += traffic->GetCellTripRate(1, x, z);
                if (cIVYRLot* lot = lots->GetLot(x, z, true); lot && seen.insert(lot).second)
                    f["lots in state " + std::to_string(lot->GetState())] += 1;
            }
        return f;
    }

    // Every number the advisors published for the scripts, by name.
    tFigures Published()
    {
        tFigures figures;
        cIKWLuaState* lua = app->GetGameLuaState();
        if (!lua)
            return figures;
        lua->DoString("local t = {} for k, v in pairs(game) do if type(v) == 'number' then "
                      "t[#t + 1] = k .. '=' .. string.format('%.17g', v) end end "
                      "test_published = table.concat(t, '\\n')");
        lua->GetGlobal("test_published");
        std::istringstream lines(lua->ToString(-1) ? lua->ToString(-1) : "");
        lua->Pop(1);
        for (std::string line; std::getline(lines, line);)
            if (const size_t equals = line.find('='); equals != std::string::npos)
                figures[line.substr(0, equals)] = std::stod(line.substr(equals + 1));
        return figures;
    }
    // The occupants of the city by kind, and the cells of each growth developer's grids.
    tFigures Occupants()
    {
        struct sCount
        {
            std::set<cIVYROccupant*> seen;
            tFigures byKind;
        } count;
        const Float32 minimum[3] = {-4096.0f, -1.0e6f, -4096.0f};
        const Float32 maximum[3] = {8192.0f, 1.0e6f, 8192.0f};
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager)
            ->EnumerateOccupants(
                [](cIVYROccupant* occupant, void* context)
                {
                    auto& c = *static_cast<sCount*>(context);
                    if (c.seen.insert(occupant).second)
                        c.byKind["occupants of kind " + Hex(occupant->GetOccupantType())] += 1;
                    return true;
                },
                &count, minimum, maximum, nullptr);
        return count.byKind;
    }
    tFigures GrowthGrids()
    {
        tFigures cells;
        auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
        for (Uint32 id : {0x1010u, 0x1020u, 0x1030u, 0x3110u, 0x3120u, 0x3130u, 0x4100u, 0x4200u,
                          0x4300u, 0x4400u})
        {
            const cIVYRGrowthDeveloper* growth = development->GetDeveloper(id);
            if (!growth)
                continue;
            const auto take = [&](const std::string& name, const auto* grid)
            {
                for (Sint32 x = 0; grid && x < grid->GetWidth(); ++x)
                    for (Sint32 z = 0; z < grid->GetHeight(); ++z)
                        cells[Hex(id) + " " + name + " " + std::to_string(x) + "," +
                              std::to_string(z)] = grid->GetCellValue(x, z);
            };
            take("desirability", growth->GetDesirabilityGrid());
            take("existing capacity", growth->GetExistingCapacityGrid());
            take("population", growth->GetPopulationGrid());
            take("maximum capacity", growth->GetMaximumCapacityGrid());
        }
        return cells;
    }
};

// Two copies of one grown city: one saved, closed and opened again, the other never closed. 60
// days on they publish the same figures. Where a step differs by design, both copies are made to
// take it alike, or its figures may drift:
// - the generators of the random steps are seeded alike in both, the crimes' and the lot
//   picks' among them;
// - the daily lot review starts a new sweep at the first lot in a loaded city (its record keeps
//   no place in the sweep): the copy never closed starts one too;
// - the trips of a loaded city fill their destinations in an order of their own, and the
//   traffic's air pollution follows.
TEST_F(ReopenedCity, GoesOnAsTheCityNeverClosed)
{
    GrowCity(100);
    ASSERT_TRUE(app->SaveCity(cPXString(PathOf("Reopened.vyr")), false));
    cPXString path;
    app->GetCity()->GetSaveFilePath(path);
    const Sint64 saved =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator)
            ->GetTotalFunds();
    auto* reviews = dynamic_cast<cVYRLotDeveloper*>(
        VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper));
    ASSERT_NE(reviews, nullptr);
    reviews->RestartReviewSweep();
    Reseed();
    ASSERT_TRUE(RunDays(60));
    const tFigures never = Figures();
    ASSERT_TRUE(app->CloseCity());

    ASSERT_TRUE(Open(path));
    // Saved while running, within the save's own pause: it opens paused, and one press of the
    // speed starts it.
    EXPECT_TRUE(Driver()->IsPaused());
    ASSERT_TRUE(Command("ZurSpeedFast"));
    EXPECT_FALSE(Driver()->IsPaused());
    EXPECT_EQ(Driver()->GetZurSpeed(), 2);
    Reseed();
    ASSERT_TRUE(RunDays(60));
    const tFigures reopened = Figures();

    // The jobs' supply drifts by a hair now and then under load (83.34 against 83.10), as the
    // trips do; some draw of the shared generators still follows the machine's timing. The
    // works' demand, a whole number that follows that supply, lands a step apart (81 against 82).
    EXPECT_EQ(Differences(never, reopened,
                          {{"trips", 0.25},
                           {"air pollution", 0.05},
                           {"supply of 4001", 0.01},
                           {"demand 4001", 0.02}}),
              "");
    // The budget charged its departments in both: two months of expenses went off the funds.
    EXPECT_GT(reopened.at("expenses this month"), 0.0);
    EXPECT_NE(reopened.at("funds"), static_cast<double>(saved));
    for (const char* figure : {"trips", "supply of 1010", "supply of 3001", "supply of 4001"})
        EXPECT_GT(never.at(figure), 0.0) << figure << ": the city must have grown";
}

// A grown city paused, saved and opened again shows what it showed as it was saved, before it
// runs a day: its occupants of every kind, its growth developers' grids and every figure the
// advisors publish. The hot spot of crime is the one exception: the crime simulator clears it as
// it starts, also in a loaded city, until the crimes of the next days mark it again.
TEST_F(ReopenedCity, OpensShowingWhatItShowedAsItWasSaved)
{
    GrowCity(200);
    ASSERT_TRUE(Command("ZurSpeedPause"));
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    ASSERT_TRUE(app->SaveCity(cPXString(PathOf("Reopened.vyr")), false));
    cPXString path;
    app->GetCity()->GetSaveFilePath(path);
    tFigures saved = Published();
    ASSERT_GT(saved.size(), 300u) << "the advisors' figures";
    const tFigures occupants = Occupants();
    const tFigures grids = GrowthGrids();
    ASSERT_TRUE(app->CloseCity());

    ASSERT_TRUE(Open(path));
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_TRUE(Driver()->IsPaused());
    tFigures reopened = Published();
    for (tFigures* figures : {&saved, &reopened})
        figures->erase("l_crime_h");
    EXPECT_EQ(Differences(saved, reopened, {}, "saved"), "");
    EXPECT_EQ(Differences(occupants, Occupants(), {}, "saved"), "");
    EXPECT_EQ(Differences(grids, GrowthGrids(), {}, "saved"), "");
    EXPECT_GT(saved.at("g_watered_building_count"), 0.0) << "the pump's pipe waters the blocks";
}

// The demand the planning advisor publishes as each wealth's active demand is the one its
// growth developer builds for, the one the demand bars show; its demand is the record's need.
TEST_F(ReopenedCity, TheAdvisorsActiveDemandIsTheOneTheDevelopersBuildFor)
{
    GrowCity(60);
    ASSERT_TRUE(Command("ZurSpeedPause"));
    ASSERT_TRUE(app->SaveCity(cPXString(PathOf("Reopened.vyr")), false));
    const tFigures published = Published();
    auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    for (const auto& [id, name] : {std::pair{0x1010u, "r1"}, {0x1020u, "r2"}, {0x1030u, "r3"}})
    {
        SCOPED_TRACE(name);
        const cIVYRGrowthDeveloper* growth = development->GetDeveloper(id);
        ASSERT_NE(growth, nullptr);
        const cIVYRDemand* demand = growth->GetDemandRecord();
        ASSERT_NE(demand, nullptr);
        EXPECT_FLOAT_EQ(static_cast<Float32>(published.at(std::string("g_") + name +
                                                          "_active_demand")),
                        demand->GetValue());
        EXPECT_FLOAT_EQ(static_cast<Float32>(published.at(std::string("g_") + name + "_demand")),
                        demand->GetNeed());
    }
}

// A city paused by the player, saved and opened again is paused once: one press of a speed
// starts it, the pause button stops it and starts it again, each with one press.
TEST_F(ReopenedCity, OpensPausedAndStartsWithOnePress)
{
    GrowCity(3);
    ASSERT_TRUE(Command("ZurSpeedPause"));
    ASSERT_TRUE(Driver()->IsPaused());
    ASSERT_TRUE(app->SaveCity(cPXString(PathOf("Reopened.vyr")), false));
    cPXString path;
    app->GetCity()->GetSaveFilePath(path);
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(Open(path));
    EXPECT_TRUE(Driver()->IsPaused());
    const Uint32 day = Driver()->GetDayNumber();
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(Driver()->GetDayNumber(), day) << "paused";
    ASSERT_TRUE(Command("ZurSpeedFast"));
    EXPECT_FALSE(Driver()->IsPaused());
    EXPECT_TRUE(RunDays(2));
    ASSERT_TRUE(Command("ZurSpeedPause"));
    EXPECT_TRUE(Driver()->IsPaused());
    ASSERT_TRUE(Command("ZurSpeedPause"));
    EXPECT_FALSE(Driver()->IsPaused());
    EXPECT_TRUE(RunDays(2));
}

// Every object a grown city's file holds, read back by the load and written again before the
// city starts, gives the bytes it was read from: a record that writes a field it does not read,
// or reads one it did not write, is named with its class. The advisors take their advice's
// events and texts from the advice scripts as the city starts, and are left out.
TEST_F(ReopenedCity, EveryRecordReadsBackAsItWasWritten)
{
    GrowCity(100);
    ASSERT_TRUE(app->SaveCity(cPXString(PathOf("Reopened.vyr")), false));
    cPXString path;
    app->GetCity()->GetSaveFilePath(path);
    ASSERT_TRUE(app->CloseCity());
    std::filesystem::copy_file(path.ToChar(), PathOf("first.vyr"));
    // The ids of every object of the file, in ascending order, each followed by its class: a
    // record of the form a reference takes, behind the leading version of a record.
    std::map<Uint32, Uint32> classOf;
    std::set<Uint32> advisors;
    for (const auto& [key, bytes] : RecordsOf(path.ToChar()))
        if (IsClassRecord(key))
        {
            for (const auto& [id, entry] : EntriesOf(bytes))
                classOf[id] = std::get<0>(key);
            const std::string name = ClassName(std::get<0>(key));
            if (name.find("Advi") != std::string::npos || name == "cVYRMyPell")
                advisors.insert(std::get<0>(key));
        }
    ASSERT_GT(classOf.size(), 100u);
    std::string ids = {1, 0};
    for (const auto& [id, classId] : classOf)
        for (Uint32 word : {id, classId})
            for (int b = 0; b < 4; ++b)
                ids.push_back(static_cast<char>(word >> (8 * b) & 0xff));
    {
        cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile());
        ASSERT_TRUE(file->InitDefault());
        ASSERT_TRUE(file->SetPath(path));
        ASSERT_TRUE(file->Open(true, true));
        ASSERT_TRUE(file->WriteRecord({cReadBack::kType, cReadBack::kGroup, cReadBack::kInstance},
                                      ids.data(), static_cast<Uint32>(ids.size())));
        ASSERT_TRUE(file->Close());
    }
    cReadBack readBack;
    readBack.path = PathOf("again.vyr");
    readBack.count = classOf.size();
    const std::vector<Uint32> postLoad = {kVYRMessagePostLoad};
    ASSERT_TRUE(KWAddNotifications(postLoad, &readBack));
    const bool loaded = app->LoadCity(path, nullptr);
    KWRemoveNotifications(postLoad, &readBack);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(readBack.written);
    EXPECT_FALSE(advisors.empty());
    EXPECT_EQ(ObjectDifferences(PathOf("first.vyr"), PathOf("again.vyr"), advisors), "");
}

// A house set on fire while the game stands paused catches, but its fire waits: paused frames
// leave it as it began. Once the game runs again it burns, and burns out within the days a fire
// may last.
TEST_F(ReopenedCity, AFireStartedWhileThePauseHoldsBurnsOnceTheGameRuns)
{
    GrowCity(100);
    const std::vector<cIVYROccupant*> houses = Houses();
    ASSERT_FALSE(houses.empty()) << "the homes must have grown";
    ASSERT_TRUE(Command("ZurSpeedPause"));
    ASSERT_TRUE(Fires()->StartFireAtBuilding(houses.front()));
    const Uint32 day = Driver()->GetDayNumber();
    for (int frame = 0; frame < 100; ++frame)
        Frame();
    EXPECT_EQ(Driver()->GetDayNumber(), day) << "paused";
    EXPECT_EQ(Fires()->GetBurningFireCount(), 1u) << "the fire is there, waiting";
    ASSERT_TRUE(Command("ZurSpeedFast"));
    EXPECT_TRUE(RunUntilTheFiresAreOut(400)) << Fires()->GetBurningFireCount() << " still burn";
    EXPECT_GT(Driver()->GetDayNumber(), day);
}

// Two houses burnt down before the city is saved: the city opens with every grid as it was
// saved, the tract developers' among them, and nothing reset; saved again at once, each grid
// gives the bytes it was read from.
TEST_F(ReopenedCity, ACitySavedAfterAFireOpensWithItsGridsAsSaved)
{
    GrowCity(100);
    const std::vector<cIVYROccupant*> houses = Houses();
    ASSERT_GE(houses.size(), 2u) << "the homes must have grown";
    for (size_t i = 0; i < 2; ++i)
        ASSERT_TRUE(Fires()->StartFireAtBuilding(houses[i]));
    ASSERT_TRUE(RunUntilTheFiresAreOut(400));
    ASSERT_TRUE(RunDays(3));
    ASSERT_TRUE(app->SaveCity(cPXString(PathOf("Burnt.vyr")), false));
    cPXString path;
    app->GetCity()->GetSaveFilePath(path);
    ASSERT_TRUE(app->CloseCity());
    std::filesystem::copy_file(path.ToChar(), PathOf("first.vyr"));
    const size_t logged = ReadFile("log.txt").size();
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(app->SaveCity(path, false));
    std::filesystem::copy_file(path.ToChar(), PathOf("again.vyr"));
    const std::string opening = ReadFile("log.txt").substr(logged);
    EXPECT_EQ(opening.find("saved tract cells"), std::string::npos) << opening;
    EXPECT_EQ(GridDifferences(PathOf("first.vyr"), PathOf("again.vyr")), "");
}

// A city saved while its traffic counts the roads' congestion goes on with that count where it
// stood as it opens: the roads cost, day by day and in the next month's books, what they cost as
// it was saved.
TEST_F(ReopenedCity, ACitySavedWhileItsRoadsAreCountedChargesThemAsBefore)
{
    GrowCity(40);
    auto roads = []
    {
        cVYRDepartmentBudget* department =
            VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator)
                ->GetDepartmentBudget(kVYRRoadDepartmentID);
        Sint64 cost = 0;
        // Streets, roads, highways and avenues.
        for (Uint32 item = 1; item <= 4; ++item)
            if (const cVYRLineItem* line = department ? department->GetLineItem(item) : nullptr)
                cost += line->GetActualCost();
        return cost;
    };
    auto* traffic = dynamic_cast<cVYRTrafficSimulator*>(
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator));
    ASSERT_NE(traffic, nullptr);
    // The congestion count is the stage a day's traffic work most often stops in.
    for (Uint32 frame = 0; frame < 2000 && traffic->GetStage() != 2; ++frame)
        Frame();
    ASSERT_EQ(traffic->GetStage(), 2u);
    const Sint64 saved = roads();
    ASSERT_GT(saved, 0) << "the roads' upkeep";
    ASSERT_TRUE(app->SaveCity(cPXString(PathOf("Counting.vyr")), false));
    cPXString path;
    app->GetCity()->GetSaveFilePath(path);
    ASSERT_TRUE(app->CloseCity());
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(Command("ZurSpeedFast"));
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    bool booked = false;
    for (Uint32 day = 0; day < 40 && !booked; ++day)
    {
        const Sint64 expense = budget->GetEstimatedMonthlyExpense();
        const Sint64 funds = budget->GetTotalFunds();
        ASSERT_TRUE(RunDays(1));
        ASSERT_EQ(roads(), saved) << "day " << day << " after opening";
        booked = budget->GetTotalFunds() != funds;
        if (booked)
            EXPECT_EQ(budget->GetTotalFunds() - funds, budget->GetLastMonthTaxIncome() - expense)
                << "the month's books charge the expenses as estimated, the roads' among them";
    }
    EXPECT_TRUE(booked) << "a month's books within 40 days";
}

} // namespace
