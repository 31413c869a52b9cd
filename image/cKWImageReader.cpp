/*
 * Wraps the picture library in two reference-counted objects, one decoding from a stream and one
 * encoding into it. A caller sets the stream, opens a codec, reads or writes frames, and closes.
 * The chosen row is kept in mDriver and selected again under the library lock before each open,
 * info, read or write, because the library has one current codec for all threads.
 */
#include "image/cKWImageReader.h"

#include "image/pixmet/Pixmet.h"
#include "util/cIPXFile.h"
#include "util/cPXCriticalSection.h"

#include <new>

// Null when memory runs out. The count starts at 0, so the caller has to take the first reference,
// for instance through QueryInterface.
cIKWUnknown* cKWImageReader::Create()
{
    return new (std::nothrow) cKWImageReader;
}

bool cKWImageReader::QueryInterface(Uint32 iid, void** out)
{
    if (iid != 1 && iid != kKWImageReaderIID)
        return false;
    *out = static_cast<cIKWImageReader*>(this);
    AddRef();
    return true;
}

Uint32 cKWImageReader::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // The codec's record still points at the stream, so the picture closes before the stream is
    // dropped.
    if (mDriver.mbOpen)
        Close();
    mDriver.DropStream();
    delete this;
    return 0;
}

bool cKWImageReader::SetSource(cIKWUnknown* object)
{
    const cKWRefPtr<cIPXFile> file = cKWImageCodecDriver::AdaptObject(object);
    return SetStream(file.get());
}

bool cKWImageReader::SetStream(cIPXFile* file)
{
    // The old picture ends before the new stream is looked at, so it is gone even when TakeStream
    // refuses.
    if (mDriver.mbOpen)
        Close();
    return mDriver.TakeStream(file, kPXFileAccessRead);
}

bool cKWImageReader::_OpenCodec(bool& result)
{
    // The lock spans the selection and the call. Otherwise another thread could select GIF after
    // this one selected PNG, and the open would go to the wrong codec.
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(mDriver.mCodec);
    result = PixmetOpen(&mDriver.mpFile, mDriver.mpStream.get(), nullptr, 1) != 0;
    // Set even when the codec refuses: the return value says that an open was tried, result says
    // how it went.
    mDriver.mbOpen = true;
    return true;
}

bool cKWImageReader::OpenByExtension(const char* extension, bool& result)
{
    if (mDriver.mbOpen || !mDriver.mpStream)
        return false;
    {
        // The lock may be let go before the open, because _OpenCodec selects the row kept in
        // mCodec anew.
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        mDriver.mCodec = PixmetFindCodecByExtension(extension);
    }
    return mDriver.mCodec != 0 && _OpenCodec(result);
}

bool cKWImageReader::Open(Uint32 selector, bool& result)
{
    if (mDriver.mbOpen || !mDriver.mpStream)
        return false;
    Sint32 codec = 0;
    // Numbers below 50 name a row directly. Selector 0 passes the checks below and reaches
    // _NullOpen, which answers 0, so Open returns true with result false.
    if (selector < static_cast<Uint32>(kPixmetRowCount))
        codec = static_cast<Sint32>(selector);
    else if (selector == kKWImageSelectByExtension ||
             selector == kKWImageSelectByExtensionThenContent)
    {
        char extension[64];
        if (mDriver.StreamExtension(extension, sizeof(extension)))
        {
            cPXCriticalSectionLock lock(PixmetLibraryLock());
            codec = PixmetFindCodecByExtension(extension);
        }
    }
    else if (selector != kKWImageSelectByContent)
        return false;
    if (selector == kKWImageSelectByContent ||
        (selector == kKWImageSelectByExtensionThenContent && codec == 0))
    {
        // Every row is probed; the highest score wins, the lower row on a tie.
        int best = 0;
        for (Sint32 row = 1; row < kPixmetRowCount; ++row)
        {
            // Locked row by row, so other threads can use the library between probes.
            cPXCriticalSectionLock lock(PixmetLibraryLock());
            PixmetSelectCodec(row);
            const int score = PixmetProbe(mDriver.mpStream.get());
            if (score > best)
            {
                best = score;
                codec = row;
            }
        }
        if (best == 0)
            return false;
    }
    // Here 0 means that nothing was found, whereas a selector below 50 may ask for row 0 itself.
    if (codec == 0 && selector >= static_cast<Uint32>(kPixmetRowCount))
        return false;
    mDriver.mCodec = codec;
    return _OpenCodec(result);
}

