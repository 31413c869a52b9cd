// Writes the seed corpus of each fuzz target into <folder>/<target>/, so that no binary inputs
// need to be kept in the repository.
#include "advisors/advice/cVYRAdvice.h"
#include "advisors/advice/cVYRAdviceNeghborDeal.h"
#include "advisors/advice/cVYRAdviceSubject.h"
#include "advisors/advisors/cVYRAdvisorCityPlanning.h"
#include "advisors/avatars/cVYRMyPell.h"
#include "advisors/avatars/cVYRMyPellAgentSimulator.h"
#include "advisors/avatars/cVYRMyStreetPell.h"
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "advisors/avatars/import/VYRFamilyFiles.h"
#include "advisors/cVYRAdvisor.h"
#include "advisors/cVYRAdvisorSystem.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "audio/engine/mpeg/cSndMP3DataSource.h"
#include "automata/aircraft/cVYRAircraft.h"
#include "automata/aircraft/cVYRAircraftManager.h"
#include "automata/aircraft/cVYRAirplane.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/controllers/cVYRAutomataAttractor.h"
#include "automata/controllers/cVYRAutomataControllerManager.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/controllers/cVYRAutomataGenerator.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRMassTransitTrain.h"
#include "automata/ground/cVYRMayorLimo.h"
#include "automata/ground/cVYRTank.h"
#include "automata/ground/cVYRTrailerVehicle.h"
#include "automata/ground/cVYRTrain.h"
#include "automata/ground/cVYRTrainCar.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/pedestrians/cVYRPedestrian.h"
#include "automata/pedestrians/cVYRRiotPolice.h"
#include "automata/pedestrians/cVYRZurFireCrew.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/situations/cVYRCitySituationManager.h"
#include "automata/vehicles/cVYRAmbulance.h"
#include "automata/vehicles/cVYRBus.h"
#include "automata/vehicles/cVYRCarjackedVehicle.h"
#include "automata/vehicles/cVYRFireTruck.h"
#include "automata/vehicles/cVYRGetawayVan.h"
#include "automata/vehicles/cVYRPatrolCar.h"
#include "automata/water/cVYRWatercraft.h"
#include "automata/water/cVYRWatercraftManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCity.h"
#include "city/cVYRDefaultOccupantFilter.h"
#include "city/cVYRLot.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "city/cVYROccupantModelManager.h"
#include "city/cVYROccupantTypeFilter.h"
#include "city/cVYROccupantTypesFilter.h"
#include "city/cVYROccupantTypesFilterHashed.h"
#include "city/cVYRRealisticOccupantFilter.h"
#include "city/cVYRTextQueryOccupantFilter.h"
#include "city/cVYRViewLevelOccupantFilter.h"
#include "city/cVYRZoneManager.h"
#include "effects/cVYREffectSequence.h"
#include "effects/cVYREffectsResource.h"
#include "effects/cVYRGameEffect.h"
#include "effects/cVYRSoundEffect.h"
#include "framework/cIKWWriteStream.h"
#include "fuzz/AutomatonFuzzing.h"
#include "fuzz/CityLoadSeeds.h"
#include "fuzz/CodecSeeds.h"
#include "fuzz/EmergencyFuzzKind.h"
#include "fuzz/ExemplarFuzzing.h"
#include "fuzz/FoundSeeds.h"
#include "fuzz/GroundFuzzKind.h"
#include "fuzz/ImageFuzzing.h"
#include "fuzz/LuaTableFuzzing.h"
#include "fuzz/ModelFuzzing.h"
#include "fuzz/OccupantFuzzing.h"
#include "fuzz/PersistFuzzing.h"
#include "fuzz/PixmetStreamSeeds.h"
#include "fuzz/RecordFuzzing.h"
#include "fuzz/SaveFileFuzzing.h"
#include "fuzz/ShapeSeeds.h"
#include "fuzz/TextureImageFuzzing.h"
#include "fuzz/TrafficFuzzing.h"
#include "gameui/datamap/cVYRMapViewOccupantFilter.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/lots/cVYRNetworkLotManager.h"
#include "networks/occupants/cVYRNetworkBridgeOccupant.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"
#include "networks/occupants/cVYRNetworkTunnelOccupant.h"
#include "networks/power/cVYRPowerLineOccupant.h"
#include "networks/power/cVYRPowerPoleOccupant.h"
#include "networks/underground/cVYRPipeConnectionOccupant.h"
#include "networks/underground/cVYRPipeOccupant.h"
#include "networks/underground/cVYRSubwayConnectionOccupant.h"
#include "networks/underground/cVYRSubwayOccupant.h"
#include "platform/cPXRegistryStore.h"
#include "region/cVYRRegionalCity.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/renderer/cVYR3DRender.h"
#include "resdb/KWPackedFileFormat.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cKWDBSegmentDirectoryFiles.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWInheritingPropertyHolder.h"
#include "resdb/cKWPropertyHolder.h"
#include "resdb/cKWRecordCompressor.h"
#include "resdb/cKWWriteRecordRef.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/budget/cVYRBudgetSimulator.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/demand/cVYRDemand.h"
#include "simulation/demand/cVYRDemandSimulator.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/development/cVYRBuildingDevelopmentSimulator.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/development/cVYRZoneDeveloper.h"
#include "simulation/dispatch/cVYRDispatchManager.h"
#include "simulation/dispatch/cVYRFirePlaneDispatchSource.h"
#include "simulation/dispatch/cVYRPoliceHelicopterDispatchSource.h"
#include "simulation/driver/cVYRSimulator.h"
#include "simulation/flammability/cVYRFlammabilitySimulator.h"
#include "simulation/flora/cVYRFloraSimulator.h"
#include "simulation/history/cVYRHistoryWarehouse.h"
#include "simulation/industrial/cVYRIndustrialSimulator.h"
#include "simulation/landfill/cVYRLandfillDeveloper.h"
#include "simulation/landfill/cVYRLandfillZone.h"
#include "simulation/landvalue/cVYRLandValueSimulator.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "simulation/neighbours/cVYRNeighborConnection.h"
#include "simulation/neighbours/cVYRNeighborDeal.h"
#include "simulation/neighbours/cVYRNeighborsSimulator.h"
#include "simulation/ordinances/cVYROrdinanceSimple.h"
#include "simulation/ordinances/cVYROrdinanceSimulator.h"
#include "simulation/parks/cVYRParkManager.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"
#include "simulation/pollution/cVYRPollutionSimulator.h"
#include "simulation/ports/cVYRAirportDeveloper.h"
#include "simulation/ports/cVYRSeaportDeveloper.h"
#include "simulation/power/cVYRPowerSimulator.h"
#include "simulation/props/cVYRPropDeveloper.h"
#include "simulation/residential/cVYRResidentialSimulator.h"
#include "simulation/services/cVYRAuraSimulator.h"
#include "simulation/services/cVYRCivicBuildingSimulator.h"
#include "simulation/services/cVYRCommercialSimulator.h"
#include "simulation/services/cVYRCrimeSimulator.h"
#include "simulation/services/cVYRFireProtectionSimulator.h"
#include "simulation/services/cVYRPoliceSimulator.h"
#include "simulation/tracts/cVYRTractDeveloper.h"
#include "simulation/traffic/cVYRPathRecordWriter.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"
#include "simulation/weather/cVYRWeatherSimulator.h"
#include "terrain/view/cTRNTerrainView.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "tests/audio/SoundBankInputs.h"
#include "tests/audio/SpeechStreams.h"
#include "tests/audio/WaveImages.h"
#include "tests/audio/XAImages.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/LayoutScripts.h"
#include "util/KWRect.h"
#include "util/PXMemory.h"
#include "util/cKWRefPtr.h"
#include "util/cPXIniFile.h"
#include "util/cPXRectBitGrid.h"

#include <cstring>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include "tests/ui/MovieClips.h"
#include "audio/soundengine/SoundBankWriter.h"
#include "audio/soundengine/SoundControlWriter.h"
#include "programs/makedata/SndTrackAssembler.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

using cBytes = std::vector<Uint8>;

bool _Write(const std::filesystem::path& folder, const std::string& name, const cBytes& bytes)
{
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// A traffic record whose count of mode grids the stream cannot bound: each grid reference it
// cannot read must end the count, not repeat it millions of times (the time check catches it).
const cBytes kTrafficGridCountSeed = {
    0x03, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4a, 0x00, 0x03, 0x00, 0x00, 0x0f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x68, 0x25, 0x00};

cBytes _Compressed(const cBytes& plain)
{
    void* record = nullptr;
    Uint32 size = 0;
    if (!KWCompressRecord(plain.data(), Uint32(plain.size()), record, size))
        return {};
    const cBytes bytes(static_cast<Uint8*>(record), static_cast<Uint8*>(record) + size);
    PXFree(record);
    return bytes;
}

bool _RecordSeeds(const std::filesystem::path& folder)
{
    const std::string text = "The mayor raised the budget; the mayor raised the taxes. "
                             "Zones grow where roads reach, and roads reach where zones grow.";
    cBytes binary;
    for (Uint32 i = 0; i < 600; ++i)
        binary.push_back(Uint8(i % 7 == 0 ? 0 : (i * 37) >> 3));
    binary.insert(binary.end(), 300, 0);

    const cBytes plain[] = {{}, {'a'}, cBytes(text.begin(), text.end()), cBytes(2100, 'z'), binary};
    int index = 0;
    for (const cBytes& bytes : plain)
        if (!_Write(folder, "compressed" + std::to_string(index++), _Compressed(bytes)))
            return false;

    // The header form with three extra bytes.
    cBytes extra = _Compressed(cBytes(text.begin(), text.end()));
    extra.insert(extra.begin() + 6, {0, 0, 0});
    extra[0] = Uint8(extra.size());
    extra[4] = 0x11;
    // One code of each kind: literals, a 2-, 3- and 4-byte copy, the end code.
    const cBytes codes = {26,   0,    0,   0,    0x10, 0xFB, 0,    0,   18,
                          0xE0, 'a',  'b', 'c',  'd',  0x01, 0x03, 'e', 0x80,
                          0x40, 0x04, 'f', 0xC0, 0x00, 0x05, 0x00, 0xFC};
    return _Write(folder, "extra", extra) && _Write(folder, "codes", codes);
}

// Packed files as the segment writes them: empty, with records of every kind, with free ranges,
// and embedded after the marker in a larger file.
bool _PackedSeeds(const std::filesystem::path& folder)
{
    const auto write = [&](const std::string& name, bool holes)
    {
        cKWRefPtr<cKWDBSegmentPackedFile> segment = new cKWDBSegmentPackedFile();
        segment->InitDefault();
        segment->SetPath(cPXString((folder / name).string()));
        segment->SetPolicy(kKWDBPolicyReuseFreeSpace);
        if (!segment->Open(true, true))
            return false;
        const std::string records[] = {"", "small", std::string(600, 'c'), std::string(700, 'p'),
                                       "The mayor raised the budget; the mayor raised the taxes."};
        Uint32 instance = 0;
        for (const std::string& data : records)
            segment->WriteRecord(cKWPersistResourceKey(0x6534284a, 0xea12f32c, instance++),
                                 data.data(), Uint32(data.size()));
        if (holes)
        {
            segment->Flush();
            segment->DeleteRecord(cKWPersistResourceKey(0x6534284a, 0xea12f32c, 1));
            segment->DeleteRecord(cKWPersistResourceKey(0x6534284a, 0xea12f32c, 2));
        }
        return segment->Close();
    };
    if (!write("records", false) || !write("holes", true))
        return false;

    cBytes empty(kKWDBPFHeaderSize);
    sKWDBPFHeader header = KWDBPFMakeHeader(0, 0, 0);
    KWDBPFEncodeHeader(header, empty.data());
    cBytes embedded = {'h', 'o', 's', 't'};
    embedded.resize(embedded.size() + kKWDBPFMarkerSize);
    KWDBPFGetEmbeddedMarker(embedded.data() + 4);
    std::ifstream in(folder / "records", std::ios::binary);
    embedded.insert(embedded.end(), std::istreambuf_iterator<char>(in),
                    std::istreambuf_iterator<char>());
    return _Write(folder, "empty", empty) && _Write(folder, "embedded", embedded);
}

// Exemplar records without their signature, as the reader targets take them.
bool _ExemplarSeeds(const std::filesystem::path& binaryFolder,
                    const std::filesystem::path& textFolder)
{
    const cKWRefPtr<cKWExemplar> sample = FuzzSampleExemplar();
    const cBytes binary = FuzzWrite(sample, false);
    const cBytes text = FuzzWrite(sample, true);
    const cKWRefPtr<cKWExemplar> empty(new cKWExemplar);
    empty->SetKey(kFuzzKey);
    const cBytes emptyBinary = FuzzWrite(empty, false);
    if (binary.size() < 8 || text.size() < 10 || emptyBinary.size() < 8)
        return false;
    // A value, then a resource reference, which no resource manager resolves here.
    cBytes reference(emptyBinary.begin() + 8, emptyBinary.end() - 4);
    const cBytes properties = {2, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 2,
                               0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    reference.insert(reference.end(), properties.begin(), properties.end());
    // An automaton template of the vehicles that is also a tuning exemplar.
    const cKWRefPtr<cKWExemplar> automata(new cKWExemplar);
    automata->SetKey(kFuzzKey);
    cIKWPropertyHolder* set = automata->GetPropertySet();
    SetPropertyUint32(set, 0x10, 0x16);
    SetPropertyUint32Array(set, 0xaa1dd396, {0x4002, 0x4202});
    SetPropertyUint32Array(set, 0x09c80416, {1, 2, 3});
    SetPropertyUint8Array(set, 0x696e88db, {1, 33});
    SetPropertyUint8Array(set, 0xc973c9aa, {0, 3, 40});
    SetPropertyUint32(set, 0x2a62d9f3, 5);
    SetPropertyFloat32Array(set, 0x4998c90f, {0.0f, 0.5f, 12.0f, 1.5f, 7.0f});
    SetPropertyFloat32Array(set, 0x6b42922c, {0.5f});
    SetPropertyUint8Array(set, 0xa9af1e54, {2, 0});
    SetPropertyUint8(set, 0x4998c918, 0);
    const cBytes automataBinary = FuzzWrite(automata, false);
    if (automataBinary.size() < 8)
        return false;
    const std::string loose = "parentcohort = Key:{0,0,0}\n\n PropCount=2\n"
                              "5:{}=Float32:2:{ 1.25 , -3e2}\r\n6:{}=String:0:{\"a } b\"}\n";
    return _Write(binaryFolder, "sample", cBytes(binary.begin() + 8, binary.end())) &&
           _Write(binaryFolder, "empty", cBytes(emptyBinary.begin() + 8, emptyBinary.end())) &&
           _Write(binaryFolder, "reference", reference) &&
           _Write(binaryFolder, "automata",
                  cBytes(automataBinary.begin() + 8, automataBinary.end())) &&
           _Write(textFolder, "sample", cBytes(text.begin() + 10, text.end())) &&
           _Write(textFolder, "loose", cBytes(loose.begin(), loose.end()));
}

// Saves the objects under a root record through a save file at the path, then takes the file
// apart into its object table and the records of the two classes, and removes it.
bool _SaveAndTakeApart(const std::filesystem::path& at, const cKWPersistResourceKey& root,
                       const std::vector<cIKWSerializableObject*>& objects,
                       const cKWPersistResourceKey (&classKeys)[2], cFuzzSaveFile& file)
{
    const std::string path = at.string();
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment(new cKWDBSegmentSaveFile);
        segment->InitDefault();
        segment->SetPath(cPXString(path));
        if (!segment->Open(false, true))
            return false;
        cKWRefPtr<cIKWWriteRecord> record;
        if (!segment->OpenWriteRecord(&root, record.AsOutParam(), true))
            return false;
        for (cIKWSerializableObject* object : objects)
            record->WriteObjectRef(object);
        if (!segment->CloseWriteRecord(record) || !segment->SaveObjects() || !segment->Close())
            return false;
    }
    cKWRefPtr<cKWDBSegmentPackedFile> packed = FuzzPackedFile(path, false);
    if (!packed)
        return false;
    file.table = FuzzReadRecord(*packed, kFuzzTableKey);
    for (int i = 0; i < 2; ++i)
        file.classes[i] = FuzzReadRecord(*packed, classKeys[i]);
    packed->Close();
    std::filesystem::remove(path);
    return true;
}

// Object tables as the save file writes them: a small graph over both classes with a shared
// node, a cycle and a null reference, and one node alone.
bool _SaveFileSeeds(const std::filesystem::path& folder)
{
    const auto write = [&](const std::string& name, const std::vector<cKWRefPtr<cTestNode>>& roots)
    {
        std::vector<cIKWSerializableObject*> objects;
        for (const cKWRefPtr<cTestNode>& root : roots)
            objects.push_back(root.get());
        cFuzzSaveFile file;
        if (!_SaveAndTakeApart(folder / (name + ".vyr"), {0x7e5a6001, 0x7e5a6002, 1}, objects,
                               kFuzzClassKeys, file))
            return false;
        file.flags = 0;
        const bool plain = _Write(folder, name, FuzzCompose(file));
        file.flags = kFuzzFixChecksums;
        const bool fixed = _Write(folder, name + "_fixed", FuzzCompose(file));
        file.flags = kFuzzFixChecksums | kFuzzLoadNow;
        return plain && fixed && _Write(folder, name + "_now", FuzzCompose(file));
    };
    const auto node = [](Uint32 classId, Uint32 value, const std::string& name)
    {
        cKWRefPtr<cTestNode> made(new cTestNode(classId));
        made->value = value;
        made->name = name;
        return made;
    };
    cKWRefPtr<cTestNode> city = node(kTestNodeClass, 1, "city");
    cKWRefPtr<cTestNode> left = node(kTestNodeClass, 2, "");
    cKWRefPtr<cTestNode> right = node(kTestOtherNodeClass, 3, std::string(300, 'r'));
    cKWRefPtr<cTestNode> shared = node(kTestOtherNodeClass, 0xFFFFFFFF, "shared");
    city->children = {left, right, nullptr};
    left->children = {shared};
    right->children = {shared, city};
    const bool written =
        write("graph", {city}) && write("single", {node(kTestNodeClass, 7, "one")});
    right->children.clear();
    return written && _Write(folder, "empty", {});
}

// An empty manager and one with occupants, written through a save file.
bool _OccupantManagerSeeds(const std::filesystem::path& folder)
{
    const auto write = [&](const std::string& name, cVYROccupantManager& manager)
    {
        cFuzzSaveFile file;
        return _SaveAndTakeApart(folder / (name + ".vyr"), {0x7e5a6101, 0x7e5a6102, 1}, {&manager},
                                 kFuzzOccupantClassKeys, file) &&
               _Write(folder, name, FuzzCompose(file));
    };
    cKWRefPtr<cVYROccupantManager> empty(new cVYROccupantManager());
    empty->SetSize(1024, 1024);
    cKWRefPtr<cVYROccupantManager> filled(new cVYROccupantManager());
    filled->SetSize(1024, 1024);
    filled->Init();
    std::vector<cKWRefPtr<cIKWUnknown>> occupants;
    for (int i = 0; i < 3; ++i)
    {
        occupants.emplace_back(cVYROccupant::Create());
        filled->InsertOccupant(static_cast<cIVYROccupant*>(occupants.back().get()), 0);
    }
    const bool written = write("empty", *empty) && write("filled", *filled);
    filled->Shutdown();
    return written;
}

// Property sets as a save file holds them: the sample exemplar's values, strings with zero
// bytes, and a set with a parent that is not there.
bool _PropertySetSeeds(const std::filesystem::path& folder)
{
    const std::filesystem::path path = folder / "sets.vyr";
    cKWRefPtr<cKWDBSegmentSaveFile> file = FuzzSaveFile(path.string());
    if (!file)
        return false;
    cKWRefPtr<cKWPropertyHolder> texts(new cKWPropertyHolder);
    const std::string strings[] = {std::string("a\0b", 3), std::string("ab\0", 3), ""};
    for (Uint32 i = 0; i < std::size(strings); ++i)
        SetPropertyString(texts, i + 1, cPXString(strings[i].data(), Sint32(strings[i].size())));
    cKWRefPtr<cKWInheritingPropertyHolder> orphan(new cKWInheritingPropertyHolder);
    SetPropertyUint32(orphan, 7, 7);
    // An exemplar's own set is stored only by its factory: its values go into a plain set.
    cKWRefPtr<cKWPropertyHolder> sample(new cKWPropertyHolder);
    FuzzSampleExemplar()->GetPropertySet()->EnumProperties(
        [](cIKWProperty* property, void* set)
        { static_cast<cKWPropertyHolder*>(set)->AddPropertyCopy(property, false); },
        sample.get());
    const struct
    {
        const char* name;
        cIKWPropertyHolder* set;
    } seeds[] = {{"sample", sample}, {"texts", texts}, {"orphan", orphan}};
    bool written = true;
    for (const auto& seed : seeds)
    {
        cBytes bytes;
        written =
            written && FuzzWriteSet(*file, *seed.set, bytes) && _Write(folder, seed.name, bytes);
    }
    file->Close();
    file.Reset();
    std::filesystem::remove(path);
    return written;
}

// "Resources.ini" files over the target's data folder: groups, every segment kind, both
// placeholders, paths that climb out or lie elsewhere, and a folder rule.
bool _ResourcesIniSeeds(const std::filesystem::path& folder)
{
    const std::string whole = "[DBSegments]\r\n"
                              "BEGIN_GROUP = NON_PACKED_EXEMPLARS\r\n"
                              "77 = a079ce1b;%DataDirectory%Loose\\\r\n"
                              "END_GROUP = x\r\n"
                              "BEGIN_GROUP = PACKED_EXEMPLARS\r\n"
                              "78 = 086d4a89;%DataDirectory%packed.bin\r\n"
                              "END_GROUP = x\r\n"
                              "79 = 090f8619;%DataDirectory%Packs\\\r\n"
                              "7a = 086d4a89;%DataDirectory%%Language%\\language.bin\r\n"
                              "7b = 086d4a89;%DataDirectory%..\\outside.bin\r\n"
                              "7c = a079ce1b;%DataDirectory%Loose/cut\r\n"
                              "7d = 086d4a89;\\outside\\packed.bin\r\n"
                              "[DBSegmentDirectoryFiles]\r\n"
                              "77 = 1000:txt\r\n";
    const std::string one = "[DBSegments]\n78 = 086d4a89;%DataDirectory%packed.bin\n";
    return _Write(folder, "whole", cBytes(whole.begin(), whole.end())) &&
           _Write(folder, "one", cBytes(one.begin(), one.end()));
}

} // namespace

