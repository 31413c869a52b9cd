#pragma once

// One codec of the picture library driven over one open picture: the reader decodes frames of
// a readable file, the writer encodes frames into a writable one.

#include "util/cIKWUnknown.h"

class cIPXFile;
struct PixmetFile;
struct PixmetImageInfo;

constexpr Uint32 kKWImageReaderCID = 0x2a316c02;
constexpr Uint32 kKWImageReaderIID = 0xca316beb;
constexpr Uint32 kKWImageWriterCID = 0xca316c55;
constexpr Uint32 kKWImageWriterIID = 0x2a316c43;

// Codec selectors: 0 to 49 choose that row; the rest choose by content or by the file's name.
constexpr Uint32 kKWImageSelectByContent = 50;
constexpr Uint32 kKWImageSelectByExtension = 51;
constexpr Uint32 kKWImageSelectByExtensionThenContent = 52;

class cIKWImageReader : public cIKWUnknown
{
public:
    // Shows the object (a record) as a file through the record-file adaptor.
    virtual bool SetSource(cIKWUnknown* object) = 0;
    // Only an open, readable file is taken; an open picture is closed first.
    virtual bool SetStream(cIPXFile* file) = 0;
    virtual bool OpenByExtension(const char* extension, bool& result) = 0;
    virtual bool Open(Uint32 selector, bool& result) = 0;
    // The caller frees the record with FreeInfo.
    virtual PixmetImageInfo* GetInfo(Sint32 frame) = 0;
    virtual bool Read(PixmetImageInfo* info, void* buffer, Sint32 pitch) = 0;
    virtual void FreeInfo(PixmetImageInfo* info) = 0;
    virtual bool Close() = 0;
};

class cIKWImageWriter : public cIKWUnknown
{
public:
    virtual bool SetSource(cIKWUnknown* object) = 0;
    // Only an open, writable file is taken.
    virtual bool SetStream(cIPXFile* file) = 0;
    virtual bool OpenByExtension(const char* extension, Sint32 frames) = 0;
    // Selector 50 fails: a codec is never chosen by probing a file being written.
    virtual bool Open(Uint32 selector, Sint32 frames) = 0;
    virtual bool Write(const PixmetImageInfo* info, const void* buffer, Sint32 pitch) = 0;
    virtual bool Close() = 0;
};
