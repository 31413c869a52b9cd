// The seeds of the city-load target: a small new city with an occupant of every kind, saved as
// the game saves a city, and the civic records' save-file seeds.
#include "fuzz/CityLoadSeeds.h"

#include "app/VYRSaveVersion.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBusinessUnit.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRConstructionOccupant.h"
#include "city/cIVYRLotRetainingWallOccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRConstructionOccupant.h"
#include "city/cVYRFireOccupant.h"
#include "city/cVYRFloraOccupant.h"
#include "city/cVYRFoundationOccupant.h"
#include "city/cVYRLandfillOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYRLotBaseTextureOccupant.h"
#include "city/cVYRLotRetainingWallOccupant.h"
#include "city/cVYRPropOccupant.h"
#include "city/cVYRPropOccupantTerrainDecal.h"
#include "city/cVYRPylonOccupant.h"
#include "city/cVYRSignpostOccupant.h"
#include "city/cVYRTextDecalOccupant.h"
#include "city/cVYRToxicOccupant.h"
#include "city/cVYRZurGrid.h"
#include "fuzz/CityLoadFuzzing.h"
#include "fuzz/RecordFuzzing.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "resdb/cKWWriteRecordRef.h"
#include "simulation/services/cVYRAuraSimulator.h"
#include "simulation/services/cVYRCivicBuildingSimulator.h"

#include <fstream>
#include <string>

namespace
{

// The app's city header record, as the target reads it.
constexpr Uint32 kSeedHeaderType = 0x49dd6f4c;
constexpr Uint32 kSeedHeaderGroup = 0x49dd6f4e;
constexpr Uint32 kSeedHeaderInstance = 1;
constexpr Uint16 kSeedHeaderRecordVersion = 1;
constexpr Sint16 kSeedHeaderVersion = 2;

// A record of 52 bytes that once took a minute to read: its lists' references, read from a
// plain byte stream, failed without failing the stream.
const std::string kCivicSlowRecord =
    "01060000000000000000000000000000004900000000000000000000000000"
    "000000000000000000fc019e9e9eff0407ffff0600";

bool _WriteSeed(const std::filesystem::path& folder, const std::string& name,
                const std::vector<Uint8>& bytes)
{
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return !bytes.empty() && bool(file);
}

template <typename T>
cKWRefPtr<T> _Make(Uint32 classId, Uint32 iid)
{
    void* raw = nullptr;
    cKWRefPtr<T> made;
    if (VYRGetCOMDirector().GetClassObject(classId, iid, &raw))
        made.Attach(static_cast<T*>(raw));
    return made;
}

// Saves the city as the game does: the save version, the objects, then the header.
bool _SaveCity(const std::string& path, cIVYRCity* city)
{
    cKWRefPtr<cKWDBSegmentSaveFile> segment = VYRTestOpenSaveFile(path, true);
    if (!segment || !WriteSaveVersion(segment->GetDBSegment()))
        return false;
    {
        cKWWriteRecordRef header(static_cast<cIKWDBSegmentSaveFile*>(segment.get()),
                                 kSeedHeaderType, kSeedHeaderGroup, kSeedHeaderInstance,
                                 kSeedHeaderRecordVersion);
        if (!header.IsValid())
            return false;
        header.mpRecord->WriteSint16(kSeedHeaderVersion);
        if (!VYRWriteObjectRef(*header.mpRecord, city) || header.mpRecord->IsFailed())
            return false;
    }
    return segment->SaveObjects() && segment->Close();
}

// A small grid of the city of each element type, with a few cells set, in both byte orders.
template <typename T>
bool _WriteGridSeeds(const std::filesystem::path& folder, const std::string& name, Sint32 cellSize)
{
    cKWRefPtr<cVYRZurGrid<T>> grid(new cVYRZurGrid<T>());
    grid->Init();
    grid->SetCellSize(cellSize);
    for (Sint32 x = 0; x < grid->GetWidth(); ++x)
        for (Sint32 z = 0; z < grid->GetHeight(); z += 2)
            grid->SetCellValue(x, z, T(x * 3 + z));
    for (const bool leastFirst : {false, true})
    {
        std::vector<Uint8> bytes = VYRFuzzWriteRecord(*grid, leastFirst);
        bytes.insert(bytes.begin(), Uint8(leastFirst));
        if (!_WriteSeed(folder, name + (leastFirst ? "_little" : "_big"), bytes))
            return false;
    }
    return true;
}

bool _WriteGridsSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error && _WriteGridSeeds<Uint8>(folder, "uint8", 4) &&
           _WriteGridSeeds<Sint16>(folder, "sint16", 2) &&
           _WriteGridSeeds<Uint32>(folder, "uint32", 4) &&
           _WriteGridSeeds<Float32>(folder, "float32", 8) &&
           _WriteGridSeeds<Float64>(folder, "float64", 4);
}

} // namespace