// Serialised resources of several sizes in both byte orders and stream kinds, and key files in
// both forms and byte orders.
bool _PersistSeeds(const std::filesystem::path& records, const std::filesystem::path& keyFiles)
{
    for (Uint8 flags = 0; flags < 4; ++flags)
    {
        for (Uint32 nodes : {0u, 1u, 6u})
        {
            const std::string name = "graph" + std::to_string(flags) + "_" + std::to_string(nodes);
            if (!_Write(records, name, FuzzPersistSeed(flags, nodes)))
                return false;
        }
        if (!_Write(keyFiles, "keys" + std::to_string(flags), FuzzKeyFileSeed(flags)))
            return false;
    }
    return true;
}

// Block command files with every kind of line: blocks, namespaces, variables, the set family,
// definitions and their runs, expressions, quotes, brackets and comments.
bool _CommandSeeds(const std::filesystem::path& root)
{
    const std::string files[] = {
        "version 2\nset base 0.5\nsetf half $base/2\nseti count 3\n"
        "setc tint (0.5 0.5 0.5) -scale 2 -mult (1 0.5 1 1) -add (0 0 0.1) -alpha 0.25\n"
        "setv3 up (0 0 1) -scale 2 -mult (1 1 1) -add (1 2)\neval (set copy $half)\n",
        "namespace effect\nset size 2\nnamespace inner\nset v ${size}x\nend\n"
        "set w $inner:v\nend\ntrace $effect:size\n",
        "define particle (i n)\nsetf x%i (%i+1)/%n*pi\nset name \"p %i\"\nenddef\n"
        "create particle (0 4)\narrayCreate particle 4\n",
        "define outer ()\ncreate inner (1)\nenddef\ndefine inner (a)\nset a %a\nenddef\n"
        "create outer ()\n",
        "setf f sqrt(2)^2 + sind(30) - datan2(1,1) % 7 + 0x10 - -2^-1\n"
        "setf g pow(2, 10) / floor(2.5) * ceil(0.5) + abs(-1) + log(e) + exp(0)\n",
        "set q 'single quoted' # comment\nset r \"a\"'b'c\nset s [x (y {z})]\nlist\nend\n",
    };
    const std::filesystem::path folder = root / "command_parser";
    int index = 0;
    for (const std::string& text : files)
        if (!_Write(folder, "file" + std::to_string(index++), cBytes(text.begin(), text.end())))
            return false;
    return true;
}

// Words of city and debug command lines: rectangle groups, far and inverted rectangles, keywords
// and words with blanks and quotes.
bool _ScriptCommandWordSeeds(const std::filesystem::path& root)
{
    const std::string lines[] = {
        "10 10 20 10",
        "0 0 9 9 20 20 25 25 Zur None Explode",
        "0 0 2000000000 2000000000 -2147483648 -5 -1 2147483647",
        "5 5 4 5 1 1 2 2",
        "a \"two words\" \"\"half\ttab\"",
    };
    const std::filesystem::path folder = root / "script_command_words";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int index = 0;
    for (const std::string& text : lines)
        if (!_Write(folder, "line" + std::to_string(index++), cBytes(text.begin(), text.end())))
            return false;
    return true;
}

// Lot records in both byte orders, plain and with usage, totals and a trip.
bool _LotSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYRLot> plain(new cVYRLot(2, 3, 2, 2, 1));
    cKWRefPtr<cVYRLot> busy(new cVYRLot(0, 0, 4, 1, 3));
    busy->GetUsageGroups() = {{{0x1010, 12}, {0x1020, 3}}, {}};
    busy->AddTotalsFrom(busy);
    sVYRTripRequest trip;
    trip.route = {1, 2, 3};
    trip.needed = 9;
    busy->GetTripRecords().push_back(trip);
    int index = 0;
    for (cVYRLot* lot : {plain.get(), busy.get()})
        for (bool leastFirst : {false, true})
        {
            cBytes bytes = VYRFuzzWriteRecord(*lot, leastFirst);
            bytes.insert(bytes.begin(), Uint8(leastFirst));
            if (!_Write(folder, "lot" + std::to_string(index++), bytes))
                return false;
        }
    // The busy lot read through its property set.
    cBytes through = VYRFuzzWriteRecord(*busy, true);
    through.insert(through.begin(), Uint8(0x41));
    return _Write(folder, "lot_properties", through);
}

// Rule texts whose rules are copied, turned, mirrored and moved, with cell and construction
// layouts, plus the crossing tables that sit beside them.
bool _NetworkRuleTextSeeds(const std::filesystem::path& root)
{
    const std::string files[] = {
        "[HighwayIntersectionInfo_0x10]\nCheckType = A - Road: 0x02000200 ; Rail: 0x20002\n"
        "CheckType = b - Road: 0x0200, 0xFF00 multiok optional\nPiece = 1.0, -2.0, 1, 0, 0x5c00\n"
        "CellLayout = .^..\nCellLayout = +Ab+<\nCellLayout = .++.\nConsLayout = .^.\n"
        "ConsLayout = -|/<\nConsLayout = FR#X\nAutoPlace = 1\nOneWayDir = 3\n"
        "HandleOffset = 1, 0\nStepOffsets = 1, 2\n"
        "[HighwayIntersectionInfo_0x11]\nCopyFrom = 0x10\nRotate = 1\nTranslate = 1, -1\n"
        "[HighwayIntersectionInfo_0x12]\nCopyFrom = 0x10\nTranspose = 1\nRotate = 3\n"
        "[HighwayIntersectionInfo_0x13]\nCopyFrom = 0x11\nRotate = 2\nTranspose = 1\n"
        "Translate = -2, 3\nReplacementIntersection = 0, 1\n"
        "[Ordering]\nRotationRing = 0x10, 0x11, 0x12, 0x13\nAddTypes = 0x10, 0x12\n",
        "[HighwayIntersectionInfo_0x20]\nCheckType = a - OneWayRoad: 0x0302, 0xFFFF check\n"
        "CellLayout = ^a<\nConsLayout = ^#<\n"
        "[HighwayIntersectionInfo_0x21]\nCopyFrom = 0x20\nTranslate = x\nRotate = -1\n"
        "Transpose =\nConsLayout = ^-\nConsLayout = |<\nConsLayout = /\n",
        "[RoadRailIntersectionSolutions]\n1 = 0x00020002, 0x02000200, 0x5C00, 1, 0\n"
        "[AllowedOverrides]\n1 = Rail, Road\n"
        "[RuleOverrides]\n0x1, 0, 0, 0x2, 0, 0 = 0x11, 1, 0, 0x12, 0, 0\n"
        "[TileVerifiers]\n0x30 = 2, 0x31, 0, 0\n",
    };
    const std::filesystem::path folder = root / "network_rule_texts";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int index = 0;
    for (const std::string& text : files)
        if (error ||
            !_Write(folder, "rules" + std::to_string(index++), cBytes(text.begin(), text.end())))
            return false;
    return true;
}

// ---- Seeds of the record targets, the text targets and the data texts that started from none

// The record as a record target reads it: its byte order's byte (least significant byte first
// when odd), then the record the object writes in that order.
template <typename T>
cBytes _RecordSeed(T& object, bool leastFirst)
{
    cBytes bytes = VYRFuzzWriteRecord(object, leastFirst);
    bytes.insert(bytes.begin(), Uint8(leastFirst));
    return bytes;
}

// The object's record in both byte orders, as <name>_big and <name>_little. The lead byte, when
// given, goes after the byte order's byte: the targets that read several kinds pick one by it.
template <typename T>
bool _WriteRecordSeeds(const std::filesystem::path& folder, const std::string& name, T& object,
                       int lead = -1)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (bool leastFirst : {false, true})
    {
        cBytes bytes = _RecordSeed(object, leastFirst);
        if (lead >= 0)
            bytes.insert(bytes.begin() + 1, Uint8(lead));
        if (error || !_Write(folder, name + (leastFirst ? "_little" : "_big"), bytes))
            return false;
    }
    return true;
}

// A fresh object of each type and its record.
template <typename... T>
bool _WriteFreshRecordSeeds(const std::filesystem::path& folder, const std::string& name)
{
    int index = 0;
    return (
        [&]
        {
            cKWRefPtr<T> object(new T());
            return _WriteRecordSeeds(folder, name + std::to_string(index++), *object);
        }() &&
        ...);
}

bool _WriteTexts(const std::filesystem::path& folder, const std::string& name,
                 const std::vector<std::string>& texts)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int index = 0;
    for (const std::string& text : texts)
        if (error ||
            !_Write(folder, name + std::to_string(index++), cBytes(text.begin(), text.end())))
            return false;
    return true;
}

// The budget with departments, line items and a bond, and each part's record on its own.
bool _BudgetSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYRBudgetSimulator> budget(new cVYRBudgetSimulator());
    budget->SetTotalFunds(123456);
    cKWRefPtr<cVYRDepartmentBudget> department(new cVYRDepartmentBudget());
    department->SetID(0x6a42a8f5);
    department->SetGroupID(0x4a357eaf);
    department->SetNameKey(0x6a3ff01c, 0x4a493980);
    department->SetYearSpending(900);
    cKWRefPtr<cVYRLineItem> item(new cVYRLineItem());
    item->SetID(1);
    item->SetNameKey(0x6a3ff01c, 0x2a75f757);
    item->SetOccupantCount(3);
    item->SetIdealCost(250);
    item->SetIncome(40);
    item->SetPerOccupant(true);
    return _WriteRecordSeeds(folder, "budget", *budget) &&
           _WriteRecordSeeds(folder, "department", *department) &&
           _WriteRecordSeeds(folder, "item", *item) &&
           _WriteFreshRecordSeeds<cVYRBudgetSimulator, cVYRDepartmentBudget, cVYRLineItem>(folder,
                                                                                           "fresh");
}

// A tract developer with its own styles, all at once, the years between changes set.
bool _TractSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYRTractDeveloper> tracts(new cVYRTractDeveloper());
    tracts->SetStyles({0x2000, 0x2001, 0x2003});
    tracts->SetYearsBetweenStyleChanges(40);
    tracts->SetUseAllStylesAtOnce(true);
    return _WriteRecordSeeds(folder, "tracts", *tracts);
}

// The building development simulator with tried sites, one set of them empty.
bool _BuildingDevelopmentSeeds(const std::filesystem::path& folder)
{
    cVYRTriedSites& tried = cVYRBuildingCatalogue::Get().GetTriedSites();
    tried[0x1010] = {{3, 4}, {-1, 2}};
    tried[0x1020] = {};
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> simulator(new cVYRBuildingDevelopmentSimulator());
    const bool written = _WriteRecordSeeds(folder, "buildings", *simulator);
    tried.clear();
    return written;
}

// A neighbour connection and a deal as they are kept, the simulator with two connections through
// a save file for its references, and fresh ones.
bool _NeighbourSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYRNeighborConnection> connection(
        new cVYRNeighborConnection(kVYRConnectionRoad, -1, 5));
    connection->SetUsable(false);
    SetPropertyUint32Array(connection->GetPropertyHolder(), cVYRNeighborConnection::kTripCountsProperty,
                           {4, 0, 2});
    cKWRefPtr<cVYRNeighborDeal> deal(new cVYRNeighborDeal());
    deal->SetDealType(kNeighborDealSellWater);
    deal->SetOwnTile(1, 1);
    deal->SetPartnerTile(2, 1);
    deal->SetValueA(3);
    deal->SetDelivered(7);
    deal->SetFlags(kVYRDealActive | kVYRDealGrace, true);
    cKWRefPtr<cVYRNeighborsSimulator> simulator(new cVYRNeighborsSimulator());
    simulator->AddConnection(kVYRConnectionPipe, 64, 9, false);
    simulator->AddConnection(kVYRConnectionRail, 3, -1, true);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error && _WriteRecordSeeds(folder, "connection", *connection) &&
           _WriteRecordSeeds(folder, "deal", *deal) &&
           _Write(folder, "simulator_saved", VYRFuzzSaveRecordSeed(*simulator)) &&
           _WriteFreshRecordSeeds<cVYRNeighborsSimulator, cVYRNeighborConnection>(folder,
                                                                                  "fresh");
}

// The network pieces of every kind the target picks by its second byte, and the underground
// records by the bits above the byte order's.
bool _NetworkPieceSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path pieces = root / "network_occupant";
    int kind = 0;
    const auto piece = [&]<typename T>(T*)
    {
        cKWRefPtr<T> object(new T());
        const int lead = kind++;
        return _WriteRecordSeeds(pieces, "kind" + std::to_string(lead), *object, lead);
    };
    if (!(piece(static_cast<cVYRNetworkOccupant*>(nullptr)) &&
          piece(static_cast<cVYRNetworkOccupantWithPreBuiltModel*>(nullptr)) &&
          piece(static_cast<cVYRNetworkTunnelOccupant*>(nullptr)) &&
          piece(static_cast<cVYRNetworkBridgeOccupant*>(nullptr)) &&
          piece(static_cast<cVYRPowerPoleOccupant*>(nullptr)) &&
          piece(static_cast<cVYRPowerLineOccupant*>(nullptr))))
        return false;

    const std::filesystem::path underground = root / "underground_records";
    std::error_code error;
    std::filesystem::create_directories(underground, error);
    // The record's kind sits in the byte order's byte.
    const auto write = [&](cIKWSerializableObject& object, Uint32 record)
    {
        for (bool leastFirst : {false, true})
        {
            cKWRefPtr<cPersistBytesWriteStream> stream(new cPersistBytesWriteStream(leastFirst));
            if (!object.Write(*stream))
                return false;
            cBytes bytes = stream->bytes;
            bytes.insert(bytes.begin(), Uint8(record << 1 | Uint32(leastFirst)));
            if (!_Write(underground, "record" + std::to_string(record) + (leastFirst ? "_1" : "_0"),
                        bytes))
                return false;
        }
        return true;
    };
    cKWRefPtr<cVYRPipeOccupant> pipe(new cVYRPipeOccupant());
    cKWRefPtr<cVYRSubwayOccupant> subway(new cVYRSubwayOccupant());
    cKWRefPtr<cIKWUnknown> connections[] = {
        cKWRefPtr<cIKWUnknown>(cVYRPipeConnectionOccupant::Create()),
        cKWRefPtr<cIKWUnknown>(cVYRSubwayConnectionOccupant::Create())};
    bool written = !error && write(*pipe, 0) && write(*pipe, 1) && write(*subway, 3);
    for (Uint32 i = 0; i < 2 && written; ++i)
    {
        cKWRefPtr<cIKWSerializableObject> record;
        written = connections[i]->QueryInterface(kKWSerializableObjectIID, record.AsPPVoid()) &&
                  write(*record, i == 0 ? 2 : 4);
    }
    return written;
}

// A simulator of a small city (power, plumbing), its maps and rows sized, plainly and through a
// save file, and a fresh one.
template <class Simulator> bool _CitySimulatorSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetCitySize(32 * 16.0f, 32 * 16.0f);
    SetVYRCity(city);
    cKWRefPtr<Simulator> simulator(new Simulator());
    simulator->Init();
    const bool written = _WriteRecordSeeds(folder, "sized", *simulator) &&
                         _Write(folder, "sized_saved", VYRFuzzSaveRecordSeed(*simulator));
    simulator->Shutdown();
    simulator.Reset();
    ClearVYRCity(city);
    return written && _WriteFreshRecordSeeds<Simulator>(folder, "fresh");
}

// The land value and flammability simulators of a small city, with their grids and a hot spot,
// plainly and through a save file, and a fresh one of each of the three.
bool _LandFireIndustrySeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetCitySize(32 * 16.0f, 32 * 16.0f);
    SetVYRCity(city);
    cKWRefPtr<cVYRLandValueSimulator> values(new cVYRLandValueSimulator());
    values->Init();
    values->GetLandValueGrid()->SetCellValue(3, 4, 60);
    cKWRefPtr<cVYRFlammabilitySimulator> fire(new cVYRFlammabilitySimulator());
    fire->Init();
    fire->GetBaseGrid()->SetCellValue(5, 6, 200);
    fire->GetHotSpots() = {{5, 6, 16}, {20, 21, 30}};
    const bool written = _WriteRecordSeeds(folder, "land", *values) &&
                         _Write(folder, "land_saved", VYRFuzzSaveRecordSeed(*values)) &&
                         _WriteRecordSeeds(folder, "fire", *fire) &&
                         _Write(folder, "fire_saved", VYRFuzzSaveRecordSeed(*fire));
    cKWRefPtr<cVYRFloraSimulator> flora(new cVYRFloraSimulator());
    flora->Init();
    const bool floraWritten = _WriteRecordSeeds(folder, "flora", *flora) &&
                              _Write(folder, "flora_saved", VYRFuzzSaveRecordSeed(*flora));
    flora->Shutdown();
    flora.Reset();
    values->Shutdown();
    fire->Shutdown();
    values.Reset();
    fire.Reset();
    ClearVYRCity(city);
    return written && floraWritten &&
           _WriteFreshRecordSeeds<cVYRLandValueSimulator, cVYRFlammabilitySimulator,
                                  cVYRIndustrialSimulator>(folder, "fresh");
}

// The index of a traffic property in the target's list.
Uint8 _TrafficProperty(Uint32 id)
{
    const auto* found = std::find(std::begin(kFuzzTrafficIds), std::end(kFuzzTrafficIds), id);
    return static_cast<Uint8>(found - std::begin(kFuzzTrafficIds));
}

bool _TrafficSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cFuzzTrafficBytes tunables;
    FuzzTrafficFloats(tunables, _TrafficProperty(0x491332e8), {60.0f, 0.0f, 90.0f, 30.0f, -1.0f});
    FuzzTrafficFloats(tunables, _TrafficProperty(0xa92356b3), {500.0f, 0.0f, 1200.0f});
    FuzzTrafficFloats(tunables, _TrafficProperty(0xa92356b9), {0.0f, 1.0f, 1.0f, 0.5f, 2.0f, 0.2f});
    FuzzTrafficFloats(tunables, _TrafficProperty(0xa92356bb), std::vector<Float32>(300, 0.9f));
    FuzzTrafficFloats(tunables, _TrafficProperty(0xa92356be), {1.0f, 0.5f});
    FuzzTrafficEntry(tunables, _TrafficProperty(0x4953e8a3), kFuzzTrafficBytes, {100, 0, 50}, 3);
    FuzzTrafficEntry(tunables, _TrafficProperty(0xa92356bf), kFuzzTrafficFlags, {1, 0, 1}, 3);
    FuzzTrafficEntry(tunables, _TrafficProperty(0xa92356b7), kFuzzTrafficWord, {128, 0, 0, 0}, 1);
    cFuzzTrafficBytes lot;
    FuzzTrafficEntry(lot, _TrafficProperty(0xe90e25a1), kFuzzTrafficBytes,
                     {0x01, 0x80, 1, 6, 0x82, 0x10, 6, 7, 0x01, 0xf0, 2, 9}, 12);
    lot.push_back(2);
    cFuzzTrafficBytes refused;
    FuzzTrafficFloats(refused, _TrafficProperty(0xa92356b9), {0.0f, 0.5f, 1.0f, 1.0f});
    FuzzTrafficFloats(refused, _TrafficProperty(0x4be09ec9), {0.0f, 0.0f, 1.0f});
    return !error && _Write(folder, "tunables", tunables) && _Write(folder, "lot", lot) &&
           _Write(folder, "refused", refused);
}

