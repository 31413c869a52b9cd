#pragma once

// What the image reader and writer share: the stream they hold and the codec row and picture
// record they drive, each call to the library under its lock.

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

class cIKWUnknown;
class cIPXFile;
struct PixmetFile;

class cKWImageCodecDriver
{
public:
    // Accepts an open file that grants the access bit; keeps a reference to it.
    bool TakeStream(cIPXFile* file, Uint32 accessBit);
    // The record-file adaptor over the object, its file then taken as the stream.
    static cKWRefPtr<cIPXFile> AdaptObject(cIKWUnknown* object);
    // The extension of the stream's path with its dot; empty without one.
    bool StreamExtension(char* out, Uint32 size) const;
    void DropStream();
    // Closes the open picture through the codec's close, under the library lock; false when
    // none is open.
    bool ClosePicture(int (*close)(PixmetFile*));

    cKWRefPtr<cIPXFile> mpStream;
    bool mbOpen = false;
    Sint32 mCodec = 0;
    PixmetFile* mpFile = nullptr;
};
