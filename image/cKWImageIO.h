/*
 * Moves pictures between bitmaps and streams, paths, resources and other objects, and serves the
 * resource system as a factory for image resources. The public methods differ in where the picture
 * lives and in whether the caller hands in a bitmap or receives a new one; the private _Read and
 * _Write take a codec reader or writer in place of a location. Settings and scratch vectors belong
 * to the instance, so calls on one object must not overlap.
 */
#pragma once

#include "image/cIKWImageIO.h"
#include "resdb/cKWPersistResourceFactoryBase.h"
#include "util/cKWRefPtr.h"

#include <functional>
#include <vector>

class cIKWImageReader;
class cIKWImageWriter;
struct PixmetImageInfo;

// The game's picture loader and saver over the picture library, and the factory of the image
// resources that keeps them in PNG form. Not locked: callers make an instance of their own.
class cKWImageIO final : public cKWPersistResourceFactoryBase, public cIKWImageIO
{
public:
    static cIKWUnknown* Create();
    cKWImageIO() = default;

    bool QueryInterface(Uint32 iid, void** out) override;
    // Both counting methods forward to the factory base, so a reference taken through either
    // interface goes to one count.
    Uint32 AddRef() override { return cKWPersistResourceFactoryBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceFactoryBase::Release(); }

    bool ReadFromStream(cIPXFile* stream, Uint32 selector, cIKWBitmap* bitmap,
                        Uint32 format) override;
    bool ReadFromPathNew(const cPXString& path, cIKWBitmap** out, Uint32 format) override;
    bool ReadFromPath(const cPXString& path, cIKWBitmap* bitmap, Uint32 format) override;
    // Go by the parameters, not the names: WriteToStreamRect takes no rectangle and WriteToStream
    // does, as in the resource and source pairs below, while in the path pair it is
    // WriteToPathRect that takes one.
    bool WriteToStreamRect(cIPXFile* stream, Uint32 selector, cIKWBitmap* bitmap,
                           Uint32 quality) override;
    bool WriteToStream(cIPXFile* stream, Uint32 selector, cIKWBitmap* bitmap, const KWRect& rect,
                       Uint32 quality) override;
    bool WriteToPath(const cPXString& path, cIKWBitmap* bitmap, Uint32 quality) override;
    bool WriteToPathRect(const cPXString& path, cIKWBitmap* bitmap, const KWRect& rect,
                         Uint32 quality) override;
    bool ReadFromStreamNew(cIPXFile* stream, cIKWBitmap** out, Uint32 format) override;
    bool ReadFromResourceToBitmap(const cKWPersistResourceKey& key, Uint32 selector,
                                  cIKWBitmap* bitmap, Uint32 format) override;
    bool ReadFromResourceNew(const cKWPersistResourceKey& key, Uint32 selector, cIKWBitmap** out,
                             Uint32 format) override;
    bool ReadFromObject(cIKWUnknown* object, Uint32 selector, cIKWBitmap* bitmap,
                        Uint32 format) override;
    bool ReadFromObjectNew(cIKWUnknown* object, cIKWBitmap** out, Uint32 format) override;
    bool WriteToResourceRect(const cKWPersistResourceKey& key, cIKWDBSegment* segment,
                             cIKWBitmap* bitmap, Uint32 quality) override;
    bool WriteToResource(const cKWPersistResourceKey& key, cIKWDBSegment* segment, Uint32 selector,
                         cIKWBitmap* bitmap, const KWRect& rect, Uint32 quality) override;
    bool WriteToSourceRect(cIKWUnknown* object, Uint32 selector, cIKWBitmap* bitmap,
                           Uint32 quality) override;
    bool WriteToSource(cIKWUnknown* object, Uint32 selector, cIKWBitmap* bitmap, const KWRect& rect,
                       Uint32 quality) override;

    // The resource factory of image resources (type 0x856ddbac).
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32 hint1, Uint32 hint2) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;

    // The dithered conversion into A4R4G4B4 is used while both are on (mode 1).
    void SetDithering(bool on) { mbDither = on; }
    // Stored unchecked. A new instance starts with 1 here and mbDither true, so dithering is on
    // until one of the two changes.
    void SetSetting(Uint32 setting) { mSetting = setting; }

private:
    // Private, so outside code cannot put an instance on the stack; its life is governed by
    // Release.
    ~cKWImageIO() override = default;

    bool _Read(cIKWImageReader* reader, Uint32 selector, cIKWBitmap* bitmap, Uint32 format);
    bool _Write(cIKWImageWriter* writer, Uint32 selector, cIKWBitmap* bitmap, const KWRect& rect,
                Uint32 quality);
    bool _ConvertWords(const PixmetImageInfo& info, cIKWBitmap& bitmap);
    bool _ConvertIndices(const PixmetImageInfo& info, cIKWBitmap& bitmap);
    // The caller picks the direction for each row and passes both Uint32 rows, since what is
    // carried to the next row must outlive this call.
    void _DitherRow(const Uint32* source, Uint16* target, Sint64 width, bool leftToRight,
                    Uint32* current, Uint32* next);
    bool _CopyOut(cIKWBitmap& bitmap, const KWRect& rect, Uint32 width, Uint32 height);
    // A new bitmap filled by the read; null on failure.
    static bool _ReadNew(cIKWBitmap** out, const std::function<bool(cIKWBitmap*)>& read);

    // The dithering mode and the pixel format of the image resources this factory makes.
    Uint32 mSetting = 1;
    bool mbDither = true;
    // Both vectors keep their size and contents between calls, so code using them must size and
    // fill them first.
    std::vector<Uint8> mWork;
    std::vector<Uint32> mErrors;
};
