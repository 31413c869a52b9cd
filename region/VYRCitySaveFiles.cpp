/*
 * Opens, reads and writes city save files and picks their names and city IDs. VYROpenSaveSegment
 * and VYRCloseSegment frame the work on a file, and the record functions between them close or
 * abort each record they open. Reading a regional city goes through one internal path that sorts
 * out why a file was refused; the public readers then fill a new city and initialise it, or fill
 * one the caller already has. Results reach the caller's variables only on success, and a write
 * counts only if closing the segment succeeded too.
 */
#include "region/VYRCitySaveFiles.h"

#include "app/VYRSaveVersion.h"
#include "app/VYRTextHelpers.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWSerializableObject.h"
#include "platform/PXPlatformFileReplace.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRRegionalCity.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXClock.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cPXDirectoryIterator.h"
#include "util/cPXRandom.h"
#include "util/cPXString.h"

namespace
{

// Asks the class registry first and creates the city directly when that gives none. Attach takes
// over the reference that GetClassObject hands out.
cKWRefPtr<cIVYRRegionalCity> _NewRegionalCity()
{
    cKWRefPtr<cIVYRRegionalCity> city;
    void* raw = nullptr;
    cIKWCOM* com = KWGetCOM();
    if (com && com->GetClassObject(kVYRRegionalCityCID, kVYRRegionalCityIID, &raw) && raw)
        city.Attach(static_cast<cIVYRRegionalCity*>(raw));
    else
        city = static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create());
    return city;
}

// A record of the segment opened for the mode, as its typed stream; both null on failure.
bool _OpenTypedRecord(cIKWDBSegment* segment, const cKWPersistResourceKey& key, bool write,
                      cIKWDBRecord*& record, cKWRefPtr<cIKWDBTypedRecord>& typed)
{
    record = nullptr;
    if (!segment)
        return false;
    // For writing, an existing record is opened and a new one is created only if that fails, so a
    // writer may find old contents and has to clear them.
    const bool opened = write ? segment->OpenRecord(key, &record, kKWDBRecordModeReadWrite) ||
                                    segment->CreateNewRecord(key, &record)
                              : segment->OpenRecord(key, &record, kKWDBRecordModeRead);
    if (!opened || !record)
        return false;
    if (!record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()))
    {
        // The record is already open here, so it has to be aborted before the failure is reported.
        segment->AbortRecord(record);
        record = nullptr;
        return false;
    }
    return true;
}

bool _CloseTypedRecord(cIKWDBSegment* segment, cIKWDBRecord*& record,
                       cKWRefPtr<cIKWDBTypedRecord>& typed, bool keep)
{
    // The typed stream is let go before its record is closed or aborted. Without keep the record
    // is aborted and the answer is always false.
    typed.Reset();
    return keep ? segment->CloseRecord(record) : (segment->AbortRecord(record), false);
}

} // namespace

cKWRefPtr<cIKWDBSegmentSaveFile> VYROpenSaveSegment(const cPXString& path, bool forWriting,
                                                    bool checkVersion)
{
    cKWRefPtr<cKWDBSegmentSaveFile> segment(new cKWDBSegmentSaveFile());
    if (!segment->InitDefault())
        return {};
    // Each failure from here on shuts the segment down, so a caller that gets null has nothing to
    // close. One that gets a segment ends it with VYRCloseSegment.
    if (!segment->SetPath(path) || !segment->Open(true, forWriting))
    {
        segment->Shutdown();
        return {};
    }
    // The version can only be read once the file is open, so a refused file is closed again here.
    if (checkVersion && !VYRIsSaveVersionAccepted(ReadSaveVersion(segment->GetDBSegment())))
    {
        segment->Close();
        segment->Shutdown();
        return {};
    }
    return cKWRefPtr<cIKWDBSegmentSaveFile>(segment.get());
}

bool VYRCloseSegment(cKWRefPtr<cIKWDBSegmentSaveFile>& segment)
{
    cIKWDBSegment* database = segment ? segment->GetDBSegment() : nullptr;
    // A null or unopened segment answers false and the caller's reference is left as it is.
    if (!database || !database->IsOpen())
        return false;
    // The result is kept because shutdown and release follow even when Close fails; writers need
    // it to know whether the file was completed.
    const bool closed = database->Close();
    database->Shutdown();
    segment.Reset();
    return closed;
}

