/*
 * Plays queued movie clips from streams made of tagged chunks. Each draw turns the elapsed clip
 * time into a target frame number, and chunks are read in order until that many frames have been
 * counted. Video chunks are decoded into two buffers that take turns as the reference, then
 * converted into a bitmap that the draw puts on screen; sound chunks fill the ring that the sound
 * player reads. A clip's first video frame sizes the window, the bitmap and the buffers, and later
 * frames must match. The end of the data or a failed chunk closes the stream, and the next draw
 * takes the next clip.
 */
#include "ui/services/cKWMovieWindow.h"

#include "audio/cISndSound.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cIKWCanvasMessage.h"
#include "gfx/platform/cIKWCanvasMessageSource.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "resdb/KWResourceFile.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/services/KWMovieColor.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIPXFile.h"
#include "util/cPXThread.h"
#include "web/cIKWMovieFrameDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

// Puts the first character in the lowest byte, as MovieLE32 does with the bytes of the stream, so
// tags compare as plain numbers: "SCHl" becomes 0x6C484353.
constexpr Uint32 MovieTag(const char (&name)[5])
{
    return Uint32(Uint8(name[0])) | Uint32(Uint8(name[1])) << 8 | Uint32(Uint8(name[2])) << 16 |
           Uint32(Uint8(name[3])) << 24;
}

constexpr Uint32 kTagSoundHeader = MovieTag("SCHl");
constexpr Uint32 kTagSoundCount = MovieTag("SCCl");
constexpr Uint32 kTagSoundData = MovieTag("SCDl");
constexpr Uint32 kTagSoundEnd = MovieTag("SCEl");
constexpr Uint32 kTagKeyFrame = MovieTag("MADk");
constexpr Uint32 kTagPredictedFrame = MovieTag("MADm");
// No later frame is predicted from this kind, because its buffer is never swapped in as the
// reference.
constexpr Uint32 kTagDroppableFrame = MovieTag("MADe");

// The video chunk's size field and frame header.
constexpr Uint32 kVideoHeaderBytes = 20;
// The four tag bytes plus the header above: a chunk's size field counts both.
constexpr Uint32 kVideoChunkOverhead = 24;
constexpr Uint32 kMacroblock = 16;
// Rows a motion vector may reach above or below the frame (16, and one more for a row it runs on
// into).
constexpr Uint32 kMotionMargin = 17;
// Clips are screen-sized; a frame header beyond this names buffers no clip needs.
constexpr Uint32 kMaxFrameSide = 4096;
constexpr Uint32 kSoundCompressionADPCM = 10;

Uint32 MovieLE32(const Uint8* p)
{
    return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16 | Uint32(p[3]) << 24;
}

// 320 stays 320, while 321 becomes 336.
Uint32 RoundUpToMacroblocks(Uint32 pixels)
{
    return (pixels + kMacroblock - 1) / kMacroblock * kMacroblock;
}

} // namespace

// Answers for the whole window, so a listener reference can be turned into any interface the
// window has.
bool cKWMovieWindow::cCanvasTarget::QueryInterface(Uint32 iid, void** out)
{
    return mWindow.QueryInterface(iid, out);
}

cKWMovieWindow::cKWMovieWindow() = default;

cKWMovieWindow::cKWMovieWindow(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
}

cKWMovieWindow::~cKWMovieWindow()
{
    Shutdown();
}

bool cKWMovieWindow::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWMessageTargetIID)
    {
        if (!out)
            return false;
        *out = static_cast<cIKWMessageTarget*>(&mCanvasTarget);
        // The target forwards its count to the window, so holding the listener keeps the window
        // alive.
        mCanvasTarget.AddRef();
        return true;
    }
    return KWWin::QueryInterface(iid, out);
}

