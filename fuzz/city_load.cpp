// Loads arbitrary records as a city file, in the steps of the game's load: the save version, the
// object table and every object's record, then the city header and the city it refers to. A
// damaged file is refused or gives a city; either way nothing outside its bytes is read, nothing
// hangs, and whatever was made is let go as the game lets a refused city go.
#include "app/VYRCityHeader.h"
#include "app/VYRSaveVersion.h"
#include "city/cIVYRCity.h"
#include "fuzz/CityLoadFuzzing.h"
#include "fuzz/RecordFuzzing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
    // A small city's occupant grid alone takes about 150 KB.
    if (size > (1 << 20))
        return 0;
    cFuzzRecordFile file;
    cFuzzCityFile city = FuzzCityParse(data, size);
    {
        cKWRefPtr<cKWDBSegmentPackedFile> packed = FuzzPackedFile(file.Path(), true);
        _Check(packed);
        for (auto& [key, bytes] : city.records)
        {
            if ((city.flags & kFuzzCityFixChecksums) && key.group == kSaveObjectGroup &&
                key.type != kSaveObjectTableType)
                FuzzFixChecksums(bytes);
            packed->WriteRecord(key, bytes.data(), Uint32(bytes.size()));
        }
        _Check(packed->Close());
    }
    cKWRefPtr<cKWDBSegmentSaveFile> segment = VYRTestOpenSaveFile(file.Path(), false);
    _Check(segment);
    if (VYRIsSaveVersionAccepted(ReadSaveVersion(segment->GetDBSegment())))
    {
        // The header is read only after every object read, as the game reads it.
        cKWRefPtr<cIVYRCity> read;
        if (segment->LoadObjects())
            VYRReadCityHeader(segment, read);
        // A city that never started lets go of its subsystems, which may hold it in turn.
        if (cIKWPersistObjectTable* table = segment->GetObjectTable())
        {
            VYRTestKeepLoaded(*table, file.loaded);
            table->ForEachObject(
                [](cIKWSerializableObject* object, void*)
                {
                    cKWRefPtr<cIVYRCity> each;
                    if (object->QueryInterface(kVYRCityIID, each.AsPPVoid()))
                        each->Shutdown();
                },
                nullptr);
        }
    }
    segment->Close();
    return 0;
}