namespace
{
bool _ReadRegionalCityRecordInto(cIKWDBSegmentSaveFile* segment, cIVYRRegionalCity* city)
{
    cIKWReadRecord* record = nullptr;
    if (!segment || !city || !segment->OpenReadRecord(&kVYRRegionalCityRecordKey, &record) ||
        !record)
        return false;
    // Keeps the record alive until after CloseReadRecord, which runs whether or not the city could
    // be read.
    cKWRefPtr<cIKWReadRecord> held;
    held.Attach(record);
    cKWRefPtr<cIKWSerializableObject> serializable;
    const bool read = city->QueryInterface(kKWSerializableObjectIID, serializable.AsPPVoid()) &&
                      serializable->Read(*record);
    segment->CloseReadRecord(record);
    return read;
}

bool _ReadRegionalCityFileInto(const cPXString& path, cIVYRRegionalCity* city,
                               eVYRCityFileFault& fault)
{
    // Assumed until something better is known: a file that does not open, a version that is
    // refused without being newer, and an unreadable record all report this.
    fault = eVYRCityFileFault::kDamaged;
    // Opened without the version check, as a refusal there would give null and hide whether the
    // file is newer or damaged.
    cKWRefPtr<cIKWDBSegmentSaveFile> segment = VYROpenSaveSegment(path, false, false);
    if (!segment)
        return false;
    const Uint32 version = ReadSaveVersion(segment->GetDBSegment());
    bool read = false;
    if (version > kVYRSaveVersion)
        fault = eVYRCityFileFault::kNewerVersion;
    else if (VYRIsSaveVersionAccepted(version))
        read = _ReadRegionalCityRecordInto(segment, city);
    VYRCloseSegment(segment);
    if (read)
        fault = eVYRCityFileFault::kNone;
    return read;
}
} // namespace

bool VYRReadRegionalCityRecord(cIKWDBSegmentSaveFile* segment, cKWRefPtr<cIVYRRegionalCity>& out)
{
    // Reads into a new city, so a failure leaves the caller's one untouched. Init follows only a
    // successful read.
    cKWRefPtr<cIVYRRegionalCity> city = _NewRegionalCity();
    if (!_ReadRegionalCityRecordInto(segment, city))
        return false;
    out = city;
    out->Init();
    return true;
}

bool VYRWriteRegionalCityRecord(cIKWDBSegmentSaveFile* segment, cIVYRRegionalCity* city)
{
    cKWRefPtr<cIKWSerializableObject> serializable;
    if (!segment || !city ||
        !city->QueryInterface(kKWSerializableObjectIID, serializable.AsPPVoid()))
        return false;
    cIKWWriteRecord* record = nullptr;
    if (!segment->OpenWriteRecord(&kVYRRegionalCityRecordKey, &record, true) || !record)
        return false;
    cKWRefPtr<cIKWWriteRecord> held;
    held.Attach(record);
    // Two checks, as the record can have failed even though the city's Write answered true.
    const bool written = serializable->Write(*record) && !record->IsFailed();
    // Closing stands first in the condition, so the record is closed even when writing failed.
    return segment->CloseWriteRecord(record) && written;
}

bool VYRReadRegionalCityFromFile(const cPXString& path, cKWRefPtr<cIVYRRegionalCity>& out)
{
    eVYRCityFileFault fault = eVYRCityFileFault::kNone;
    return VYRReadRegionalCityFromFile(path, out, fault);
}

bool VYRReadRegionalCityFromFile(const cPXString& path, cKWRefPtr<cIVYRRegionalCity>& out,
                                 eVYRCityFileFault& fault)
{
    cKWRefPtr<cIVYRRegionalCity> city = _NewRegionalCity();
    if (!_ReadRegionalCityFileInto(path, city, fault))
        return false;
    out = city;
    out->Init();
    return true;
}

bool VYRReadRegionalCityFileInto(const cPXString& path, cIVYRRegionalCity* into)
{
    // Unlike the readers that make a city, this one does not call Init on it; the caller's object
    // keeps its own state of initialisation.
    eVYRCityFileFault fault = eVYRCityFileFault::kNone;
    return _ReadRegionalCityFileInto(path, into, fault);
}