bool cKWMovieWindow::Init()
{
    if (IsInitialized())
        return true;
    SetFlag(kKWWinFlagAcceptFocus, false);
    SetFlag(kKWWinFlagIgnoreMouse, true);
    bool result = KWWin::Init();
    if (result)
    {
        mDrawing = KWGetGraphicDriverHost();
        result = mDrawing != nullptr;
    }
    if (result)
    {
        // Without a cached graphic system the depth is whatever a default pixel format carries.
        if (!KWMovieColorTablesBuilt())
        {
            cKWPixelFormat display;
            if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
                system->GetPixelFormat(&display);
            BuildColorTables(display.bits);
        }
        // Sound is optional: a failure in here leaves the result alone, and the clips play
        // silently with their sound chunks skipped.
        if (mSoundEnabled)
        {
            void* raw = nullptr;
            cIKWCOM* com = KWGetCOM();
            mSoundAvailable = 0;
            if (com && com->GetClassObject(kSndDSSoundClassID, kSndSoundIID, &raw) && raw)
            {
                mSoundPlayer.Attach(static_cast<cISndSound*>(raw));
                cKWRefPtr<cISndSourceAttach> holder;
                // The player is of use only once it reads from the ring, so it is dropped if
                // either step fails.
                if (mSoundPlayer->QueryInterface(kSndSourceAttachIID, holder.AsPPVoid()) &&
                    holder->SetDataSource(&mSoundStream, kSndStreamAlways))
                    mSoundAvailable = 1;
                else
                    mSoundPlayer.Reset();
            }
        }
    }
    _RegisterForCanvas();
    return result;
}

// Best effort: without a canvas or its message server the window still plays, but is not paused by
// deactivation.
void cKWMovieWindow::_RegisterForCanvas()
{
    if (mCanvasNotifier)
        return;
    cKWRefPtr<cIKWCanvas> canvas;
    cKWRefPtr<cIKWCanvasMessageSource> source;
    if (!KWGetSystemService(kKWCanvas_SystemServiceID, kKWCanvasIID, canvas) ||
        !canvas->QueryInterface(kKWCanvasMessageSourceIID, source.AsPPVoid()))
        return;
    mCanvasNotifier = source->GetMessageServer();
    // A server that refused the target is let go, so that Shutdown does not remove a target that
    // was never added.
    if (mCanvasNotifier && !mCanvasNotifier->AddTarget(&mCanvasTarget, kCanvasMessageType))
        mCanvasNotifier.Reset();
}

bool cKWMovieWindow::Shutdown()
{
    _CloseStream();
    mQueue.clear();
    // The player goes while the ring it reads still exists: references to the ring do not keep it
    // alive.
    mSoundPlayer.Reset();
    mSoundAvailable = 0;
    if (mCanvasNotifier)
    {
        // Moving the pointer out first leaves the member empty during the call, so a nested or
        // later Shutdown does not remove the target twice.
        cKWRefPtr<cIKWMessageServer> notifier = std::move(mCanvasNotifier);
        notifier->RemoveTarget(&mCanvasTarget, kCanvasMessageType);
    }
    mFrameImage.Reset();
    mDrawing.Reset();
    mNotifyTarget.Reset();
    KWWin::Shutdown();
    return true;
}

bool cKWMovieWindow::QueueClip(const cKWPersistResourceKey& key, Uint32 flags)
{
    cKWRefPtr<cIPXFile> stream;
    if (!KWOpenResourceAsFile(key, stream.AsOutParam(), false))
        return false;
    return QueueStream(stream.get(), flags);
}

// Nothing is read here. The clip starts on a draw that finds no stream open, and is then rewound,
// so the stream's present position does not matter.
bool cKWMovieWindow::QueueStream(cIPXFile* stream, Uint32 flags)
{
    if (!stream)
        return false;
    mQueue.push_back({flags, cKWRefPtr<cIPXFile>(stream)});
    return true;
}

void cKWMovieWindow::SetNotifyTarget(cIKWWin* target, Uint32 messageId)
{
    mNotifyTarget = target;
    mNotifyMessageId = messageId;
}

// False both when no clip is open and when the clip was queued with kClipNotSkippable.
bool cKWMovieWindow::StopIfSkippable()
{
    if (!mpStream || !mSkippable)
        return false;
    Stop();
    return true;
}

// Also called by _DecodeUntil when a clip ends or fails, so mpStream may be null after any
// decoding call. The frame image is left untouched.
void cKWMovieWindow::Stop()
{
    _CloseStream();
    mClipClock.Reset();
    mFramesPlayed = 0;
    if (mSoundPlayer && mSoundPlayer->IsPlaying())
        mSoundPlayer->Stop();
}

void cKWMovieWindow::_CloseStream()
{
    if (!mpStream)
        return;
    mpStream->Close();
    mpStream.Reset();
}