PixmetImageInfo* cKWImageReader::GetInfo(Sint32 frame)
{
    // mbOpen is also true after a refused open, so the codec's record is tested as well.
    if (!mDriver.mbOpen || !mDriver.mpFile)
        return nullptr;
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(mDriver.mCodec);
    PixmetImageInfo* info = PixmetInfo(mDriver.mpFile, frame);
    // Whichever codec answered, the caller sizes its buffer by this picture: one the stream
    // cannot hold at the densest coding is refused here too.
    const Sint64 pixels = info ? Sint64{info->width} * info->height : 0;
    // A null info counts as 0 pixels and skips this check. The product is taken in 64 bits, as
    // 65536 x 65536 would overflow 32. At 2730 pixels a byte, a 4096 x 4096 picture needs a stream
    // of at least 6146 bytes.
    if (pixels > 0 && !PixmetStreamCanHoldPicture(mDriver.mpStream.get(), 0, pixels))
    {
        PixmetFree(info);
        return nullptr;
    }
    return info;
}

bool cKWImageReader::Read(PixmetImageInfo* info, void* buffer, Sint32 pitch)
{
    if (!mDriver.mbOpen || !mDriver.mpFile)
        return false;
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(mDriver.mCodec);
    return PixmetRead(mDriver.mpFile, info, buffer, pitch) != 0;
}

void cKWImageReader::FreeInfo(PixmetImageInfo* info)
{
    if (info)
        PixmetFree(info);
}

bool cKWImageReader::Close()
{
    return mDriver.ClosePicture(PixmetClose);
}

cIKWUnknown* cKWImageWriter::Create()
{
    return new (std::nothrow) cKWImageWriter;
}

bool cKWImageWriter::QueryInterface(Uint32 iid, void** out)
{
    if (iid != 1 && iid != kKWImageWriterIID)
        return false;
    *out = static_cast<cIKWImageWriter*>(this);
    AddRef();
    return true;
}

Uint32 cKWImageWriter::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    if (mDriver.mbOpen)
        Close();
    mDriver.DropStream();
    delete this;
    return 0;
}

bool cKWImageWriter::SetSource(cIKWUnknown* object)
{
    const cKWRefPtr<cIPXFile> file = cKWImageCodecDriver::AdaptObject(object);
    return SetStream(file.get());
}

bool cKWImageWriter::SetStream(cIPXFile* file)
{
    if (mDriver.mbOpen)
        Close();
    return mDriver.TakeStream(file, kPXFileAccessWrite);
}

bool cKWImageWriter::_OpenCodec(Sint32 frames)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(mDriver.mCodec);
    // Unlike the reader, the writer counts as open just when the codec accepts, so a refused open
    // can be followed by another.
    mDriver.mbOpen = PixmetOpenWrite(&mDriver.mpFile, mDriver.mpStream.get(), nullptr, frames) != 0;
    return mDriver.mbOpen;
}

bool cKWImageWriter::OpenByExtension(const char* extension, Sint32 frames)
{
    if (mDriver.mbOpen || !mDriver.mpStream)
        return false;
    {
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        mDriver.mCodec = PixmetFindCodecByExtension(extension);
    }
    return mDriver.mCodec != 0 && _OpenCodec(frames);
}

bool cKWImageWriter::Open(Uint32 selector, Sint32 frames)
{
    if (mDriver.mbOpen || !mDriver.mpStream)
        return false;
    Sint32 codec = 0;
    if (selector < static_cast<Uint32>(kPixmetRowCount))
        codec = static_cast<Sint32>(selector);
    else if (selector == kKWImageSelectByExtension ||
             selector == kKWImageSelectByExtensionThenContent)
    {
        // Both extension selectors act alike when writing; the content selector is refused below.
        char extension[64];
        if (!mDriver.StreamExtension(extension, sizeof(extension)))
            return false;
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        codec = PixmetFindCodecByExtension(extension);
        if (codec == 0)
            return false;
    }
    else
        return false;
    mDriver.mCodec = codec;
    return _OpenCodec(frames);
}

bool cKWImageWriter::Write(const PixmetImageInfo* info, const void* buffer, Sint32 pitch)
{
    if (!mDriver.mbOpen || !mDriver.mpFile)
        return false;
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(mDriver.mCodec);
    return PixmetWrite(mDriver.mpFile, info, buffer, pitch) != 0;
}

bool cKWImageWriter::Close()
{
    return mDriver.ClosePicture(PixmetCloseWrite);
}