eVYRCityFileFault VYRCheckCityFile(const cPXString& path)
{
    cKWRefPtr<cIVYRRegionalCity> city;
    eVYRCityFileFault fault = eVYRCityFileFault::kNone;
    if (VYRReadRegionalCityFromFile(path, city, fault))
        city->Shutdown();
    return fault;
}

bool VYRWriteRegionalCityToFile(const cPXString& path, cIVYRRegionalCity* city)
{
    // The version is checked for writing too, so a file of a version that is not accepted is left
    // unchanged.
    cKWRefPtr<cIKWDBSegmentSaveFile> segment = VYROpenSaveSegment(path, true, true);
    if (!segment)
        return false;
    const bool written = VYRWriteRegionalCityRecord(segment, city);
    // Closing writes the index: the record is kept only once that succeeded.
    return VYRCloseSegment(segment) && written;
}

bool VYRReadStringRecord(cIKWDBSegment* segment, Uint32 group, Uint32 instance, cIKWString& out)
{
    cIKWDBRecord* record = nullptr;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    if (!_OpenTypedRecord(segment, {kVYRStringRecordType, group, instance}, false, record, typed))
        return false;
    // Read into a local first, so a failed read does not disturb the caller's string.
    cPXString text;
    const bool read = typed->ReadString(text);
    _CloseTypedRecord(segment, record, typed, true);
    if (read)
        out.Copy(text);
    return read;
}

bool VYRWriteStringRecord(cIKWDBSegment* segment, Uint32 group, Uint32 instance,
                          const cIKWString& text)
{
    cIKWDBRecord* record = nullptr;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    if (!_OpenTypedRecord(segment, {kVYRStringRecordType, group, instance}, true, record, typed))
        return false;
    // Emptied first, since the record may be an existing one: a shorter text would otherwise leave
    // the end of the old one behind. If either step fails, the record is aborted.
    const bool written = typed->SetSize(0) && typed->WriteString(text);
    return _CloseTypedRecord(segment, record, typed, written);
}

bool VYRReadRecordToBuffer(cIKWDBSegment* segment, const cKWPersistResourceKey& key,
                           std::vector<Uint8>& out, Uint32 maximum)
{
    // A missing segment and a negative size are refused alike. The maximum is inclusive: a record
    // of exactly that size is read.
    const Sint32 size = segment ? segment->GetRecordSize(key) : -1;
    if (size < 0 || static_cast<Uint32>(size) > maximum)
        return false;
    std::vector<Uint8> bytes(static_cast<Uint32>(size));
    Uint32 read = static_cast<Uint32>(size);
    // Both the result and the count written back must match the size, so a partial read fails and
    // out keeps its old contents.
    if (segment->ReadRecord(key, bytes.data(), read) != size || read != bytes.size())
        return false;
    out = std::move(bytes);
    return true;
}

Sint32 VYRWriteRecordToFile(cIKWDBSegment* segment, const cKWPersistResourceKey& key,
                            const cPXString& path)
{
    std::vector<Uint8> bytes;
    // The maximum is the largest Sint32, so the byte count returned below always fits; -1 stands
    // for any failure.
    if (!VYRReadRecordToBuffer(segment, key, bytes, 0x7fffffff) ||
        !PXPlatformReplaceFileContents(PXToSystemPath(path.view()).c_str(), bytes.data(),
                                       bytes.size()))
        return -1;
    return static_cast<Sint32>(bytes.size());
}

Sint32 VYRExportResourceToFile(const cKWPersistResourceKey& key, const cPXString& path)
{
    cKWPersistResourceManagerPtr manager;
    cIKWDBSegment* raw = nullptr;
    if (!manager || !manager->FindSegmentForKey(key, &raw) || !raw)
        return -1;
    cKWRefPtr<cIKWDBSegment> segment;
    segment.Attach(raw);
    return VYRWriteRecordToFile(segment, key, path);
}

