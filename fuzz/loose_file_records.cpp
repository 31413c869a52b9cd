// Reads a plug-in's loose file through the folder segment's file record and the record-file
// adaptor, as the resource readers do: the input's first bytes are a list of reads and seeks, the
// rest is the file. Whatever the list, no read goes past the file's end, a position stays within
// the file, and what is read is the file's own bytes.
#include "resdb/cIKWDBFileRecord.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWDBSegmentDirectoryFiles.h"
#include "resdb/cKWObjectFileAdapter.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Splits the input into four-byte operations and a file body, writes the body to a temporary
// folder and opens it through a directory segment, a record, the record's typed interface and a
// file adapter. Each operation seeks or reads through the adapter's stream or the typed record.
// Successful reads, strings apart, are compared with the body kept in memory, and the position is
// checked after every operation.
constexpr Uint32 kLooseGroup = 0x1234;
constexpr Uint32 kLooseType = 0x856ddbac;

void _LooseCheck(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 16))
        return 0;
    // The first byte counts operations, capped by what the input holds. With a first byte of 3 and
    // 11 bytes in all, min(10, 12) gives 10: the file is empty, two operations run and the last
    // two bytes go unused.
    const size_t opBytes = std::min<size_t>(size - 1, size_t(data[0]) * 4);
    const uint8_t* ops = data + 1;
    const std::vector<uint8_t> file(data + 1 + opBytes, data + size);
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vh_fuzz_loose_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        // The name is the key's instance, 0x2a, as eight hexadecimal digits. The block closes the
        // stream, so the bytes are on disk before the segment opens.
        std::ofstream out(folder / "0000002a.png", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    cKWRefPtr<cKWDBSegmentDirectoryFiles> segment(new cKWDBSegmentDirectoryFiles);
    _LooseCheck(segment->InitDefault());
    segment->SetGroupID(kLooseGroup);
    _LooseCheck(segment->AddTypeRule(kLooseType, cPXString("png")));
    _LooseCheck(segment->SetPath(cPXString((folder.string() + "/").c_str())));
    _LooseCheck(segment->Open(true, false));
    const cKWPersistResourceKey key(kLooseType, kLooseGroup, 0x2a);
    cKWRefPtr<cIKWDBRecord> record;
    cIKWDBSegment* asSegment = segment.get();
    _LooseCheck(asSegment->OpenRecord(key, record.AsOutParam(), kKWDBRecordModeRead) && record);
    cKWRefPtr<cIKWDBTypedRecord> typed;
    _LooseCheck(record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()) && typed);
    cKWRefPtr<cKWObjectFileAdapter> adapter(new cKWObjectFileAdapter());
    _LooseCheck(adapter->Attach(typed));
    cIPXFile* stream = adapter->GetFile();
    const Uint32 length = Uint32(file.size());
    _LooseCheck(stream->GetSize() == length);
    std::vector<uint8_t> buffer(512);
    for (size_t at = 0; at + 4 <= opBytes; at += 4)
    {
        Sint16 amount = 0;
        std::memcpy(&amount, ops + at + 2, 2);
        // Taken before the operation because a read moves the position, and the checks need the
        // place where it began.
        const Uint32 before = stream->GetPosition();
        switch (ops[at] % 6)
        {
            case 0:
                // The same two bytes serve as unsigned here and signed in the relative seeks: FF
                // FF asks for position 65535 here, but for one byte back in the next case.
                stream->SeekTo(Uint16(amount));
                break;
            case 1:
                stream->SeekRelative(amount);
                break;
            case 2:
                stream->Seek(amount, ops[at + 1] % 4);
                break;
            case 3:
            {
                Uint32 count = std::min<Uint32>(Uint16(amount), Uint32(buffer.size()));
                // Capped at the buffer's 512 bytes, so the amount asked for never exceeds the
                // memory given.
                if (stream->Read(buffer.data(), count))
                {
                    _LooseCheck(count <= length - before);
                    _LooseCheck(std::equal(buffer.begin(), buffer.begin() + count,
                                           file.begin() + before));
                }
                break;
            }
            case 4:
            {
                const Uint32 count = std::min<Uint32>(Uint16(amount), Uint32(buffer.size()));
                if (stream->ReadExact(buffer.data(), count))
                {
                    _LooseCheck(count <= length - before);
                    _LooseCheck(std::equal(buffer.begin(), buffer.begin() + count,
                                           file.begin() + before));
                }
                break;
            }
            default:
            {
                Uint32 word = 0;
                // The starting place comes from the stream, so this also checks that the typed
                // record reads at the stream's position. The bounds check comes first to keep the
                // comparison inside the body.
                if (typed->ReadUint32(&word))
                {
                    _LooseCheck(before + 4 <= length);
                    _LooseCheck(std::memcmp(&word, file.data() + before, 4) == 0);
                }
                cPXString text;
                typed->ReadString(text);
                break;
            }
        }
        // This also keeps the next round's length - before from wrapping, as both are unsigned.
        _LooseCheck(stream->GetPosition() <= length);
    }
    stream->Close();
    record.Reset();
    segment->Close();
    segment->Shutdown();
    return 0;
}
