#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kPXFileIID = 0xe0203645;

// Open flags. Access and share are bit sets; creation is one code.
constexpr Uint32 kPXFileAccessRead = 1;
constexpr Uint32 kPXFileAccessWrite = 2;
constexpr Uint32 kPXFileCreateNew = 0;
constexpr Uint32 kPXFileCreateAlways = 1;
constexpr Uint32 kPXFileOpenExisting = 2;
constexpr Uint32 kPXFileOpenAlways = 3;
constexpr Uint32 kPXFileTruncateExisting = 4;
constexpr Uint32 kPXFileShareRead = 1;
constexpr Uint32 kPXFileShareReadWrite = 2;

// Seek origins.
constexpr Uint32 kPXSeekStart = 0;
constexpr Uint32 kPXSeekCurrent = 1;
constexpr Uint32 kPXSeekEnd = 2;

// Answered for a position or size that a closed file cannot give (also -1 as signed).
constexpr Uint32 kPXFileInvalidPosition = 0xFFFFFFFF;

// The file interface: a file of bytes with a position, implemented by the buffered disk file and
// by the adaptors that show other stores as files. Positions and sizes are 32-bit.
class cIPXFile : public cIKWUnknown
{
public:
    virtual bool Open(Uint32 access, Uint32 creation, Uint32 share) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual Uint32 GetPosition() const = 0;
    virtual Uint32 GetSize() const = 0;
    virtual bool SetLength(Uint32 length) = 0;
    virtual Uint32 SeekToStart() = 0;
    virtual Uint32 SeekToEnd() = 0;
    virtual Uint32 SeekRelative(Sint32 offset) = 0;
    virtual Uint32 SeekTo(Uint32 position) = 0;
    // Any origin but start, current and end only answers the current position.
    virtual Uint32 Seek(Sint32 offset, Uint32 origin) = 0;
    virtual bool ReadExact(void* buffer, Uint32 count) = 0;
    // count becomes the number of bytes read; the end of the file is not a failure.
    virtual bool Read(void* buffer, Uint32& count) = 0;
    virtual bool WriteExact(const void* data, Uint32 count) = 0;
    virtual bool Write(const void* data, Uint32& count) = 0;
    virtual bool Flush() = 0;

    virtual void SetPath(const cIKWString& path) = 0;
    virtual void GetPath(cIKWString& out) const = 0;
    // The flags of the open file; false when it is closed.
    virtual bool GetOpenFlags(Uint32& access, Uint32& creation, Uint32& share) const = 0;
    virtual bool SetBufferSizes(Sint32 readSize, Sint32 writeSize) = 0;
    // Copies the file at the source path over this file's path.
    virtual bool CopyFrom(const cIKWString& source, bool overwrite) = 0;
    // Closes the file, then deletes it.
    virtual bool Delete() = 0;

protected:
    ~cIPXFile() override = default;
};