void VYRReadCityFilesInFolder(const cIKWString& folder, cVYRRegionalCityList& out)
{
    const cPXString where(folder);
    // Past this test the path has at least one character, which the look at its last character
    // below relies on.
    if (where.IsEmpty() || !PXDirectoryExists(where))
        return;
    cPXDirectoryIterator files(where, cPXString("*.vyr"));
    std::vector<cPXString> names;
    files.ListFiles(names);
    for (const cPXString& name : names)
    {
        cPXString path(where);
        if (path.ToChar()[path.Strlen() - 1] != '/')
            path.Append("/");
        path.Append(name);
        cKWRefPtr<cIVYRRegionalCity> city;
        // A file that cannot be read is passed over without a report. Cities are added to whatever
        // the list already holds, and each has been initialised by the reader.
        if (!VYRReadRegionalCityFromFile(path, city) || !city)
            continue;
        city->SetFilePath(path);
        out.push_back(city);
    }
}

void VYRMakeCityFilePath(const cPXString& folder, const cPXString& cityName, Uint32 cityID,
                         cIKWString& out)
{
    cPXString name("City - ");
    name.Append(cityName);
    name.Append(".vyr");
    cPXString cleaned;
    VYRMakeValidFileName(name, cleaned);
    cPXString base;
    PXMakeFullPath(base, cleaned, folder);
    cPXString path(base);
    // If "City - Foo.vyr" belongs to another city, "City - Foo (2).vyr" is tried, then (3), until
    // a name is free or the file is the city's own.
    for (Uint32 number = 2; PXFileExists(path); ++number)
    {
        if (cityID != 0)
        {
            cKWRefPtr<cIVYRRegionalCity> city;
            if (VYRReadRegionalCityFromFile(path, city))
            {
                const Uint32 stored = city->GetCityID();
                city->Shutdown();
                // The city's own file, or one that stores no ID, is used again. An unreadable file
                // is never taken over, and with a cityID of 0 no existing file is.
                if (stored == cityID || stored == 0)
                    break;
            }
        }
        // Starts from the base name again, so the numbers do not pile up as " (2) (3)". The suffix
        // goes before the last dot to keep the extension.
        path = base;
        cPXString suffix;
        suffix.Sprintf(" (%u)", number);
        const Sint32 dot = base.FindLast('.');
        path.Insert(dot < 0 ? path.size() : static_cast<Uint32>(dot), suffix);
    }
    out.Copy(path);
}

bool VYRMakeCityFilePathInRegion(const cPXString& cityName, Uint32 cityID, cIKWString& out)
{
    cIVYRNation* nation = VYRNationSlot();
    cIVYRRegion* region = nation ? nation->GetCurrentRegion() : nullptr;
    // Without a current region there is no folder to name, and out is left as it was.
    if (!region)
        return false;
    cPXString folder;
    nation->GetRegionsFolder(folder);
    folder.Append(region->GetFolderName());
    folder.Append("/");
    VYRMakeCityFilePath(folder, cityName, cityID, out);
    return true;
}

Uint32 VYRNewCityID()
{
    cPXRandom random;
    // The raw random value may be of any size, as VYRMakeCityID uses only its lowest four bits.
    return VYRMakeCityID(static_cast<std::time_t>(PXGetClockSource().GetCalendarSeconds()),
                         random.NextRaw());
}

Uint32 VYRMakeCityID(std::time_t now, Uint32 randomValue)
{
    // Sets the global timezone that the sum below uses.
    tzset();
    std::tm epoch{};
    epoch.tm_year = 100;
    epoch.tm_mon = 1;
    // Day 0 of February is normalised by mktime to 31 January 2000.
    epoch.tm_mday = 0;
    epoch.tm_isdst = 1;
    const std::time_t start = std::mktime(&epoch);
    // mktime reads the date as local time, so start contains the zone's offset; adding timezone
    // cancels it. The unsigned arithmetic wraps rather than overflows.
    const Uint32 seconds =
        static_cast<Uint32>(timezone) + static_cast<Uint32>(now) - static_cast<Uint32>(start);
    // 100 seconds and a random value of 0x37 give 1600 | 7 = 1607. The shift drops the top four
    // bits of the seconds, so the time part repeats after 2^28 seconds, about eight and a half
    // years.
    return seconds << 4 | (randomValue & 15);
}
