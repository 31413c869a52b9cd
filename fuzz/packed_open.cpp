// Opens arbitrary bytes as a packed database file, lists it and reads every record in each way a
// reader can; a file that opens for writing must take a new record and read it back.
#include "resdb/cIKWDBRecord.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWResourceKeyList.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Aborting makes a broken rule end the process, which is what the fuzzer records as a failing
// input; it works in a build without asserts too.
void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The process id in the name keeps fuzzers running side by side from overwriting each other's
// file. The path is built once per process, so each input reuses the same file.
const std::string& _Path()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("vh_fuzz_packed_" + std::to_string(getpid()) + ".dat"))
                                        .string();
    return path;
}

// Returns null when the segment does not open, which is an ordinary outcome for arbitrary bytes;
// callers decide whether that counts as a failure.
cKWRefPtr<cKWDBSegmentPackedFile> _Open(bool write, Uint32 base = 0)
{
    cKWRefPtr<cKWDBSegmentPackedFile> segment = new cKWDBSegmentPackedFile();
    segment->InitDefault();
    segment->SetPath(cPXString(_Path()));
    segment->SetBaseOffset(base);
    if (!segment->Open(true, write))
        segment.Reset();
    return segment;
}

void _ReadEverything(cKWDBSegmentPackedFile& segment, const cKWPersistResourceKey& key)
{
    const Sint32 size = segment.GetRecordSize(key);
    if (size < 0)
        return;
    // The spare byte gives an empty record a real buffer, since data() of an empty vector may be
    // null.
    std::vector<Uint8> plain(static_cast<size_t>(size) + 1);
    Uint32 count = static_cast<Uint32>(size);
    const Sint32 read = segment.ReadRecord(key, plain.data(), count);
    _Check(read <= size);

    const Sint32 stored = segment.GetStoredSize(key);
    std::vector<Uint8> raw(static_cast<size_t>(stored > 0 ? stored : 0) + 1);
    // The capacity offered is one byte more than the stored size: for 10 stored bytes it is 11, so
    // a reader that returns 11 is caught by the check below. If the stored size is negative, the
    // read has to return a negative value as well.
    count = static_cast<Uint32>(raw.size());
    _Check(segment.ReadStoredRecord(key, raw.data(), count) <= stored);

    cIKWDBRecord* record = nullptr;
    if (!segment.OpenRecord(key, &record, kKWDBRecordModeRead))
        return;
    const Uint32 length = record->GetSize();
    std::vector<Uint8> bytes(length);
    // A failed or short read is tolerated, as damaged records are expected here; contents are
    // compared only when both readers delivered the full record.
    const bool whole = record->Read(bytes.data(), length);
    // Every reader must see the same bytes.
    _Check(!whole || read != size || std::equal(bytes.begin(), bytes.end(), plain.begin()));
    // A read from the middle exercises seeking after the record was read through. Its result is
    // ignored, because an empty record has no byte to give.
    record->Seek(length / 2);
    Uint8 byte = 0;
    record->Read(&byte, 1);
    segment.CloseRecord(record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    if (std::FILE* file = std::fopen(_Path().c_str(), "wb"))
    {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    // This read-only pass is closed before the same file is opened for writing.
    if (cKWRefPtr<cKWDBSegmentPackedFile> segment = _Open(false))
    {
        cKWRefPtr<cKWResourceKeyList> keys = new cKWResourceKeyList();
        segment->GetResourceKeyList(keys, nullptr);
        for (Uint32 i = 0; i < keys->GetCount(); ++i)
            _ReadEverything(*segment, *keys->GetKey(i));
        segment->Close();
    }

    // A file that opens for writing takes a record, and the record survives reopening at the
    // base where it was found.
    const cKWPersistResourceKey added(0xF00DF00D, 1, 2);
    const std::string text(300, 'f');
    if (cKWRefPtr<cKWDBSegmentPackedFile> segment = _Open(true))
    {
        cKWRefPtr<cKWResourceKeyList> keys = new cKWResourceKeyList();
        segment->GetResourceKeyList(keys, nullptr);
        // Removing a record first makes the write below work on a file whose index has just
        // changed. The outcome of the deletion is not checked.
        if (keys->GetCount() > 0)
            segment->DeleteRecord(*keys->GetKey(0));
        _Check(segment->WriteRecord(added, text.data(), static_cast<Uint32>(text.size())));
        // The base must be asked for while the segment is open, as the reopening below starts from
        // it instead of 0.
        const Uint32 base = segment->GetBaseOffset();
        _Check(segment->Close());
        cKWRefPtr<cKWDBSegmentPackedFile> reopened = _Open(false, base);
        _Check(reopened);
        std::string back(text.size(), '\0');
        Uint32 count = static_cast<Uint32>(back.size());
        // The count returned must be exactly 300; a shorter read fails even if its bytes match.
        _Check(reopened->ReadRecord(added, back.data(), count) == static_cast<Sint32>(text.size()));
        _Check(back == text);
        reopened->Close();
    }
    std::remove(_Path().c_str());
    return 0;
}