// The lighting tunables in the traffic seeds' form; an entry's first byte is the index of its
// property in the lighting target's table (0 ambient scale, 5 day colour, 6 night colour, 11 haze
// strength, 20 and 21 the sun's azimuth and elevation).
// Graph definitions after a day and a chart size: a line graph of three series with colours and
// a division, and bars in two groups with one past the sixteenth and logarithmic bounds.
bool _GraphSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const auto entry = [](std::vector<Uint8>& out, Uint8 property, Uint8 kind,
                          const std::vector<Uint32>& words)
    {
        out.insert(out.end(), {property, kind, Uint8(words.size()), 0});
        for (Uint32 word : words)
            for (int b = 0; b < 4; ++b)
                out.push_back(Uint8(word >> (8 * b)));
    };
    const auto floatBits = [](float value)
    {
        Uint32 word = 0;
        std::memcpy(&word, &value, 4);
        return word;
    };
    // Day 730000 is in the year 1999 of the calendar's count: the lines run over its start.
    std::vector<Uint8> lines = {0x90, 0x23, 0x0b, 0x6c};
    entry(lines, 0, 3, {1});
    entry(lines, 1, 0, {floatBits(430.0f), floatBits(2.5f), 0x7fc00000});
    entry(lines, 2, 0, {floatBits(3.0f), 0, floatBits(1e-8f)});
    entry(lines, 3, 0, {4, 4, 3});
    lines.insert(lines.end(), {4, 1, 7, 0, 0xff, 0, 0, 0, 0xff, 0, 0});
    std::vector<Uint8> bars = {0x10, 0x27, 0x0b, 0x48};
    entry(bars, 0, 3, {2});
    entry(bars, 1, 0, {floatBits(1000.0f), floatBits(10.0f), floatBits(-1000.0f)});
    entry(bars, 3, 0, {5, 5, 5});
    entry(bars, 6, 0, {0, 16, 1});
    entry(bars, 9, 4, {floatBits(1000.0f)});
    entry(bars, 10, 4, {floatBits(-1000.0f)});
    bars.insert(bars.end(), {7, 1, 5, 0, 1, 2, 3, 4, 5});
    return !error && _Write(folder, "lines", lines) && _Write(folder, "bars", bars);
}

bool _LightingSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cFuzzTrafficBytes day;
    FuzzTrafficFloats(day, 5, {1.0f, 0.95f, 0.8f});
    FuzzTrafficFloats(day, 6, {0.2f, 0.25f, 0.5f});
    FuzzTrafficEntry(day, 0, kFuzzTrafficFloat, {0xcd, 0xcc, 0x4c, 0x3e}, 1);
    FuzzTrafficEntry(day, 11, kFuzzTrafficFloat, {0, 0, 0, 0x3f}, 1);
    cFuzzTrafficBytes sun;
    FuzzTrafficFloats(sun, 20, {135.0f});
    FuzzTrafficFloats(sun, 21, {30.0f, 60.0f});
    return !error && _Write(folder, "day", day) && _Write(folder, "sun", sun);
}

// A loose file with a list of reads and seeks before it: seek to 4, read 8, seek back 2, read a
// word and a text, seek from the end, read past it.
bool _LooseFileSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<Uint8> seed = {6,  0, 0, 4, 0, 3, 0, 8, 0, 1, 0, 0xfe, 0xff, 5, 0, 0, 0,
                               2,  2, 0xf8, 0xff, 4, 0, 0x20, 0};
    const char file[] = "\x89PNG\r\n\x1a\n\x05\x00\x00\x00hello, plug-in";
    seed.insert(seed.end(), file, file + sizeof file - 1);
    const std::vector<Uint8> empty = {1, 3, 0, 4, 0};
    return !error && _Write(folder, "reads", seed) && _Write(folder, "empty", empty);
}

// Configuration tables as a plug-in's script leaves them: an attractor and a generator with
// behaviours, a group with a parent, models and key effects, the tracked buildings, and a group
// that is its own parent.
bool _AutomataTableSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<Uint8> seed;
    auto word = [&](const char* name) { seed.insert(seed.end(), {kFuzzTableWord, FuzzTableWord(name)}); };
    auto number = [&](int quarters) { seed.insert(seed.end(), {kFuzzTableSmallNumber, Uint8(quarters)}); };
    auto table = [&] { seed.push_back(kFuzzTableNewTable); };
    auto field = [&] { seed.push_back(kFuzzTableSetField); };
    auto append = [&] { seed.push_back(kFuzzTableAppend); };
    auto global = [&](const char* name) { seed.insert(seed.end(), {kFuzzTableSetGlobal, FuzzTableWord(name)}); };
    // attractor = { a = { radius = 2, behavior = { { radius = 1, random_walk = { turn = { 1, 2 } } } } } }
    table(); word("a"); table();
    word("radius"); number(8); field();
    word("behavior"); table(); table(); word("radius"); number(4); field();
    word("random_walk"); table(); word("turn"); table(); number(4); append(); number(8); append();
    field(); field(); append(); field(); field(); global("attractor");
    // generator = { a = { rate = 1, max_count = 3, automata = { "vehicle" } } }
    table(); word("a"); table(); word("rate"); number(4); field(); word("max_count"); number(12);
    field(); word("automata"); table(); word("vehicle"); append(); field(); field(); global("generator");
    // automata_group = { a = { group_id = 5, _parent = "vehicle", models = { { "0x1234" } },
    //   key_effects = { { cmd = 1, fx = "a" } } } }
    table(); word("a"); table(); word("group_id"); number(20); field(); word("_parent");
    word("vehicle"); field(); word("models"); table(); table(); word("0x1234"); append(); append();
    field(); word("key_effects"); table(); table(); word("cmd"); number(4); field(); word("fx");
    word("a"); field(); append(); field(); field(); global("automata_group");
    // track_buildings = { 4660 }
    table(); seed.insert(seed.end(), {kFuzzTableFloat, 0x45, 0x91, 0xa0, 0x00}); append();
    global("track_buildings");
    std::vector<Uint8> cycle;
    seed.swap(cycle);
    // occupant_group = { a = <t> } where t._parent = t
    table(); word("a"); table(); word("_parent"); seed.insert(seed.end(), {kFuzzTableRepeat, 1});
    field(); field(); global("occupant_group");
    seed.swap(cycle);
    return !error && _Write(folder, "sections", seed) && _Write(folder, "cycle", cycle);
}

// A tutorial of two tasks: a road to draw along a line, and one whose line lies far outside any
// city.
bool _TutorialTaskSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<Uint8> seed;
    auto word = [&](const char* name)
    { seed.insert(seed.end(), {kFuzzTableWord, FuzzTableWord(kTutorialWords, name)}); };
    auto number = [&](int quarters) { seed.insert(seed.end(), {kFuzzTableSmallNumber, Uint8(quarters)}); };
    auto huge = [&] { seed.insert(seed.end(), {kFuzzTableFloat, 0x4f, 0x00, 0x00, 0x00}); };
    auto field = [&] { seed.push_back(kFuzzTableSetField); };
    auto task = [&](bool far)
    {
        seed.push_back(kFuzzTableNewTable);
        word("instruction_msg");
        word("0x1234");
        field();
        for (const char* name : {"zoomLevel", "cameraX", "cameraZ", "window_offsetX",
                                 "window_offsetY", "no_edge_scroll", "csi"})
        {
            word(name);
            number(4);
            field();
        }
        word("task_action");
        seed.push_back(kFuzzTableNewTable);
        word("function_index");
        number(8);
        field();
        for (const char* name : {"startX", "startZ", "endX", "endZ"})
        {
            word(name);
            if (far)
                huge();
            else
                number(std::string(name) == "endX" ? 40 : 8);
            field();
        }
        field();
        seed.push_back(kFuzzTableAppend);
    };
    seed.push_back(kFuzzTableNewTable);
    task(false);
    task(true);
    const std::vector<Uint8> tasks = seed;
    seed.insert(seed.end(), {kFuzzTableSetGlobal, 0});
    const std::vector<Uint8> line = seed;
    // The same tasks with a count of two billion in their field n, which getn answers.
    seed = tasks;
    word("n");
    seed.insert(seed.end(), {kFuzzTableFloat, 0x4e, 0xee, 0x6b, 0x28});
    field();
    seed.insert(seed.end(), {kFuzzTableSetGlobal, 0});
    return !error && _Write(folder, "line", line) && _Write(folder, "counted", seed);
}

// Calls of the game's script functions by their place in its table: the first with two numbers,
// the fifth with a text and a table, the tenth with none.
bool _GameScriptFunctionSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::vector<Uint8> numbers = {0, kFuzzTableSmallNumber, 8, kFuzzTableFloat, 0x47, 0x00, 0x00, 0x00};
    const std::vector<Uint8> mixed = {4, kFuzzTableText, 5, 'h', 'e', 'l', 'l', 'o', kFuzzTableNewTable,
                                      kFuzzTableSmallNumber, 4, kFuzzTableAppend};
    const std::vector<Uint8> none = {9};
    // The published tables' functions from 0x80 on: an automaton of a group by its text id at a
    // point with flags and a key, a situation's success count by its text id, the target count
    // set past 32 bits, the markers switched off.
    std::vector<Uint8> automaton = {0x80, kFuzzTableText, 4, '4', '0', '0', '2'};
    for (int i = 0; i < 7; ++i)
        automaton.insert(automaton.end(), {kFuzzTableSmallNumber, Uint8(8 * i)});
    const std::vector<Uint8> success = {0x87, kFuzzTableText, 2, '1', 'f'};
    const std::vector<Uint8> targets = {0x8b, kFuzzTableFloat, 0x5f, 0x00, 0x00, 0x00};
    const std::vector<Uint8> markers = {0x8e, kFuzzTableBoolean, 0};
    return !error && _Write(folder, "numbers", numbers) && _Write(folder, "mixed", mixed) &&
           _Write(folder, "none", none) && _Write(folder, "create_automaton", automaton) &&
           _Write(folder, "success_count", success) && _Write(folder, "num_targets", targets) &&
           _Write(folder, "show_markers", markers);
}

// The occupant model manager's record: fresh, before any view, through both streams, and one
// of a city of 64 by 64 cells seen at zoom 3 and rotation 2 after zoom 4 and rotation 1.
bool _ModelManagerSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYROccupantModelManager> fresh(new cVYROccupantModelManager());
    cKWRefPtr<cPersistBytesWriteStream> seen(new cPersistBytesWriteStream(true));
    seen->WriteUint16(cVYROccupantModelManager::kVersion);
    VYRWriteObjectRef(*seen, nullptr);
    for (Sint32 value : {3, 2, 64, 64, 0, 0, 63, 63})
        seen->WriteSint32(value);
    for (int i = 0; i < 4; ++i)
        VYRWriteObjectRef(*seen, nullptr);
    for (Float32 angle : {30.0f, 0.0f, 45.0f, 90.0f})
        seen->WriteFloat32(angle);
    for (Sint32 value : {4, 1, 3, 2})
        seen->WriteSint32(value);
    cBytes bytes{1};
    bytes.insert(bytes.end(), seen->bytes.begin(), seen->bytes.end());
    return _WriteFreshRecordSeeds<cVYROccupantModelManager>(folder, "fresh") &&
           _Write(folder, "fresh_saved", VYRFuzzSaveRecordSeed(*fresh)) &&
           _Write(folder, "seen", bytes);
}

// Path records as the writer makes them, cut short and with a run of no steps, and a stored trip
// with both routes in each byte order.
bool _TrafficPathSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<Uint8> route;
    {
        cVYRPathRecordWriter writer(route);
        for (Sint32 x = 0; x < 300; ++x)
            writer.Add(x < 256 ? x : 255, x < 256 ? 4 : x - 251, x < 150 ? 1 : 0, false);
        writer.Add(40, 9, 6, true);
    }
    cBytes plain{0};
    plain.insert(plain.end(), route.begin(), route.end());
    cBytes cut(plain.begin(), plain.begin() + 12);
    const cBytes empty{0, 1, 2, 3, 0x41, 0, 0x42, 1, 2};
    bool written = !error && _Write(folder, "route", plain) && _Write(folder, "cut", cut) &&
                   _Write(folder, "empty_run", empty);
    sVYRTripRequest trip;
    trip.route = route;
    trip.returnRoute = {5, 9, 9, 0x45, 2, 0x0e};
    trip.needed = 60;
    trip.capacityKind = 1;
    trip.state = 3;
    trip.destX = 30;
    trip.destZ = -1;
    trip.cost = 12.5f;
    trip.travelTypesUsed = 0x43;
    for (Uint8 order : {1, 3})
    {
        cKWRefPtr<cPersistBytesWriteStream> stream(new cPersistBytesWriteStream(order == 3));
        VYRWriteTripRequest(*stream, trip);
        cBytes bytes{order};
        bytes.insert(bytes.end(), stream->bytes.begin(), stream->bytes.end());
        written = written && _Write(folder, "trip" + std::to_string(order), bytes);
    }
    return written;
}

// A landfill record of one zone, and a port record of one port, as the developers write them.
struct sLandfillSeed
{
    bool Write(cIKWWriteStream& stream)
    {
        cPXRectBitGrid region(KWRect{2, 3, 6, 5}, true);
        region.Set(4, 4, false);
        cKWRefPtr<cVYRLandfillZone> zone(new cVYRLandfillZone(region));
        zone->GetFillPoints()[1].garbage = 500;
        stream.WriteUint16(cVYRLandfillDeveloper::kVersion);
        stream.WriteSint32(1);
        return zone->Write(stream);
    }
};

struct sPortSeed
{
    Uint32 tuning;
    Uint16 kind;
    bool Write(cIKWWriteStream& stream)
    {
        stream.WriteUint16(cVYRPortDeveloper::kDerivedVersion);
        stream.WriteUint16(cVYRPortDeveloper::kVersion);
        stream.WriteUint32(tuning);
        stream.WriteUint16(kind);
        stream.WriteUint16(1);
        stream.WriteUint32(1);
        stream.WriteUint16(0);
        stream.WriteSint16(7);
        stream.WriteSint16(9);
        return stream.IsOK();
    }
};

bool _LandfillPortSeeds(const std::filesystem::path& folder)
{
    sLandfillSeed landfill;
    sPortSeed airport{0xca270e9d, 11};
    sPortSeed seaport{0xea29ad92, 12};
    return _WriteRecordSeeds(folder, "landfill", landfill) &&
           _WriteRecordSeeds(folder, "airport", airport) &&
           _WriteRecordSeeds(folder, "seaport", seaport) &&
           _WriteFreshRecordSeeds<cVYRLandfillDeveloper, cVYRAirportDeveloper,
                                  cVYRSeaportDeveloper>(folder, "fresh");
}

// A fresh camera and renderer, and a camera moved off its defaults; lead byte 0 camera, 1
// renderer.
// One description of each kind, full and fresh, and a line of each block's switches.
bool _EffectRecordSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYRGameEffectDescription> game(new cVYRGameEffectDescription());
    game->options = 0x5b;
    game->demolishRadius = 2;
    game->toxic = 1;
    game->mapNumber = 3;
    game->mapFalloff = 2.5f;
    cKWRefPtr<cVYREffectSequenceDescription> sequence(new cVYREffectSequenceDescription());
    sequence->steps = {{1, 2, cPXString("flare")}, {3, 3, cPXString()}};
    sequence->options = 3;
    cKWRefPtr<cVYRSoundEffectDescription> sound(new cVYRSoundEffectDescription());
    sound->soundId = 7;
    sound->length = 3;
    cKWRefPtr<cVYRGameEffectDescription> freshGame(new cVYRGameEffectDescription());
    cKWRefPtr<cVYREffectSequenceDescription> freshSequence(new cVYREffectSequenceDescription());
    const auto line = [&folder](const std::string& name, Uint8 kind, const std::string& text)
    {
        cBytes bytes{0, kind};
        bytes.insert(bytes.end(), text.begin(), text.end());
        return _Write(folder, name, bytes);
    };
    // A compiled resource holding an effect of each component kind and the sequence.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cKWRefPtr<cVYREffectsResource> compiled(new cVYREffectsResource);
    sVYREffectDescription effect;
    effect.name = cPXString("flare_burst");
    effect.followUp = cPXString("smoke");
    for (cIVYREffectDescription* part : {static_cast<cIVYREffectDescription*>(game.get()),
                                         static_cast<cIVYREffectDescription*>(sequence.get()),
                                         static_cast<cIVYREffectDescription*>(sound.get())})
    {
        sVYREffectComponent component;
        component.description = part;
        component.flags = 1;
        effect.components.push_back(component);
    }
    compiled->effects.push_back(effect);
    compiled->sequences.emplace_back(cPXString("flare"), sequence.get());
    cBytes resource{0, 6};
    const std::vector<Uint8> resourceBytes = compiled->GetRecordBytes();
    resource.insert(resource.end(), resourceBytes.begin(), resourceBytes.end());
    return !error && _Write(folder, "compiled", resource) && _WriteRecordSeeds(folder, "game", *game, 0) &&
           _WriteRecordSeeds(folder, "game_fresh", *freshGame, 0) &&
           _WriteRecordSeeds(folder, "sequence", *sequence, 1) &&
           _WriteRecordSeeds(folder, "sequence_fresh", *freshSequence, 1) &&
           _WriteRecordSeeds(folder, "sound", *sound, 2) &&
           line("game_line", 3,
                "gameEffect -demolish 2 -explode -blob 3 10 2 -pauseZur 5 -message 0x10 4") &&
           line("game_rect", 3, "mapEffect -rect 2 5 1 4 2.5 -single -demolishEffectID 9") &&
           line("sound_line", 4, "soundEffect -name Siren -locationUpdateRate 4 -length 3") &&
           line("effects_file", 5,
                "soundID siren 7\nsequence flare loop noOverlap\nplay burst 1 2\nwait 3\nend\n"
                "effect big_fire\ngameEffect -burn 4 -rect 2 5 1 4\nsoundEffect -name Siren\n"
                "sequenceEffect flare\nend\n");
}

bool _RenderRecordSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYRCameraControl> camera(cVYRCameraControl::New());
    cKWRefPtr<cVYRCameraControl> moved(cVYRCameraControl::New());
    moved->SetTarget({1024.0f, 12.0f, 3000.0f});
    moved->SetZoomAndRotation(3, 2);
    cKWRefPtr<cVYR3DRender> render(new cVYR3DRender());
    render->SetViewSize(1024, 768);
    return _WriteRecordSeeds(folder, "camera", *camera, 0) &&
           _WriteRecordSeeds(folder, "camera_moved", *moved, 0) &&
           _WriteRecordSeeds(folder, "renderer", *render, 1);
}

// The advisors' records: fresh ones, and a subject with a place and numbers.
bool _AdvisorSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYRAdviceSubject> subject(new cVYRAdviceSubject());
    subject->SetLocation(3.0f, 4.0f);
    subject->SetValue1(7);
    subject->SetValue2(0x80000001u);
    cKWRefPtr<cVYRTutorialSystem> tutorial(new cVYRTutorialSystem());
    tutorial->OnCheatText("save 0x1f");
    tutorial->SetStep(2);
    cKWRefPtr<cVYRAdvisor> waiting(new cVYRAdvisor());
    waiting->QueueEvent(0x99, subject.get());
    waiting->QueueEvent(0x98, nullptr);
    cKWRefPtr<cVYRAdviceNeghborDeal> deal(new cVYRAdviceNeghborDeal());
    deal->SetDealType(0x4773ffe3);
    deal->SetSubject(subject.get());
    return _WriteFreshRecordSeeds<cVYRAdviceSubject, cVYRAdvice, cVYRAdvisorSystem,
                                  cVYRTutorialSystem, cVYRAdvisor, cVYRAdvisorCityPlanning>(
               folder, "advisor") &&
           _WriteRecordSeeds(folder, "deal_advice", *deal) &&
           _WriteRecordSeeds(folder, "subject_placed", *subject) &&
           _WriteRecordSeeds(folder, "tutorial_running", *tutorial) &&
           _WriteRecordSeeds(folder, "advisor_waiting", *waiting);
}

// The avatars' records: fresh ones and the simulator's, a dispatch with a home and a queue, and
// an avatar moved in.
bool _AvatarSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYRMyPellDispatch> dispatch(new cVYRMyPellDispatch());
    cVYRMyPellPlace home;
    home.SetCell(3, 4);
    home.stay = 12;
    dispatch->SetModel(1, {1, 2, 3}, 4);
    dispatch->QueueDestination(home, 0);
    cKWRefPtr<cVYRMyPell> pell(new cVYRMyPell());
    cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
    building->SetPosition(40.0f, 0.0f, 56.0f);
    pell->MoveInto(static_cast<cIVYRBuildingOccupant*>(building.get()));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const bool written =
        _WriteFreshRecordSeeds<cVYRMyPellDispatch, cVYRMyPell, cVYRMyPellAgentSimulator,
                               cVYRMyStreetPell>(folder, "avatar") &&
        _WriteRecordSeeds(folder, "dispatch_queued", *dispatch) && !error &&
        _Write(folder, "dispatch_saved", VYRFuzzSaveRecordSeed(*dispatch)) &&
        _Write(folder, "avatar_moved_in", VYRFuzzSaveRecordSeed(*pell));
    pell->Shutdown();
    return written;
}