bool WriteCityLoadSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "city_load";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    cFuzzRecordFile scratch;
    cKWRefPtr<cIVYRCity> city = _Make<cIVYRCity>(kVYRCityCID, kVYRCityIID);
    if (!city)
        return false;
    // The smallest city that holds the occupants: the grids of a bigger one make the seed slow
    // to read and write again, and take the same paths.
    city->SetCitySize(256, 256);
    SetVYRCity(city);
    city->Init();
    // An occupant of every kind, a road piece among them, each on a cell of its own.
    const Uint32 kinds[] = {kVYRNetworkOccupantCID,
                            kVYRBuildingOccupantCID,
                            kVYRPropOccupantCID,
                            kVYRPropOccupantTerrainDecalCID,
                            kVYRFloraOccupantCID,
                            kVYRFireOccupantCID,
                            kVYRConstructionOccupantCID,
                            kVYRFoundationOccupantCID,
                            kVYRLandfillOccupantCID,
                            kVYRLotBaseTextureOccupantCID,
                            kVYRLotRetainingWallOccupantCID,
                            kVYRPylonOccupantCID,
                            kVYRSignpostOccupantCID,
                            kVYRTextDecalOccupantCID,
                            kVYRToxicOccupantCID};
    auto* occupants = static_cast<cIVYROccupantManager*>(city->GetOccupantManager());
    // The lot of the construction site and of the retaining wall, with its business.
    cKWRefPtr<cVYRLot> lot(new cVYRLot(2, 4, 3, 2, 1));
    cKWRefPtr<cIVYRBusinessUnit> business =
        _Make<cIVYRBusinessUnit>(kVYRBusinessUnitCID, kVYRBusinessUnitIID);
    lot->SetBusinessUnit(business);
    Float32 x = 8.0f;
    for (Uint32 kind : kinds)
    {
        cKWRefPtr<cIVYROccupant> occupant = _Make<cIVYROccupant>(kind, kVYROccupantIID);
        if (!occupant || !occupants)
            continue;
        occupant->Init();
        cKWRefPtr<cIVYRConstructionOccupant> site;
        if (occupant->QueryInterface(kVYRConstructionOccupantIID, site.AsPPVoid()))
            site->SetLot(lot);
        cKWRefPtr<cIVYRLotRetainingWallOccupant> wall;
        if (occupant->QueryInterface(kVYRLotRetainingWallOccupantIID, wall.AsPPVoid()))
            wall->SetLot(lot);
        occupant->SetPosition(x, 0.0f, 72.0f);
        occupants->InsertOccupant(occupant, 0);
        x += 16.0f;
    }
    bool written = _SaveCity(scratch.Path(), city) && _WriteGridsSeeds(root / "zur_grid_records");
    city->Shutdown();
    SetVYRCity(nullptr);
    city.Reset();
    cKWRefPtr<cKWDBSegmentPackedFile> packed =
        written ? FuzzPackedFile(scratch.Path(), false) : nullptr;
    if (!packed)
        return false;
    cFuzzCityFile file = FuzzCityTakeApart(*packed);
    packed->Close();
    written = _WriteSeed(folder, "city", FuzzCityCompose(file));
    file.flags = kFuzzCityFixChecksums;
    return written && _WriteSeed(folder, "city_fixed", FuzzCityCompose(file));
}

bool WriteSaveRecordSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "civic_aura_records";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<Uint8> slow;
    for (size_t at = 0; at + 1 < kCivicSlowRecord.size(); at += 2)
        slow.push_back(Uint8(std::stoul(kCivicSlowRecord.substr(at, 2), nullptr, 16)));
    cKWRefPtr<cVYRCivicBuildingSimulator> civic(new cVYRCivicBuildingSimulator());
    cKWRefPtr<cVYRAuraSimulator> aura(new cVYRAuraSimulator());
    return !error && _WriteSeed(folder, "civic_slow", slow) &&
           _WriteSeed(folder, "civic_saved", VYRFuzzSaveRecordSeed(*civic)) &&
           _WriteSeed(folder, "aura_saved", VYRFuzzSaveRecordSeed(*aura));
}
