/*
 * Keeps the state of one picture being read or written: its stream, the codec row and the
 * library's file record. A stream is taken first, directly or through AdaptObject, and
 * ClosePicture later ends the picture.
 */
#include "image/cKWImageCodecDriver.h"

#include "framework/cIKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "image/pixmet/Pixmet.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWStreamAdapter.h"
#include "util/PXPath.h"
#include "util/cIPXFile.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <cstring>

bool cKWImageCodecDriver::TakeStream(cIPXFile* file, Uint32 accessBit)
{
    Uint32 access = 0, creation = 0, share = 0;
    const bool usable = file && file->IsOpen() && file->GetOpenFlags(access, creation, share) &&
                        (access & accessBit) != 0;
    // A refused file also drops the stream held before.
    mpStream = usable ? file : nullptr;
    return usable;
}

cKWRefPtr<cIPXFile> cKWImageCodecDriver::AdaptObject(cIKWUnknown* object)
{
    cKWRefPtr<cIKWStreamAdapter> adapter;
    cIKWCOM* com = KWGetCOM();
    if (!object || !com ||
        !com->GetClassObject(kKWObjectFileAdapterCID, kKWStreamAdapterIID, adapter.AsPPVoid()))
        return nullptr;
    cKWRefPtr<cIKWDBTypedRecord> record;
    if (!object->QueryInterface(kKWDBTypedRecordIID, record.AsPPVoid()) ||
        !adapter->Attach(record.get()))
        return nullptr;
    return cKWRefPtr<cIPXFile>(adapter->GetFile());
}

bool cKWImageCodecDriver::StreamExtension(char* out, Uint32 size) const
{
    out[0] = 0;
    if (!mpStream || size < 2)
        return false;
    cPXString path;
    mpStream->GetPath(path);
    cPXString extension;
    if (!PXGetPathExtension(path, extension) || extension.IsEmpty())
        return false;
    out[0] = '.';
    // Either "png" or ".png" comes out as ".png". Longer extensions are cut to fit, and since
    // strncpy may leave no terminator the last byte is set by hand.
    std::strncpy(out + 1,
                 extension.ToChar()[0] == '.' ? extension.ToChar() + 1 : extension.ToChar(),
                 size - 2);
    out[size - 1] = 0;
    return true;
}

void cKWImageCodecDriver::DropStream()
{
    mpStream = nullptr;
}

bool cKWImageCodecDriver::ClosePicture(int (*close)(PixmetFile*))
{
    if (!mbOpen)
        return false;
    bool closed = true;
    if (mpFile)
    {
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        // Selected under the same lock as the close, so no other holder can switch codecs in
        // between.
        PixmetSelectCodec(mCodec);
        closed = close(mpFile) != 0;
    }
    // Cleared even when the close fails, so a second call returns false.
    mCodec = 0;
    mpFile = nullptr;
    mbOpen = false;
    return closed;
}