// A resident folder's data file with two members, and a family export scrambled as the other
// product writes it.
bool _FamilyImportSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cBytes data = {0xaa, 0xe4, 0x32, 0x4a};
    VYRAppendMyPellsEntry(data, cPXString("Ann Smith"), 1, 4, cPXString("Ann_2b"));
    VYRAppendMyPellsEntry(data, cPXString("Bob Smith"), 0, 11, cPXString("Bob_7"));
    const std::string text = "[FamilyDescription]\nWebPages = smith/\n[FamilyInfo]\n"
                             "pells_family_nummembers = 2\npells_family_name = Smith\n"
                             "pells_familymember1_name = Ann\npells_familymember1_gender = F\n"
                             "pells_familymember1_zodiac = Leo\npells_familymember1_guid = 43\n"
                             "pells_familymember2_name = ../Bob\npells_familymember2_gender = M\n"
                             "pells_familymember2_zodiac = Aries\npells_familymember2_guid = 7\n";
    cBytes scrambled;
    Uint8 previous = kVYRFamilyExportSeed;
    for (const char c : text)
    {
        previous = static_cast<Uint8>(static_cast<Uint8>(c) ^ previous);
        scrambled.push_back(previous);
    }
    return !error && _Write(folder, "mypells_dat", data) &&
           _Write(folder, "smith_export", scrambled);
}

// An attractor with its strength curve, a generator and the managers, as a save holds them.
bool _ControllerSeeds(const std::filesystem::path& folder)
{
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    picket.mStrength.SetPoints({{0.0f, 1.0f}, {40.0f, 0.5f}});
    picket.mLifetime = 30.0f;
    cKWRefPtr<cVYRAutomataAttractor> attractor(new cVYRAutomataAttractor());
    attractor->SetTemplate(&picket);
    attractor->SetPosition({100.0f, 4.0f, 220.0f});
    attractor->Init();
    cVYRAutomataGeneratorTemplate traffic(cPXString("traffic"));
    cKWRefPtr<cVYRAutomataGenerator> generator(new cVYRAutomataGenerator());
    generator->SetTemplate(&traffic);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cKWRefPtr<cVYRAutomataManager> population(new cVYRAutomataManager());
    population->SetMaxAutomata(300);
    cKWRefPtr<cVYRAutomataControllerManager> controllers(
        static_cast<cVYRAutomataControllerManager*>(
            static_cast<cIVYRAutomataControllerManager*>(cVYRAutomataControllerManager::Create())));
    const bool written =
        !error && _Write(folder, "attractor_saved", VYRFuzzSaveRecordSeed(*attractor)) &&
        _Write(folder, "generator_saved", VYRFuzzSaveRecordSeed(*generator)) &&
        _WriteRecordSeeds(folder, "population", *population) &&
        _Write(folder, "population_saved", VYRFuzzSaveRecordSeed(*population)) &&
        _Write(folder, "controllers_saved", VYRFuzzSaveRecordSeed(*controllers));
    attractor->Shutdown();
    return written;
}

// The watercraft manager with a launch site, a berth and a terminal with a route to the edge.
class cSeedWatercraftManager final : public cVYRWatercraftManager
{
public:
    void Fill()
    {
        cKWRefPtr<cIVYRLot> lot(new cVYRLot(10, 10, 1, 1, 0));
        cKWRefPtr<cIVYROccupant> building(new cVYRBuildingOccupant());
        mLaunchSites[lot.get()] = {lot, building};
        mBerths[building.get()].building = building;
        sVYRWatercraftTerminal& terminal = mFerryTerminals[lot.get()];
        terminal.lot = lot;
        terminal.building = building;
        sVYRFerryService route;
        route.originLot = lot.get();
        route.kind = 1;
        route.isLanding = 1;
        route.connX = 31;
        route.connZ = 4;
        route.route = {0x01, 0x02, 0x03, 0x04};
        route.reverseRoute = {0x04, 0x03};
        terminal.routes.emplace_back().SetRoute(route);
    }
};

// A fresh automaton and one with a state of every kind, as a save holds them.
bool _AutomatonSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cKWRefPtr<cFuzzAutomaton> fresh(new cFuzzAutomaton());
    cKWRefPtr<cFuzzAutomaton> populated = VYRFuzzPopulatedAutomaton();
    cKWRefPtr<cVYRWatercraft> boat(new cVYRWatercraft());
    for (Uint32 id : {0x4cu, 0x4bu})
        boat->PushState(id, nullptr, -1.0f, false, 0, 0, nullptr);
    cKWRefPtr<cVYRWatercraftManager> boats(new cVYRWatercraftManager());
    cKWRefPtr<cSeedWatercraftManager> harbour(new cSeedWatercraftManager());
    harbour->Fill();
    return !error && _Write(folder, "automaton_fresh", VYRFuzzSaveRecordSeed(*fresh)) &&
           _Write(folder, "automaton_states", VYRFuzzSaveRecordSeed(*populated)) &&
           _WriteRecordSeeds(folder, "watercraft", *boat) &&
           _Write(folder, "watercraft_saved", VYRFuzzSaveRecordSeed(*boat)) &&
           _WriteRecordSeeds(folder, "watercraft_manager", *boats) &&
           _Write(folder, "watercraft_manager_saved", VYRFuzzSaveRecordSeed(*boats)) &&
           _Write(folder, "watercraft_harbour_saved", VYRFuzzSaveRecordSeed(*harbour));
}

// A ground automaton on a cell route and a ground manager with a watch area.
bool _GroundAutomataSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cKWRefPtr<cVYRFuzzGroundKind> car(new cVYRFuzzGroundKind());
    car->SetLayer(4);
    car->SetLifespan(3);
    car->GetCellRoute() = {{1, 2, 0}, {1, 3, 5}, {2, 3, 0}};
    cKWRefPtr<cVYRGroundAutomataManager> manager(new cVYRGroundAutomataManager());
    manager->AddSpawnLayer(4);
    manager->SetDefaultTransportType(1);
    cKWRefPtr<cVYRFuzzGroundKind> watched(new cVYRFuzzGroundKind());
    manager->AddFollowingWatchArea(watched.get(), 5);
    cKWRefPtr<cVYRTrailerVehicle> truck(new cVYRTrailerVehicle());
    for (const Uint32 id : {0x1001u, 0x1002u})
        truck->AddTrailerTemplate(id);
    cKWRefPtr<cVYRTrainCar> wagon(new cVYRTrainCar());
    cKWRefPtr<cVYRTrain> train(new cVYRTrain());
    train->SetDesiredCarCount(4);
    cKWRefPtr<cVYRMassTransitTrain> metro(new cVYRMassTransitTrain());
    metro->SetDesiredCarCount(2);
    // Turret and barrel are not attached before Init: their positions go as none.
    cKWRefPtr<cVYRTank> tank(new cVYRTank());
    cKWRefPtr<cVYRMayorLimo> limo(new cVYRMayorLimo());
    // A road vehicle with a trail behind it and a path point.
    cKWRefPtr<cVYRVehicle> vehicle(new cVYRVehicle());
    vehicle->GetCellRoute() = {{4, 4, 0}, {5, 4, 0}};
    vehicle->GetTrailHistory().push_back({nullptr, 0x01000002});
    vehicle->GetTrailHistory().push_back({nullptr, 0x00030001});
    vehicle->SetPathPoint({72.0f, 0.0f, 68.0f});
    const bool vehicleSeeds = _WriteRecordSeeds(folder, "vehicle", *vehicle) &&
                              _Write(folder, "vehicle_saved", VYRFuzzSaveRecordSeed(*vehicle));
    vehicle->GetTrailHistory().clear();
    return !error && vehicleSeeds && _WriteRecordSeeds(folder, "ground_automaton", *car) &&
           _Write(folder, "ground_automaton_saved", VYRFuzzSaveRecordSeed(*car)) &&
           _WriteRecordSeeds(folder, "ground_manager", *manager) &&
           _Write(folder, "ground_manager_saved", VYRFuzzSaveRecordSeed(*manager)) &&
           _WriteRecordSeeds(folder, "trailer_vehicle", *truck) &&
           _Write(folder, "trailer_vehicle_saved", VYRFuzzSaveRecordSeed(*truck)) &&
           _WriteRecordSeeds(folder, "train_car", *wagon) &&
           _WriteRecordSeeds(folder, "train", *train) &&
           _Write(folder, "train_saved", VYRFuzzSaveRecordSeed(*train)) &&
           _WriteRecordSeeds(folder, "mass_transit_train", *metro) &&
           _WriteRecordSeeds(folder, "tank", *tank) &&
           _Write(folder, "tank_saved", VYRFuzzSaveRecordSeed(*tank)) &&
           _WriteRecordSeeds(folder, "limo", *limo) &&
           _Write(folder, "limo_saved", VYRFuzzSaveRecordSeed(*limo));
}

// A pedestrian with a push pending, an officer and a fire crew with their levels.
bool _PedestrianSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cKWRefPtr<cVYRPedestrian> walker(new cVYRPedestrian());
    walker->SetPush({0.25f, 0.0f, -0.5f});
    const Float32 level = 0.7f;
    cKWRefPtr<cVYRRiotPolice> officer(new cVYRRiotPolice());
    officer->SetLevel(&level);
    cKWRefPtr<cVYRZurFireCrew> crew(new cVYRZurFireCrew());
    crew->SetLevel(&level);
    return !error && _WriteRecordSeeds(folder, "pedestrian", *walker) &&
           _Write(folder, "pedestrian_saved", VYRFuzzSaveRecordSeed(*walker)) &&
           _WriteRecordSeeds(folder, "riot_police", *officer) &&
           _WriteRecordSeeds(folder, "fire_crew", *crew) &&
           _Write(folder, "fire_crew_saved", VYRFuzzSaveRecordSeed(*crew));
}

// A plain aircraft high above the city with a state on its stack, a helicopter flown by the
// player over its hover, a fresh aircraft manager and an airplane parked where it was placed.
bool _AircraftSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cKWRefPtr<cVYRAircraft> aircraft(new cVYRAircraft());
    aircraft->SetPosition({300.0f, 520.0f, 140.0f});
    aircraft->PushState(3, nullptr, 1500.0f, false, 0, 0, nullptr);
    cKWRefPtr<cVYRHelicopter> helicopter(new cVYRHelicopter());
    helicopter->SetPosition({200.0f, 40.0f, 90.0f});
    helicopter->PushState(kVYRHeliStateHover, nullptr, 6000.0f, false, 0, 0, nullptr);
    helicopter->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr);
    cKWRefPtr<cVYRAircraftManager> manager(new cVYRAircraftManager());
    cKWRefPtr<cVYRAirplane> airplane(new cVYRAirplane());
    airplane->SetPosition({220.0f, 10.0f, 180.0f});
    airplane->Init();
    const bool airplaneSeeds = _WriteRecordSeeds(folder, "airplane", *airplane) &&
                               _Write(folder, "airplane_saved", VYRFuzzSaveRecordSeed(*airplane));
    airplane->Shutdown();
    return !error && airplaneSeeds && _WriteRecordSeeds(folder, "aircraft", *aircraft) &&
           _Write(folder, "aircraft_saved", VYRFuzzSaveRecordSeed(*aircraft)) &&
           _WriteRecordSeeds(folder, "helicopter", *helicopter) &&
           _Write(folder, "helicopter_saved", VYRFuzzSaveRecordSeed(*helicopter)) &&
           _WriteRecordSeeds(folder, "aircraft_manager", *manager) &&
           _Write(folder, "aircraft_manager_saved", VYRFuzzSaveRecordSeed(*manager));
}

// A patrol car's save with its officer on foot; the two hold each other until the car lets go.
std::vector<Uint8> _PatrolOfficerSeed(cVYRPatrolCar& car)
{
    std::vector<Uint8> seed = VYRFuzzSaveRecordSeed(car);
    car.RemoveOfficer();
    return seed;
}

// An emergency vehicle on a run with its event point and a failed plan, and one of each kind
// built on the road vehicle.
bool _EmergencyVehicleSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The limousine's configuration as entries: a cost past the field, an aura of no number.
    {
        const Float32 values[3] = {3.0e9f, std::nanf(""), 12.5f};
        cBytes limo = {0, kFuzzTrafficFloats, 3, 0};
        const Uint8* raw = reinterpret_cast<const Uint8*>(values);
        limo.insert(limo.end(), raw, raw + sizeof values);
        if (error || !_Write(folder, "limo_config", limo))
            return false;
    }
    const Float32 event[3] = {120.0f, 4.0f, 88.0f};
    cKWRefPtr<cVYRFuzzEmergencyKind> emergency(new cVYRFuzzEmergencyKind());
    emergency->SetTarget(event, nullptr);
    emergency->SetDispatchIDForSeed(17);
    emergency->SetRepathAttemptsForSeed(2);
    emergency->SetCategoryCode(kVYRDispatchStateRouteBlocked);
    emergency->SetLifespan(9);
    cKWRefPtr<cVYRAmbulance> ambulance(new cVYRAmbulance());
    ambulance->SetTarget(event, nullptr);
    cKWRefPtr<cVYRPatrolCar> patrol(new cVYRPatrolCar());
    patrol->SetTarget(event, nullptr);
    cKWRefPtr<cVYRPatrolCar> escorted(new cVYRPatrolCar());
    escorted->DeployOfficer();
    cKWRefPtr<cVYRFireTruck> truck(new cVYRFireTruck());
    truck->SetTarget(event, nullptr);
    truck->SetShortCode(5);
    cKWRefPtr<cVYRGetawayVan> van(new cVYRGetawayVan());
    cKWRefPtr<cVYRCarjackedVehicle> carjacked(new cVYRCarjackedVehicle());
    cKWRefPtr<cVYRBus> bus(new cVYRBus());
    bus->SetLifespan(4);
    return !error && _WriteRecordSeeds(folder, "emergency", *emergency) &&
           _Write(folder, "emergency_saved", VYRFuzzSaveRecordSeed(*emergency)) &&
           _WriteRecordSeeds(folder, "ambulance", *ambulance) &&
           _Write(folder, "ambulance_saved", VYRFuzzSaveRecordSeed(*ambulance)) &&
           _WriteRecordSeeds(folder, "patrol", *patrol) &&
           _Write(folder, "patrol_saved", VYRFuzzSaveRecordSeed(*patrol)) &&
           _Write(folder, "patrol_officer_saved", _PatrolOfficerSeed(*escorted)) &&
           _WriteRecordSeeds(folder, "fire_truck", *truck) &&
           _Write(folder, "fire_truck_saved", VYRFuzzSaveRecordSeed(*truck)) &&
           _WriteRecordSeeds(folder, "van", *van) &&
           _WriteRecordSeeds(folder, "carjacked", *carjacked) &&
           _WriteRecordSeeds(folder, "bus", *bus);
}

bool _SimulationAndNetworkRecordSeeds(const std::filesystem::path& root)
{
    return _RenderRecordSeeds(root / "render_records") &&
           _EffectRecordSeeds(root / "effect_records") && _BudgetSeeds(root / "budget_records") &&
           _AdvisorSeeds(root / "advisor_records") && _AvatarSeeds(root / "avatar_records") &&
           _FamilyImportSeeds(root / "family_import") &&
           _ControllerSeeds(root / "controller_records") &&
           _WriteFreshRecordSeeds<cVYRAutomataScriptSystem>(root / "automata_script_records",
                                                            "fresh") &&
           _AutomatonSeeds(root / "automaton_records") &&
           _GroundAutomataSeeds(root / "ground_automata_records") &&
           _PedestrianSeeds(root / "ground_automata_records") &&
           _AircraftSeeds(root / "aircraft_records") &&
           _EmergencyVehicleSeeds(root / "emergency_vehicle_records") &&
           _TrafficSeeds(root / "traffic_tunables") &&
           _LightingSeeds(root / "lighting_tunables") &&
           _GraphSeeds(root / "graph_definitions") &&
           _LooseFileSeeds(root / "loose_file_records") &&
           _AutomataTableSeeds(root / "automata_script_tables") &&
           _GameScriptFunctionSeeds(root / "game_script_functions") &&
           _ModelManagerSeeds(root / "model_manager_record") &&
           _TutorialTaskSeeds(root / "tutorial_tasks") &&
           _TrafficPathSeeds(root / "traffic_paths") &&
           _LandfillPortSeeds(root / "landfill_port_records") &&
           _NeighbourSeeds(root / "neighbour_records") &&
           _WriteFreshRecordSeeds<cVYRCrimeSimulator, cVYRCommercialSimulator>(
               root / "crime_records", "crime") &&
           _WriteFreshRecordSeeds<cVYRCivicBuildingSimulator, cVYRAuraSimulator>(
               root / "civic_aura_records", "civic") &&
           _CitySimulatorSeeds<cVYRPowerSimulator>(root / "power_records") &&
           _CitySimulatorSeeds<cVYRPlumbingSimulator>(root / "plumbing_records") &&
           _CitySimulatorSeeds<cVYRPollutionSimulator>(root / "pollution_records") &&
           _LandFireIndustrySeeds(root / "land_fire_industry_records") &&
           _WriteFreshRecordSeeds<cVYRDispatchManager, cVYRFirePlaneDispatchSource,
                                  cVYRFireProtectionSimulator>(root / "dispatch_records",
                                                               "dispatch") &&
           _WriteFreshRecordSeeds<cVYRPoliceHelicopterDispatchSource, cVYRPoliceSimulator>(
               root / "dispatch_records", "police") &&
           _WriteFreshRecordSeeds<cVYRDemand, cVYRDemandSimulator>(root / "demand_records",
                                                                   "demand") &&
           _WriteFreshRecordSeeds<cVYRGrowthDeveloper, cVYRLotDeveloper, cVYRTractDeveloper>(
               root / "development_records", "developer") &&
           _TractSeeds(root / "development_records") &&
           _WriteFreshRecordSeeds<cVYRPropDeveloper>(root / "development_records", "props") &&
           _WriteFreshRecordSeeds<cVYRZoneDeveloper>(root / "development_records", "zones") &&
           _BuildingDevelopmentSeeds(root / "development_records") &&
           _WriteFreshRecordSeeds<cVYRHistoryWarehouse>(root / "history_record", "history") &&
           _WriteFreshRecordSeeds<cVYRResidentialSimulator>(root / "residential_records",
                                                            "residential") &&
           _WriteFreshRecordSeeds<cVYRSimulator, cVYRTrafficSimulator, cVYRTrafficNetworkMap>(
               root / "simulator_record", "simulator") &&
           _Write(root / "simulator_record", "grid_count", kTrafficGridCountSeed) &&
           _WriteFreshRecordSeeds<cVYRZoneManager>(root / "zone_record", "zones") &&
           _WriteFreshRecordSeeds<cVYRNetworkManager>(root / "network_manager_record",
                                                      "networks") &&
           _WriteFreshRecordSeeds<cVYRNetworkLotManager>(root / "network_lot_record", "lots") &&
           _CitySimulatorSeeds<cVYRWeatherSimulator>(root / "weather_ordinance_park_records") &&
           _WriteFreshRecordSeeds<cVYROrdinanceSimple, cVYROrdinanceSimulator, cVYRParkManager>(
               root / "weather_ordinance_park_records", "ordinance") &&
           _NetworkPieceSeeds(root);
}