bool cKWMovieWindow::OnDraw()
{
    // No MarkDirty here, so redrawing ceases during a pause; DoMessage marks the window dirty
    // again on resume.
    if (mPaused)
        return true;
    if (!mpStream)
        _StartNextClip();
    else
    {
        // A clip that sized no frame yet has no duration: it reads one frame per draw.
        const Sint32 target =
            mFrameDuration != 0
                ? static_cast<Sint32>(static_cast<Uint32>(mClipClock.GetElapsed() / mFrameDuration))
                : mFramesPlayed + 1;
        // With 40,000 microseconds per frame and 130,000 elapsed the target is 3. If frame 3 has
        // already been reached, the call decodes nothing.
        _DecodeUntil(target);
    }
    // Not tied to an open stream, so the last picture is still drawn between clips and after the
    // queue has run out.
    if (mDrawing && mFrameImage && mFrameImage->IsCreated())
    {
        KWRect source;
        mFrameImage->GetBounds(source);
        KWRect destination;
        GetScreenArea(destination);
        mDrawing->DrawBitmap(mFrameImage.get(), &source, &destination);
        mDrawing->MarkScreenDirty();
    }
    MarkDirty();
    return true;
}

bool cKWMovieWindow::_StartNextClip()
{
    _CloseStream();
    if (!mQueue.empty())
    {
        sClip clip = std::move(mQueue.front());
        mQueue.pop_front();
        mSkippable = (clip.flags & kClipNotSkippable) == 0;
        mScaleUp = (clip.flags & kClipScaleUp) != 0;
        mpStream = std::move(clip.stream);
        mpStream->SeekTo(0);
        mStreamLength = mpStream->GetSize();
        // Counting starts at -1 so that the target of 0 below asks for one frame, which then
        // becomes frame 0.
        mFramesPlayed = -1;
        // Makes the first video chunk set up the sizes; until then a zero duration means the frame
        // time is unknown.
        mNewClip = 1;
        mFrameDuration = 0;
        const bool result = _DecodeUntil(0);
        // Started after the first frame is decoded, so the set-up work does not count as playing
        // time.
        mClipClock.Start();
        return result;
    }
    if (mNotifyTarget)
    {
        // Taken out of the member before posting, so later draws with an empty queue find no
        // target and send nothing more.
        cKWRefPtr<cIKWWin> target = std::move(mNotifyTarget);
        PostWinMsgFields(target.get(), mNotifyMessageId, 0, 0, 0);
    }
    return true;
}

// Leaves the output untouched on failure, which is why callers start it at zero or return at once.
bool cKWMovieWindow::_ReadU32(Uint32& out)
{
    Uint8 bytes[4];
    if (!mpStream || !mpStream->ReadExact(bytes, 4))
        return false;
    out = MovieLE32(bytes);
    return true;
}

// Reads a tag, then lets the matching handler consume the rest of the chunk, so the stream stands
// at a tag again on the next turn. Sound chunks do not advance the frame count and are decoded on
// the way to the due frame. Returns false only for a failure; a clip that simply ends gives true.
bool cKWMovieWindow::_DecodeUntil(Sint32 target)
{
    if (!mpStream)
        return false;
    bool ok = true;
    bool idle = true;
    while (mFramesPlayed < target)
    {
        // True while a further frame is due after the next one. With 5 played and a target of 8,
        // frames 6 and 7 are behind and frame 8 is shown. The wider type keeps the addition from
        // overflowing.
        const bool behind = Sint64(target) > Sint64(mFramesPlayed) + 1;
        idle = false;
        Uint32 tag = 0;
        if (!_ReadU32(tag))
            ok = false;
        else if (tag == kTagSoundHeader)
            ok = _ReadSoundHeader();
        else if (tag == kTagSoundCount)
        {
            // Neither value is used; reading them moves the stream to the next tag.
            Uint32 size = 0, count = 0;
            ok = _ReadU32(size) && _ReadU32(count);
        }
        else if (tag == kTagSoundData)
            ok = _DecodeSoundChunk();
        else if (tag == kTagSoundEnd)
        {
            // The size is only passed over, and a failed read is not counted as an error.
            Uint32 size = 0;
            _ReadU32(size);
        }
        else if (tag == kTagKeyFrame || tag == kTagPredictedFrame)
            ok = _DecodeVideoChunk(tag, behind);
        else if (tag == kTagDroppableFrame)
        {
            // A late droppable frame is passed over undecoded but still counted, which lets
            // playback catch up with the clock.
            if (behind)
            {
                ok = _SkipChunk();
                ++mFramesPlayed;
            }
            else
                ok = _DecodeVideoChunk(tag, false);
        }
        else
            ok = _SkipChunk();
        // Checked after every chunk, so the clip closes as soon as its last one is consumed. Stop
        // sets the frame count back to 0, so the loop must be left here and not tested again.
        if (!mpStream || mpStream->GetPosition() >= mStreamLength || !ok)
        {
            Stop();
            return ok;
        }
    }
    // No frame was due. The window redraws continually, and this millisecond keeps it from
    // spinning the processor between frames.
    if (idle)
        PXSleepMicroseconds(1000);
    return ok;
}

