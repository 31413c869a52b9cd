/*
 * Times the opening of a region of 64 city files against a byte-by-byte read of one record from
 * each of those files. The setup writes a bitmap and the city files into a temporary folder, and
 * the application object tells the region code where that folder is. The application must be set
 * before the files are made, and the nation initialised before the region is opened. Each pass
 * opens, checks and closes the region and then does the plain reads, so both sides are timed under
 * the same conditions.
 */
#include "framework/cKWFrameWork.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cVYRNation.h"
#include "region/cVYRRegion.h"
#include "region/cVYRRegionalCity.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "tests/city/FakeApp.h"
#include "tests/resdb/ImageSamples.h"
#include "util/PXFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

// Used for the bitmap's width and height and for the grid of cities, which must agree. The 64 in
// the counters at the end is this number squared.
constexpr Sint32 kSide = 8;

double SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class cBenchApp : public cFakeApp
{
public:
    bool GetRegionsFolder(cIKWString& out) override
    {
        // The region itself is told only the name "Bench", while its files lie in root + "Bench/",
        // so this has to return that same root.
        out.Copy(cPXString(regions));
        return true;
    }
    std::string regions;
};

// A region of 8 by 8 small tiles, a city file on each.
std::vector<std::string> MakeRegion(const std::string& folder)
{
    PXCreateDirectoryTree(cPXString(folder));
    ImageSamples::sBMP bmp;
    bmp.width = kSide;
    bmp.height = kSide;
    // Eight rows of eight equal pixels, one pixel for each tile.
    bmp.data = ImageSamples::Rows24(std::vector<std::vector<Uint32>>(
        kSide, std::vector<Uint32>(kSide, 0xff0000)));
    const ImageSamples::cBytes bytes = ImageSamples::MakeBMP(bmp);
    std::ofstream(folder + "config.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::vector<std::string> files;
    for (Sint32 i = 0; i < kSide * kSide; ++i)
    {
        cKWRefPtr<cVYRRegionalCity> city(static_cast<cVYRRegionalCity*>(
            static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create())));
        // Column first, then row: city 10 goes to column 2, row 1. No two cities share a tile.
        city->SetLocation(i % kSide, i / kSide, false);
        city->SetCityName(cPXString(("City " + std::to_string(i)).c_str()));
        // IDs run from 1 to 64, so no city has the ID 0.
        city->SetCityID(static_cast<Uint32>(i + 1));
        city->SetEstablished(1);
        files.push_back(folder + "City " + std::to_string(i) + ".vyr");
        VYRWriteRegionalCityToFile(cPXString(files.back()), city);
    }
    return files;
}

// The same records read word by word from the same files.
bool ReadPlainly(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
    {
        cKWRefPtr<cIKWDBSegmentSaveFile> segment = VYROpenSaveSegment(cPXString(file), false, true);
        cIKWReadRecord* record = nullptr;
        if (!segment || !segment->OpenReadRecord(&kVYRRegionalCityRecordKey, &record) || !record)
            return false;
        // The record's own size sets the number of reads, so nothing past its end is asked for.
        const Uint32 size = record->GetTypedRecord()->GetSize();
        Uint8 byte = 0;
        for (Uint32 i = 0; i < size; ++i)
            record->ReadUint8(&byte);
        // The record is closed while its segment is still open, then released, and the segment is
        // closed last.
        segment->CloseReadRecord(record);
        record->Release();
        VYRCloseSegment(segment);
    }
    return true;
}

// Opening a region of 64 city files, which reads each file's regional-city record and places the
// cities, against reading the same 64 records byte by byte from the same files.
void BM_OpenRegionVersusPlainRecordReads(benchmark::State& state)
{
    const std::string root = (std::filesystem::temp_directory_path() /
                              ("vh_bench_region_" + std::to_string(getpid())))
                                 .string() +
                             "/";
    cBenchApp app;
    app.regions = root;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    const std::vector<std::string> files = MakeRegion(root + "Bench/");
    cKWRefPtr<cIVYRNation> nation(static_cast<cIVYRNation*>(cVYRNation::Create()));
    nation->Init();
    cKWRefPtr<cVYRRegion> region(new cVYRRegion());
    region->SetFolderName(cPXString("Bench"));
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        bool placed = false;
        ours += SecondsOf([&] { placed = region->Open(); });
        cVYRRegionalCityList cities;
        // Fetching and counting the cities is outside the timed call. The count must equal the
        // number of files written, so an open that lost a city is not reported as a fast one.
        region->GetCities(cities);
        if (!placed || cities.size() != files.size())
        {
            state.SkipWithError("the region did not place its cities");
            break;
        }
        cities.clear();
        region->Close();
        bool read = false;
        reference += SecondsOf([&] { read = ReadPlainly(files); });
        if (!read)
        {
            state.SkipWithError("the records did not read");
            break;
        }
    }
    // The region goes before the nation it was opened under, and the application is unset only
    // after both, because it is a local object that ends with this function.
    region.Reset();
    nation->Shutdown();
    nation.Reset();
    KWSetApplication(nullptr);
    std::filesystem::remove_all(root);
    // Seconds to microseconds, shared over iterations and cities: 0.0064 s in one iteration is 100
    // microseconds a city.
    state.counters["ours_us_per_city"] = ours * 1e6 / (double(state.iterations()) * 64);
    state.counters["plain_us_per_city"] = reference * 1e6 / (double(state.iterations()) * 64);
    state.counters["ratio_to_plain_reads"] = ours / reference;
}

} // namespace

BENCHMARK(BM_OpenRegionVersusPlainRecordReads)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