// A regional city's record as it writes it, and the region's settings and tile layout.
// A save's pictures in the region tests' image format, each piece led by its length.
bool _RegionTileImageSeeds(const std::filesystem::path& root)
{
    const auto picture = [](Uint32 width, Uint32 height, Uint32 value)
    {
        cBytes bytes = {'V', 'H', 'T', 'I'};
        for (const Uint32 word : {width, height})
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(Uint8(word >> shift));
        for (Uint32 i = 0; i < width * height; ++i)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(Uint8((i % 3 ? value : 0) >> shift));
        return bytes;
    };
    const auto join = [](const std::vector<cBytes>& pieces)
    {
        cBytes bytes;
        for (const cBytes& piece : pieces)
        {
            bytes.push_back(Uint8(piece.size()));
            bytes.push_back(Uint8(piece.size() >> 8));
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
        return bytes;
    };
    const cBytes name = {'T', 'e', 'm', 'p', '.', 'p', 'n', 'g'};
    const std::filesystem::path folder = root / "region_tile_images";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error &&
           _Write(folder, "pair", join({name, picture(6, 4, 0x80336699), picture(6, 4, 0xFF40FF)})) &&
           _Write(folder, "second",
                  join({name, picture(3, 2, 0x11223344), picture(3, 2, 0x010203),
                        picture(3, 2, 0x55667788), picture(3, 2, 0xFFFFFF)})) &&
           _Write(folder, "mismatch", join({{}, picture(2, 2, 1), picture(3, 2, 1)}));
}

// The regional city's record, then network pieces at the cells its points reach: the highway's
// edge cell running on east, the road's running on south, the subway's, and an avenue.
bool _EdgeConnectionSeeds(const std::filesystem::path& folder, cVYRRegionalCity& city)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const cBytes pieces = {0x50, kVYRNetworkHighway, 0x4, 0x07, kVYRNetworkRoad,   0x8,
                           0xf4, kVYRNetworkSubway,  0x0, 0x06, kVYRNetworkAvenue, 0x2};
    for (bool leastFirst : {false, true})
    {
        cBytes bytes = _RecordSeed(city, leastFirst);
        bytes.insert(bytes.end(), pieces.begin(), pieces.end());
        if (error || !_Write(folder, leastFirst ? "edges_little" : "edges_big", bytes))
            return false;
    }
    // Many points, each of its own: picking the last of equal points took seconds for a few
    // thousand when each was compared with all later ones.
    cKWRefPtr<cVYRRegionalCity> many(new cVYRRegionalCity());
    for (Sint32 z = 0; z < 2000; ++z)
    {
        cKWRefPtr<cVYRNeighborConnection> connection(
            new cVYRNeighborConnection(kVYRConnectionRail, -1, z));
        many->AddConnectionPoint(connection, false);
    }
    return _Write(folder, "many_points", _RecordSeed(*many, true));
}

bool _RegionSeeds(const std::filesystem::path& root)
{
    cKWRefPtr<cVYRRegionalCity> city(new cVYRRegionalCity());
    city->SetLocation(1, 0, false);
    city->SetCityName(cPXString("Pine"));
    city->SetMayorName(cPXString("Ada"));
    cKWRefPtr<cVYRRegionalCity> connected(new cVYRRegionalCity());
    connected->SetLocation(2, 0, false);
    cKWRefPtr<cVYRNeighborConnection> crossing(
        new cVYRNeighborConnection(kVYRConnectionHighway, -1, 12));
    connected->RegisterConnection(crossing, true);
    // Points of a city of 16 cells a side on each edge: a divided highway's two carriageways, a
    // road, a power line, a subway, an unmarked one, an own rail the neighbour gave up, a point
    // twice, and points beside the city along its edges.
    cKWRefPtr<cVYRRegionalCity> edged(new cVYRRegionalCity());
    edged->SetLocation(3, 1, false);
    const struct
    {
        Uint32 kind;
        Sint32 x, z;
        bool fromNeighbor;
    } points[] = {{kVYRConnectionHighway, -1, 5, true},   {kVYRConnectionHighway, -1, 6, true},
                  {kVYRConnectionRoad, 7, -1, true},      {kVYRConnectionPowerLine, 16, 9, true},
                  {kVYRConnectionSubway, 4, 16, true},    {kVYRConnectionUnmarked, -1, 2, true},
                  {kVYRConnectionRail, 3, 16, false},     {kVYRConnectionRoad, 7, -1, true},
                  {kVYRConnectionAvenue, -1, -1, true},   {kVYRConnectionRoad, 20, 3, true}};
    for (const auto& point : points)
    {
        cKWRefPtr<cVYRNeighborConnection> connection(
            new cVYRNeighborConnection(point.kind, point.x, point.z));
        edged->AddConnectionPoint(connection, point.fromNeighbor);
    }
    if (!_WriteRecordSeeds(root / "regional_city_record", "regional", *city) ||
        !_WriteRecordSeeds(root / "regional_city_record", "regional_connected", *connected) ||
        !_EdgeConnectionSeeds(root / "edge_connections", *edged) ||
        !_WriteTexts(root / "region_layout", "settings",
                     {"[Regional Settings]\nName=Oak\nTerrain type=1\nWater Min=10\n"
                      "Water Max=200\n"}))
        return false;
    using namespace ImageSamples;
    // A large tile, a small one and a taken square.
    sBMP layout;
    layout.width = 4;
    layout.height = 2;
    layout.data = Rows24({{0x0000ff, 0x0000ff, 0xff0000, 0x00ff00}, {0x0000ff, 0x0000ff, 0, 0}});
    // A short file whose header claims a picture of gigabytes: it must be refused at once.
    sBMP claimed;
    claimed.width = 1;
    claimed.height = 1;
    claimed.data = Rows24({{0x0000ff}});
    cBytes huge = MakeBMP(claimed);
    PutLe32Into(huge, 18, 65540);
    PutLe32Into(huge, 22, 10754);
    return _Write(root / "region_layout", "layout", MakeBMP(layout)) &&
           _Write(root / "region_layout", "claimed", huge) && _RegionTileImageSeeds(root);
}

// The settings store's file and an INI file as their own writers leave them.
bool _WrittenFileSeeds(const std::filesystem::path& root)
{
    std::error_code error;
    const std::filesystem::path scratch = root / "scratch";
    std::filesystem::create_directories(scratch, error);
    const auto take = [&](const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const cPXRegistryStore store((scratch / "registry.txt").string());
    const bool stored = !error &&
                        store.WriteString("HKEY_CURRENT_USER\\Fuzz", "Name", "Oak \"Hill\"\\x") &&
                        store.WriteNumber("HKEY_CURRENT_USER\\Fuzz", "Number", 42) &&
                        store.WriteString("HKEY_LOCAL_MACHINE\\Game\\Paths", "Data", "/data");
    const std::string registry = take(scratch / "registry.txt");

    const cPXString iniPath((scratch / "settings.ini").string());
    bool saved = false;
    {
        cPXIniFile ini(iniPath);
        saved = ini.SetValue("Paths", "Data", "/data/game") &&
                ini.SetValueInt("Video", "Width", 1024) &&
                ini.SetValue("Video", "Mode", "full screen ; not a comment") &&
                ini.SetValue("Fuzz", "key", "value") && ini.Save();
    }
    const std::string settings = take(scratch / "settings.ini");
    std::filesystem::remove_all(scratch, error);
    return stored && saved && !registry.empty() && !settings.empty() &&
           _WriteTexts(root / "registry_store", "store", {registry}) &&
           _WriteTexts(root / "launcher_texts", "text",
                       {std::string("{app}\\Data\\..\\Lang.dat\0/games/town", 34),
                        "pre{reg:|HKCU/Software/Town|Dir}post", "{group}\\Manual.desktop",
                        "\"a b\" c\\\"d $HOME %f `x`"}) &&
           _WriteTexts(root / "ingred_config", "ini",
                       {"[Aliases]\nNames8 = 0x67C3501E\n[ExemplarFilters]\n0x2 = Names8 4\n"
                        "[Properties]\n0x10 = UINT8, 1, 7, 0, Units, Help, 0, \"%d units\", x\n"
                        "0x11 = UINT8, -2, 1 2, 0, Named, Help, 0, Names8_0x00000012,\n"
                        "0x12 = STRING, 1, \"a, b\", 0, Text, Help, 0, \"<%s>\", x\n"
                        "0x13 = UINT32, 3, 1 2 3, 0, Key, Help, 0, 0xC77C3528,\n"
                        "[ResKeyTableEditorDefaults]\n0x13 = 0x20 1 2 3\n"
                        "[Uint8ValueMap_0x00000012]\n1 = One\n300 = \"Wrapped, name\"\n"
                        "[ExemplarCategories]\nParks = 0x1234, 0x5678\n",
                        "[Properties]\n0x1 = UINT32,0x7FFFFFFF, 1, 0, Huge, Help, 0, \"%s%n\", x\n"}) &&
           _WriteTexts(root / "property_value_text", "values",
                       {std::string("[Properties]\n0x10 = UINT8, 1, 7, 0, Units, Help, 0, \"%d units\", x\n"
                                    "0x11 = UINT8, -1, 1, 0, Colour, Help, 0, 0xA73B81F0,\n") +
                            std::string("\0\x02\x00\x01\x00\x07\x02\x80\x02\x01\x01\x02"
                                        "\x06\x80\x01\x00\x05\x00\x00\x00", 20)}) &&
           _WriteTexts(root / "family_names", "ini",
                       {"[BuildingFamilies]\r\n0x1000 = Small Shops\r\n; note\r\n16 = A = B\r\n"
                        "[propfamilies]\nff=\tLamps\t\nZone = Word\n[FloraFamilies]\n12ab=Oaks\n"}) &&
           _WriteTexts(root / "lot_plan", "plan",
                       {std::string("\x03\x02\x00\x00\x00\x40\x01\x01"
                                    "\x00\x01\x02\x01"
                                    "\x00\x00\x00\x42\x00\x00\xc0\x3f\x00\x00\x80\x41"
                                    "\x00\x00\x00\x42\x00\x00\xe0\x41\x00\x00\x80\x41"
                                    "\x00\x00\x80\x40\x07\x00\x00\x00"
                                    "\x00\x01\x02\x01",
                                    48)}) &&
           // A flags byte (1: least significant byte first), then the count and the keys' words.
           _WriteTexts(root / "res_key_list", "list",
                       {std::string("\x00\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x02"
                                    "\x00\x00\x00\x03\x00\x00\x00\x04\x00\x00\x00\x05\x00\x00\x00\x06",
                                    29),
                        std::string("\x01\x01\x00\x00\x00\x10\x00\x00\x00\x20\x00\x00\x00\x30\x00"
                                    "\x00\x00",
                                    17),
                        std::string("\x00\xff\xff\xff\xff\x00\x00\x00\x01", 9),
                        std::string("\x00\x00\x00\x00\x00", 5)}) &&
           _WriteTexts(root / "feature_packs", "pack",
                       {"[Features]\n10=on\n0x20=OFF\nff=1\n",
                        "[features]\n10=off\nname=\n[Other]\n11=on\n"}) &&
           _WriteTexts(root / "ini_file", "ini",
                       {settings, "[A]\nx=1\n\n[b]\n; note\ny = two words \nz\n[A]\nx=2\n",
                        "[Graphics Drivers]\nOpenGL=PellGLRef.dll,  C4554841\nSoftware=, 7aca35c6\n"
                        "Long=Plug.dll,123456789\nPath=../Plug.dll,BADB6906\n"
                        "[Current Graphics Driver]\nDriver=0x7ACA35C6\n",
                        "[Font Styles]\nmain = Sans,12,\"bold|color=255,255,0|aa=bg\",0x12\n"
                        "cut = Sans,12,bold|color=255,255,0,0x12\n"
                        "odd = \"A, B\",0x10,\"gamma=1e999|xscale=2|linespacing=-3\",123456789\n"});
}

// Names the loose-file folder makes for keys, in its naming modes.
bool _FileNameSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cKWDBSegmentDirectoryFiles> segment(new cKWDBSegmentDirectoryFiles);
    const cPXString path("/nonexistent/");
    segment->Init(0x1234, &path, 0);
    segment->AddTypeRule(0x856ddbac, cPXString("png"));
    std::vector<std::string> names = {"picture.png", "0x856ddbac_0x1234_0x5678.png"};
    for (int mode = 0; mode < 4; ++mode)
    {
        segment->SetHexNameMode(mode & 1, mode & 2);
        cPXString name;
        cPXString extension;
        if (segment->MakeFileNameForKey(cKWPersistResourceKey(0x856ddbac, 0x1234, 0xabcd), name,
                                        extension))
            names.push_back(name.str() + "." + extension.str());
    }
    return _WriteTexts(folder, "name", names);
}

bool _TextSeeds(const std::filesystem::path& root)
{
    return _WrittenFileSeeds(root) && _FileNameSeeds(root / "file_name_keys") &&
           _WriteTexts(
               root / "command_line", "line",
               {"\"C:\\Program Files\\Game\\game.exe\" -intro:off /w:1024 -CustomResolution "
                "-r1024x768x32 \\d:\"C:\\data dir\" 42",
                "game -UserDir:\"/home/a b\" -KWLog:log.txt,all -Texture:12 x"}) &&
           _WriteTexts(root / "tutorial_legacy_comments", "text",
                       {"<p>Zone here</p><!-- legacy id=0x4a35b0f3 winflag_visible=yes "
                        "href=\"vyr://action/next_tutorial\" -->",
                        "<!-- legacy id=1 --><!-- legacy winflag_enabled=NO -->",
                        "<!--legacy id=2 --> <!-- other a=b -->"}) &&
           _WriteTexts(root / "advice_links", "link",
                       {"vyr://action/toggle?item=1", "vyr://action/toggle?item= 2 more",
                        "vyr://action/close?item=0", "vyr://action/toggle?item=99999999999",
                        "vyr://action/toggleitem=1", "vyr://HTML/46a006b0/14416250"}) &&
           _WriteTexts(root / "text_tokens", "text",
                       {std::string("\0Welcome to #City#, mayor #m#", 29), "\1##5 and #City#",
                        "\1a lone # and ###City####", std::string("\0#A##B#\0#", 9)}) &&
           _WriteTexts(root / "command_tokens", "line",
                       {"set q 'single quoted' # comment", "set r \"a\"'b'c", "set s [x (y {z})]",
                        "setc tint (0.5 0.5 0.5) -scale 2", "create particle (0 4)"}) &&
           _WriteTexts(root / "network_remapping", "rules",
                       {"[Texture remapping]\na = 0x1000, 0xF000, 0x2000, 0x0FFF, 1, 0, 1\n"
                        "b = 0x2000, 0xF000, 0x0, 0xFFFF, 0, 1, 0, 0xFFFFFFFF\n"
                        "[Shadow remapping]\ngood = 0x10, 0xF0, 0, 0, 3, 1\n"
                        "[Shadow edge remapping]\nedge = Highway, 0x77, 0x100, 0xF\n"
                        "[UK path remapping]\nfour = 0x1, 0x2, 0x3, 0x4\n"}) &&
           _WriteTexts(root / "network_tile_rules", "rules",
                       {"#Transmogrify\n1,2,0,2,0\n3,0,0x100,0,0\n",
                        "#Transmogrify\n1,1,0,0,0\n3,0,0x100,0,0\nnotrans\n1,0,1,0,0\n"
                        "3,0,0x200,0,0\nnoflip\n1,0,0,1,0\n3,0,0x300,0,0\n",
                        "#Plain\n1,2,0,2,0\n2,1,2,?,2,?\n3,0,0x100,0,0\n3,1,0x101,0,0\n"
                        "1,2,0,2,0\n3,0,0x200,0,0\n"}) &&
           _WriteTexts(root / "path_info_text", "paths",
                       {"0VYRPATHS\n1.0\n1\n0\n1\n0\n0\n2\n2\n-8,0,0\n8,0,0\n",
                        "1VYRPATHS\r\n1.1\r\n2\r\n1\r\n1\r\n-- lanes\r\n2\r\n0\r\n0\r\n"
                        "2\r\n3\r\n-8,2,0\r\n0,2,1\r\n8,2,0\r\n1\r\n12ab\r\n1\r\n3\r\n1\r\n"
                        "0,8,0\r\n2\r\n1\r\n0\r\n255\r\n2\r\n4,2,0\r\n",
                        "0VYRPATHS\n1.2\n2\n1\n0\n5\n3\n1\n3\n1\n2\n0,-8\n0,8\n"
                        "1\n0\n0\n1\n0\n3\n-8,-2\n-4,-2.5,0.5\n-2,-8\n"
                        "1\n1\n0\n0\n255\n0,0,0\n"}) &&
           _WriteTexts(root / "network_bridge_layouts", "layouts",
                       {"section ramp\npiece <0x1,0,0.5> <0x1,0,2>\nend\nbridge 1\nlength 8\n"
                        "piece ramp rev(ramp)\nend\nend\n",
                        "bridge 2\nlength 8\npiece 3 * <0x1, 0, 1>\nend\nend\n",
                        "section s\npiece <0x1,0,1,0>\nend\nbridge 1\nlength 8\nheight 2\n"
                        "piece s\nend\nlength 3\npiece length(2) rev(length)(2) # both ways\n"
                        "end\nend\n",
                        "bridge 1;length 8;piece <0x4,1,0,0.5>:2.5,end;end;end\nstop\nbridge 2\n"});
}

// The power-line tool's pole kinds, text references in each form and the funds code; and
// command files that include each other, with block comments.
bool _DataTextSeeds(const std::filesystem::path& root)
{
    using namespace std::string_literals;
    return _WriteTexts(root / "data_texts", "text",
                       {"[PowerPoles]\n0 = 0x0a3c5b01\n1 = 0x0a3c5b02\n5=0x0a3c5b07\n15 = 7\n"
                        "16 = 9\n[Other]\n1 = 2\n",
                        "text@0x2a75f757", "text@4a493980", "text@1234567", "text@-5",
                        "Bucksy 123456", "Bucksy", "Bucksy  -9000000000 extra"}) &&
           _WriteTexts(root / "command_files", "files",
                       {"probe a\ninclude b.fx\nsinclude e.fx\n#< a block\ncomment #> set x 1\n"
                        "\0set y 2 #< x #> y\ninclude c.fx\n\0set z 3\ninclude d.fx\n"
                        "\0namespace ns\nset v 1\nend\n"s,
                        "include a.fx\n\0include b.fx\n"s,
                        "define d (i)\nset x%i 1\nenddef\ncreate d (1)\n#<\n\0arrayCreate d 3\n"
                        "include c.fx\n\0include d.fx\n\0sinclude a.fx\n"s});
}

// Graphics rules and options files with every command of their language, one with an error in
// its options part.
bool _GraphicsRulesSeeds(const std::filesystem::path& root)
{
    using namespace std::string_literals;
    return _WriteTexts(
        root / "graphics_rules", "rules",
        {"optionGroup 2\n option 0\n  property RenderShadows false\n option 1\n"
         "  property rs on\n  property ShadowQuality 2\n  property lightingupdatedelta 0.5\nend\n"
         "vendor Acme 0x10 0x1234\n card 0x5678 \"Rocket 9\"\nend\n"
         "partialRule screen -any\n atLeast screenWidth 1024\n atMost memory 63.9\n"
         " option 11 1\nend\n"
         "rule hardware\n has hardwareDriver\n hasNo DXT\n stringMatch cardName *rocket*\n"
         " stringNotMatch CPU a?c\n option 2 $prefsFirstTime\n"
         " rule -partial\n  property ForceSoftwareDriver true\n end\nend\n"
         "\0optionGroup 15\n option 3\n  property BuildingLoaderSpeed 2\nend\n"s,
         "rule\nend\nrule standard\n optionGroup 1\n  option 1\n  property rs 0\n end\nend\n"
         "rule\nend\n\0optionGroup 4\n option 1\nend\nbogus\noptionGroup 5\nend\n"s,
         "optionGroup 1\n option 5\nend\noptionGroup 2\n property rs 0\nend\n"s});
}

// Mask files behind their two level bytes: 32 levels, bytes kept, a top-down file and a short one.
std::string _AlphaBitmapSeed(Uint8 levelsLow, Uint8 levelsHigh, Sint32 width, Sint32 height,
                             size_t rowBytes)
{
    std::string bytes(2 + 1078, '\0');
    bytes[0] = static_cast<char>(levelsLow);
    bytes[1] = static_cast<char>(levelsHigh);
    bytes[2] = 'B';
    bytes[3] = 'M';
    const Uint32 sizes[2] = {static_cast<Uint32>(width), static_cast<Uint32>(height)};
    for (int field = 0; field < 2; ++field)
        for (int i = 0; i < 4; ++i)
            bytes[2 + 18 + 4 * field + i] = static_cast<char>((sizes[field] >> (8 * i)) & 0xff);
    for (size_t i = 0; i < rowBytes; ++i)
        bytes.push_back(static_cast<char>(i * 37));
    return bytes;
}

bool _AlphaBitmapSeeds(const std::filesystem::path& root)
{
    return _WriteTexts(root / "alpha_bitmap", "mask",
                       {_AlphaBitmapSeed(32, 0, 5, 3, 24), _AlphaBitmapSeed(0, 0, 16, 16, 256),
                        _AlphaBitmapSeed(0, 1, 7, 2, 16), _AlphaBitmapSeed(3, 0, 4, -4, 16),
                        _AlphaBitmapSeed(32, 0, 9, 9, 50)});
}

// WAVE images as files pad them and as resources store them, with a list chunk and a long format.
bool _WaveSeeds(const std::filesystem::path& root)
{
    const std::string data = WaveCountingData(64);
    return _WriteTexts(
        root / "wave_sources", "wave",
        {WaveImage({{"fmt ", WaveFormatBody(16)}, {"data", data}}),
         WaveImage({{"fmt ", WaveFormatBody(18)}, {"LIST", "abcde"}, {"data", data}}),
         WaveImage({{"fmt ", WaveFormatBody(24, 1, 1)}, {"LIST", "abcdefgh"}, {"data", data}},
                   false)});
}

