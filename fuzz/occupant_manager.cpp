// Loads arbitrary occupant manager and occupant records through a save file's object table,
// then starts, queries and stops every manager made. The grid must hold one reference per
// occupant whatever the records say, so that nothing is released twice or kept.
#include "framework/cKWCOM.h"
#include "fuzz/OccupantFuzzing.h"
#include "resdb/cKWDBSegmentSaveFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool _CountOne(cIVYROccupant*, void* context)
{
    ++*static_cast<Uint32*>(context);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A whole grid takes about 150 KB of counts.
    if (size > (1 << 18))
        return 0;
    static cFuzzOccupantCOM com;
    KWSetCOM(&com);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vh_fuzz_occupants_" + std::to_string(getpid()) + ".vyr"))
                                 .string();
    std::remove(path.c_str());

    const cFuzzSaveFile file = FuzzParse(data, size);
    {
        cKWRefPtr<cKWDBSegmentPackedFile> packed = FuzzPackedFile(path, true);
        _Check(packed);
        packed->WriteRecord(kFuzzTableKey, file.table.data(), Uint32(file.table.size()));
        for (int i = 0; i < 2; ++i)
            packed->WriteRecord(kFuzzOccupantClassKeys[i], file.classes[i].data(),
                                Uint32(file.classes[i].size()));
        _Check(packed->Close());
    }
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment(new cKWDBSegmentSaveFile);
        segment->InitDefault();
        segment->SetPath(cPXString(path));
        _Check(segment->Open(true, false));
        segment->LoadObjects();
        segment->Close();
    }
    for (const cKWRefPtr<cVYROccupantManager>& manager : com.managers)
    {
        manager->Init();
        cVYROccupantRefList list;
        manager->GetOccupantsInBuckets(list, nullptr, nullptr, nullptr, 0xFFFFFFFF);
        const Sint32 everywhere[2][3] = {{0, 0, 0}, {191, 0, 191}};
        Uint32 met = 0;
        manager->EnumerateOccupantsInBuckets(_CountOne, &met, everywhere[0], everywhere[1],
                                             nullptr);
        manager->ReleaseOccupantList(list);
        manager->Shutdown();
    }
    com.managers.clear();
    KWSetCOM(nullptr);
    std::remove(path.c_str());
    return 0;
}
