#pragma once

#include "image/cIKWImageReader.h"
#include "image/cKWImageCodecDriver.h"

// A reader of one picture: it chooses a codec by number, by the file's extension or by
// probing its content, and decodes the frames asked for.
class cKWImageReader final : public cIKWImageReader
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last release closes the stream when it is open.
    Uint32 Release() override;

    bool SetSource(cIKWUnknown* object) override;
    bool SetStream(cIPXFile* file) override;
    bool OpenByExtension(const char* extension, bool& result) override;
    bool Open(Uint32 selector, bool& result) override;
    PixmetImageInfo* GetInfo(Sint32 frame) override;
    bool Read(PixmetImageInfo* info, void* buffer, Sint32 pitch) override;
    void FreeInfo(PixmetImageInfo* info) override;
    bool Close() override;

private:
    bool _OpenCodec(bool& result);

    Uint32 mRefCount = 0;
    cKWImageCodecDriver mDriver;
};

// A writer of one picture, choosing its codec by number or by the file's extension.
class cKWImageWriter final : public cIKWImageWriter
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool SetSource(cIKWUnknown* object) override;
    bool SetStream(cIPXFile* file) override;
    bool OpenByExtension(const char* extension, Sint32 frames) override;
    bool Open(Uint32 selector, Sint32 frames) override;
    bool Write(const PixmetImageInfo* info, const void* buffer, Sint32 pitch) override;
    bool Close() override;

private:
    bool _OpenCodec(Sint32 frames);

    Uint32 mRefCount = 0;
    cKWImageCodecDriver mDriver;
};