// XA streams, mono and stereo, with every predictor, a header claiming more than its blocks and
// a block cut short.
bool _XASeeds(const std::filesystem::path& root)
{
    const std::string mono = XAMonoBlock(0x0c, {1, 7, -8, 3});
    return _WriteTexts(root / "xa_sources", "xa",
                       {XAImage({mono, XAMonoBlock(0x1b, {7}), XAMonoBlock(0x2a, {-3}),
                                 XAMonoBlock(0x39, {5})}),
                        XAImage({XAStereoBlock(0x0c, 0x2b, {1, 2}, {-1, -2})}, 2),
                        XAImage({mono, mono.substr(0, 9)}, 1, 0xffffffff)});
}

// The first frames of MP3 fixtures: joint stereo, mono, MPEG-2 and a protected stream behind an
// ID3v2 tag and before a 128-byte tag. Two frames of joint stereo take the same paths as more,
// which each took the sanitised decoder a tenth of a second.
bool _MP3Seeds(const std::filesystem::path& root)
{
    auto frames = [](const char* name, std::size_t count) {
        std::ifstream in(std::string(VH_SOURCE_DIR) + "/tests/audio/mp3/" + name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::size_t at = 0;
        for (std::size_t i = 0; i < count && at + 4 <= bytes.size(); ++i)
        {
            SndMP3FrameInfo info;
            if (!SndMP3ReadFrameInfo(reinterpret_cast<const Uint8*>(bytes.data() + at), info) ||
                info.frameLength <= 4)
                break;
            at += info.frameLength;
        }
        return bytes.substr(0, at);
    };
    const std::string tagged = std::string("ID3\x03\0\0\0\0\0\x05", 10) + "abcde" +
                               frames("crc.mp3", 3) + "TAG" + std::string(125, ' ');
    const std::vector<std::string> seeds = {frames("joint.mp3", 2), frames("mono.mp3", 3),
                                            frames("mpeg2-24k.mp3", 4), tagged};
    for (const std::string& seed : seeds)
        if (seed.size() < 100)
            return false;
    return _WriteTexts(root / "mp3_stream", "mp3", seeds);
}

// Speech streams of both bandwidths and excitation modes, with pitch, large values and runs.
bool _SpeechSeeds(const std::filesystem::path& root)
{
    std::vector<std::string> seeds;
    for (const bool reduced : {false, true})
    {
        cSpeechBits bits = SpeechStream(reduced, 3, 2, 40);
        const Uint32 count = reduced ? 54 : 108;
        const std::string lead = reduced ? "00" : "";
        for (const Uint32 i0 : {0u, 40u})
        {
            const bool coded = i0 < 29;
            const std::string zeros = coded ? SpeechCodedZeros(count - 2, 1)
                                            : SpeechSimpleZeros(count - 2);
            const std::string values = coded ? "1101" "11101" : "11" "10";
            std::vector<Uint32> indexes{i0, 20, 40, 60, 3, 9, 15, 21, 27, 31, 1, 12};
            SpeechFrame(bits, indexes,
                        {{30, 9, 10, lead + values + zeros},
                         {200, 15, 40, lead + values + zeros},
                         {0, 4, 63, lead + values + zeros},
                         {255, 1, 5, lead + values + zeros}});
        }
        seeds.push_back(SpeechImage(bits.Bytes(), 4 * 864));
    }
    return _WriteTexts(root / "speech_sources", "speech", seeds);
}

// Sound grids of each version read: zoned and not, cells with groups, pitches, excluded pairs in
// both spellings, an empty entry and a last line without its newline.
bool _SoundGridSeeds(const std::filesystem::path& root)
{
    const std::string header = "\t1024\t1\t2\t4\t2\t2\t120\t8\t1\t1\t1\t1\t3\t3\n";
    const std::string cell7 = "\t900\t1\t512\t512\t1\t1\t200\t0\t0\t4\t1\t0\t20\t-2\t2\t0\t3\t1\t";
    const std::string cell5 = "\t700\t0\t256\t768\t0\t0\t0\t0\t0\t8\t0\t0\t19\t0\t0\t0\t0\t";
    return _WriteTexts(
        root / "sound_grids", "grid",
        {"version 7\ncaptions\n" + header + "cells\n" + cell7 + "a.wav (1,0)(0,1)\n" + cell7 +
             "0000ab12.mp3 (0,0),(1,1)\n" + cell7 + "NoNe\n" + cell7 + "b.wav (0,0) (1,0)\n",
         "version 0x5\ncaptions\n\t512\t0\t1\t2\t1\t3\t60\t6\t1\t0\t1\t1\t0\t0\ncells\n" + cell5 +
             "c.wav\n" + cell5 + "00aa0bb1\n" + cell5 + "d.wav",
         "version 6\ncaptions\n\t1024\t1\t9\t9\t8\t8\t6000\t1\t64\t64\t1\t1\t99\t99\ncells\n" +
             cell5 + "e.wav\n"});
}

// Sound-engine configurations with every section, the packed and loose segments of one group,
// lists with empty elements and numbers in both bases.
bool _SoundConfigSeeds(const std::filesystem::path& root)
{
    return _WriteTexts(
        root / "sound_config", "config",
        {"[Config]\nDefaultSndDataSourcePlayer2DClassId=0xfded7f31\n"
         "DefaultSndDataSourcePlayer3DClassId=12\nAllowTextAsKey=true\n"
         "[SndFileDefaultDataSourceClassIds]\n1=0xbb7051f5,wav\n"
         "[DBSegments]\n0x1c=0xa079ce1b;%DataDirectory%Sounds\n"
         "[DBSegmentDirectoryFiles]\n0x1c=0x2026960b:wav,0x0b8d821a:txt\n"
         "[SndDataSourceCreators]\nGroups=0xdc1f73d6,1\n[Groups]\n0=0x1c\n"
         "[SndCreators]\n0x2b2eb869=Settings\n0xdc45dcb1=,Settings\n[Settings]\n5=x\n",
         "[PackedDbSegments]\n7=0x086d4a89;Skip;%DataDirectory%sounds.dat\n[Skip]\n8=\n"
         "[DBSegments]\n8=0xa079ce1b;%DataDirectory%loose\n"
         "[TrackDataBlocks]\n1=tracks\\a.dat\n010=%DataDirectory%b.dat\n"
         "[HitManTypeGroups]\n0x7b1acfcd=1,,2,3\n10=\n0x10=4,\n"
         "[ResourceFactories]\n0x7b1acfcd=0x5b945038\n"});
}

// Source lines of two files, entries before the first, a long path word and a line cut into
// pieces.
bool _TrackSourceLineSeeds(const std::filesystem::path& root)
{
    return _WriteTexts(
        root / "track_source_lines", "lines",
        {"SOURCEFILE music.trk  {line,offset}\n{10,0}\n{11,5}\n{12,9}\n",
         "{1,1}\nSOURCEFILE a.trk\n{3,2}\nnote\nSOURCEFILE lib\\b.trk {line,offset}\n{4,"
         "40}\n{-2,2147483648}\n",
         "SOURCEFILE " + std::string(1100, 'w') + "\n{7,7}\n"});
}

// Track programs: a fade that waits, a loop that never waits, calls and jumps, a jump out of
// the file and an operand cut at its end.
bool _TrackDataSeeds(const std::filesystem::path& root)
{
    const auto file = [](const cSndTrackAssembler& program)
    {
        const std::vector<Uint8> bytes = program.Build();
        return std::string(bytes.begin(), bytes.end());
    };
    cSndTrackAssembler fade;
    fade.Entry(1).Op(kTrackCmdNoteb).B(0).Op(kTrackCmdLoadl).R(4).L(250).Op(kTrackCmdWait).R(4);
    fade.Op(kTrackCmdFadeStop).Op(kTrackCmdEnd);
    cSndTrackAssembler loop;
    loop.Entry(2).Label("top").Op(kTrackCmdInc).R(5).Op(kTrackCmdJump).To("top");
    cSndTrackAssembler calls;
    calls.Entry(3).Op(kTrackCmdCall).To("sub").Op(kTrackCmdCallTrack).W(4).Op(kTrackCmdEnd);
    calls.Label("sub").Op(kTrackCmdSeqGroupKill).R(6).Op(kTrackCmdWaitEq).R(4).R(5);
    calls.Op(kTrackCmdReturn).Entry(4).Op(kTrackCmdPlayTrack).R(18).Op(kTrackCmdReturn);
    cSndTrackAssembler outside;
    outside.Entry(5).Op(kTrackCmdJump).W(0x7fffffff);
    std::string cut = file(outside);
    cut += std::string("\x05\x04\x01", 3);
    return _WriteTexts(root / "track_data", "track",
                       {file(fade), file(loop), file(calls), cut});
}

// Playlists of each form: extended M3U, PLS with prefix keys and a count, plain M3U with roots,
// parent folders and zero bytes.
bool _PlaylistSeeds(const std::filesystem::path& root)
{
    using namespace std::string_literals;
    return _WriteTexts(
        root / "playlists", "list",
        {"#EXTM3U\r\n#EXTINF:123,First\r\na.mp3\r\n#EXTINF:-1,Second\r\n..\\b.ogg",
         "[playlist]\nVersion=2\nFile1=..\\Music\\a.mp3\nTitle1=A\nLength1=20\nFile2=b.mp3\n"
         "NumberOfEntries=2\n",
         "one.mp3\nC:\\Songs\\b.mp3\n\\\\host\\share\\c.mp3\n...\\d\0e.mp3\n\0"s});
}

// Clips with sound, key, predicted and droppable frames, sizes between macroblocks and stereo.
bool _MovieClipSeeds(const std::filesystem::path& root)
{
    using namespace MovieClips;
    const std::filesystem::path folder = root / "movie_clip";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const Bytes clips[] = {
        JoinChunks({SoundHeader({0x82, 1, 1, 0x84, 2, 0x56, 0x22, 0xA0, 1, 10}), MonoSoundData(4),
              VideoChunk("MADk", 32, 16, 3), VideoChunk("MADe", 32, 16, 1),
              VideoChunk("MADm", 32, 16, 2), MonoSoundData(2), VideoChunk("MADm", 32, 16, 1)}),
        JoinChunks({VideoChunk("MADk", 24, 20, 9, 1u << 16), VideoChunk("MADm", 24, 20, 1, 1u << 16)}),
        JoinChunks({SoundHeader({0x82, 1, 2}), StereoSoundData(3), VideoChunk("MADk", 16, 48, 5),
              StereoSoundData(1), VideoChunk("MADe", 16, 48, 5)}),
    };
    int index = 0;
    for (const Bytes& clip : clips)
        if (error || !_Write(folder, "clip" + std::to_string(index++), clip))
            return false;
    return true;
}

// Accelerator texts with every kind of key name and line.
bool _KeyAcceleratorSeeds(const std::filesystem::path& root)
{
    return _WriteTexts(
        root / "key_accelerators", "keys",
        {"Control x = 0x00001234\r\nAlt = 0x10\nshift control = 0x10\ns up = 0x1 0x2 0x3 0x4 0x5\n",
         "; comment\n// comment\nControl = = 0x00000007 \"the 0x9 equals\"\nnumpad* = 0x1\n"
         "pageup = 0x2\nf10 = 0x3\nnumpad7 = 0x4\n53 = 0x5\ncontrol\tx = 0x6\nbackspace = 0x7",
         "[ = 0x1\n] = 0x2\n` = 0x3\n' = 0x4\n, = 0x5\n. = 0x6\n/ = 0x7\nsemicolon = 0x8\n"
         "F99999999999 = 0x9\nnumpad = 0xa\nup down up = 0xb\n"});
}

// Steps for the text edit target: a typed line with a two-byte character, a paste with a cut
// character, selections, deletions, undo, clicks and keys.
std::string _TextEditTyped(const std::string& text)
{
    std::string steps;
    for (const char byte : text)
    {
        steps += '\x00';
        steps += byte;
    }
    return steps;
}

bool _TextEditSeeds(const std::filesystem::path& root)
{
    const std::string paste = std::string("\x02\x06" "ab\ncd\xe2\x82", 8);
    const std::string keys = std::string("\x01\x08\x00\x01\x0a\x01\x01\x0e\x00", 9);
    const std::string edits = std::string("\x04\x01\x05\x06\x01\x02\x00\x07\x00\x00", 10);
    const std::string clicks = std::string("\x03\x28\x18\x00\x03\x30\x30\x01", 8);
    return _WriteTexts(root / "text_edit", "steps",
                       {_TextEditTyped("one two\r\xc3\xa9 three"), paste + keys,
                        _TextEditTyped("abc") + edits + clicks, paste + edits + paste + keys});
}

// A sign's typing: a two-byte character typed byte by byte, a paste with a line feed and a cut
// character, backspaces and a restored text.
bool _SignTextSeeds(const std::filesystem::path& root)
{
    const std::string typed = std::string("\x00" "S" "\x01" "\xc3" "\x00" "\xa9" "\x03", 7);
    const std::string paste = std::string("\x02\x07" "ab\ncd\xe2\x82", 9);
    const std::string restore = std::string("\x04\x01" "\x00" "x" "\x04\x00", 6);
    return _WriteTexts(root / "sign_text", "steps",
                       {typed, paste, typed + paste + restore,
                        _TextEditTyped(std::string(40, 'w')) + paste});
}

// The layout tests' scripts.
bool _LayoutSeeds(const std::filesystem::path& root)
{
    return _WriteTexts(
        root / "layout_script", "script",
        std::vector<std::string>(std::begin(LayoutScripts::kAll), std::end(LayoutScripts::kAll)));
}

Uint32 _U32At(const cBytes& bytes, size_t at)
{
    return Uint32(bytes[at]) << 24 | Uint32(bytes[at + 1]) << 16 | Uint32(bytes[at + 2]) << 8 |
           Uint32(bytes[at + 3]);
}

Uint32 _U16At(const cBytes& bytes, size_t at)
{
    return Uint32(bytes[at]) << 8 | Uint32(bytes[at + 1]);
}

// The tags of an sfnt file's tables, in the order of its directory.
std::vector<Uint32> _SfntTags(const cBytes& font)
{
    std::vector<Uint32> tags;
    const size_t tables = font.size() < 12 ? 0 : _U16At(font, 4);
    for (size_t i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i)
        tags.push_back(_U32At(font, 12 + 16 * i));
    return tags;
}

// A table of an sfnt file, or nothing.
cBytes _SfntTable(const cBytes& font, Uint32 tag)
{
    if (font.size() < 12)
        return {};
    const size_t tables = _U16At(font, 4);
    for (size_t i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i)
    {
        const size_t entry = 12 + 16 * i;
        const Uint32 offset = _U32At(font, entry + 8), length = _U32At(font, entry + 12);
        if (_U32At(font, entry) == tag && Uint64(offset) + length <= font.size())
            return cBytes(font.begin() + offset, font.begin() + offset + length);
    }
    return {};
}

// Some glyphs of a TrueType font with its character map, names and programs: the first ones
// and the others asked for, in that order; a composite's parts must be among them, and it names
// them by their new numbers. A whole
// system font takes the target seconds under the sanitizers, a seed must take a fraction of a
// second, and these glyphs take the same paths (simple and composite outlines, hints, the map's
// subtables). Layout tables and the per-glyph tables are left out; glyph names give way to the
// form without them. A character map given replaces the font's, whose thousands of codes the
// target would look up to no use.
cBytes _SfntSomeGlyphs(const cBytes& font, Uint32 first, const std::vector<Uint32>& more,
                       const cBytes& cmap = {})
{
    using namespace FontSamples;
    const cBytes head = _SfntTable(font, Tag("head")), hhea = _SfntTable(font, Tag("hhea"));
    const cBytes maxp = _SfntTable(font, Tag("maxp")), loca = _SfntTable(font, Tag("loca"));
    const cBytes glyf = _SfntTable(font, Tag("glyf")), hmtx = _SfntTable(font, Tag("hmtx"));
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        return {};
    const Uint32 count = _U16At(maxp, 4), longMetrics = _U16At(hhea, 34);
    const bool longOffsets = _U16At(head, 50) != 0;
    if (loca.size() < (count + 1) * (longOffsets ? 4 : 2) || longMetrics == 0 ||
        hmtx.size() < 4 * longMetrics + 2 * (count - longMetrics))
        return {};
    std::vector<Uint32> kept;
    for (Uint32 glyph = 0; glyph < first; ++glyph)
        kept.push_back(glyph);
    kept.insert(kept.end(), more.begin(), more.end());
    std::map<Uint32, Uint32> renumbered;
    for (Uint32 i = 0; i < kept.size(); ++i)
        renumbered.emplace(kept[i], i);
    cBytes newGlyf, newLoca, newHmtx;
    for (const Uint32 glyph : kept)
    {
        if (glyph >= count)
            return {};
        const auto offset = [&](Uint32 i)
        { return longOffsets ? _U32At(loca, 4 * i) : 2 * _U16At(loca, 2 * i); };
        if (offset(glyph + 1) < offset(glyph) || offset(glyph + 1) > glyf.size())
            return {};
        PutU32(newLoca, Uint32(newGlyf.size()));
        cBytes data(glyf.begin() + offset(glyph), glyf.begin() + offset(glyph + 1));
        // A composite's components: flags, glyph, two arguments of one or two words, and a
        // scale of none, one, two or four words; the flags say whether another follows.
        if (data.size() >= 10 && (data[0] & 0x80))
            for (size_t at = 10, more = 1; more; )
            {
                if (at + 4 > data.size())
                    return {};
                const Uint32 flags = _U16At(data, at);
                const auto part = renumbered.find(_U16At(data, at + 2));
                if (part == renumbered.end())
                    return {};
                data[at + 2] = Uint8(part->second >> 8), data[at + 3] = Uint8(part->second);
                at += 4 + (flags & 1 ? 4 : 2) + (flags & 8 ? 2 : flags & 0x40 ? 4 : flags & 0x80 ? 8 : 0);
                more = flags & 0x20;
            }
        newGlyf.insert(newGlyf.end(), data.begin(), data.end());
        // Every glyph gets a long metric: its own advance, or the last one given.
        const Uint32 metric = 4 * std::min(glyph, longMetrics - 1);
        newHmtx.insert(newHmtx.end(), hmtx.begin() + metric, hmtx.begin() + metric + 2);
        const Uint32 bearing = glyph < longMetrics ? 4 * glyph + 2 : 4 * longMetrics + 2 * (glyph - longMetrics);
        newHmtx.insert(newHmtx.end(), hmtx.begin() + bearing, hmtx.begin() + bearing + 2);
    }
    PutU32(newLoca, Uint32(newGlyf.size()));
    const Uint32 glyphs = Uint32(kept.size());
    cTables tables;
    for (const Uint32 tag : _SfntTags(font))
    {
        cBytes data = _SfntTable(font, tag);
        if (tag == Tag("maxp"))
            data[4] = Uint8(glyphs >> 8), data[5] = Uint8(glyphs);
        else if (tag == Tag("hhea"))
            data[34] = Uint8(glyphs >> 8), data[35] = Uint8(glyphs);
        else if (tag == Tag("head"))
            data[50] = 0, data[51] = 1;
        else if (tag == Tag("loca"))
            data = newLoca;
        else if (tag == Tag("glyf"))
            data = newGlyf;
        else if (tag == Tag("hmtx"))
            data = newHmtx;
        else if (tag == Tag("cmap") && !cmap.empty())
            data = cmap;
        else if (tag == Tag("post") && data.size() >= 32)
        {
            data.resize(32);
            data[0] = 0, data[1] = 3, data[2] = 0, data[3] = 0;
        }
        else if (tag != Tag("cmap") && tag != Tag("name") && tag != Tag("OS/2") &&
                 tag != Tag("cvt ") && tag != Tag("fpgm") && tag != Tag("prep") &&
                 tag != Tag("gasp"))
            continue;
        tables.push_back({tag, std::move(data)});
    }
    return Sfnt(tables);
}

// The eexec cipher of Type 1 fonts, both ways.
constexpr Uint16 kType1EexecKey = 55665;

cBytes _Type1Decrypt(const cBytes& bytes)
{
    cBytes plain;
    Uint16 key = kType1EexecKey;
    for (const Uint8 byte : bytes)
    {
        plain.push_back(Uint8(byte ^ (key >> 8)));
        key = Uint16((byte + key) * 52845u + 22719u);
    }
    return plain;
}

cBytes _Type1Encrypt(const cBytes& plain)
{
    cBytes bytes;
    Uint16 key = kType1EexecKey;
    for (const Uint8 byte : plain)
    {
        const Uint8 cipher = Uint8(byte ^ (key >> 8));
        bytes.push_back(cipher);
        key = Uint16((cipher + key) * 52845u + 22719u);
    }
    return bytes;
}

// A Type 1 font of binary eexec form cut to a few of its charstrings: the first ones and every
// step-th after them, with all of its subroutines. Empty when the font is not of that form.
cBytes _Type1SomeGlyphs(const cBytes& font, Sint32 first, Sint32 step)
{
    const std::string text(font.begin(), font.end());
    const size_t eexec = text.find("currentfile eexec");
    const size_t mark = text.rfind("cleartomark");
    if (eexec == std::string::npos || mark == std::string::npos || mark < eexec)
        return {};
    size_t start = eexec + 17;
    while (start < mark && (text[start] == '\r' || text[start] == '\n'))
        ++start;
    // The cipher ends where the trailer's zeros start.
    size_t stop = mark;
    while (stop > start && (text[stop - 1] == '0' || std::isspace(Uint8(text[stop - 1]))))
        --stop;
    const cBytes plainBytes =
        _Type1Decrypt(cBytes(font.begin() + Sint64(start), font.begin() + Sint64(stop)));
    const std::string plain(plainBytes.begin(), plainBytes.end());
    const size_t charStrings = plain.find("/CharStrings ");
    if (charStrings == std::string::npos)
        return {};
    size_t at = charStrings + 13;
    const Sint32 count = std::atoi(plain.c_str() + at);
    at = plain.find("begin", at);
    if (at == std::string::npos)
        return {};
    at += 5;
    // Each entry: "/name length RD " or "-| ", the bytes, then the rest of the line.
    std::string kept;
    Sint32 keptCount = 0;
    for (Sint32 glyph = 0; glyph < count; ++glyph)
    {
        const size_t entry = plain.find('/', at);
        const size_t token = entry == std::string::npos ? entry : plain.find_first_of("R-", plain.find(' ', entry));
        if (token == std::string::npos)
            return {};
        const size_t lengthAt = plain.rfind(' ', token - 2);
        const size_t length = size_t(std::atol(plain.c_str() + lengthAt + 1));
        const size_t lineEnd = plain.find('\n', token + 3 + length);
        if (lineEnd == std::string::npos)
            return {};
        if (glyph < first || (glyph - first) % step == 0)
        {
            kept += plain.substr(entry, lineEnd + 1 - entry);
            ++keptCount;
        }
        at = lineEnd + 1;
    }
    const std::string cut = plain.substr(0, charStrings) + "/CharStrings " +
                            std::to_string(keptCount) + " dict dup begin\n" + kept +
                            plain.substr(at);
    cBytes out(font.begin(), font.begin() + Sint64(start));
    const cBytes cipher = _Type1Encrypt(cBytes(cut.begin(), cut.end()));
    out.insert(out.end(), cipher.begin(), cipher.end());
    out.insert(out.end(), font.begin() + Sint64(stop), font.end());
    return out;
}

// The font scaler's test fonts and a few glyphs of DejaVu Sans and Nimbus Sans, which must be
// installed.
bool _FontSeeds(const std::filesystem::path& root)
{
    using namespace FontSamples;
    const std::filesystem::path folder = root / "font_scaler";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // DejaVu Sans's letters, digits and signs before its first composite, and the C with a
    // cedilla, whose parts are among them.
    // DejaVu Sans from the space to the C (glyphs 3 to 38 for codes 32 to 67), the cedilla and
    // the C with a cedilla, a composite of the two. The map is the font's for those codes, in
    // segments of four so that the lookup searches them, with the last two through a glyph list.
    std::vector<sSegment> segments;
    for (Uint16 start = 32; start <= 67; start += 4)
        segments.push_back({start, Uint16(std::min(start + 3, 67)), -29, {}});
    segments.push_back({0xb8, 0xb8, 0, {39}});
    segments.push_back({0xc7, 0xc7, 0, {40}});
    const cBytes dejaVuMap = CmapFormat4(segments);
    const cBytes dejaVu = _SfntSomeGlyphs(ReadFile(kDejaVuSans), 39, {122, 137},
                                          Cmap({{0, 3, dejaVuMap}, {3, 1, dejaVuMap}}));
    const cBytes nimbus = _Type1SomeGlyphs(ReadFile(kNimbusSansType1), 8, 40);
    if (error || dejaVu.empty() || nimbus.empty())
        return false;
    sType1Sample raw = Type1SampleFont();
    raw.hex = false;
    return _Write(folder, "dejavu_sans", dejaVu) && _Write(folder, "small", SmallFont()) &&
           _Write(folder, "compressed", CompressedFont()) &&
           _Write(folder, "collection", Collection({SmallFontTables(), SmallFontTables()})) &&
           _Write(folder, "strikes", SmallFontWithSampleStrikes()) &&
           _Write(folder, "nimbus_sans_type1", nimbus) &&
           _Write(folder, "type1_hex", Type1Text(Type1SampleFont())) &&
           _Write(folder, "type1_raw", Type1Text(raw));
}

// The hinting target's input: both program lengths, the font and size programs, the glyph
// program.
cBytes _HintingInput(const cBytes& fpgm, const cBytes& prep, const cBytes& glyph)
{
    cBytes bytes;
    FontSamples::PutU16(bytes, Uint32(fpgm.size()));
    FontSamples::PutU16(bytes, Uint32(prep.size()));
    bytes.insert(bytes.end(), fpgm.begin(), fpgm.end());
    bytes.insert(bytes.end(), prep.begin(), prep.end());
    bytes.insert(bytes.end(), glyph.begin(), glyph.end());
    return bytes;
}

// DejaVu Sans's own programs with a glyph program of rounding, moves and deltas, and small
// programs of functions, loops and faults.
bool _HintingSeeds(const std::filesystem::path& root)
{
    using namespace FontSamples;
    const std::filesystem::path folder = root / "font_hinting";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const cBytes dejaVu = ReadFile(kDejaVuSans);
    const cBytes fpgm = _SfntTable(dejaVu, Tag("fpgm")), prep = _SfntTable(dejaVu, Tag("prep"));
    if (error || fpgm.empty() || prep.empty())
        return false;
    // MDAP[1] 3, MIRP from it, SHP, IUP in y and x, DELTAP1 at 12 pixels, ISECT.
    const cBytes glyph = {0xB0, 3,    0x2F, 0xB1, 1,    0,    0xEC, 0xB0, 2,    0x32, 0x30,
                          0x31, 0xB3, 0x38, 2,    0x3F, 1,    0x5D, 0xB4, 6,    0,    2,
                          1,    3,    0x0F, 0x00, 0xB1, 4,    5,    0x06, 0xB0, 4,    0x2E};
    // FDEF 0 { LOOPCALL of itself }, then calls into it from the size and glyph programs.
    const cBytes functions = {0xB0, 0, 0x2C, 0xB1, 2, 0, 0x2A, 0x2D};
    const cBytes call = {0xB1, 3, 0, 0x2B};
    // An endless jump, an IF never closed, an undefined opcode and SLOOP past the points.
    const cBytes faults = {0xB8, 0xFF, 0xFD, 0x1C};
    const cBytes unclosed = {0xB0, 0, 0x58, 0x58, 0xB0, 1};
    const cBytes loop = {0xB8, 0x7F, 0xFF, 0x17, 0xB0, 1, 0x32, 0x91};
    return _Write(folder, "dejavu_programs", _HintingInput(fpgm, prep, glyph)) &&
           _Write(folder, "functions", _HintingInput(functions, call, call)) &&
           _Write(folder, "endless", _HintingInput({}, faults, faults)) &&
           _Write(folder, "unclosed", _HintingInput(unclosed, unclosed, unclosed)) &&
           _Write(folder, "loop", _HintingInput({}, {}, loop));
}

// The terrain view's record with the grid shown and hidden, behind the target's case byte 5.
bool _TerrainViewSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "terrain_records";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool written = !error;
    for (const bool shown : {true, false})
    {
        cKWRefPtr<cTRNTerrainView> view(new cTRNTerrainView());
        TRNGetViewData().gridDisplayed = shown;
        cPersistBytesWriteStream out(true);
        view->Write(out);
        cBytes bytes = {5};
        bytes.insert(bytes.end(), out.bytes.begin(), out.bytes.end());
        written = written && _Write(folder, shown ? "view_grid" : "view_plain", bytes);
    }
    // The surface water's own record behind case byte 10, in either byte order.
    for (const bool leastFirst : {true, false})
    {
        cKWRefPtr<cTRNSurfaceWater> water(new cTRNSurfaceWater());
        cBytes bytes = {10, Uint8(leastFirst ? 1 : 0)};
        const cBytes record = VYRFuzzWriteRecord(*water, leastFirst);
        bytes.insert(bytes.end(), record.begin(), record.end());
        written = written && _Write(folder, leastFirst ? "water_low" : "water_high", bytes);
    }
    return written;
}

