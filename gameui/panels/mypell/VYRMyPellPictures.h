#pragma once

#include "gfx/2d/cIKWBitmap.h"
#include "util/cKWRefPtr.h"

class cIKWBitmap;
class cIKWString;
class cIKWWin;

constexpr Uint32 kVYRInterfacePictureType = 0x856ddbac;
constexpr Uint32 kVYRInterfacePictureGroup = 0x46a006b0;
// What an empty MyPell slot shows.
constexpr Uint32 kVYRMyPellEmptySlotPicture = 0x13f1525c;

// A picture resource; null when there is none.
cKWRefPtr<cIKWBitmap> VYRLoadPicture(Uint32 group, Uint32 instance);
// Names from saves and family files: only a plain file name (no separator, not "." or "..")
// may be joined to a folder.
bool VYRIsPlainFileName(const cIKWString& name);
// A picture file of the MyPell folder; null for a name that is not plain or a file that fails.
cKWRefPtr<cIKWBitmap> VYRLoadMyPellPictureFile(const cIKWString& name);
// Puts the picture on the image control with that id under root; false when either is missing.
bool VYRSetPicture(cIKWWin* root, Uint32 id, cIKWBitmap* picture);
