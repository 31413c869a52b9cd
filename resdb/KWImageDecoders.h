#pragma once

#include "resdb/KWImageRows.h"

class cIKWDBTypedRecord;
class cIKWPixelSurface;
class cPXString;
struct cKWPixelFormat;

// Readers of the image resources' records and files. Each makes the surface at the image's
// size in the given pixel format and fills it, top row first. When that format is the display
// placeholder (code 1) and the surface comes out in format 7, true-colour pictures are
// dithered into it. Nothing is logged; a refused or damaged image answers false.

// A Windows bitmap of 4, 8 or 24 bits, plain or 8-bit run-length, read from the record's
// position.
bool KWDecodeBMPRecord(cIKWDBTypedRecord& record, cIKWPixelSurface& surface,
                       const cKWPixelFormat& format, cKWDitherScratch& ditherScratch);

// A true-colour Targa image of 16, 24 or 32 bits, plain or run-length, read from the record's
// start.
bool KWDecodeTGARecord(cIKWDBTypedRecord& record, cIKWPixelSurface& surface,
                       const cKWPixelFormat& format, cKWDitherScratch& ditherScratch);

// The record as a Windows bitmap, else, read again from its start, as a Targa image.
bool KWDecodeImageRecord(cIKWDBTypedRecord& record, cIKWPixelSurface& surface,
                         const cKWPixelFormat& format, cKWDitherScratch& ditherScratch);

// A Windows bitmap file; 24-bit pictures loaded into format 7 are dithered.
bool KWLoadBMPFile(const cPXString& path, cIKWPixelSurface& surface, const cKWPixelFormat& format);

// Makes the target at the source's size and format and copies the source's pixels into it.
bool KWCopySurface(cIKWPixelSurface& source, cIKWPixelSurface& target);