// A brush exemplar of two operations, behind case byte 6, and a small heightmap behind byte 7.
bool _TerrainShapingSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "terrain_records";
    const std::string brush = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n"
                              "PropCount=0x0000000b\r\n"
                              "0x8a020102:{\"p\"}=Float32:0:{5}\r\n"
                              "0x8a020205:{\"p\"}=Uint32:0:{0x00000000}\r\n"
                              "0x8a020202:{\"p\"}=Float32:2:{40,80}\r\n"
                              "0x8a020203:{\"p\"}=Float32:1:{0.5}\r\n"
                              "0x8a020200:{\"p\"}=Uint32:0:{0x00000077}\r\n"
                              "0x8a020204:{\"p\"}=Uint8:0:{0x80}\r\n"
                              "0x8a020305:{\"p\"}=Uint32:0:{0x00000005}\r\n"
                              "0x8a020302:{\"p\"}=Float32:1:{30}\r\n"
                              "0x8a020303:{\"p\"}=Float32:1:{2}\r\n"
                              "0x8a020300:{\"p\"}=Uint32:0:{0x00000000}\r\n"
                              "0x8a020304:{\"p\"}=Uint8:0:{0x00}\r\n";
    cBytes brushBytes = {6};
    brushBytes.insert(brushBytes.end(), brush.begin(), brush.end());
    const cBytes heightmap = {7, 3, 2, 0, 100, 255, 30, 60, 90};
    // Shore-wave tunables behind case byte 8, lava tunables behind byte 9.
    const std::string waves = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n"
                              "PropCount=0x00000003\r\n"
                              "0x491c9c01:{\"p\"}=Uint32:0:{0x00000002}\r\n"
                              "0x491c9c02:{\"p\"}=Float32:5:{4,4,3,2,1}\r\n"
                              "0x491c9c0b:{\"p\"}=Float32:5:{60,60,60,60,60}\r\n";
    const std::string lava = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n"
                             "PropCount=0x00000003\r\n"
                             "0x69987e61:{\"p\"}=Float32:0:{800}\r\n"
                             "0x69987e63:{\"p\"}=Float32:0:{0.8}\r\n"
                             "0x69987e6c:{\"p\"}=Float32:0:{0.5}\r\n";
    cBytes wavesBytes = {8};
    wavesBytes.insert(wavesBytes.end(), waves.begin(), waves.end());
    cBytes lavaBytes = {9};
    lavaBytes.insert(lavaBytes.end(), lava.begin(), lava.end());
    return _Write(folder, "brush", brushBytes) && _Write(folder, "heightmap", heightmap) &&
           _Write(folder, "waves", wavesBytes) && _Write(folder, "lava", lavaBytes);
}

// A plug-in's lot configuration as a text exemplar behind the detail byte: a version 2 lot of
// 2 by 3 cells with a building and a prop, one of them reaching past the lot; and one of
// version 1, whose objects have no object id.
bool _LotConfigurationSeeds(const std::filesystem::path& root)
{
    const std::string head = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n";
    const std::string current =
        head +
        "PropCount=0x00000005\r\n"
        "0x00000020:{\"Exemplar Name\"}=String:0:{\"Corner shop\"}\r\n"
        "0x88edc789:{\"Version\"}=Uint8:0:{0x02}\r\n"
        "0x88edc790:{\"Size\"}=Uint8:2:{0x02,0x03}\r\n"
        "0x88edc900:{\"Object 0\"}=Uint32:13:{0x00000000,0x00000000,0x00000000,0x00080000,"
        "0x00000000,0x00080000,0x00040000,0x00040000,0x000c0000,0x000c0000,0x00000000,"
        "0x00000010,0x12345678}\r\n"
        "0x88edc901:{\"Object 1\"}=Uint32:13:{0x00000001,0x00000002,0x00000001,0x001c0000,"
        "0x00000000,0x00300000,0x00180000,0x002c0000,0x00200000,0x00340000,0x00000000,"
        "0x00000011,0x2345678a}\r\n";
    const std::string old =
        head +
        "PropCount=0x00000003\r\n"
        "0x88edc789:{\"Version\"}=Uint8:0:{0x01}\r\n"
        "0x88edc790:{\"Size\"}=Uint8:2:{0x01,0x01}\r\n"
        "0x88edc900:{\"Object 0\"}=Uint32:12:{0x00000001,0x00000000,0x00000000,0x00080000,"
        "0x00000000,0x00080000,0x00040000,0x00040000,0x000c0000,0x000c0000,0x00000000,"
        "0x2345678a}\r\n";
    return _WriteTexts(root / "lot_configuration", "lot",
                       {std::string(1, '\x03') + current, std::string(1, '\x01') + current,
                        std::string(1, '\x02') + old});
}

// Scripts of the kinds plug-ins bring, a damaged one, and the start of a precompiled chunk.
bool _LuaChunkSeeds(const std::filesystem::path& root)
{
    return _WriteTexts(
        root / "lua_chunks", "chunk",
        {"-- a plug-in's table\nmy_table = { name = \"Park\", cost = 250, [3] = {1, 2.5e3} }\n",
         "function on_new_month(city)\n  local n = 0\n  for i, v in ipairs(city) do\n"
         "    n = n + v * 2 ^ i .. \"\"\n  end\n  return n ~= 0 and #city or nil\nend\n",
         "#!/usr/bin/lua\nlocal s = [[long\nstring]] while true do break end",
         "if x then return end end (",
         "#!/usr/bin/lua\n\x1bLuaQ",
         std::string("\x1bLuaQ\0\x01\x04\x08\x04\x08\0", 12)});
}

// Script files as -LuaScript runs them, each after its line of arguments: one that yields and
// reads its arguments, one that never ends, one that fails, one that does not compile and one
// that fills its memory.
bool _ScriptFileSeeds(const std::filesystem::path& root)
{
    return _WriteTexts(
        root / "script_files", "script",
        {"-level:3 /fast name: --\nlevel = arg.level\nfor i = 1, arg.count do coroutine.yield() "
         "end\nreturn arg[0]\n",
         "\nwhile true do end\n",
         "-x\nlocal t = setmetatable({}, {__index = function(t, k) return k * 2 end})\n"
         "error(t[21])\n",
         "--a\nif x then return end end (", "\nlocal t = {} for i = 1, 1e7 do t[i] = {i} end\n",
         std::string("\nx = 1\0y = 2\n", 13)});
}

// Values for the Lua readers: an "advices" list of two balloon entries with numbers, texts and
// a huge value, and a list under "list" with a field n; the second seed then calls settag and
// settagmethod on what it built.
bool _LuaReaderSeeds(const std::filesystem::path& root)
{
    std::vector<Uint8> seed;
    auto word = [&](const char* name) {
        seed.insert(seed.end(), {kFuzzTableWord, FuzzTableWord(kLuaReaderWords, name)});
    };
    auto number = [&](int quarters) {
        seed.insert(seed.end(), {kFuzzTableSmallNumber, Uint8(quarters)});
    };
    auto field = [&] { seed.push_back(kFuzzTableSetField); };
    seed.push_back(kFuzzTableNewTable);
    for (int entry = 0; entry < 2; ++entry)
    {
        seed.push_back(kFuzzTableNewTable);
        word("balloon_message");
        word("0x1234");
        field();
        word("balloon_icon1");
        number(68);
        field();
        word("balloon_sound");
        word("1");
        field();
        word("priority");
        seed.insert(seed.end(), {kFuzzTableFloat, 0x7f, 0x7f, 0xff, 0xff});
        field();
        seed.push_back(kFuzzTableAppend);
    }
    seed.insert(seed.end(), {kFuzzTableSetGlobal, 0});
    seed.push_back(kFuzzTableNewTable);
    word("n");
    number(12);
    field();
    number(4);
    seed.push_back(kFuzzTableAppend);
    seed.insert(seed.end(), {kFuzzTableSetGlobal, 1});
    std::vector<Uint8> tagged = seed;
    // A table, the numbers 3 and 5 and the event "add": settag and settagmethod with them.
    tagged.push_back(kFuzzTableNewTable);
    tagged.insert(tagged.end(), {kFuzzTableSmallNumber, 12, kFuzzTableWord,
                                 FuzzTableWord(kLuaReaderWords, "add"), kFuzzTableSmallNumber, 20});
    tagged.insert(tagged.end(), {0xff, 2, 1 + 2 * 7 + 3 * 49, 1, 0 + 1 * 7, 0, 0});
    // What the target found: a tag method that indexes a number, read from outside a call,
    // which ended the program.
    const cBytes indexed = {
        0x04, 0x04, 0x07, 0x09, 0x01, 0x04, 0x00, 0x0c, 0x02, 0x16, 0x00, 0x75, 0x6e, 0x6d, 0xa2,
        0x0c, 0x02, 0x16, 0x91, 0x14, 0xff, 0x02, 0xa2, 0x01, 0xf8, 0xf8, 0xf8, 0xf8, 0xf8, 0xf8,
        0xf8, 0xf8, 0xf8, 0xf8, 0xf8, 0xf8, 0xf8, 0x00, 0xf8, 0x60, 0xf8, 0xf8, 0xf8, 0xf8, 0xf8,
        0xf8, 0xf8, 0xf8, 0xf8, 0xf8, 0x07, 0x00, 0x00, 0x00, 0x2b, 0x6f, 0x2b, 0x2b, 0x2b, 0x2b,
        0x00, 0x00, 0x00, 0x06, 0x00, 0x04, 0x07, 0x14, 0xff, 0x02, 0xa2, 0x01, 0x07, 0x00, 0x00};
    std::error_code error;
    std::filesystem::create_directories(root / "lua_readers", error);
    return !error && _Write(root / "lua_readers", "advices", seed) &&
           _Write(root / "lua_readers", "tagged", tagged) &&
           _Write(root / "lua_readers", "indexed_number", indexed);
}

// The JPEG 2000 codec reads the bitmap its converter leaves: the bitmap codec's seeds. The Intel
// JPEG row's inputs are the stand-in library's script (size, channels, quality, density, results,
// pixel, comment length) and a file behind its marker: three, four and one channels, one with a
// comment, one whose read fails and one of a size past what its buffer may hold.
bool _MoreCodecSeeds(const std::filesystem::path& root)
{
    std::error_code error;
    std::filesystem::create_directories(root / "codec_jpeg2000", error);
    for (const auto& entry : std::filesystem::directory_iterator(root / "codec_bmp", error))
        if (!error)
            std::filesystem::copy_file(entry.path(),
                                       root / "codec_jpeg2000" / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing, error);
    const auto script =
        [](Sint32 width, Sint32 height, Uint8 channels, Uint8 results, Uint16 comment)
    {
        cBytes bytes(24, 0);
        std::memcpy(bytes.data(), &width, 4);
        std::memcpy(bytes.data() + 4, &height, 4);
        bytes[8] = channels;
        bytes[9] = 75;
        bytes[10] = 3;
        bytes[11] = 72;
        bytes[16] = results;
        bytes[18] = 0x20;
        bytes[19] = 0x40;
        bytes[20] = 0x60;
        bytes[21] = 0x80;
        bytes[22] = static_cast<Uint8>(comment);
        bytes[23] = static_cast<Uint8>(comment >> 8);
        const cBytes file = {0xFF, 0xD8, 0xFF, 0xE0, 'A', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't'};
        bytes.insert(bytes.end(), file.begin(), file.end());
        bytes.resize(bytes.size() + 32, 0);
        return bytes;
    };
    const std::filesystem::path intel = root / "codec_intel_jpeg";
    std::filesystem::create_directories(intel, error);
    return !error && _Write(intel, "rgb", script(3, 2, 3, 0, 0)) &&
           _Write(intel, "rgba", script(2, 2, 4, 0, 0)) &&
           _Write(intel, "grey_comment", script(4, 1, 1, 0, 13)) &&
           _Write(intel, "read_fails", script(2, 2, 3, 7, 0)) &&
           _Write(intel, "huge", script(4095, 4095, 3, 0, 0));
}

