// Reads arbitrary bytes as the view tags of the city view's record in a save file, after the
// record's version. No more tags come out than the record's bytes could hold, none with a use
// count of 0, and the tags written back read back the same.
#include "fuzz/RecordFuzzing.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "resdb/cKWReadRecordRef.h"
#include "resdb/cKWWriteRecordRef.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace
{

const cKWPersistResourceKey kViewRecordKey(0xa9c8647c, 0xe9c8647e, 1);

bool ReadTags(const std::string& path, std::unordered_map<Uint32, Uint32>& tags)
{
    cKWRefPtr<cKWDBSegmentSaveFile> segment = VYRTestOpenSaveFile(path, false);
    if (!segment)
        return false;
    cKWReadRecordRef record(segment->GetDBSegment(), kViewRecordKey.type, kViewRecordKey.group,
                            kViewRecordKey.instance);
    return record.IsValid() && cVYRView3DWin::ReadViewTags(*record.mpRecord, tags);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cFuzzRecordFile file;
    if (!VYRTestSetFileRecord(file.Path(), std::vector<Uint8>(data, data + size), kViewRecordKey))
        std::abort();
    std::unordered_map<Uint32, Uint32> tags;
    ReadTags(file.Path(), tags);
    file.Remove();
    // The version, the count, then eight bytes a tag.
    if (tags.size() > (size < 6 ? 0 : (size - 6) / 8))
        std::abort();
    for (const auto& [tag, count] : tags)
        if (count == 0)
            std::abort();
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment = VYRTestOpenSaveFile(file.Path(), true);
        if (!segment)
            std::abort();
        {
            cKWWriteRecordRef record(segment->GetDBSegment(), kViewRecordKey.type,
                                     kViewRecordKey.group, kViewRecordKey.instance, 4);
            if (!record.IsValid() || !cVYRView3DWin::WriteViewTags(*record.mpRecord, tags))
                std::abort();
        }
        segment->Close();
    }
    std::unordered_map<Uint32, Uint32> again;
    if (!ReadTags(file.Path(), again) || again != tags)
        std::abort();
    return 0;
}
