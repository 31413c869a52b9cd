#pragma once

#include "framework/cKWCallbackClient.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cKWDBFileTypeTable.h"
#include "resdb/cKWDBSegment.h"
#include "util/cPXRandom.h"
#include "util/cPXString.h"

#include <map>
#include <memory>
#include <vector>

class cKWDBFileRecord;
class cPXDirectoryIterator;

// The generic segment and the folder interface both name an OpenRecord (key, out, mode): the
// segment's takes record modes, the folder's file modes. This face gives the folder's its own
// name.
class cKWDBSegmentDirectoryFilesFace : public cIKWDBSegmentDirectoryFiles
{
public:
    bool OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode) final
    {
        return OpenFileRecord(key, out, mode);
    }
    virtual bool OpenFileRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out,
                                Uint32 mode) = 0;

protected:
    ~cKWDBSegmentDirectoryFilesFace() = default;
};

// The segment over one folder of loose files. Each file whose extension has a type rule is a
// record whose key comes from its name; readers share a file, a writer has it alone, and new
// or changed records are written straight to their files. The file list can be refreshed on a
// timer, so files that players drop in or take out while the game runs are noticed.
class cKWDBSegmentDirectoryFiles final : public cKWDBSegment, public cKWDBSegmentDirectoryFilesFace
{
public:
    static constexpr Uint32 kDefaultRefreshSeconds = 120;
    static constexpr Uint32 kMinRefreshSeconds = 15;

    cKWDBSegmentDirectoryFiles();

    // A new segment for the class registry, or null when memory runs out.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // Shared by both interfaces
    bool Init(Uint32 segmentId, const cIKWString* path, Uint32 flags) override;
    bool InitDefault() override;
    bool Shutdown() override;
    void GetPath(cIKWString& out) override;
    bool SetPath(const cIKWString& path) override;

    // cIKWDBSegment
    bool Open(bool read, bool write) override;
    bool IsOpen() override;
    bool Close() override;
    bool Flush() override { return true; }
    Uint32 GetSegmentID() override;
    // A segment whose group is still 0 takes the id as its group.
    void SetSegmentID(const Uint32& segmentId) override;
    Uint32 GetRecordCount(const cIKWPersistResourceKeyFilter* filter) override;
    using cKWDBSegment::GetResourceKeyList;
    Uint32 GetResourceKeyList(cIKWResourceKeyList* list,
                              const cIKWPersistResourceKeyFilter* filter) override;

    // cIKWDBSegmentDirectoryFiles
    cIKWDBSegment* GetDBSegment() override { return this; }
    const cPXString& GetPathString() const override { return mPath; }
    void SetGroupID(Uint32 group) override;
    Uint32 GetGroupID() override;
    cKWDBFileTypeTable* GetTypeTable() override { return &mTypeTable; }
    bool GetTypeTableCopy(cKWDBFileTypeTable** out) override;
    bool AddTypeRule(Uint32 type, const cIKWString& extension) override;
    void SetHexNameMode(bool prefix, bool suffix) override;
    void SetNameHashMode(bool on) override;
    bool GetFileName(const cKWPersistResourceKey& key, cIKWString& out) override;
    bool GetFilePath(const cKWPersistResourceKey& key, cIKWString& out) override;
    bool MakeKeyForFile(const cIKWString& baseName, const cIKWString& extension,
                        cKWPersistResourceKey& out) override;
    bool IsRecordFile(const cIKWString& fileName) override;
    bool MakeUniqueKey(Uint32 type, cKWPersistResourceKey& out) override;
    Uint32 GetFileNames(cIKWString** names, Uint32 maximum) override;
    bool IsAutoRefresh() override;
    bool SetAutoRefresh(bool on, Uint32 seconds) override;
    bool Refresh() override;
    bool OpenRecordForRewrite(const cKWPersistResourceKey& key, cIKWDBRecord** out) override;
    bool OpenFileRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode) override;
    bool ScanFolder() override;
    bool UpdateFile(const cIKWString& fileName, bool add) override;
    bool MakeFileNameForKey(const cKWPersistResourceKey& key, cIKWString& name,
                            cIKWString& extension) override;

protected:
    ~cKWDBSegmentDirectoryFiles() override;

    void Destroy() override;

    bool _DoesRecordExist(const cKWPersistResourceKey& key) override;
    Sint32 _GetRecordSize(const cKWPersistResourceKey& key) override;
    bool _OpenRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode) override;
    bool _CreateNewRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out) override;
    bool _CloseRecord(cIKWDBRecord& record) override;
    bool _AbortRecord(cIKWDBRecord& record) override;
    bool _DeleteRecord(const cKWPersistResourceKey& key) override;
    Sint32 _ReadRecord(const cKWPersistResourceKey& key, void* buffer, Uint32& size) override;
    bool _WriteRecord(const cKWPersistResourceKey&, const void*, Uint32) override { return false; }

private:
    struct sFileEntry
    {
        cPXString fileName;
        // Each open record holds one reference of ours.
        std::vector<cKWDBFileRecord*> openRecords;
    };
    using tFileMap = std::map<cKWPersistResourceKey, sFileEntry>;

    static void _OnDefinition(const cIKWString& group, const cIKWString& rules, void* context);
    static void _OnRefreshTimer(void* context);

    bool _ReadDefinitions();
    void _ApplyRules(const cPXString& rules);
    void _ReplacePlaceholders(cPXString& path) const;
    bool _OpenFileRecord(const cKWPersistResourceKey& key, cIKWDBRecord** out, Uint32 mode);
    bool _EndRecord(cIKWDBRecord& record, bool keep);
    bool _AddFile(const cPXString& fileName, bool logSkipped);
    void _StartTimer();
    void _CloseAllRecords();

    bool mbInitialised = false;
    bool mbFolderMustExist = false;
    Uint32 mNextInstance = 1;
    Uint32 mOpenMode = 0;
    cPXString mPath;
    std::unique_ptr<cPXDirectoryIterator> mpIterator;
    Uint32 mGroupID = 0;
    Uint32 mSegmentID = 0;
    bool mbHexPrefix = true;
    bool mbHexSuffix = false;
    bool mbNameHash = false;
    cKWDBFileTypeTable mTypeTable;
    tFileMap mFiles;
    bool mbAutoRefresh = false;
    Uint32 mRefreshSeconds = kDefaultRefreshSeconds;
    cKWCallbackClient mTimer;
    cPXRandom mRandom;
};