// Each occupant filter fresh, and the filters with settings of their own set.
bool _OccupantFilterSeeds(const std::filesystem::path& folder)
{
    cKWRefPtr<cVYROccupantTypeFilter> type(new cVYROccupantTypeFilter(0x278128a0));
    cKWRefPtr<cVYROccupantTypesFilter> types(new cVYROccupantTypesFilter());
    types->GetTypes() = {0x278128a0, 0x6a0d7e0c, 0x8a5a7d6e};
    cKWRefPtr<cVYROccupantTypesFilterHashed> hashed(new cVYROccupantTypesFilterHashed());
    for (const Uint32 each : {0x278128a0u, 0x6a0d7e0cu})
        hashed->AddType(each);
    cKWRefPtr<cVYRNetworkOccupantFilter> network(new cVYRNetworkOccupantFilter(0x5));
    cKWRefPtr<cVYRViewLevelOccupantFilter> level(new cVYRViewLevelOccupantFilter(3));
    cKWRefPtr<cVYRStringSpecificationOccupantFilter> words(
        new cVYRStringSpecificationOccupantFilter({"park", "road"}));
    return _WriteFreshRecordSeeds<cVYRDefaultOccupantFilter, cVYRRealisticOccupantFilter,
                                  cVYROccupantTypeFilter, cVYROccupantTypesFilter,
                                  cVYROccupantTypesFilterHashed, cVYRNetworkOccupantFilter,
                                  cVYRViewLevelOccupantFilter,
                                  cVYRStringSpecificationOccupantFilter, cVYRMapViewOccupantFilter>(
               folder, "fresh") &&
           _WriteRecordSeeds(folder, "type", *type) && _WriteRecordSeeds(folder, "types", *types) &&
           _WriteRecordSeeds(folder, "hashed", *hashed) &&
           _WriteRecordSeeds(folder, "network", *network) &&
           _WriteRecordSeeds(folder, "level", *level) && _WriteRecordSeeds(folder, "words", *words);
}

// The situation manager's record: a fresh one, and one with two counts and the markers hidden.
bool _SituationSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "situation_records";
    cKWRefPtr<cVYRCitySituationManager> counted(new cVYRCitySituationManager());
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(
        {0, 2, 0, 0, 0, 2, 0, 0, 0, 0x1f, 0, 3, 0, 0, 0, 0xa1, 0xff, 0xff, 0}, false));
    return counted->Read(*in) && _WriteRecordSeeds(folder, "counted", *counted) &&
           _WriteFreshRecordSeeds<cVYRCitySituationManager>(folder, "fresh");
}

// URLs of every kind, cookie headers one a line, and cache indexes that name the target's files.
bool _WebSeeds(const std::filesystem::path& root)
{
    return _WriteTexts(root / "url_parse", "url",
                       {"http://user:pw@host.example:8080/a/b;p?q#f", "HTTPS://H.example",
                        "ftp://name:word@ftp.example/pub;type=i", "www.example.com/x",
                        "mailto:someone@example.com", "news:group.talk",
                        "file:///C|/dir/a%20b.html", "../c/./d/../e.html", "URL:http://h:99999"}) &&
           _WriteTexts(root / "vyr_links", "link",
                       {"vyr://HTML/46a006b0/1441625F", "vyr://image/0x0000002a", "vyr://image/2a",
                        "VYR://html/1", "vyr://0x0000000a_0x0000000b_0x0000000c.html",
                        "vyr://advice/0000001200000034", "vyr://action/close?item=3"}) &&
           _WriteTexts(root / "cookie_text", "cookies",
                       {"SID=31d4; Path=/; Version=1\nlang=en; Max-Age=600; Port=\"80,8080\"\n",
                        "a=1; Domain=example.com; Expires=Sun, 06 Nov 1994 08:49:37 GMT\n"
                        "b=2; Secure; Discard\nc=\"x;y\"; Max-Age=99999999999\n"}) &&
           _WriteTexts(root / "cache_index", "index",
                       {"[Cache Entries]\n"
                        "CacheEntry00000 = http://h/a,1.cache,3,0,600,999999000,999999000,1000000600\n"
                        "CacheEntry00001 = http://h/b.gif,2.gif.cache,0,0,4294967295,1,1,2147483647\n",
                        "[Cache Entries]\n"
                        "CacheEntry00000 = http://h/a,b,1.cache,3,0,600,999999000,999999000,1000000600\n"
                        "CacheEntry00001 = http://h/x,../sentinel.cache,4000001,0,0,0,0,5\n"}) &&
           _WriteTexts(root / "www_response", "response",
                       {"HTTP/1.1 200 OK\nDate: Sun, 09 Sep 2001 01:46:40 GMT\n"
                        "Cache-Control: max-age=60\nSet-Cookie: id=1; Path=/\n",
                        "Pragma: no-cache\nExpires: Sun, 06 Nov 1994 08:49:37 GMT\n"
                        "Set-Cookie2: a=1; Version=1\nCache-Control: \"private, x\", max-age=9\n",
                        "Cache-Control: max-age=99999999999999999999\n"
                        "Expires: Sun, 06 Nov 2094 08:49:37 GMT\n"}) &&
           _WriteTexts(root / "http_messages", "headers",
                       {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nX-Empty:\r\n\r\n",
                        "HTTP/1.0 302Found\r\nLocation: /a\r\nSet-Cookie: a=1\r\n b=2\r\n",
                        "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                        "a, \"b,c\", d", "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n"}) &&
           _WriteTexts(root / "ftp_replies", "replies",
                       {"220-Welcome\r\n220 ready.\r\n257 \"/pub\" is current\r\n22\r\n",
                        "total 2\r\ndrwxr-xr-x 2 ftp ftp 512 Jan 1 2000 pub\r\n"
                        "lrwxrwxrwx 1 ftp ftp 7 Jan 1 2000 www -> htdocs\r\n",
                        "PUB.DIR;1   1/3\r\nREADME.TXT;2  4/6\r\n   continued\r\n",
                        "01-01-00  12:00AM       <DIR>          docs\r\n"
                        "01-01-00  12:00AM                 1024 a.zip\r\n",
                        "FOO          <DIR>\r\nREADME   TXT      1024\r\n"}) &&
           _WriteTexts(root / "net_command_request", "request",
                       {"GetCityName\r\n", "10.0.0.1", "167772161",
                        "POST / HTTP/1.1\r\nContent-Length: 15\r\n\r\ncmd=GetCityName",
                        "POST / HTTP/1.0\r\ncontent-length: 40\r\n\r\nEcho+a%41%",
                        "POST x HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n"}) &&
           _WriteTexts(root / "html_document", "page",
                       {"<HTML><BODY>Hello <B>world</B></BODY></HTML>",
                        "<HTML><BODY><P>one<P>two<UL><LI>a<LI>b</UL><OL><LI>c</OL>",
                        "<HTML><BODY><TABLE BORDER=1><COLGROUP><COL></COLGROUP><TR><TD>x</TD>"
                        "</TR></TABLE><TABLE><TR><TD>open",
                        "<HTML><BODY><FONT SIZE=+1 FACE=\"courier new, arial\">f</FONT>"
                        "<FONT SIZE=-5>s</FONT><FONT SIZE=9>b</FONT><IMG WIDTH=5>",
                        "<HTML><BODY><SPAN STYLE=\"color: rgb(255,0,0); font-size: 20px\">s"
                        "</SPAN><Q>q</Q><SUB>u</SUB><A HREF=x NAME=top>go</A>",
                        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<HTML><HEAD>"
                        "<TITLE>t</TITLE><BASE HREF=http://h/><META NAME=a CONTENT=b>"
                        "<LINK HREF=n REV=p></HEAD><BODY BGCOLOR=navy TEXT=#ff0000>&eacute;&#65;"
                        "<DL><DT>t<DD>d</DL><SELECT><OPTION>o</SELECT><BLINK>b</BLINK>",
                        "plain text &amp; <b>tags</b>", "<!DOCTYPE svg>", "a<!-- x -->b<",
                        "<HTML><BODY><B><B><B><DIV><DIV>deep",
                        // Cells wider than any line, and a span no table takes.
                        "<HTML><BODY><TABLE WIDTH=2147483647><TR><TD WIDTH=2147483647>w</TD>"
                        "<TD COLSPAN=2147483647 ROWSPAN=-1>s</TD><TD WIDTH=99%>p</TD></TR>"
                        "<TR><TD>short</TD></TR></TABLE>",
                        // Thirty tables, each in the one cell of the last.
                        [] {
                            std::string page = "<HTML><BODY>";
                            for (int i = 0; i < 30; ++i)
                                page += "<TABLE><TR><TD>";
                            page += "core";
                            for (int i = 0; i < 30; ++i)
                                page += "</TD></TR></TABLE>";
                            return page;
                        }()});
}

// One record of each sound resource kind behind its type byte: sound definitions as text in its
// three layouts, register sets in XML and binary form, and the three hit-list forms.
bool _SoundResourceSeeds(const std::filesystem::path& root)
{
    const auto word = [](Uint32 value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    const std::string line = "TKDT,2,,0x0000002a,,,,,,1,,,,,,,,,,,,,,,,,,,,,ETKD";
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<cKWPropertySetUint32>\n"
        "   <AnyUint32 key=\"0xff90aac8\" type=\"0xeb61e4f7\">1024</AnyUint32>\n"
        "   <AnyString key=\"0xff1cdf6a\" type=\"0x0b8bea18\">Track</AnyString>\n"
        "   <AnyFloat32 key=\"0x00000005\" type=\"0xabc78708\">0.500000</AnyFloat32>\n"
        "   <AnyBoolean key=\"0x00000006\" type=\"0xcba908e1\">true</AnyBoolean>\n"
        "   <AnySint32 key=\"0x00000007\" type=\"0x0c264712\">-3</AnySint32>\n"
        "</cKWPropertySetUint32>\n";
    const std::string binary = word(0x2bea4862) + std::string("\x01\x00", 2) + word(3) +
                               word(0xeb61e4f7) + word(0xff90aac8) + word(1024) +
                               word(0xcba908e1) + word(6) + std::string(1, '\x01') +
                               word(0xabc78708) + word(5) + word(0x3f000000);
    return _WriteTexts(root / "sound_resources", "resource",
                       {std::string(1, '\0') + line,
                        std::string(1, '\0') + word(static_cast<Uint32>(line.size())) + line,
                        std::string(1, '\0') + word(0x544b4432) + word(0) + word(0) + line,
                        std::string(1, '\1') + xml, std::string(1, '\1') + binary,
                        std::string(1, '\2') + xml, std::string(1, '\3') + binary,
                        std::string(1, '\4') + word(7) + "1,4-6,9",
                        std::string(1, '\4') + word(1) + word(2) + word(7) + word(9),
                        std::string(1, '\4') + word(2) + word(7) + word(9)});
}

// Banks of a mono and a stereo sound with envelopes, tables, curves and two regions.
bool _SoundBankSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "sound_banks";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cSoundBankWriter writer(3);
    const size_t samples = writer.Blob(std::vector<Uint8>(400, 0x21));
    const size_t envelope = writer.Blob(SoundBankEnvelope({{3, 127}, {5, 40}, {-1, 40}}));
    const size_t curve = writer.Blob(std::vector<Uint8>(128, 90));
    const size_t table = writer.Blob({64, 70, 80, 70, 64, 50});
    writer.BeginSound(0);
    writer.Tag(160, 8, 1);
    writer.Tag(133, 100, 2);
    writer.TagAt(136, samples);
    writer.Tag(9, 3, 1);
    writer.TagTo(25, envelope);
    writer.TagTo(18, curve);
    writer.Tag(30, 6, 1);
    writer.TagTo(29, table);
    writer.Tag(33, 6, 1);
    writer.TagTo(32, table);
    writer.Tag(34, 50, 1);
    writer.Tag(36, 300, 2);
    writer.Tag(4, 64, 1);
    writer.NextRegion();
    writer.Tag(160, 9, 1);
    writer.Tag(3, 50, 1);
    writer.Tag(133, 200, 2);
    writer.TagAt(136, samples);
    writer.End();
    writer.BeginSound(2);
    writer.Tag(130, 2, 1);
    writer.Tag(160, 8, 1);
    writer.Tag(133, 100, 2);
    writer.TagAt(136, samples);
    writer.TagAt(137, samples);
    writer.Tag(135, 90, 1);
    writer.Raw(200, std::vector<Uint8>(300, 1));
    writer.End();

    // Speech regions: the codec's bits, one sound as long as its two frames and one longer.
    cSoundBankWriter speech(2);
    cSpeechBits bits = SpeechStream(false, 2, 1, 10);
    for (const Uint32 lag : {40u, 250u})
        SpeechFrame(bits, {3, 20, 40, 60, 3, 9, 15, 21, 27, 31, 1, 12},
                    {{lag, 9, 10, "1101" + SpeechCodedZeros(106, 1)},
                     {0, 15, 30, "10" + SpeechCodedZeros(107)},
                     {90, 4, 63, "11111110" "11" "0" "1" + SpeechCodedZeros(107, 1)},
                     {255, 1, 5, SpeechCodedZeros(108)}});
    const size_t stream =
        speech.Blob(std::vector<Uint8>(bits.Bytes().begin(), bits.Bytes().end()));
    for (const Uint32 length : {864u, 5000u})
    {
        speech.BeginSound(length == 864 ? 0 : 1);
        speech.Tag(160, 4, 1);
        speech.Tag(133, length, 2);
        speech.TagAt(136, stream);
        speech.End();
    }
    return !error && _Write(folder, "bank", writer.Finish()) &&
           _Write(folder, "bank_speech", speech.Finish()) &&
           _Write(folder, "bank_overlong_speech", SoundBankOverlongSpeech());
}

// A bank and a block of each version: a player with its sound list and sample bank, holders,
// a constant, a counter, a range map and a kill module.
// The city view's record from its version on, as a save file holds it: the tag count and the
// pairs; one count runs far past the record's end, one pair has a count of 0.
bool _ViewRecordSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "view_records";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const cKWPersistResourceKey key(0xa9c8647c, 0xe9c8647e, 1);
    const std::vector<std::pair<std::string, std::vector<Uint32>>> seeds = {
        {"none", {0}},
        {"three", {3, 0x1234, 2, 0x5678, 1, 0xabcdef01, 7}},
        {"overlong", {0xfffffff0, 0x1234, 1}},
        {"unused", {2, 0x1234, 0, 0x5678, 4}},
    };
    bool written = !error;
    for (const auto& [name, words] : seeds)
    {
        cFuzzRecordFile file;
        {
            cKWRefPtr<cKWDBSegmentSaveFile> segment = VYRTestOpenSaveFile(file.Path(), true);
            if (!segment)
                return false;
            {
                cKWWriteRecordRef record(segment->GetDBSegment(), key.type, key.group,
                                         key.instance, 4);
                if (!record.IsValid())
                    return false;
                for (Uint32 word : words)
                    record.mpRecord->WriteUint32(word);
            }
            segment->Close();
        }
        const cBytes bytes = VYRTestFileRecord(file.Path(), key);
        written = written && !bytes.empty() && _Write(folder, name, bytes);
    }
    return written;
}

bool _ControlBlockSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "control_blocks";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    cSoundBankWriter sounds(1);
    const size_t samples = sounds.Blob(std::vector<Uint8>(200, 0x21));
    sounds.BeginSound(0);
    sounds.Tag(160, 8, 1);
    sounds.Tag(133, 100, 2);
    sounds.TagAt(136, samples);
    sounds.End();
    const cBytes sampleBank = sounds.Finish();
    bool written = !error;
    for (const Uint8 version : {Uint8(4), Uint8(6), Uint8(9)})
    {
        using namespace SoundControl;
        cBlockWriter block(version, 7);
        block.Event(1, 4, 1, 0);
        block.Module(1000, 2, 0);
        const size_t mode = block.Module(301, 1, 0);
        const size_t unity = block.Module(20, 20, 0, Words({4096}));
        const size_t player = block.Module(400, 4, 11);
        block.Sounds(player, {0x4000});
        const size_t counter = block.Module(7, 7, 2, Words({0, 3, 1}));
        const size_t map = block.Module(30, 30, 1, Words({0, 2, 0, 9, 4}));
        block.FieldTo(map, 12, block.Blob(Words({1, 2})));
        const size_t kill = block.Module(28, 28, 1);
        block.Connect(unity, 0, player, 0);
        block.Connect(mode, 0, player, 7);
        block.Connect(mode, 0, counter, 0);
        block.Connect(counter, 0, map, 0);
        block.Connect(player, 1, kill, 0);
        block.SampleBank(0, sampleBank);
        cBankWriter bank;
        bank.Event({{bank.Argument(0, 2, 7, 1, 301)}}, {bank.Trigger(7, 1, 1000)},
                   {bank.Trigger(7, 1, 7)});
        bank.Global({bank.Argument(0, 127, 7, 1, 301)});
        const cBytes bankBytes = bank.Finish();
        const cBytes blockBytes = block.Finish();
        cBytes seed = {Uint8(bankBytes.size()), Uint8(bankBytes.size() >> 8)};
        seed.insert(seed.end(), bankBytes.begin(), bankBytes.end());
        seed.insert(seed.end(), blockBytes.begin(), blockBytes.end());
        written = written && _Write(folder, "version" + std::to_string(version), seed);
    }
    return written;
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path records = root / "record_decompress";
    const std::filesystem::path packed = root / "packed_open";
    const std::filesystem::path binaryExemplars = root / "exemplar_binary";
    const std::filesystem::path textExemplars = root / "exemplar_text";
    const std::filesystem::path saveFiles = root / "savefile_objects";
    const std::filesystem::path persistRecords = root / "persist_read";
    const std::filesystem::path keyFiles = root / "keyfile_read";
    const std::filesystem::path occupantManagers = root / "occupant_manager";
    const std::filesystem::path commands = root / "command_parser";
    const std::filesystem::path propertySets = root / "property_set";
    const std::filesystem::path resourcesIni = root / "resources_ini";
    const std::filesystem::path lots = root / "lot_record";
    std::error_code error;
    for (const std::filesystem::path& folder :
         {records, packed, binaryExemplars, textExemplars, saveFiles, persistRecords, keyFiles,
          occupantManagers, commands, propertySets, resourcesIni, lots})
    {
        if (!error)
            std::filesystem::create_directories(folder, error);
    }
    if (error || !_RecordSeeds(records) || !_PackedSeeds(packed) ||
        !_ExemplarSeeds(binaryExemplars, textExemplars) || !_SaveFileSeeds(saveFiles) ||
        !WriteImageSeeds(root) || !WriteCodecSeeds(root) || !WriteShapeSeeds(root) ||
        !WritePixmetStreamSeeds(root) || !WriteTextureImageSeeds(root) || !WriteModelSeeds(root) ||
        !WriteBillboardSeeds(root) || !_PersistSeeds(persistRecords, keyFiles) ||
        !_OccupantManagerSeeds(occupantManagers) || !_CommandSeeds(root) ||
        !_PropertySetSeeds(propertySets) || !_ResourcesIniSeeds(resourcesIni) || !_LotSeeds(lots) ||
        !_NetworkRuleTextSeeds(root) || !_SimulationAndNetworkRecordSeeds(root) ||
        !_TextSeeds(root) || !_DataTextSeeds(root) || !_GraphicsRulesSeeds(root) ||
        !_AlphaBitmapSeeds(root) || !_LayoutSeeds(root) || !_SituationSeeds(root) ||
        !_LuaChunkSeeds(root) || !_ScriptFileSeeds(root) || !_MoreCodecSeeds(root) ||
        !_LuaReaderSeeds(root) || !_LotConfigurationSeeds(root) ||
        !_OccupantFilterSeeds(root / "occupant_filter_records") || !_KeyAcceleratorSeeds(root) ||
        !_MovieClipSeeds(root) || !_TextEditSeeds(root) || !_SignTextSeeds(root) ||
        !_WaveSeeds(root) || !_XASeeds(root) || !_MP3Seeds(root) || !_SpeechSeeds(root) ||
        !_SoundConfigSeeds(root) || !_SoundGridSeeds(root) || !_TrackSourceLineSeeds(root) ||
        !_TrackDataSeeds(root) || !_PlaylistSeeds(root) || !_ScriptCommandWordSeeds(root) ||
        !_ViewRecordSeeds(root))
    {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the seeds in %s\n", argv[1]);
        return 1;
    }
    if (!_FontSeeds(root) || !_HintingSeeds(root))
    {
        std::fprintf(stderr,
                     "make_fuzz_seeds: cannot write the font seeds in %s (are %s and %s there?)\n",
                     argv[1], FontSamples::kDejaVuSans, FontSamples::kNimbusSansType1);
        return 1;
    }
    if (!WriteCityLoadSeeds(root) || !WriteSaveRecordSeeds(root) || !_RegionSeeds(root))
    {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the city seeds in %s\n", argv[1]);
        return 1;
    }
    if (!_WebSeeds(root))
    {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the web seeds in %s\n", argv[1]);
        return 1;
    }
    if (!_SoundResourceSeeds(root))
    {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the sound resource seeds in %s\n",
                     argv[1]);
        return 1;
    }
    if (!_SoundBankSeeds(root))
    {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the sound bank seeds in %s\n", argv[1]);
        return 1;
    }
    if (!_ControlBlockSeeds(root))
    {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the control block seeds in %s\n",
                     argv[1]);
        return 1;
    }
    if (!_TerrainViewSeeds(root) || !_TerrainShapingSeeds(root))
    {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the terrain seeds in %s\n", argv[1]);
        return 1;
    }
    if (!WriteFoundSeeds(root))
    {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write the found inputs in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
