#pragma once

// Reads arbitrary bytes as the record of a fresh object of type T. A record that reads must write
// a record that reads back to the same bytes. The first byte picks the stream: bit 0 the byte
// order of a plain byte stream, bit 7 a save file's record instead, so that object references
// resolve, or fail, against the file's object table as they do in a saved city. A save file's
// input goes on with the table record (its length first, two bytes, least significant first),
// then the object's record.
#include "framework/cKWCOM.h"
#include "fuzz/WriteRecord.h"
#include "tests/city/DirectorCOM.h"
#include "tests/city/LoadedObjects.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/resdb/SaveFileRecord.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

inline constexpr Uint8 kFuzzThroughSaveFile = 0x80;

// The scratch save file of this process, and the director's factory while it is in use.
class cFuzzRecordFile
{
public:
    cFuzzRecordFile()
        : mPath((std::filesystem::temp_directory_path() /
                 ("vh_fuzz_record_" + std::to_string(getpid()) + ".vyr"))
                    .string()),
          mpBefore(KWGetCOM())
    {
        static cVYRDirectorCOM com;
        KWSetCOM(&com);
        Remove();
    }
    ~cFuzzRecordFile()
    {
        VYRTestLetGoOfLoaded(loaded);
        Remove();
        KWSetCOM(mpBefore);
    }
    cFuzzRecordFile(const cFuzzRecordFile&) = delete;
    cFuzzRecordFile& operator=(const cFuzzRecordFile&) = delete;

    const std::string& Path() const { return mPath; }
    void Remove() const { std::remove(mPath.c_str()); }
    // Lets the object read the file's record, keeping what the load made.
    template <typename T>
    bool Load(T& object, bool atEnd)
    {
        return VYRTestLoadRecord(mPath, object, atEnd,
                                 [this](cIKWPersistObjectTable& table)
                                 { VYRTestKeepLoaded(table, loaded); });
    }

    cVYRLoadedObjects loaded;

private:
    std::string mPath;
    cIKWCOM* mpBefore;
};

// A save file's input made of the object as it saves itself: the flag byte, the table, the
// record; empty when it does not save.
template <typename T>
std::vector<Uint8> VYRFuzzSaveRecordSeed(T& object)
{
    cFuzzRecordFile file;
    if (!VYRTestSaveRecord(file.Path(), object))
        return {};
    const std::vector<Uint8> table = VYRTestFileRecord(file.Path(), kSaveRecordTableKey);
    const std::vector<Uint8> record = VYRTestFileRecord(file.Path());
    std::vector<Uint8> bytes = {kFuzzThroughSaveFile, Uint8(table.size()),
                                Uint8(table.size() >> 8)};
    bytes.insert(bytes.end(), table.begin(), table.end());
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

template <typename T>
int VYRFuzzSaveRecordRoundTrip(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t length = std::min<size_t>(size_t(data[1] | data[2] << 8), size - 3);
    const std::vector<Uint8> table(data + 3, data + 3 + length);
    const std::vector<Uint8> record(data + 3 + length, data + size);
    cFuzzRecordFile file;
    if (!VYRTestSetFileRecord(file.Path(), table, kSaveRecordTableKey) ||
        !VYRTestSetFileRecord(file.Path(), record))
        std::abort();
    cKWRefPtr<T> object(new T());
    if (!file.Load(*object, false))
        return 0;
    file.Remove();
    if (!VYRTestSaveRecord(file.Path(), *object))
        std::abort();
    const std::vector<Uint8> written = VYRTestFileRecord(file.Path());
    cKWRefPtr<T> again(new T());
    if (!file.Load(*again, true))
        std::abort();
    file.Remove();
    if (!VYRTestSaveRecord(file.Path(), *again) || VYRTestFileRecord(file.Path()) != written)
        std::abort();
    return 0;
}

template <typename T>
int VYRFuzzRecordRoundTrip(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & kFuzzThroughSaveFile)
        return VYRFuzzSaveRecordRoundTrip<T>(data, size);
    const bool leastFirst = data[0] & 1;
    cKWRefPtr<T> object(new T());
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(data + 1, data + size), leastFirst));
    if (!object->Read(*in))
        return 0;
    const std::vector<Uint8> written = VYRFuzzWriteRecord(*object, leastFirst);
    cKWRefPtr<T> again(new T());
    cKWRefPtr<cPersistBytesReadStream> back(new cPersistBytesReadStream(written, leastFirst));
    if (!again->Read(*back) || back->position != written.size() ||
        VYRFuzzWriteRecord(*again, leastFirst) != written)
        std::abort();
    return 0;
}
