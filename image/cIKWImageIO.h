#pragma once

// Loads pictures into 2D bitmaps and saves bitmaps as pictures, from and to files, streams,
// records of the resource database and other objects, choosing the codec by a selector (a row
// number, or by content or by the file's extension: see cIKWImageReader.h).

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWDBSegment;
class cIPXFile;
class cPXString;
struct KWRect;
class cKWPersistResourceKey;

constexpr Uint32 kKWImageIOCID = 0xa2ffb5d3;
constexpr Uint32 kKWImageIOIID = 0x02ffbb60;

class cIKWImageIO : public cIKWUnknown
{
public:
    // Reads into the bitmap, made afresh in the pixel-format code.
    virtual bool ReadFromStream(cIPXFile* stream, Uint32 selector, cIKWBitmap* bitmap,
                                Uint32 format) = 0;
    // A new bitmap read from the file; null on failure.
    virtual bool ReadFromPathNew(const cPXString& path, cIKWBitmap** out, Uint32 format) = 0;
    virtual bool ReadFromPath(const cPXString& path, cIKWBitmap* bitmap, Uint32 format) = 0;
    // The whole bitmap.
    virtual bool WriteToStreamRect(cIPXFile* stream, Uint32 selector, cIKWBitmap* bitmap,
                                   Uint32 quality) = 0;
    virtual bool WriteToStream(cIPXFile* stream, Uint32 selector, cIKWBitmap* bitmap,
                               const KWRect& rect, Uint32 quality) = 0;
    // With the codec of the path's extension.
    virtual bool WriteToPath(const cPXString& path, cIKWBitmap* bitmap, Uint32 quality) = 0;
    virtual bool WriteToPathRect(const cPXString& path, cIKWBitmap* bitmap, const KWRect& rect,
                                 Uint32 quality) = 0;
    virtual bool ReadFromStreamNew(cIPXFile* stream, cIKWBitmap** out, Uint32 format) = 0;
    virtual bool ReadFromResourceToBitmap(const cKWPersistResourceKey& key, Uint32 selector,
                                          cIKWBitmap* bitmap, Uint32 format) = 0;
    virtual bool ReadFromResourceNew(const cKWPersistResourceKey& key, Uint32 selector,
                                     cIKWBitmap** out, Uint32 format) = 0;
    // The object is a record shown as a file.
    virtual bool ReadFromObject(cIKWUnknown* object, Uint32 selector, cIKWBitmap* bitmap,
                                Uint32 format) = 0;
    virtual bool ReadFromObjectNew(cIKWUnknown* object, cIKWBitmap** out, Uint32 format) = 0;
    // Into the record of the segment, or of the resource manager without one.
    virtual bool WriteToResourceRect(const cKWPersistResourceKey& key, cIKWDBSegment* segment,
                                     cIKWBitmap* bitmap, Uint32 quality) = 0;
    virtual bool WriteToResource(const cKWPersistResourceKey& key, cIKWDBSegment* segment,
                                 Uint32 selector, cIKWBitmap* bitmap, const KWRect& rect,
                                 Uint32 quality) = 0;
    virtual bool WriteToSourceRect(cIKWUnknown* object, Uint32 selector, cIKWBitmap* bitmap,
                                   Uint32 quality) = 0;
    virtual bool WriteToSource(cIKWUnknown* object, Uint32 selector, cIKWBitmap* bitmap,
                               const KWRect& rect, Uint32 quality) = 0;
};