// Expects the tag to have been read. The size counts the tag and itself, so a size of 100 skips 92
// more bytes; the upper limit keeps the signed skip from turning negative.
bool cKWMovieWindow::_SkipChunk()
{
    Uint32 size = 0;
    // A size below the tag and size fields would wrap the skip to a huge count.
    if (!_ReadU32(size) || size < 8 || size - 8 > Uint32(std::numeric_limits<Sint32>::max()))
        return false;
    // A skip past the end leaves the clip to end there.
    mpStream->SeekRelative(static_cast<Sint32>(size - 8));
    return true;
}

// Expects the tag to have been read. Rebuilds one frame from the reference buffer and the
// compressed data, shows it unless a later one is already due, and counts it.
bool cKWMovieWindow::_DecodeVideoChunk(Uint32 tag, bool behind)
{
    Uint8 header[kVideoHeaderBytes];
    if (!mpStream->ReadExact(header, kVideoHeaderBytes))
        return false;
    // Little-endian fields: size at byte 0, duration at 8, width at 12, height at 14 and the
    // quantizer at 17. The other bytes are not used.
    const Uint32 size = MovieLE32(header);
    const Uint32 duration = MovieLE32(header + 8);
    const Uint32 width = Uint32(header[12]) | Uint32(header[13]) << 8;
    const Uint32 height = Uint32(header[14]) | Uint32(header[15]) << 8;
    const Uint32 quantizer = header[17];
    if (size < kVideoChunkOverhead)
        return false;
    if (mNewClip)
    {
        if (width == 0 || height == 0 || width > kMaxFrameSide || height > kMaxFrameSide)
            return false;
        // Without a main window the clip's own size stands in for the screen.
        Sint32 rootWidth = Sint32(width);
        Sint32 rootHeight = Sint32(height);
        if (cIKWWinMgr* manager = GetWinMgr())
            if (cIKWWin* root = manager->GetMainWindow())
            {
                rootWidth = root->GetWidth();
                rootHeight = root->GetHeight();
            }
        Sint64 pictureWidth = width;
        Sint64 pictureHeight = height;
        if (mScaleUp)
        {
            // Whole-number scaling: each ratio is rounded to the nearest integer and the smaller
            // one is used for both sides, which keeps the proportions. A 320x240 clip on 1024x768
            // gives 3.2 both ways, so 3, and a picture of 960x720.
            const Float32 sx = std::floor(Float32(rootWidth) / Float32(width) + 0.5f);
            const Float32 sy = std::floor(Float32(rootHeight) / Float32(height) + 0.5f);
            const Float32 scale = std::min(sx, sy);
            pictureWidth = Sint64(Float32(width) * scale);
            pictureHeight = Sint64(Float32(height) * scale);
        }
        // Rounding can go up past the screen: 320x240 on 800x600 gives 2.5, rounded to 3, and
        // 960x720 does not fit. The window then takes the whole 800x600.
        if (pictureWidth <= rootWidth && pictureHeight <= rootHeight)
            SetArea(0, 0, Sint32(pictureWidth), Sint32(pictureHeight));
        else
            SetArea(0, 0, rootWidth, rootHeight);
        // Centres the window: 960x720 on 1024x768 lands at 32, 24.
        MoveTo((rootWidth - GetWidth()) / 2, (rootHeight - GetHeight()) / 2);
        if (!_CreateFrameImage(width, height))
            return false;
        mBufferWidth = RoundUpToMacroblocks(width);
        mBufferHeight = RoundUpToMacroblocks(height);
        // Motion vectors reach up to 17 rows beyond the frame: zero rows above and below keep
        // every read of the prediction inside the buffers.
        for (std::vector<Uint8>& buffer : mFrameBuffers)
            buffer.assign(std::size_t(mBufferWidth) * (mBufferHeight + 2 * kMotionMargin) * 2, 0);
        // The first frame is written to buffer 1 with the zeroed buffer 0 as its reference.
        mCurrentIndex = 1;
        mReferenceIndex = 0;
        // Pixels are converted two at a time, so an odd last column is left out: a width of 321
        // gives 160 pairs. A negative window size counts as zero instead of wrapping to a huge
        // unsigned number.
        mPairsPerRow = std::min<Uint32>(width, Uint32(std::max(GetWidth(), 0))) / 2;
        mRows = std::min<Uint32>(height, Uint32(std::max(GetHeight(), 0)));
        // The header counts in 1/65536 of a millisecond and the clock in microseconds: 66 << 16
        // becomes 66,000. The product for that value already exceeds 32 bits, hence the 64-bit
        // step.
        mFrameDuration = (Uint64(duration) * 1000) >> 16;
        mNewClip = 0;
    }
    if (!mFrameImage)
        return false;
    // Later frames are decoded into the buffers the first one sized: a larger one would write
    // past them.
    if (RoundUpToMacroblocks(width) != mBufferWidth ||
        RoundUpToMacroblocks(height) != mBufferHeight)
        return false;
    const Uint32 payload = size - kVideoChunkOverhead;
    // The payload is compared with what remains, not added to the position, so a huge size cannot
    // wrap around and pass. This comes before the resize, so a false size allocates nothing.
    const Uint32 position = mpStream->GetPosition();
    if (position > mStreamLength || payload > mStreamLength - position)
        return false;
    // Four zero bytes follow the data but are not in the length given to the decoder, so reading
    // slightly past the end still meets defined zeros.
    mCompressedFrame.resize(std::size_t(payload) + 4);
    std::memset(mCompressedFrame.data() + payload, 0, 4);
    if (payload != 0 && !mpStream->ReadExact(mCompressedFrame.data(), payload))
        return false;
    cIKWMovieFrameDecoder* decoder = KWMovieFrameDecoder();
    if (!decoder)
        return false;
    // Only a key frame passes 0; predicted and droppable frames both pass 1.
    decoder->StartFrame(mCompressedFrame.data(), payload, tag == kTagKeyFrame ? 0 : 1, quantizer);
    const std::size_t rowBytes = std::size_t(mBufferWidth) * 2;
    // Both pointers start below the upper margin, so a vector pointing above the first row still
    // lands inside the buffer. At a buffer width of 320 that is 17 * 640 = 10,880 bytes in.
    const Uint8* reference = mFrameBuffers[mReferenceIndex].data() + kMotionMargin * rowBytes;
    Uint8* current = mFrameBuffers[mCurrentIndex].data() + kMotionMargin * rowBytes;
    for (Uint32 blockY = 0; blockY < mBufferHeight; blockY += kMacroblock)
        for (Uint32 blockX = 0; blockX < mBufferWidth; blockX += kMacroblock)
        {
            // The decoder is not told which block it is on, so this order, left to right and then
            // down, is what puts the data in its place. The stride passed below is in pixels,
            // while the offset is in bytes.
            const std::size_t offset = blockY * rowBytes + std::size_t(blockX) * 2;
            decoder->DecodeMacroblock(reference + offset, current + offset, mBufferWidth);
        }
    // If the lock fails, the old picture stays up, but the frame still serves as a reference and
    // is counted.
    if (!behind && mFrameImage->Lock(kKWBitmapLockRenderTarget))
    {
        Uint8* pixels = static_cast<Uint8*>(mFrameImage->GetBits());
        const Uint32 pitch = mFrameImage->GetPitch();
        const bool wide = mFrameImage->GetBitsPerPixel() == 32;
        // The limits were set from the window when the clip began; they are checked against the
        // bitmap again before anything is written to it.
        const Uint32 rows = std::min(mRows, mFrameImage->GetHeight());
        const Sint32 pairs = Sint32(std::min(mPairsPerRow, mFrameImage->GetWidth() / 2));
        for (Uint32 row = 0; pixels && row < rows; ++row)
        {
            const Uint8* source = current + row * rowBytes;
            Uint8* destination = pixels + std::size_t(row) * pitch;
            if (wide)
                ConvertRow32(source, reinterpret_cast<Uint32*>(destination), pairs);
            else
                ConvertRow16(source, reinterpret_cast<Uint16*>(destination), pairs, row);
        }
        mFrameImage->Unlock(kKWBitmapLockRenderTarget);
    }
    // The frame just finished becomes the reference for the next one. After a droppable frame the
    // roles stay as they are, and the next frame overwrites it.
    if (tag != kTagDroppableFrame)
        std::swap(mCurrentIndex, mReferenceIndex);
    ++mFramesPlayed;
    return true;
}

