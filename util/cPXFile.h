#pragma once

#include "util/cIPXFile.h"
#include "util/cPXString.h"

#include <vector>

// The reason the last Open failed.
constexpr Uint32 kPXFileErrorNone = 0;
constexpr Uint32 kPXFileErrorFailed = 1;
constexpr Uint32 kPXFileErrorAccessDenied = 2;
constexpr Uint32 kPXFileErrorAlreadyExists = 3;

// A buffered file on a path. Reads come through a read buffer and writes gather in a write buffer
// until it is full, the file seeks or reads, or it is flushed; the position is always the
// caller's, whatever is still buffered. A file made with Create() lives on the heap and is
// destroyed by its last Release; one on the stack or inside another object never destroys itself.
// The share flags are kept and reported but not enforced: this system has no share modes.
class cPXFile : public cKWRefCountOf<cIPXFile>
{
public:
    static constexpr Uint32 kDefaultBufferSize = 512;
    static constexpr Uint32 kMaxBufferSize = 2048000;

    cPXFile() = default;
    explicit cPXFile(const cPXString& path);
    ~cPXFile() override;
    cPXFile(const cPXFile&) = delete;
    cPXFile& operator=(const cPXFile&) = delete;

    static cPXFile* Create();

    // cIKWUnknown: answers kPXFileIID and 1.
    bool QueryInterface(Uint32 iid, void** out) override;

    // cIPXFile. Open takes access bits (read, write), a creation code (create new, create always,
    // open existing, open always, truncate existing; any other code fails) and share bits; on
    // success the position is 0 and the buffers are empty. A file already open answers true at
    // once when it was opened with every access asked for, else false.
    bool Open(Uint32 access, Uint32 creation, Uint32 share) override;
    bool IsOpen() const override { return mFile >= 0; }
    // Flushes, then closes; false when the buffered data could not be written.
    bool Close() override;
    Uint32 GetPosition() const override;
    // At least the position while buffered writes are pending.
    Uint32 GetSize() const override;
    bool SetLength(Uint32 length) override;
    Uint32 SeekToStart() override;
    Uint32 SeekToEnd() override;
    Uint32 SeekRelative(Sint32 offset) override;
    Uint32 SeekTo(Uint32 position) override;
    Uint32 Seek(Sint32 offset, Uint32 origin) override;
    bool ReadExact(void* buffer, Uint32 count) override;
    bool Read(void* buffer, Uint32& count) override;
    bool WriteExact(const void* data, Uint32 count) override;
    bool Write(const void* data, Uint32& count) override;
    bool Flush() override;
    void SetPath(const cIKWString& path) override;
    void GetPath(cIKWString& out) const override;
    bool GetOpenFlags(Uint32& access, Uint32& creation, Uint32& share) const override;
    // -1 (any negative size) takes the default; 1 to 3 become 4; others are rounded down to an
    // even number and capped at kMaxBufferSize; 0 leaves that direction unbuffered.
    bool SetBufferSizes(Sint32 readSize, Sint32 writeSize) override;
    bool CopyFrom(const cIKWString& source, bool overwrite) override;
    bool Delete() override;

    void SetPath(const char* path);
    // Sets the path and opens it letting others read: for reading an existing file, for writing
    // a file that is created when missing.
    bool Open(const cPXString& path, Uint32 access);
    // Flushes, then waits until what was written has reached the disk.
    bool Sync();
    Uint32 GetLastError() const { return mLastError; }

    Uint32 Tell() const { return GetPosition(); }
    Uint32 GetLength() const { return GetSize(); }
    Uint32 SeekToBegin() { return SeekToStart(); }

private:
    Uint32 _SeekToOffset(Sint64 position);
    Uint64 _CurrentSize() const;
    void _ResetBuffers();

    int mFile = -1;
    cPXString mPath;
    Uint32 mAccess = 0;
    Uint32 mCreation = 0;
    Uint32 mShare = 0;
    Uint32 mLastError = kPXFileErrorNone;
    Uint64 mPosition = 0;

    Uint32 mReadSize = kDefaultBufferSize;
    std::vector<Uint8> mReadBuffer;
    Uint64 mReadStart = 0;
    Uint32 mReadLength = 0;

    Uint32 mWriteSize = kDefaultBufferSize;
    std::vector<Uint8> mWriteBuffer;
    Uint64 mWriteStart = 0;
    Uint32 mWriteLength = 0;
};
