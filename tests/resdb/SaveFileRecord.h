#pragma once

// An object's own record in a save file, as a city's objects are stored: written into the file's
// root record, with every object it refers to stored in the file's object table, and read back
// from that record, its references resolved against the table. Shared by the record tests and
// the record fuzz targets: a plain byte stream carries no object references at all.

#include "framework/cIKWSerializableObject.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWPersistObjectTable.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <functional>
#include <string>
#include <vector>

inline const cKWPersistResourceKey kSaveRecordRootKey(0x7e5a6201, 0x7e5a6202, 1);
inline const cKWPersistResourceKey kSaveRecordTableKey(kSaveObjectTableType, kSaveObjectGroup, 0);

inline cKWRefPtr<cKWDBSegmentSaveFile> VYRTestOpenSaveFile(const std::string& path, bool write)
{
    cKWRefPtr<cKWDBSegmentSaveFile> segment(new cKWDBSegmentSaveFile());
    segment->InitDefault();
    segment->SetPath(cPXString(path));
    if (!segment->Open(!write, write))
        segment.Reset();
    return segment;
}

// A new file at the path whose root record is the object's own record.
template <typename T>
bool VYRTestSaveRecord(const std::string& path, T& object)
{
    cKWRefPtr<cKWDBSegmentSaveFile> segment = VYRTestOpenSaveFile(path, true);
    cKWRefPtr<cIKWWriteRecord> record;
    if (!segment || !segment->OpenWriteRecord(&kSaveRecordRootKey, record.AsOutParam(), true))
        return false;
    const bool written = object.Write(*record) && !record->IsFailed();
    return segment->CloseWriteRecord(record) && written && segment->SaveObjects() &&
           segment->Close();
}

// Loads the file's objects, then lets the object read the root record. With atEnd, the record
// must also be read to its last byte. The objects the load made are handed to keep, when given,
// before the file lets go of them.
template <typename T>
bool VYRTestLoadRecord(const std::string& path, T& object, bool atEnd = false,
                       const std::function<void(cIKWPersistObjectTable&)>& keep = nullptr)
{
    cKWRefPtr<cKWDBSegmentSaveFile> segment = VYRTestOpenSaveFile(path, false);
    if (!segment)
        return false;
    segment->LoadObjects();
    cKWRefPtr<cIKWReadRecord> record;
    bool read = false;
    if (segment->OpenReadRecord(&kSaveRecordRootKey, record.AsOutParam()))
    {
        Uint64 left = 0;
        read = object.Read(*record) && !record->IsFailed() &&
               (!atEnd || (VYRGetBytesLeft(*record, left) && left == 0));
        segment->CloseReadRecord(record);
    }
    if (keep && segment->GetObjectTable())
        keep(*segment->GetObjectTable());
    segment->Close();
    return read;
}

// The bytes of a record of the file; empty when it has none.
inline std::vector<Uint8> VYRTestFileRecord(const std::string& path,
                                            const cKWPersistResourceKey& key = kSaveRecordRootKey)
{
    cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile());
    file->InitDefault();
    file->SetPath(cPXString(path));
    std::vector<Uint8> bytes;
    if (!file->Open(true, false))
        return bytes;
    const Sint32 size = file->GetRecordSize(key);
    bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
    Uint32 length = static_cast<Uint32>(bytes.size());
    if (size > 0 && file->ReadRecord(key, bytes.data(), length) != size)
        bytes.clear();
    file->Close();
    return bytes;
}

// Sets a record of the file, made when the file is not there.
inline bool VYRTestSetFileRecord(const std::string& path, const std::vector<Uint8>& bytes,
                                 const cKWPersistResourceKey& key = kSaveRecordRootKey)
{
    cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile());
    file->InitDefault();
    file->SetPath(cPXString(path));
    return file->Open(true, true) &&
           file->WriteRecord(key, bytes.data(), static_cast<Uint32>(bytes.size())) && file->Close();
}