// Keeps one bitmap object across clips and replaces only its storage. A zero size leaves it
// without storage and still succeeds; OnDraw then draws nothing.
bool cKWMovieWindow::_CreateFrameImage(Uint32 width, Uint32 height)
{
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    if (!system)
        return false;
    if (!mFrameImage)
    {
        if (!system->CreateBitmap(mFrameImage.AsOutParam()) || !mFrameImage)
            return false;
    }
    else if (mFrameImage->IsCreated())
        mFrameImage->Destroy();
    if (width == 0 || height == 0)
        return true;
    cKWPixelFormat display;
    system->GetPixelFormat(&display);
    cKWPixelFormat format;
    // A 16-bit display gets a 5-5-5 bitmap whatever its own channel layout is.
    if (display.bits == 16)
        format = cKWPixelFormat(kKWPixelFormat_X1R5G5B5);
    else
    {
        format.code = kKWPixelFormat_Display;
        format.bits = 0;
    }
    return mFrameImage->Create(width, height, format);
}

bool cKWMovieWindow::_ReadSoundHeader()
{
    // Leaves the stream at the next tag, so the video goes on without sound.
    if (!mSoundEnabled || !mSoundAvailable)
        return _SkipChunk();
    Uint32 size = 0;
    if (!_ReadU32(size) || size < 8)
        return false;
    // Checked before the vector is made, so a false size cannot cause a large allocation.
    const Uint32 position = mpStream->GetPosition();
    if (position > mStreamLength || size - 8 > mStreamLength - position)
        return false;
    std::vector<Uint8> fields(size - 8);
    if (!fields.empty() && !mpStream->ReadExact(fields.data(), Uint32(fields.size())))
        return false;
    cSndFormat& format = mSoundStream.Format();
    // 1 is PCM: this describes the decoded samples in the ring, not the compressed data of the
    // clip. Mono at 22050 is assumed unless a field says otherwise.
    format.formatTag = 1;
    Uint32 channels = 1;
    Uint32 rate = 22050;
    format.bitsPerSample = 16;
    bool compressionRefused = false;
    // After four leading bytes come fields of an id, a length and a big-endian value: 84 02 56 22
    // sets the rate to 0x5622, or 22050. 0xFF ends the list, and 0xFC and 0xFD have no length or
    // value. A field cut short also ends the list, keeping what was read so far.
    for (std::size_t at = 4; at < fields.size();)
    {
        const Uint8 field = fields[at++];
        if (field == 0xFF)
            break;
        if (field == 0xFC || field == 0xFD)
            continue;
        if (at >= fields.size())
            break;
        const std::size_t length = fields[at++];
        if (length > fields.size() - at)
            break;
        Uint32 value = 0;
        // A value longer than four bytes keeps only its last four.
        for (std::size_t i = 0; i < length; ++i)
            value = value << 8 | fields[at + i];
        at += length;
        if (field == 0x82)
            channels = value;
        else if (field == 0x84)
            rate = value;
        else if (field == 0xA0 && value != kSoundCompressionADPCM)
            compressionRefused = true;
    }
    // Counts beyond the format's field are kept as a count the chunks refuse.
    format.channels = Uint16(std::min<Uint32>(channels, 0xFFFF));
    format.samplesPerSecond = rate;
    // Two bytes per sample and channel: stereo gives 4, and at 22050 that makes 88,200 bytes per
    // second.
    format.blockAlign = Uint16(std::min<Uint32>(Uint32(format.channels) * 16 / 8, 0xFFFF));
    format.averageBytesPerSecond = Uint32(format.blockAlign) * rate;
    // Samples left over from the previous clip are dropped here, along with the decoder history
    // they depended on.
    mSoundStream.ResetRing();
    // Another compression makes the chunk fail, which ends the whole clip and not just its sound.
    return !compressionRefused;
}

