// Loads arbitrary bytes as a plug-in's lot configuration: the bytes are the exemplar's record in
// a packed file of the resource manager, and the configuration loads from its key at a detail
// the first byte picks, as the lot configuration manager loads every configuration it finds.
// A damaged exemplar is refused or gives a configuration; either way nothing outside the record
// is read.
#include "city/cIVYRLotConfiguration.h"
#include "city/cVYRLotConfiguration.h"
#include "framework/cKWFrameWork.h"
#include "fuzz/SaveFileFuzzing.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 16))
        return 0;
    static cKWFrameWork frameWork;
    static cKWRefPtr<cKWPersistResourceManager> manager = []
    {
        cKWRefPtr<cKWPersistResourceManager> made(new cKWPersistResourceManager);
        KWSetFrameWork(&frameWork);
        cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
        if (!frameWork.AddSystemService(made) ||
            !made->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, factory))
            std::abort();
        return made;
    }();
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vh_fuzz_lots_" + std::to_string(getpid()) + ".dat"))
                                 .string();
    std::remove(path.c_str());
    const cKWPersistResourceKey key(kKWExemplarType, kVYRLotConfigurationGroup, 0x1234);
    cKWRefPtr<cKWDBSegmentPackedFile> segment = FuzzPackedFile(path, true);
    _Check(segment);
    segment->WriteRecord(key, data + 1, Uint32(size - 1));
    _Check(manager->AddSegment(segment));
    {
        cKWRefPtr<cVYRLotConfiguration> configuration(new cVYRLotConfiguration());
        if (configuration->Load(key, Uint8(data[0] & 3)))
            for (const cVYRLotObject& object : configuration->GetObjects())
                (void)object.GetDetail();
    }
    manager->RemoveSegment(segment);
    segment->Close();
    manager->PurgeResources();
    std::remove(path.c_str());
    return 0;
}
