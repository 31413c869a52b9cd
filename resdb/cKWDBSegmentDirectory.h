#pragma once

#include "resdb/cIKWDBSegmentDirectory.h"
#include "resdb/cKWDBSegment.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <unordered_map>
#include <vector>

// The read-only segment over every packed database file of a folder tree whose name matches
// the pattern. Files of a folder come before those of its sub-folders, depth first, and the
// file opened last supplies a key that several files hold, so content dropped deeper in the
// tree wins. Files that cannot be opened are logged and skipped.
class cKWDBSegmentDirectory final : public cKWDBSegment, public cIKWDBSegmentDirectory
{
public:
    cKWDBSegmentDirectory();

    // A new segment for the class registry, or null when memory runs out.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cIKWDBSegment
    bool Init(Uint32 segmentId, const cIKWString* path, Uint32 flags) override;
    bool InitDefault() override;
    bool Shutdown() override;
    // Only reading is accepted.
    bool Open(bool read, bool write) override;
    bool IsOpen() override;
    bool Close() override;
    bool Flush() override { return true; }
    void GetPath(cIKWString& out) override;
    bool SetPath(const cIKWString& path) override;
    Uint32 GetSegmentID() override;
    void SetSegmentID(const Uint32& segmentId) override;
    // The keys of the index that the filter accepts, each once.
    Uint32 GetRecordCount(const cIKWPersistResourceKeyFilter* filter) override;
    using cKWDBSegment::GetResourceKeyList;
    // Every file's keys in opening order: a key that several files hold is added once per file.
    Uint32 GetResourceKeyList(cIKWResourceKeyList* list,
                              const cIKWPersistResourceKeyFilter* filter) override;

    // cIKWDBSegmentDirectory
    void SetPattern(const cIKWString& pattern) override;
    Sint32 ExportToPackedFile(const cIKWString& path,
                              const cIKWPersistResourceKeyFilter* filter) override;
    Sint32 ExportTo(cIKWDBSegmentPackedFile* target,
                    const cIKWPersistResourceKeyFilter* filter) override;
    bool GetSegmentForKey(const cKWPersistResourceKey& key, cIKWDBSegment** out) override;
    Uint32 GetSegmentCount() override;
    cIKWDBSegment* GetSegmentAt(Uint32 index) override;
    void SetSegmentForKey(const cKWPersistResourceKey& key, cIKWDBSegment* segment) override;
    void RemoveKey(const cKWPersistResourceKey& key) override;

protected:
    ~cKWDBSegmentDirectory() override = default;

    void Destroy() override;

    bool _DoesRecordExist(const cKWPersistResourceKey& key) override;
    Sint32 _GetRecordSize(const cKWPersistResourceKey& key) override;
    bool _OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode) override;
    bool _CreateNewRecord(const cKWPersistResourceKey&, cIKWDBRecord**) override { return false; }
    bool _CloseRecord(cIKWDBRecord& record) override;
    bool _AbortRecord(cIKWDBRecord& record) override;
    bool _DeleteRecord(const cKWPersistResourceKey&) override { return false; }
    Sint32 _ReadRecord(const cKWPersistResourceKey& key, void* buffer, Uint32& size) override;
    bool _WriteRecord(const cKWPersistResourceKey&, const void*, Uint32) override { return false; }

private:
    // The index holds no references: the files are held by mFiles while the segment is open.
    using tIndex =
        std::unordered_map<cKWPersistResourceKey, cIKWDBSegment*, cKWPersistResourceKeyHash>;

    static void _IndexKey(const cKWPersistResourceKey& key, void* context);

    cIKWDBSegment* _FindFile(const cKWPersistResourceKey& key) const;
    cIKWDBSegment* _FindFile(const cIKWDBRecord& record) const;

    bool mbInitialised = false;
    Uint32 mSegmentID = 0;
    cPXString mPath;
    cPXString mPattern;
    bool mbOpen = false;
    std::vector<cKWRefPtr<cIKWDBSegment>> mFiles;
    tIndex mIndex;
    // The file whose keys are being indexed.
    cIKWDBSegment* mpIndexing = nullptr;
};