// Expects the tag to have been read and the clip's sound header to have set the channel count. The
// sample count in the chunk is only passed over; the amount decoded follows from the byte length.
bool cKWMovieWindow::_DecodeSoundChunk()
{
    if (!mSoundEnabled || !mSoundAvailable)
        return _SkipChunk();
    Uint32 size = 0, samples = 0;
    if (!_ReadU32(size) || !_ReadU32(samples))
        return false;
    const Uint32 channels = mSoundStream.Format().channels;
    if (size < 12)
        return false;
    // The window decodes one or two channels; other sound is left out and the video plays on.
    if (channels != 1 && channels != 2)
    {
        mpStream->SeekRelative(Sint32(std::min<Uint32>(size - 12, 0x7fffffff)));
        return true;
    }
    Uint32 offsets[2] = {};
    for (Uint32 i = 0; i < channels; ++i)
        if (!_ReadU32(offsets[i]))
            return false;
    if (size < 12 + 4 * channels)
        return false;
    // What is left after the 12 fixed bytes and one offset per channel. A stereo chunk of 1220
    // bytes has 1200 here; with offsets 0 and 600, each channel has 596 bytes after its four
    // leading ones.
    const Uint32 dataBytes = size - 12 - 4 * channels;
    const Uint32 end = channels == 1 ? dataBytes : offsets[1];
    if (end < offsets[0] || end - offsets[0] < 4)
        return false;
    const Uint32 length = end - offsets[0] - 4;
    // Every channel is read with the first one's length: together they must fit the chunk.
    const Uint32 position = mpStream->GetPosition();
    // Computed in 64 bits so that large offsets cannot wrap. In the example above, 2 * (596 + 4) =
    // 1200 just fits.
    const Uint64 channelBytes = Uint64(channels) * (Uint64(length) + 4);
    if (channelBytes > dataBytes || position > mStreamLength ||
        channelBytes > mStreamLength - position)
        return false;
    for (Uint32 i = 0; i < channels; ++i)
    {
        // The buffers are members, so their storage is reused from chunk to chunk.
        std::vector<Uint8>& buffer = mChannelBuffers[i];
        buffer.resize(length);
        Uint8 unused[4];
        if (!mpStream->ReadExact(unused, 4) ||
            (length != 0 && !mpStream->ReadExact(buffer.data(), length)))
            return false;
    }
    // Only whole blocks are decoded: 596 bytes give 39 blocks, and the last 11 bytes are left out.
    const Uint32 blocks = length / cKWMovieSoundStream::kBlockBytes;
    const bool decoded = channels == 2
                             ? mSoundStream.DecodeStereo(mChannelBuffers[0].data(),
                                                         mChannelBuffers[1].data(), blocks)
                             : mSoundStream.DecodeMono(mChannelBuffers[0].data(), blocks);
    // Playback waits for more than 133,770 samples, about three seconds of stereo at 22050. A
    // player that has stopped is started again by the same test.
    if (decoded && mSoundPlayer && !mSoundPlayer->IsPlaying() &&
        mSoundStream.GetAvailableSamples() > kSoundStartSamples)
        mSoundPlayer->Play(1024, false, kSndPlayRestart);
    return decoded;
}

// The paused flag makes repeated messages harmless: only a real change acts. Messages of other
// kinds are accepted and ignored.
bool cKWMovieWindow::DoMessage(cIKWMessage* message)
{
    cKWRefPtr<cIKWCanvasMessage> canvas;
    if (!message || !message->QueryInterface(kKWIIDCanvasMessage, canvas.AsPPVoid()))
        return true;
    const Uint32 code = canvas->GetCode();
    if (code == kKWCanvasCodeDeactivated && !mPaused)
    {
        if (mSoundPlayer && mSoundPlayer->IsPlaying())
            mSoundPlayer->Pause(true);
        // Time away must not count as playing time, or many frames would be due at once on return.
        mClipClock.Stop();
        mPaused = 1;
    }
    else if (code == kKWCanvasCodeActivated && mPaused)
    {
        // Only a paused player is resumed; sound that had not started yet still waits for its
        // buffer to fill.
        if (mSoundPlayer && mSoundPlayer->IsPaused())
            mSoundPlayer->Resume();
        mClipClock.Resume();
        // OnDraw did not keep the window dirty during the pause, so without this the drawing would
        // not start again.
        MarkDirty();
        mPaused = 0;
    }
    return true;
}
