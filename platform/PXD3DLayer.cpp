/*
 * Carries out a Direct3D-style interface of surfaces, vertex buffers and devices in system memory
 * and, when a window is given, in that window's OpenGL context. PXD3DCreateSystem makes the
 * system, which creates surfaces, and then devices that draw into a surface; a draw is checked and
 * perhaps recorded, then turned into OpenGL state and vertex arrays. A surface's current pixels
 * may be in its memory, in the frame OpenGL draws or in a copy a device holds, and the surface
 * calls back into its device through cD3DLayerReadBack to move them before memory is used. The
 * globals at the top carry the test profile, the lost-display flag, the lists of live objects and
 * the counters tests read. The window has to be set through SetCooperativeLevel, and the depth
 * surface attached, before CreateDevice for the device to use them.
 */
#include "platform/PXD3DLayer.h"

#include "platform/PXPlatformDisplay.h"
#include "platform/PXPlatformWindow.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <type_traits>

namespace
{

// Declared ahead because the interface below takes surfaces as arguments, while the surface class
// in turn keeps pointers to that interface.
class cD3DLayerSurface;

// A device drawing into a surface through OpenGL copies the frame back before the surface's
// memory is read.
class cD3DLayerReadBack
{
public:
    // The frame's pixels inside the area into the surface's memory; a null area is the whole
    // surface.
    virtual void ReadBack(cD3DLayerSurface* surface, const sPXRect* area) = 0;
    // Puts the surface's memory inside the area into the frame OpenGL draws, after a copy or a
    // fill wrote it there.
    virtual void WriteBack(cD3DLayerSurface* surface, const sPXRect& area) = 0;
    // Shows the frame in the device's window.
    virtual void SwapWindow() = 0;
    // Copies an area of the frame into a copy OpenGL keeps for the held surface, at the same
    // size: a surface the frame is saved into and put back from never passes through memory.
    // False when OpenGL cannot keep it; the caller then copies through memory.
    virtual bool Hold(cD3DLayerSurface* frame, cD3DLayerSurface* held, const sPXRect& from,
                      const sPXRect& to) = 0;
    // Copies an area of the held surface's copy back into the frame.
    virtual bool PutBack(cD3DLayerSurface* held, cD3DLayerSurface* frame, const sPXRect& from,
                         const sPXRect& to) = 0;
    // The held surface's copy into its memory, which it then stands in for again.
    virtual void Release(cD3DLayerSurface* held) = 0;
    // The held surface is gone: its copy is dropped unread.
    virtual void Forget(cD3DLayerSurface* held) = 0;

protected:
    // Protected because surfaces keep these pointers without owning the device behind them: nobody
    // can delete a device through this interface. The device takes itself out of its target and
    // depth surface when it is destroyed.
    virtual ~cD3DLayerReadBack() = default;
};

// The OpenGL contexts of the devices alive, with their windows.
std::map<sPXGLContext*, sPXWindow*> gD3DContexts;
// Declared ahead for the set of live buffers, which stores pointers before the class is defined.
class cD3DLayerBuffer;

// In force even when no test has set a profile: the default-constructed values then decide the
// caps, the back buffer limit and the device list.
sPXD3DTestProfile gD3DProfile;
// Tells a profile a test chose from the default one. The desktop depth and the device identifier
// ask for it, since both have a real value to report when no test is running.
bool gD3DHasProfile = false;
// While set, new surfaces and vertex buffers are refused and Restore fails. Clearing it does not
// bring back surfaces already marked lost; each needs its own Restore.
bool gD3DDisplayLost = false;
// Live surfaces and buffers, entered by their constructors and erased by their destructors. The
// pointers own nothing; they let PXD3DSetDisplayLost reach objects that callers hold.
std::set<cD3DLayerSurface*> gD3DSurfaces;
std::set<cD3DLayerBuffer*> gD3DBuffers;
// Draws are copied only while a test asks for them: a running game draws thousands a second.
bool gD3DKeepDraws = false;
// Grows by one record per accepted draw while recording is on, until PXD3DTakeDrawRecords empties
// it.
std::vector<sPXD3DDrawRecord> gD3DDraws;
// Counts flips and copies into a primary surface, whether the frame was shown by OpenGL or moved
// through memory.
Uint32 gD3DPresents = 0;
// Pixels that passed between OpenGL and memory through glReadPixels and glDrawPixels. Copies
// between framebuffers and texture uploads add nothing, so a frame saved and put back inside
// OpenGL leaves the count unchanged.
Uint64 gD3DMovedPixels = 0;
// The flags of the latest Clear on a target that was not lost, kept whether or not the device has
// a window.
Uint32 gD3DLastClear = 0;

// Told apart from the other four-character formats because its blocks of 4 x 4 pixels take 8 bytes
// instead of 16.
constexpr Uint32 kD3DFourCCDXT1 = PXD3DFourCC('D', 'X', 'T', '1');

// Builds an uncompressed format from its masks. The alpha flag follows the alpha mask, so a mask
// of 0 gives a format without alpha and the two cannot disagree.
sPXD3DPixelFormat _D3DRGBFormat(Uint32 bits, Uint32 a, Uint32 r, Uint32 g, Uint32 b)
{
    sPXD3DPixelFormat f;
    f.flags = kPXD3DPixelRGB | (a ? kPXD3DPixelAlphaPixels : 0);
    f.bitCount = bits;
    f.alphaMask = a;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    return f;
}

// The format a screen of this depth has. Depths other than 16 and 24 above 8 bits get the 32-bit
// layout without alpha, so 15 is treated like 32.
sPXD3DPixelFormat _D3DDisplayFormat(Uint32 bits)
{
    if (bits <= 8)
    {
        sPXD3DPixelFormat f;
        f.flags = kPXD3DPixelRGB | kPXD3DPixelPalette8;
        f.bitCount = 8;
        return f;
    }
    if (bits == 16)
        return _D3DRGBFormat(16, 0, 0xf800, 0x7e0, 0x1f);
    if (bits == 24)
        return _D3DRGBFormat(24, 0, 0xff0000, 0xff00, 0xff);
    return _D3DRGBFormat(32, 0, 0xff0000, 0xff00, 0xff);
}

// The profile's depth wins under test; otherwise the desktop's own is used, with 32 when the query
// fails or reports 0.
Uint32 _D3DDesktopBits()
{
    if (gD3DHasProfile)
        return gD3DProfile.desktopBits;
    sPXDisplaySettings desktop;
    return PXGetDesktopDisplaySettings(desktop) && desktop.bitsPerPixel ? desktop.bitsPerPixel : 32;
}

// A format's channels, worked out once so that a whole frame converts without searching its
// masks at every pixel.
class cD3DChannels
{
public:
    // The plain flag needs the width as well as the masks: the 24-bit format has the same red,
    // green and blue masks, but its pixels take three bytes and cannot be copied as whole words.
    explicit cD3DChannels(const sPXD3DPixelFormat& f)
        : mAlpha(_Channel(f.alphaMask)), mRed(_Channel(f.redMask)), mGreen(_Channel(f.greenMask)),
          mBlue(_Channel(f.blueMask)),
          mbPlain32(f.bitCount == 32 && f.redMask == 0xff0000 && f.greenMask == 0xff00 &&
                    f.blueMask == 0xff && (f.alphaMask == 0 || f.alphaMask == 0xff000000))
    {
    }

    // Places a 0xAARRGGBB colour into a pixel of the format, channel by channel.
    Uint32 Pack(Uint32 argb) const
    {
        // With the masks 0xf800, 0x7e0 and 0x1f, the colour 0xFFFF8040 gives 0xf800 for red, 0x400
        // for green and 0x8 for blue, together 0xfc08. Low bits that do not fit are cut off, not
        // rounded.
        return _Place(mAlpha, argb >> 24) | _Place(mRed, (argb >> 16) & 0xff) |
               _Place(mGreen, (argb >> 8) & 0xff) | _Place(mBlue, argb & 0xff);
    }

    // A pixel of the format as 0xAARRGGBB; a format without alpha is opaque.
    Uint32 Unpack(Uint32 pixel) const
    {
        // The last argument is what a missing channel yields: 255 for alpha, 0 for a colour. Going
        // through a narrow format loses precision: 0xfc08 from the example in Pack comes back as
        // 0xFFFF8141, not 0xFFFF8040.
        return _Take(mAlpha, pixel, 255) << 24 | _Take(mRed, pixel, 0) << 16 |
               _Take(mGreen, pixel, 0) << 8 | _Take(mBlue, pixel, 0);
    }

    // 32-bit pixels laid out as 0xAARRGGBB or 0x00RRGGBB, which convert by one mask.
    bool IsPlain32() const { return mbPlain32; }
    // The fast paths for plain 32-bit pixels ask this to decide whether the top byte must be
    // cleared when reading a frame or set to opaque when writing one.
    bool HasAlpha() const { return mAlpha.mask != 0; }

private:
    // One channel's mask with the shifts derived from it. The defaults describe a channel that is
    // absent: a byte shifted right by 8 is 0.
    struct sChannel
    {
        Uint32 mask = 0;
        Uint32 shift = 0;
        Uint32 width = 0;
        // A byte placed into the channel: shifted right to the channel's width when it is
        // narrower, then left to its place (and widened when it is wider), with no test per
        // pixel. A channel that is not there takes nothing of the byte.
        Uint32 placeRight = 8;
        Uint32 placeLeft = 0;
    };

    // Works out where a mask starts and how many adjoining bits it has, then the two shifts _Place
    // needs. The mask 0x7e0 gives shift 5 and width 6, so a byte goes 2 to the right and then 5 to
    // the left.
    static sChannel _Channel(Uint32 mask)
    {
        sChannel c;
        c.mask = mask;
        // A mask of 0 has no lowest bit, and the search below would shift past the end of the
        // word.
        if (!mask)
            return c;
        while (!((mask >> c.shift) & 1))
            ++c.shift;
        // The bound of 32 comes first in the test, because shifting a 32-bit value by 32 is
        // undefined; it matters for a mask that reaches bit 31, such as 0xff000000.
        while (c.width + c.shift < 32 && ((mask >> (c.shift + c.width)) & 1))
            ++c.width;
        c.placeRight = c.width >= 8 ? 0 : 8 - c.width;
        // A channel wider than a byte takes the byte at its top: one of 10 bits gets it 2 places
        // above its lowest bit.
        c.placeLeft = c.shift + (c.width >= 8 ? c.width - 8 : 0);
        return c;
    }
    static Uint32 _Place(const sChannel& c, Uint32 byte)
    {
        // The mask trims whatever the shifts leave outside the channel.
        return ((byte >> c.placeRight) << c.placeLeft) & c.mask;
    }
    static Uint32 _Take(const sChannel& c, Uint32 pixel, Uint32 none)
    {
        if (!c.mask)
            return none;
        // Scales by the channel's largest value, so a full channel becomes exactly 255: in 5 bits,
        // 31 gives 255 and 16 gives 131, the fraction being dropped.
        return ((pixel & c.mask) >> c.shift) * 255 / (c.mask >> c.shift);
    }

    sChannel mAlpha, mRed, mGreen, mBlue;
    bool mbPlain32;
};

// For a single colour, such as a clear. It works the channels out anew at each call, so loops over
// pixels keep a cD3DChannels of their own instead.
Uint32 _D3DPackColor(const sPXD3DPixelFormat& f, Uint32 argb)
{
    return cD3DChannels(f).Pack(argb);
}

// The 0xAARRGGBB colour of every pixel value of a format of one or two bytes, made once per
// format: putting a whole frame back into OpenGL looks each pixel up instead of dividing per
// channel, which took a tenth of a running frame.
const std::vector<Uint32>& _D3DUnpackTable(const sPXD3DPixelFormat& f, Uint32 bytes)
{
    // Keyed by the pixel size and the four masks, since formats that agree in these unpack alike.
    // The entries of a std::map do not move, so a reference handed out stays valid when other
    // formats are added later.
    static std::map<std::array<Uint32, 5>, std::vector<Uint32>> tables;
    std::vector<Uint32>& table = tables[{bytes, f.alphaMask, f.redMask, f.greenMask, f.blueMask}];
    // The lookup above creates an empty table for a new format, and being empty is the sign that
    // it still has to be filled.
    if (table.empty())
    {
        const cD3DChannels channels(f);
        // 256 entries for one byte and 65536 for two. A third byte would already need 16 million,
        // so callers ask for a table for one or two bytes only.
        table.resize(size_t{1} << (8 * bytes));
        for (Uint32 pixel = 0; pixel < table.size(); ++pixel)
            table[pixel] = channels.Unpack(pixel);
    }
    return table;
}

// An image with its pixels in system memory, which a device may also draw into or hold in OpenGL.
// mbDrawn says the frame in OpenGL is newer than the memory, and mHolder says a device has the
// newest pixels in a copy; with neither, memory is current. Code that reads or changes the memory
// goes through Resolve or _Unhold first.
class cD3DLayerSurface : public cPXD3DSurface
{
public:
    cD3DLayerSurface(Uint32 caps, Uint32 width, Uint32 height, const sPXD3DPixelFormat& format)
        : mCaps(caps), mWidth(width), mHeight(height), mFormat(format)
    {
        // Compressed surfaces are sized in blocks of 4 x 4 pixels, with at least one block each
        // way: 64 x 64 in the 8-byte format has a pitch of 16 * 8 = 128 and 128 * 16 = 2048 bytes
        // in all. Their nonzero mLinearSize is what marks them as compressed everywhere else.
        if (format.flags & kPXD3DPixelFourCC)
        {
            const Uint32 blockBytes = format.fourCC == kD3DFourCCDXT1 ? 8 : 16;
            mPitch = std::max<Uint32>(1, width / 4) * blockBytes;
            mLinearSize = mPitch * std::max<Uint32>(1, height / 4);
            mPixels.assign(mLinearSize, 0);
        }
        else
        {
            // BytesPerPixel gives 4 for depth whatever the format says, so a 16-bit depth surface
            // 640 wide has a pitch of 2560.
            mPitch = width * BytesPerPixel();
            mPixels.assign(static_cast<size_t>(mPitch) * height, 0);
        }
        gD3DSurfaces.insert(this);
    }

    Uint32 GetWidth() const override { return mWidth; }
    Uint32 GetHeight() const override { return mHeight; }
    Uint32 GetCaps() const override { return mCaps; }
    const sPXD3DPixelFormat& GetPixelFormat() const override { return mFormat; }

    // Brings the whole surface up to date in memory before handing out the pointer, which costs a
    // full read of the frame after drawing. LockArea is the cheaper way when a part will do.
    PXD3DResult Lock(sPXD3DLockedRect& out, Uint32 flags) override
    {
        Resolve();
        return _Lock(out, flags);
    }

    // Reads just the given area from the frame. mbDrawn stays set, because the memory outside the
    // area is still behind the frame and a later full Lock has to fetch it.
    PXD3DResult LockArea(sPXD3DLockedRect& out, Uint32 flags, const sPXRect& area) override
    {
        _Unhold();
        // The read is skipped when the lock below is going to be refused anyway.
        if (mReadBack && mbDrawn && !mbLocked && !mbLost)
            mReadBack->ReadBack(this, &area);
        return _Lock(out, flags);
    }

    PXD3DResult Unlock() override
    {
        if (!mbLocked)
            return kPXD3DFail;
        mbLocked = false;
        // A successful lock counts as a change even if the caller just read, since nothing tells
        // the two apart; a texture made from this surface is then uploaded again at its next use.
        ++mVersion;
        return kPXD3DOk;
    }

    // Tries to copy within OpenGL first and otherwise works in memory: the source is brought up to
    // date, then this surface, then the pixels move by rows or by nearest sampling, and the result
    // goes back to the frame if a device draws here. A null rectangle means the whole surface. The
    // unnamed flags play no part.
    PXD3DResult Blt(const sPXRect* destination, cPXD3DSurface* source, const sPXRect* sourceRect,
                    Uint32) override
    {
        auto* from = static_cast<cD3DLayerSurface*>(source);
        if (from && _BltInOpenGL(destination, *from, sourceRect))
            return kPXD3DOk;
        // The source comes first because it may be this same surface: its drawn pixels are then in
        // memory before the step below can drop the mark that they exist.
        if (from)
            from->Resolve();
        // A copy over the whole surface needs none of the frame drawn there.
        if (destination && destination->left <= 0 && destination->top <= 0 &&
            destination->right >= static_cast<Sint32>(mWidth) &&
            destination->bottom >= static_cast<Sint32>(mHeight))
            mbDrawn = false;
        Resolve();
        // A missing source is answered in the same way as a lost one.
        if (mbLost || !from || from->mbLost)
            return kPXD3DSurfaceLost;
        // Bytes are moved without conversion, so both surfaces need the same pixel width, and
        // depth goes with depth. Compressed surfaces are refused because single pixels have no
        // address in them.
        if (from->mFormat.bitCount != mFormat.bitCount || from->IsDepth() != IsDepth() ||
            mLinearSize || from->mLinearSize)
            return kPXD3DFail;
        const sPXRect d = destination ? *destination : _Whole();
        const sPXRect s = sourceRect ? *sourceRect : from->_Whole();
        // The source rectangle has to lie within its surface, since the copy below reads it
        // unchecked. The destination may hang over the edges and is clipped in the loops.
        if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top ||
            s.left < 0 || s.top < 0 || s.right > static_cast<Sint32>(from->mWidth) ||
            s.bottom > static_cast<Sint32>(from->mHeight))
            return kPXD3DFail;
        const Uint32 bytes = BytesPerPixel();
        // Kept in 64 bits so that the products in the scaling below do not overflow.
        const Sint64 dw = d.right - d.left, dh = d.bottom - d.top;
        const Sint64 sw = s.right - s.left, sh = s.bottom - s.top;
        // An unscaled copy between two surfaces moves whole rows.
        const bool rows = dw == sw && dh == sh && from != this;
        // Clipping the destination moves the source start along with it: with d.left at -10 and
        // s.left at 0, the copy starts at column 0 here and column 10 of the source.
        const Sint64 left = std::max<Sint64>(0, d.left);
        const Sint64 right = std::min<Sint64>(d.right, mWidth);
        for (Sint64 y = std::max<Sint64>(0, d.top); y < std::min<Sint64>(d.bottom, mHeight); ++y)
        {
            if (rows)
            {
                // A rectangle wholly to one side leaves right at or below left, and the negative
                // difference would become a huge byte count.
                if (right > left)
                    std::memcpy(mPixels.data() + y * mPitch + left * bytes,
                                from->mPixels.data() + (s.top + y - d.top) * from->mPitch +
                                    (s.left + left - d.left) * bytes,
                                static_cast<size_t>(right - left) * bytes);
                continue;
            }
            // Nearest sampling, rounded down: two source rows stretched over four destination rows
            // are read as 0, 0, 1, 1. The position is taken from the unclipped rectangle, so
            // clipping does not shift the picture.
            const Sint64 sy = s.top + (y - d.top) * sh / dh;
            for (Sint64 x = std::max<Sint64>(0, d.left); x < std::min<Sint64>(d.right, mWidth); ++x)
            {
                const Sint64 sx = s.left + (x - d.left) * sw / dw;
                std::memcpy(&mPixels[y * mPitch + x * bytes],
                            &from->mPixels[sy * from->mPitch + sx * bytes], bytes);
            }
        }
        ++mVersion;
        // A frame OpenGL draws is read back from it before the next read: without this the copy
        // would be lost, and what was drawn there before would stay on the screen.
        if (mReadBack)
            mReadBack->WriteBack(this, d);
        // Reached for copies to the screen that _BltInOpenGL did not take, such as a scaled one or
        // one whose source frame has been read into memory since it was drawn.
        if (mCaps & kPXD3DSurfacePrimary)
        {
            ++gD3DPresents;
            if (from->mReadBack)
                from->mReadBack->SwapWindow();
        }
        return kPXD3DOk;
    }

    // Writes a value already in the surface's own pixel format into the clipped area. The copy
    // takes the value's first bytes in memory, which on a little-endian machine are its low ones:
    // two for a 16-bit surface, four for depth.
    PXD3DResult Fill(const sPXRect* destination, Uint32 value) override
    {
        _Unhold();
        // Resolve makes the memory the current state, so pixels outside the filled area must be
        // fetched before the fill and not left behind in the frame.
        Resolve();
        if (mbLost)
            return kPXD3DSurfaceLost;
        if (mLinearSize)
            return kPXD3DFail;
        ++mVersion;
        const sPXRect d = destination ? *destination : _Whole();
        const Uint32 bytes = BytesPerPixel();
        for (Sint64 y = std::max<Sint64>(0, d.top); y < std::min<Sint64>(d.bottom, mHeight); ++y)
            for (Sint64 x = std::max<Sint64>(0, d.left); x < std::min<Sint64>(d.right, mWidth); ++x)
                std::memcpy(&mPixels[y * mPitch + x * bytes], &value, bytes);
        if (mReadBack)
            mReadBack->WriteBack(this, d);
        return kPXD3DOk;
    }

    // Called on the front surface of a flip chain and shows the back buffer attached to it. A
    // frame still in OpenGL is shown by swapping the window; otherwise the two surfaces exchange
    // their memory.
    PXD3DResult Flip() override
    {
        if (mbLost)
            return kPXD3DSurfaceLost;
        if (!mAttached)
            return kPXD3DFail;
        // A frame OpenGL drew is shown by OpenGL and stays in its back buffer, where a lock of
        // the back buffer reads it: no whole frame is copied out and in again to be shown.
        if (mAttached->mReadBack && mAttached->mbDrawn)
        {
            ++gD3DPresents;
            mAttached->mReadBack->SwapWindow();
            return kPXD3DOk;
        }
        Resolve();
        mAttached->Resolve();
        // Exchanging the vectors costs the same at any size and leaves the caller's surface
        // pointers as they were; it is the contents that change places. It relies on both having
        // the same size and format, as CreateSurface builds a flip chain.
        mPixels.swap(mAttached->mPixels);
        ++gD3DPresents;
        if (mAttached->mReadBack)
            mAttached->mReadBack->SwapWindow();
        return kPXD3DOk;
    }

    bool IsLost() const override { return mbLost; }

    // Lifts the lost mark once the display is back. Nothing is redrawn or cleared here: the memory
    // was kept while the surface was lost, but a copy held in OpenGL at that time is gone.
    PXD3DResult Restore() override
    {
        if (gD3DDisplayLost)
            return kPXD3DSurfaceLost;
        mbLost = false;
        return kPXD3DOk;
    }

    // Gives out the next surface in the chain with a reference the caller has to release. On
    // failure the caller's pointer is not written.
    PXD3DResult GetAttachedSurface(Uint32, cPXD3DSurface** out) override
    {
        if (!mAttached)
            return kPXD3DFail;
        mAttached->AddRef();
        *out = mAttached;
        return kPXD3DOk;
    }

    // Keeps a reference to the depth surface. A device looks for it in its constructor, so a depth
    // surface attached afterwards is not tied to that device's read-back.
    PXD3DResult AttachDepth(cPXD3DSurface* depth) override
    {
        if (!depth || !(depth->GetCaps() & kPXD3DSurfaceZBuffer))
            return kPXD3DFail;
        // The new reference is taken before the old one is dropped: attaching the same surface
        // again could otherwise destroy it in between.
        depth->AddRef();
        if (mDepth)
            mDepth->Release();
        mDepth = depth;
        return kPXD3DOk;
    }

    PXD3DResult SetClipWindow(sPXWindow* window) override
    {
        mClipWindow = window;
        return kPXD3DOk;
    }

    // The pixels a device held in OpenGL back in memory, before the device goes.
    void LetGo() { _Unhold(); }
    // The copy a device holds is dropped unread, as lost pixels are not worth fetching. Forget
    // clears the device's side only, so mHolder is reset here.
    void MarkLost()
    {
        if (mHolder)
            mHolder->Forget(this);
        mHolder = nullptr;
        mbLost = true;
    }

    // The device drawing into this surface through OpenGL, or none.
    void SetReadBack(cD3DLayerReadBack* readBack)
    {
        // With a new device nothing has been drawn yet, so memory counts as current. Before
        // passing null, the caller has to Resolve, because clearing the mark gives up what is
        // still only in the frame.
        mReadBack = readBack;
        mbDrawn = false;
    }
    // Drawing into a target also draws into its depth buffer.
    void MarkDrawn()
    {
        // From here on the memory is behind the frame until Resolve reads it back.
        mbDrawn = true;
        if (mDepth)
            static_cast<cD3DLayerSurface*>(mDepth)->mbDrawn = true;
    }
    cD3DLayerSurface* GetDepth() const { return static_cast<cD3DLayerSurface*>(mDepth); }
    bool IsDepth() const { return (mCaps & kPXD3DSurfaceZBuffer) != 0; }
    // Depth is kept as OpenGL's 32-bit words whatever the format's width, so that a copy put
    // back compares exactly as what was drawn.
    Uint32 BytesPerPixel() const
    {
        // At least one byte, so that a format of fewer than 8 bits still gives a usable row
        // length.
        return IsDepth() ? 4 : std::max<Uint32>(1, mFormat.bitCount / 8);
    }
    // Makes the memory current, whether the newest pixels are in a held copy or in the drawn
    // frame; when they are in neither it does nothing. Afterwards memory is what counts, until the
    // next draw, clear or held copy.
    void Resolve()
    {
        _Unhold();
        if (mReadBack && mbDrawn)
        {
            mbDrawn = false;
            mReadBack->ReadBack(this, nullptr);
        }
    }
    // Hands out the memory as it stands, without resolving: the device's own read-back writes
    // through this pointer while Resolve is still running.
    Uint8* Pixels() { return mPixels.data(); }
    Uint32 Pitch() const { return mPitch; }
    Uint32 Version() const { return mVersion; }
    // The next smaller level of a mipmapped texture, or none.
    cD3DLayerSurface* NextLevel() const
    {
        // mAttached serves flip chains and mipmap chains alike, so the caps decide whether it is a
        // smaller level or a back buffer.
        return (mCaps & kPXD3DSurfaceMipmap) ? mAttached : nullptr;
    }
    // The versions of this level and every level below it: any upload into the chain changes it.
    Uint32 ChainVersion() const
    {
        // Versions start at 1 and only go up, so three fresh levels sum to 3 and an upload into
        // one of them makes 4. A fresh chain can therefore not match the 0 that stands for nothing
        // uploaded yet.
        Uint32 version = 0;
        for (const cD3DLayerSurface* level = this; level; level = level->NextLevel())
            version += level->mVersion;
        return version;
    }
    bool IsCompressed() const { return mLinearSize != 0; }
    // The OpenGL texture made from this surface in a context, and the contents it holds.
    GLuint glTexture = 0;
    // A texture name has a meaning in the context that made it, so this is compared before the
    // name is reused and looked up before it is deleted.
    sPXGLContext* glTextureContext = nullptr;
    // The ChainVersion at the last upload, with 0 when nothing was uploaded; a difference from the
    // present value triggers the next upload.
    Uint32 glTextureVersion = 0;
    // How many levels the last upload sent. Mipmap filtering is chosen when there is more than
    // one.
    Uint32 glTextureLevels = 0;

    // The chain below this surface: back buffers of a flip chain, the next mipmap level.
    void SetAttached(cD3DLayerSurface* next) { mAttached = next; }

protected:
    // Reached through Release when the last reference goes. The device is told first, so that it
    // does not keep a pointer to this surface in its list of held copies.
    ~cD3DLayerSurface() override
    {
        if (mHolder)
            mHolder->Forget(this);
        gD3DSurfaces.erase(this);
        const auto context = gD3DContexts.find(glTextureContext);
        // The texture is deleted with its own context current. If that context has left
        // gD3DContexts the name is left alone, since the same number could stand for another
        // texture elsewhere.
        if (glTexture && context != gD3DContexts.end() &&
            PXMakeGLContextCurrent(context->second, context->first))
            glDeleteTextures(1, &glTexture);
        // Drops the reference to the next surface, so that a whole chain goes with its first
        // surface unless somebody else still holds a part of it.
        if (mAttached)
            mAttached->Release();
        if (mDepth)
            mDepth->Release();
    }

private:
    // The held copy back into memory, before the memory is read or written.
    void _Unhold()
    {
        if (!mHolder)
            return;
        cD3DLayerReadBack* holder = mHolder;
        // Cleared before the call, so the surface already counts as living in memory while the
        // device fills that memory and forgets the copy.
        mHolder = nullptr;
        holder->Release(this);
    }

    // A copy at one size between the frame a device draws and a surface without a device of
    // its own, which OpenGL carries out on the frame and the surface's held copy alone.
    bool _BltInOpenGL(const sPXRect* destination, cD3DLayerSurface& from, const sPXRect* sourceRect)
    {
        // A false from this method leaves the flags and versions of both surfaces as they were,
        // and Blt goes on through memory.
        if (&from == this || mbLost || from.mbLost || mLinearSize || from.mLinearSize ||
            from.mFormat.bitCount != mFormat.bitCount || from.IsDepth() != IsDepth())
            return false;
        const sPXRect d = destination ? *destination : _Whole();
        const sPXRect s = sourceRect ? *sourceRect : from._Whole();
        // The two areas must be equal in size and lie wholly inside their surfaces: this path
        // neither scales nor clips and leaves both to the loops in Blt.
        if (d.right - d.left != s.right - s.left || d.bottom - d.top != s.bottom - s.top ||
            d.right <= d.left || d.bottom <= d.top || s.left < 0 || s.top < 0 || d.left < 0 ||
            d.top < 0 || s.right > static_cast<Sint32>(from.mWidth) ||
            s.bottom > static_cast<Sint32>(from.mHeight) || d.right > static_cast<Sint32>(mWidth) ||
            d.bottom > static_cast<Sint32>(mHeight))
            return false;
        // Shown: OpenGL shows the frame it drew, which stays in its back buffer.
        if ((mCaps & kPXD3DSurfacePrimary) && from.mReadBack && from.mbDrawn)
        {
            // No pixels move for this surface. The source keeps its drawn mark, so a lock of it
            // later still reads the frame from OpenGL.
            ++gD3DPresents;
            from.mReadBack->SwapWindow();
            return true;
        }
        // Saved from the frame: into the copy held already, or into a new one the area fills.
        const bool whole = d.left == 0 && d.top == 0 && d.right == static_cast<Sint32>(mWidth) &&
                           d.bottom == static_cast<Sint32>(mHeight);
        // A new copy must be filled entirely, as it starts without the pixels this surface has in
        // memory. A 100 x 100 corner saved into a 256 x 256 surface therefore goes through memory,
        // unless the same device already holds that surface's copy.
        if (from.mReadBack && from.mbDrawn && !mReadBack && !(mCaps & kPXD3DSurfacePrimary) &&
            (mHolder == from.mReadBack || (!mHolder && whole)))
        {
            if (!from.mReadBack->Hold(&from, this, s, d))
                return false;
            // From here the memory is out of date, and _Unhold fetches the pixels when somebody
            // needs them.
            mHolder = from.mReadBack;
            ++mVersion;
            return true;
        }
        // Put back into the frame from the copy its device holds.
        if (from.mHolder && from.mHolder == mReadBack && (mbDrawn || whole))
        {
            // Taken when the frame is already the newest state or is covered entirely. In the
            // remaining case the pixels outside the area are current in memory alone, and marking
            // the surface drawn would give them up.
            if (!mReadBack->PutBack(&from, this, s, d))
                return false;
            // The copy changed the frame and not the memory, so it counts like a draw.
            mbDrawn = true;
            ++mVersion;
            return true;
        }
        return false;
    }

    // The lock itself, once the pixels it shows are up to date.
    PXD3DResult _Lock(sPXD3DLockedRect& out, Uint32)
    {
        if (mbLost)
            return kPXD3DSurfaceLost;
        // One lock at a time, whichever of the two lock methods took it.
        if (mbLocked)
            return kPXD3DFail;
        mbLocked = true;
        // Points straight into the surface's own memory, so what the caller writes is in place at
        // once; Unlock merely records the change.
        out.bits = mPixels.data();
        out.pitch = static_cast<Sint32>(mPitch);
        out.linearSize = mLinearSize;
        return kPXD3DOk;
    }

    // Sets the right and bottom edges alone and relies on sPXRect starting with left and top at 0.
    sPXRect _Whole() const
    {
        sPXRect r;
        r.right = static_cast<Sint32>(mWidth);
        r.bottom = static_cast<Sint32>(mHeight);
        return r;
    }

    Uint32 mCaps;
    Uint32 mWidth;
    Uint32 mHeight;
    sPXD3DPixelFormat mFormat;
    Uint32 mPitch = 0;
    // The total bytes of a compressed surface, and 0 for the others; IsCompressed and the refusals
    // in Blt and Fill rest on that 0.
    Uint32 mLinearSize = 0;
    // Rows from the top down, the opposite of OpenGL's order, which is why each transfer in the
    // device turns them over.
    std::vector<Uint8> mPixels;
    bool mbLocked = false;
    bool mbLost = false;
    // The frame in OpenGL is newer than mPixels. Set by draws, clears and copies put back, and
    // cleared by Resolve.
    bool mbDrawn = false;
    // Starts at 1 because a texture version of 0 means that nothing has been uploaded.
    Uint32 mVersion = 1;
    // Set while this surface is the target of a device with a window, or its depth buffer. Not
    // owned: the device sets it back to null before it goes.
    cD3DLayerReadBack* mReadBack = nullptr;
    // The device holding this surface's pixels in OpenGL, its memory out of date meanwhile.
    cD3DLayerReadBack* mHolder = nullptr;
    // Owned: SetAttached takes over the reference the next surface was created with, and the
    // destructor releases it.
    cD3DLayerSurface* mAttached = nullptr;
    cPXD3DSurface* mDepth = nullptr;
    sPXWindow* mClipWindow = nullptr;
};

// Adds up the parts a vertex format names: position, normal, colour and one texture set make 12 +
// 12 + 4 + 8 = 36 bytes. Two texture sets take 16 instead of 8. A format with none of these parts
// gives 0, which CreateVertexBuffer refuses.
Uint32 _D3DVertexStride(Uint32 vertexFormat)
{
    Uint32 stride = 0;
    if (vertexFormat & kPXD3DVertexXYZ)
        stride += 12;
    if (vertexFormat & kPXD3DVertexNormal)
        stride += 12;
    if (vertexFormat & kPXD3DVertexDiffuse)
        stride += 4;
    if (vertexFormat & kPXD3DVertexTex2)
        stride += 16;
    else if (vertexFormat & kPXD3DVertexTex1)
        stride += 8;
    return stride;
}

// Vertices kept in system memory alone. Draws read them from there directly, so a write is seen by
// the next draw without any upload.
class cD3DLayerBuffer : public cPXD3DVertexBuffer
{
public:
    // The memory's size is computed from mStride, which works because members are initialised in
    // the order they are declared; mStride has to stay ahead of mMemory below.
    explicit cD3DLayerBuffer(const sPXD3DVertexBufferDesc& desc)
        : mDesc(desc), mStride(_D3DVertexStride(desc.vertexFormat)),
          mMemory(static_cast<size_t>(mStride) * desc.vertexCount)
    {
        gD3DBuffers.insert(this);
    }

    const sPXD3DVertexBufferDesc& GetDesc() const override { return mDesc; }
    Uint32 GetStride() const override { return mStride; }

    // Hands out the whole buffer from its start; the flags are not looked at. On failure the
    // caller's pointer is not written.
    PXD3DResult Lock(Uint32, void** out) override
    {
        if (mbLost)
            return kPXD3DSurfaceLost;
        if (mbLocked)
            return kPXD3DFail;
        mbLocked = true;
        *out = mMemory.data();
        return kPXD3DOk;
    }

    PXD3DResult Unlock() override
    {
        if (!mbLocked)
            return kPXD3DFail;
        // The lock is given up even if the buffer was lost in the meantime, and the loss is then
        // reported through the result.
        mbLocked = false;
        return mbLost ? kPXD3DSurfaceLost : kPXD3DOk;
    }

    // Nothing in this class takes the mark back, so after a loss the caller has to create a new
    // buffer.
    void MarkLost() { mbLost = true; }
    const Uint8* Memory() const { return mMemory.data(); }

protected:
    ~cD3DLayerBuffer() override { gD3DBuffers.erase(this); }

private:
    sPXD3DVertexBufferDesc mDesc;
    Uint32 mStride;
    std::vector<Uint8> mMemory;
    bool mbLocked = false;
    bool mbLost = false;
};

// Derives a device kind's caps from the test profile. The two hardware kinds add device flags, the
// RGB kind shares the remaining values without those flags, and the reference kind returns early
// with a default-constructed set.
sPXD3DDeviceCaps _D3DKindCaps(ePXD3DDeviceKind kind)
{
    sPXD3DDeviceCaps caps;
    const sPXD3DTestProfile& p = gD3DProfile;
    if (kind == kPXD3DDeviceHardware || kind == kPXD3DDeviceHardwareTnL)
    {
        if (p.hardwareRasterization)
            caps.deviceCaps |= kPXD3DDeviceHWRasterization;
        if (kind == kPXD3DDeviceHardwareTnL)
            caps.deviceCaps |= kPXD3DDeviceHWTransformAndLight;
    }
    if (kind == kPXD3DDeviceReference)
        return caps;
    caps.triangleRasterCaps = p.vertexFog ? kPXD3DRasterFogVertex : 0;
    caps.triangleTextureCaps = kPXD3DTexturePerspective;
    caps.stencilCaps = p.stencil ? 0xff : 0;
    caps.vertexProcessingCaps = p.vertexFog ? kPXD3DVertexProcessingFog : 0;
    caps.maxTextureBlendStages = p.textureStages;
    caps.maxSimultaneousTextures = p.simultaneousTextures;
    caps.maxActiveLights = p.maxLights;
    return caps;
}

// The OpenGL counterparts of the device's comparison and blend values, which run in the same
// order from 1.
constexpr GLenum kD3DGLBlend[11] = {GL_ZERO,
                                    GL_ONE,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_DST_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA_SATURATE};

// out = a x b, for row vectors.
void D3DMultiply(const float* a, const float* b, float (&out)[16])
{
    // Each element is a row of a times a column of b, the elements of a row lying next to each
    // other. out must not be a or b, since it is written while both are still being read.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

// Where a stage's texture coordinates come from when the vertices' own are not used.
struct sD3DTexCoordSource
{
    // Left false, At is not called and the draw uses the coordinates stored in the vertices, if
    // there are any.
    bool fromCamera = false;
    // Of the texture transform; none leaves the camera-space position as it is.
    Uint32 outputs = 0;
    // Whether At divides the first two outputs by the last one, as a perspective projection of a
    // texture needs.
    bool projected = false;
    // World times view for row vectors, so its translation sits in elements 12 to 14.
    float toCamera[16] = {};
    float texture[16] = {};

    void At(const float (&xyz)[3], float (&uv)[2]) const
    {
        // The position is taken with a fourth component of 1, which is why elements 12 to 15 are
        // added without a factor.
        float camera[4];
        for (int c = 0; c < 4; ++c)
            camera[c] = xyz[0] * toCamera[c] + xyz[1] * toCamera[4 + c] + xyz[2] * toCamera[8 + c] +
                        toCamera[12 + c];
        if (outputs == 0)
        {
            uv[0] = camera[0];
            uv[1] = camera[1];
            return;
        }
        // With 3 outputs, projected, and results of 2, 4 and 2, the coordinates become 1 and 2.
        // The test for at most 4 outputs keeps the index below within this array, and a divisor of
        // 0 leaves the values undivided.
        float out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = camera[0] * texture[c] + camera[1] * texture[4 + c] +
                     camera[2] * texture[8 + c] + camera[3] * texture[12 + c];
        // A projected transform divides by its last output.
        const float divisor = projected && outputs <= 4 ? out[outputs - 1] : 1.0f;
        uv[0] = divisor != 0.0f ? out[0] / divisor : out[0];
        uv[1] = divisor != 0.0f ? out[1] / divisor : out[1];
    }
};

// Indexed by the primitive type itself, with the first entry as filler. _Record refuses types
// outside the point list to the triangle fan before _GLDraw looks one up.
constexpr GLenum kD3DGLPrimitive[7] = {GL_POINTS,      GL_POINTS,    GL_LINES,
                                       GL_LINE_STRIP,  GL_TRIANGLES, GL_TRIANGLE_STRIP,
                                       GL_TRIANGLE_FAN};

GLenum _D3DGLCompare(Uint32 value)
{
    // OpenGL numbers its eight comparisons consecutively from GL_NEVER in the same order, so 1
    // becomes GL_NEVER and 4 becomes GL_LEQUAL. A value outside 1 to 8 becomes GL_ALWAYS.
    return GL_NEVER + (value >= 1 && value <= 8 ? value - 1 : 7);
}

// A device on a window draws with the window's OpenGL context into its back buffer, which the
// target surface reads back; without a window it only keeps its states and records its draws.
class cD3DLayerDevice : public cPXD3DDevice, public cD3DLayerReadBack
{
public:
    // Takes a reference to the target and sets the viewport to all of it. The link to the surfaces
    // is made last, once the context exists and is current. If any of that fails, mWindow stays
    // null and the device goes on without drawing through OpenGL.
    cD3DLayerDevice(ePXD3DDeviceKind kind, cPXD3DSurface* target, sPXWindow* window)
        : mCaps(_D3DKindCaps(kind)), mTarget(target)
    {
        mTarget->AddRef();
        mViewport.width = target->GetWidth();
        mViewport.height = target->GetHeight();
        if (window && !target->IsLost())
        {
            mContext = PXCreateGLContext(window);
            if (mContext && PXMakeGLContextCurrent(window, mContext))
            {
                // Listed so that a surface destroyed later can find the window to make this
                // context current and delete its texture.
                gD3DContexts[mContext] = window;
                mWindow = window;
                mFramebuffers.Load();
                static_cast<cD3DLayerSurface*>(mTarget)->SetReadBack(this);
                // The depth surface attached at this moment is the one tied to the device; its
                // reads and writes then go through OpenGL as well.
                if (cD3DLayerSurface* depth = static_cast<cD3DLayerSurface*>(mTarget)->GetDepth())
                    depth->SetReadBack(this);
            }
        }
    }

    void ReadBack(cD3DLayerSurface* surface, const sPXRect* area) override
    {
        if (_MakeCurrent(mWindow))
            _ReadInto(surface, area, 0);
    }

    // The pixels of a framebuffer (0: the window's) inside the area into the surface's memory.
    void _ReadInto(cD3DLayerSurface* surface, const sPXRect* area, GLuint framebuffer)
    {
        // Depth is read as a whole, even when an area is given. The held framebuffer is bound just
        // for the read, and 0 is bound again afterwards because the drawing code expects the
        // window's own.
        if (surface->IsDepth())
        {
            if (framebuffer)
                mFramebuffers.bind(GL_READ_FRAMEBUFFER, framebuffer);
            _ReadDepth(surface);
            if (framebuffer)
                mFramebuffers.bind(GL_READ_FRAMEBUFFER, 0);
            return;
        }
        const Sint32 width = static_cast<Sint32>(surface->GetWidth());
        const Sint32 height = static_cast<Sint32>(surface->GetHeight());
        // The area is clipped to the surface, so neither the read nor the rows written below reach
        // outside it.
        const Sint32 left = area ? std::max(area->left, 0) : 0;
        const Sint32 top = area ? std::max(area->top, 0) : 0;
        const Sint32 right = area ? std::min(area->right, width) : width;
        const Sint32 bottom = area ? std::min(area->bottom, height) : height;
        if (right <= left || bottom <= top)
            return;
        const Uint32 w = static_cast<Uint32>(right - left), h = static_cast<Uint32>(bottom - top);
        const Uint32* frame = _Scratch(static_cast<size_t>(w) * h);
        glFinish();
        if (framebuffer)
            mFramebuffers.bind(GL_READ_FRAMEBUFFER, framebuffer);
        // A held copy has its colour in the first attachment, while the window's frame is drawn in
        // its back buffer.
        glReadBuffer(framebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
        // Pixel store settings belong to the context and keep their last values, so they are set
        // before each transfer. A row length of 0 means rows packed without gaps.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        // OpenGL counts rows from the bottom: for rows 100 to 200 of a surface 480 high, the read
        // starts at 480 - 200 = 280. On a little-endian machine GL_BGRA bytes form 0xAARRGGBB
        // words, the form cD3DChannels takes.
        glReadPixels(left, height - bottom, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                     GL_BGRA, GL_UNSIGNED_BYTE, mScratch.data());
        gD3DMovedPixels += static_cast<Uint64>(w) * h;
        if (framebuffer)
        {
            mFramebuffers.bind(GL_READ_FRAMEBUFFER, 0);
            glReadBuffer(GL_BACK);
        }
        const sPXD3DPixelFormat& f = surface->GetPixelFormat();
        const cD3DChannels channels(f);
        const Uint32 bytes = std::max<Uint32>(1, f.bitCount / 8);
        for (Uint32 y = 0; y < h; ++y)
        {
            // OpenGL's rows run from the bottom up.
            const Uint32* from = frame + static_cast<size_t>(h - 1 - y) * w;
            Uint8* to = surface->Pixels() + static_cast<size_t>(top + y) * surface->Pitch() +
                        static_cast<size_t>(left) * bytes;
            if (channels.IsPlain32())
            {
                std::memcpy(to, from, static_cast<size_t>(w) * 4);
                // A format without alpha keeps its top byte 0, whereas OpenGL delivers the frame's
                // alpha there.
                if (!channels.HasAlpha())
                    for (Uint32 x = 0; x < w; ++x)
                        to[x * 4 + 3] = 0;
                continue;
            }
            if (bytes == 2)
            {
                for (Uint32 x = 0; x < w; ++x)
                {
                    const Uint32 pixel = channels.Pack(from[x]);
                    std::memcpy(to + x * 2, &pixel, 2);
                }
                continue;
            }
            // The widths not handled above, such as 24-bit pixels, of which three bytes are
            // stored.
            for (Uint32 x = 0; x < w; ++x)
            {
                const Uint32 pixel = channels.Pack(from[x]);
                std::memcpy(to + x * bytes, &pixel, bytes);
            }
        }
    }

    // The reverse of ReadBack: turns the area's pixels into 0xAARRGGBB words and draws them over
    // the frame. Blt and Fill call it after changing memory that was resolved first, so afterwards
    // memory and frame agree in the area and no drawn mark is needed.
    void WriteBack(cD3DLayerSurface* surface, const sPXRect& area) override
    {
        const Sint32 width = static_cast<Sint32>(surface->GetWidth());
        const Sint32 height = static_cast<Sint32>(surface->GetHeight());
        const Sint32 left = std::max(area.left, 0), top = std::max(area.top, 0);
        const Sint32 right = std::min(area.right, width), bottom = std::min(area.bottom, height);
        if (right <= left || bottom <= top || !_MakeCurrent(mWindow))
            return;
        const Uint32 w = static_cast<Uint32>(right - left), h = static_cast<Uint32>(bottom - top);
        if (surface->IsDepth())
        {
            _WriteDepth(surface, left, top, w, h);
            return;
        }
        const sPXD3DPixelFormat& f = surface->GetPixelFormat();
        const cD3DChannels channels(f);
        const Uint32 bytes = std::max<Uint32>(1, f.bitCount / 8);
        Uint32* rows = _Scratch(static_cast<size_t>(w) * h);
        // Pixels of one or two bytes are looked up in the shared table; wider ones that are not
        // plain have none and are unpacked one by one.
        const std::vector<Uint32>* table =
            !channels.IsPlain32() && bytes <= 2 ? &_D3DUnpackTable(f, bytes) : nullptr;
        for (Uint32 y = 0; y < h; ++y)
        {
            const Uint8* from = surface->Pixels() +
                                static_cast<size_t>(top + y) * surface->Pitch() +
                                static_cast<size_t>(left) * bytes;
            // OpenGL's rows run from the bottom up.
            Uint32* to = rows + static_cast<size_t>(h - 1 - y) * w;
            if (channels.IsPlain32())
            {
                std::memcpy(to, from, static_cast<size_t>(w) * 4);
                // glDrawPixels writes the alpha as well, so a format without alpha is made opaque
                // here and does not store the unused byte.
                if (!channels.HasAlpha())
                    for (Uint32 x = 0; x < w; ++x)
                        to[x] |= 0xff000000u;
                continue;
            }
            if (bytes == 2)
            {
                for (Uint32 x = 0; x < w; ++x)
                {
                    Uint16 pixel = 0;
                    std::memcpy(&pixel, from + static_cast<size_t>(x) * 2, 2);
                    to[x] = (*table)[pixel];
                }
                continue;
            }
            for (Uint32 x = 0; x < w; ++x)
            {
                Uint32 pixel = 0;
                std::memcpy(&pixel, from + static_cast<size_t>(x) * bytes, bytes);
                to[x] = table ? (*table)[pixel] : channels.Unpack(pixel);
            }
        }
        // The pixels replace what is there, untouched by the drawing state of the frame.
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT |
                     GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
        // glDrawPixels sends its pixels through texturing, fog and the fragment tests like any
        // other drawing. Whatever the last draw left switched on would tint, blend or discard
        // them.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // Together with the viewport over the whole surface, this makes one unit one pixel,
        // counted from the bottom left.
        glOrtho(0, width, 0, height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // OpenGL discards the whole drawing when the raster position falls outside the view. The
        // clipping above keeps left below the width and bottom at most the height, so the position
        // lies inside.
        glRasterPos2i(left, height - bottom);
        glPixelZoom(1.0f, 1.0f);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glDrawPixels(static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE,
                     rows);
        gD3DMovedPixels += static_cast<Uint64>(w) * h;
        // The attribute stack does not save matrices, so both are popped by hand, the modelview
        // matrix first because it is the current one. glPopAttrib then brings back the matrix mode
        // along with the other states.
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glPopAttrib();
    }

    // The depth OpenGL drew, row by row from the top as the surface keeps it.
    void _ReadDepth(cD3DLayerSurface* surface)
    {
        const Uint32 w = surface->GetWidth(), h = surface->GetHeight();
        Uint32* frame = _Scratch(static_cast<size_t>(w) * h);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        // OpenGL scales depth to the full 32-bit range whatever the buffer's own width, which is
        // the form the surface stores.
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, frame);
        gD3DMovedPixels += static_cast<Uint64>(w) * h;
        // Turns the rows over while copying. Depth rows hold 4 bytes a pixel, so width times 4
        // fills exactly one row of the surface.
        for (Uint32 y = 0; y < h; ++y)
            std::memcpy(surface->Pixels() + static_cast<size_t>(y) * surface->Pitch(),
                        frame + static_cast<size_t>(h - 1 - y) * w, static_cast<size_t>(w) * 4);
    }

    // Puts the depth of the area back into OpenGL's depth buffer, leaving the colours alone.
    void _WriteDepth(cD3DLayerSurface* surface, Sint32 left, Sint32 top, Uint32 w, Uint32 h)
    {
        const Sint32 width = static_cast<Sint32>(surface->GetWidth());
        const Sint32 height = static_cast<Sint32>(surface->GetHeight());
        Uint32* rows = _Scratch(static_cast<size_t>(w) * h);
        for (Uint32 y = 0; y < h; ++y)
            std::memcpy(rows + static_cast<size_t>(h - 1 - y) * w,
                        surface->Pixels() + static_cast<size_t>(top + y) * surface->Pitch() +
                            static_cast<size_t>(left) * 4,
                        static_cast<size_t>(w) * 4);
        // Saves the depth state as well, because the comparison and the depth mask are changed
        // below.
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT |
                     GL_TRANSFORM_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        // Drawing depth pixels also produces a colour for each, taken from the current raster
        // colour; the closed mask keeps it off the picture.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // OpenGL writes no depth while the depth test is off, so the test is switched on with a
        // comparison that lets each value through.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, width, 0, height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // The lower edge of the area, counted from the bottom: an area at row 100 and 50 high in a
        // surface of 480 starts at 330.
        glRasterPos2i(left, height - (top + static_cast<Sint32>(h)));
        glPixelZoom(1.0f, 1.0f);
        // Any other scale or bias would change the values on their way in, and they would no
        // longer compare equal to what was drawn.
        glPixelTransferf(GL_DEPTH_SCALE, 1.0f);
        glPixelTransferf(GL_DEPTH_BIAS, 0.0f);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glDrawPixels(static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, rows);
        gD3DMovedPixels += static_cast<Uint64>(w) * h;
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glPopAttrib();
    }

    // Shows the window's back buffer. Without a usable context nothing happens, though the caller
    // has already counted the present.
    void SwapWindow() override
    {
        if (_MakeCurrent(mWindow))
            PXSwapGLBuffers(mWindow);
    }

    // Saves an area of the window's frame into the surface's own framebuffer, which is made on the
    // first call. It returns false when the context lacks the framebuffer functions or the
    // framebuffer cannot be made.
    bool Hold(cD3DLayerSurface* frame, cD3DLayerSurface* held, const sPXRect& from,
              const sPXRect& to) override
    {
        if (!_MakeCurrent(mWindow) || !mFramebuffers.ok)
            return false;
        const GLuint framebuffer = _HeldFramebuffer(held);
        // A framebuffer of 0 means failure here. It is also the window's own number, so blitting
        // to it would write into the frame instead of a copy.
        return framebuffer && _Blit(0, frame->GetHeight(), from, framebuffer, held->GetHeight(), to,
                                    held->IsDepth());
    }

    // The reverse of Hold. The copy stays in mHeld and can be put back again, as when a saved
    // background is restored under something that moves.
    bool PutBack(cD3DLayerSurface* held, cD3DLayerSurface* frame, const sPXRect& from,
                 const sPXRect& to) override
    {
        const auto it = mHeld.find(held);
        if (it == mHeld.end() || !_MakeCurrent(mWindow))
            return false;
        return _Blit(it->second.framebuffer, held->GetHeight(), from, 0, frame->GetHeight(), to,
                     held->IsDepth());
    }

    // Reads the whole copy into the surface's memory, then frees it. Called from the surface's
    // _Unhold, which has already cleared its pointer to this device.
    void Release(cD3DLayerSurface* held) override
    {
        const auto it = mHeld.find(held);
        if (it != mHeld.end() && _MakeCurrent(mWindow))
            _ReadInto(held, nullptr, it->second.framebuffer);
        Forget(held);
    }

    // Frees a copy's OpenGL objects and its entry; a surface without an entry is ignored. The
    // entry goes even if the context cannot be made current, so the map does not keep a surface
    // that may be about to die.
    void Forget(cD3DLayerSurface* held) override
    {
        const auto it = mHeld.find(held);
        if (it == mHeld.end())
            return;
        if (_MakeCurrent(mWindow))
        {
            mFramebuffers.deleteFramebuffers(1, &it->second.framebuffer);
            mFramebuffers.deleteRenderbuffers(1, &it->second.renderbuffer);
        }
        mHeld.erase(it);
    }

    // The framebuffer holding a surface's copy, made at the surface's size on first use: the
    // colour in bytes as the window keeps them, the depth in the window's own depth format
    // (a depth copy between framebuffers needs the same format on both sides).
    GLuint _HeldFramebuffer(cD3DLayerSurface* held)
    {
        const auto it = mHeld.find(held);
        if (it != mHeld.end())
            return it->second.framebuffer;
        GLenum format = GL_RGBA8, attachment = GL_COLOR_ATTACHMENT0;
        if (held->IsDepth())
        {
            // These describe the framebuffer bound now, which is the window's, so they must be
            // asked before the new one is bound.
            GLint depthBits = 0, stencilBits = 0;
            glGetIntegerv(GL_DEPTH_BITS, &depthBits);
            glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
            if (stencilBits > 0)
            {
                // A window with stencil bits is matched by a format that packs depth and stencil
                // together, attached at the point meant for both.
                format = GL_DEPTH24_STENCIL8;
                attachment = GL_DEPTH_STENCIL_ATTACHMENT;
            }
            else
            {
                format = depthBits >= 32   ? GL_DEPTH_COMPONENT32
                         : depthBits >= 24 ? GL_DEPTH_COMPONENT24
                                           : GL_DEPTH_COMPONENT16;
                attachment = GL_DEPTH_ATTACHMENT;
            }
        }
        sD3DHeld made;
        mFramebuffers.genRenderbuffers(1, &made.renderbuffer);
        mFramebuffers.bindRenderbuffer(GL_RENDERBUFFER, made.renderbuffer);
        mFramebuffers.renderbufferStorage(GL_RENDERBUFFER, format,
                                          static_cast<GLsizei>(held->GetWidth()),
                                          static_cast<GLsizei>(held->GetHeight()));
        mFramebuffers.bindRenderbuffer(GL_RENDERBUFFER, 0);
        mFramebuffers.genFramebuffers(1, &made.framebuffer);
        mFramebuffers.bind(GL_FRAMEBUFFER, made.framebuffer);
        mFramebuffers.framebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER,
                                              made.renderbuffer);
        if (held->IsDepth())
        {
            // A framebuffer without a colour attachment is incomplete in older OpenGL unless it
            // neither draws to nor reads from one. The setting belongs to the framebuffer bound
            // here and leaves the window's alone.
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
        }
        const bool complete = mFramebuffers.checkStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The window's framebuffer is bound again before the outcome is looked at, so that a
        // failure also leaves it in place for drawing.
        mFramebuffers.bind(GL_FRAMEBUFFER, 0);
        // Storage that could not be allocated is reported through glGetError. On failure nothing
        // is entered in mHeld, and a later Hold tries again.
        if (!complete || glGetError() != GL_NO_ERROR)
        {
            mFramebuffers.deleteFramebuffers(1, &made.framebuffer);
            mFramebuffers.deleteRenderbuffers(1, &made.renderbuffer);
            return 0;
        }
        mHeld[held] = made;
        return made.framebuffer;
    }

    // One area of a framebuffer onto an area of the same size of another, rows counted from the
    // top as the surfaces count them; the drawing state of the frame plays no part.
    bool _Blit(GLuint source, Uint32 sourceHeight, const sPXRect& from, GLuint destination,
               Uint32 destinationHeight, const sPXRect& to, bool depth)
    {
        glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The scissor rectangle also limits copies between framebuffers, and _GLViewport leaves it
        // at the last viewport.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        mFramebuffers.bind(GL_READ_FRAMEBUFFER, source);
        mFramebuffers.bind(GL_DRAW_FRAMEBUFFER, destination);
        const GLint sh = static_cast<GLint>(sourceHeight),
                    dh = static_cast<GLint>(destinationHeight);
        // Both areas are turned to rows from the bottom: in a height of 480, rows 10 to 50 become
        // 430 to 470. Depth can be copied with GL_NEAREST alone, and at equal sizes the filter
        // changes nothing.
        mFramebuffers.blit(from.left, sh - from.bottom, from.right, sh - from.top, to.left,
                           dh - to.bottom, to.right, dh - to.top,
                           depth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // GL_FRAMEBUFFER sets the reading and the drawing side together, so this undoes both binds
        // above.
        mFramebuffers.bind(GL_FRAMEBUFFER, 0);
        glPopAttrib();
        return glGetError() == GL_NO_ERROR;
    }

    PXD3DResult GetCaps(sPXD3DDeviceCaps& out) override
    {
        out = mCaps;
        return kPXD3DOk;
    }

    // Lists the palette format first, then the 16, 24 and 32-bit layouts, and the compressed ones
    // when the profile has them. A lost target is reported before the caller's list is touched.
    PXD3DResult EnumTextureFormats(std::vector<sPXD3DPixelFormat>& out) override
    {
        if (mTarget->IsLost())
            return kPXD3DSurfaceLost;
        out.clear();
        sPXD3DPixelFormat palette;
        palette.flags = kPXD3DPixelRGB | kPXD3DPixelPalette8;
        palette.bitCount = 8;
        out.push_back(palette);
        out.push_back(_D3DRGBFormat(16, 0, 0xf800, 0x7e0, 0x1f));
        out.push_back(_D3DRGBFormat(16, 0, 0x7c00, 0x3e0, 0x1f));
        out.push_back(_D3DRGBFormat(16, 0x8000, 0x7c00, 0x3e0, 0x1f));
        out.push_back(_D3DRGBFormat(16, 0xf000, 0xf00, 0xf0, 0xf));
        out.push_back(_D3DRGBFormat(24, 0, 0xff0000, 0xff00, 0xff));
        out.push_back(_D3DRGBFormat(32, 0, 0xff0000, 0xff00, 0xff));
        out.push_back(_D3DRGBFormat(32, 0xff000000, 0xff0000, 0xff00, 0xff));
        // The five formats differ in their last character alone, which the loop counts from '1' to
        // '5'.
        if (gD3DProfile.dxtFormats)
            for (char digit = '1'; digit <= '5'; ++digit)
            {
                sPXD3DPixelFormat f;
                f.flags = kPXD3DPixelFourCC;
                f.fourCC = PXD3DFourCC('D', 'X', 'T', digit);
                out.push_back(f);
            }
        return kPXD3DOk;
    }

    PXD3DResult BeginScene() override
    {
        if (mTarget->IsLost())
            return kPXD3DSurfaceLost;
        if (mbInScene)
            return kPXD3DSceneOpen;
        mbInScene = true;
        return kPXD3DOk;
    }

    PXD3DResult EndScene() override
    {
        if (!mbInScene)
            return kPXD3DSceneNotOpen;
        // The scene is closed even if the target was lost during it; otherwise the first
        // BeginScene after a Restore would be refused as already open.
        mbInScene = false;
        return mTarget->IsLost() ? kPXD3DSurfaceLost : kPXD3DOk;
    }

    PXD3DResult GetRenderTarget(cPXD3DSurface** out) override
    {
        // The reference is for the caller, who has to release it.
        mTarget->AddRef();
        *out = mTarget;
        return kPXD3DOk;
    }

    // With a window, OpenGL clears the chosen buffers inside the viewport. Without one, just the
    // colour is filled in the target's memory, and the depth and stencil flags have no effect
    // beyond being noted.
    PXD3DResult Clear(Uint32 flags, Uint32 color, float z, Uint32 stencil) override
    {
        if (mTarget->IsLost())
            return kPXD3DSurfaceLost;
        gD3DLastClear = flags;
        if (mWindow && _MakeCurrent(mWindow))
        {
            _GLViewport();
            // glClear ignores the viewport but obeys the scissor rectangle, which _GLViewport has
            // just set to the same area.
            glEnable(GL_SCISSOR_TEST);
            // glClear also obeys the write masks. A draw with depth writing switched off leaves
            // the depth mask closed, and the depth would then stay as it was.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthMask(GL_TRUE);
            glClearColor(((color >> 16) & 0xff) / 255.0f, ((color >> 8) & 0xff) / 255.0f,
                         (color & 0xff) / 255.0f, (color >> 24) / 255.0f);
            glClearDepth(z);
            glClearStencil(static_cast<GLint>(stencil));
            glClear(((flags & kPXD3DClearTarget) ? GL_COLOR_BUFFER_BIT : 0) |
                    ((flags & kPXD3DClearZBuffer) ? GL_DEPTH_BUFFER_BIT : 0) |
                    ((flags & kPXD3DClearStencil) ? GL_STENCIL_BUFFER_BIT : 0));
            glDisable(GL_SCISSOR_TEST);
            static_cast<cD3DLayerSurface*>(mTarget)->MarkDrawn();
            return kPXD3DOk;
        }
        if (flags & kPXD3DClearTarget)
        {
            sPXRect r;
            r.left = static_cast<Sint32>(mViewport.x);
            r.top = static_cast<Sint32>(mViewport.y);
            r.right = static_cast<Sint32>(mViewport.x + mViewport.width);
            r.bottom = static_cast<Sint32>(mViewport.y + mViewport.height);
            // The colour arrives as 0xAARRGGBB and has to be packed, as Fill writes its value
            // unchanged.
            return mTarget->Fill(&r, _D3DPackColor(mTarget->GetPixelFormat(), color));
        }
        return kPXD3DOk;
    }

    PXD3DResult SetTransform(Uint32 state, const float* matrix) override
    {
        // Takes a copy of 16 floats, so the caller's array need not outlive the call.
        std::copy(matrix, matrix + 16, mTransforms[state].begin());
        return kPXD3DOk;
    }

    PXD3DResult GetTransform(Uint32 state, float* matrix) override
    {
        const auto it = mTransforms.find(state);
        // A transform that was not set is an error here, although drawing treats it as the
        // identity.
        if (it == mTransforms.end())
            return kPXD3DFail;
        std::copy(it->second.begin(), it->second.end(), matrix);
        return kPXD3DOk;
    }

    PXD3DResult SetViewport(const sPXD3DViewport& viewport) override
    {
        // The viewport has to fit within the target. A refused one leaves the former viewport in
        // force.
        if (viewport.x + viewport.width > mTarget->GetWidth() ||
            viewport.y + viewport.height > mTarget->GetHeight())
            return kPXD3DFail;
        mViewport = viewport;
        return kPXD3DOk;
    }

    PXD3DResult GetViewport(sPXD3DViewport& out) override
    {
        out = mViewport;
        return kPXD3DOk;
    }

    PXD3DResult SetMaterial(const sPXD3DMaterial& material) override
    {
        mMaterial = material;
        return kPXD3DOk;
    }

    PXD3DResult GetMaterial(sPXD3DMaterial& out) override
    {
        out = mMaterial;
        return kPXD3DOk;
    }

    PXD3DResult SetLight(Uint32 index, const sPXD3DLight& light) override
    {
        mLights[index] = light;
        return kPXD3DOk;
    }

    PXD3DResult GetLight(Uint32 index, sPXD3DLight& out) override
    {
        const auto it = mLights.find(index);
        if (it == mLights.end())
            return kPXD3DFail;
        out = it->second;
        return kPXD3DOk;
    }

    PXD3DResult LightEnable(Uint32 index, bool on) override
    {
        mLightsOn[index] = on;
        return kPXD3DOk;
    }

    PXD3DResult GetLightEnable(Uint32 index, bool& out) override
    {
        // A light that was not switched on or off before reads as off.
        out = mLightsOn[index];
        return kPXD3DOk;
    }

    PXD3DResult SetRenderState(Uint32 state, Uint32 value) override
    {
        mStates[state] = value;
        return kPXD3DOk;
    }

    PXD3DResult GetRenderState(Uint32 state, Uint32& out) override
    {
        out = mStates[state];
        return kPXD3DOk;
    }

    PXD3DResult SetTexture(Uint32 stage, cPXD3DSurface* texture) override
    {
        // The new texture gets its reference before the old one is released, so setting the same
        // texture again cannot destroy it. Null empties the stage.
        if (texture)
            texture->AddRef();
        cPXD3DSurface*& slot = mTextures[stage];
        if (slot)
            slot->Release();
        slot = texture;
        return kPXD3DOk;
    }

    PXD3DResult GetTexture(Uint32 stage, cPXD3DSurface** out) override
    {
        cPXD3DSurface* texture = mTextures[stage];
        // An empty stage gives null and still succeeds; a texture comes with a reference for the
        // caller.
        if (texture)
            texture->AddRef();
        *out = texture;
        return kPXD3DOk;
    }

    PXD3DResult SetTextureStageState(Uint32 stage, Uint32 state, Uint32 value) override
    {
        // The stage sits above bit 16 and the state below it: state 5 of stage 1 is stored under
        // 0x10005. For stage 0 the key equals the state's own number, which the lookups for
        // drawing rely on.
        mStageStates[stage << 16 | state] = value;
        return kPXD3DOk;
    }

    PXD3DResult GetTextureStageState(Uint32 stage, Uint32 state, Uint32& out) override
    {
        out = mStageStates[stage << 16 | state];
        return kPXD3DOk;
    }

    // The pattern the draw methods share: _Record checks the draw and perhaps keeps it, _GLDraw
    // does nothing if that failed, and the caller gets the result of the check. Here the stride
    // follows from the vertex format.
    PXD3DResult DrawPrimitive(Uint32 type, Uint32 vertexFormat, const void* vertices,
                              Uint32 vertexCount) override
    {
        const PXD3DResult result = _Record(type, 0, vertexCount, nullptr, 0, false, false);
        _GLDraw(result, type, vertexFormat, vertices, _D3DVertexStride(vertexFormat), vertexCount,
                nullptr, 0);
        return result;
    }

    PXD3DResult DrawIndexedPrimitive(Uint32 type, Uint32 vertexFormat, const void* vertices,
                                     Uint32 vertexCount, const Uint16* indices,
                                     Uint32 indexCount) override
    {
        const PXD3DResult result = _Record(type, 0, vertexCount, indices, indexCount, false, false);
        _GLDraw(result, type, vertexFormat, vertices, _D3DVertexStride(vertexFormat), vertexCount,
                indices, indexCount);
        return result;
    }

    // The caller gives the distance between vertices. The offsets within a vertex still come from
    // the format, so extra bytes may follow the known parts.
    PXD3DResult DrawPrimitiveStrided(Uint32 type, Uint32 vertexFormat, const void* vertices,
                                     Uint32 stride, Uint32 vertexCount) override
    {
        const PXD3DResult result = _Record(type, 0, vertexCount, nullptr, 0, false, true);
        _GLDraw(result, type, vertexFormat, vertices, stride, vertexCount, nullptr, 0);
        return result;
    }

    PXD3DResult DrawIndexedPrimitiveStrided(Uint32 type, Uint32 vertexFormat, const void* vertices,
                                            Uint32 stride, Uint32 vertexCount,
                                            const Uint16* indices, Uint32 indexCount) override
    {
        const PXD3DResult result = _Record(type, 0, vertexCount, indices, indexCount, false, true);
        _GLDraw(result, type, vertexFormat, vertices, stride, vertexCount, indices, indexCount);
        return result;
    }

    PXD3DResult DrawPrimitiveVB(Uint32 type, cPXD3DVertexBuffer* buffer, Uint32 start,
                                Uint32 vertexCount) override
    {
        // The range is checked against the buffer's size before anything is recorded or a pointer
        // into its memory is formed.
        if (!buffer || start + vertexCount > buffer->GetDesc().vertexCount)
            return kPXD3DFail;
        const PXD3DResult result = _Record(type, start, vertexCount, nullptr, 0, true, false);
        _GLDrawBuffer(result, type, buffer, start, vertexCount, nullptr, 0);
        return result;
    }

    // Indices count from start, not from the beginning of the buffer: with start at 100, index 0
    // is the buffer's vertex 100.
    PXD3DResult DrawIndexedPrimitiveVB(Uint32 type, cPXD3DVertexBuffer* buffer, Uint32 start,
                                       Uint32 vertexCount, const Uint16* indices,
                                       Uint32 indexCount) override
    {
        if (!buffer || start + vertexCount > buffer->GetDesc().vertexCount)
            return kPXD3DFail;
        const PXD3DResult result =
            _Record(type, start, vertexCount, indices, indexCount, true, false);
        _GLDrawBuffer(result, type, buffer, start, vertexCount, indices, indexCount);
        return result;
    }

    PXD3DResult ValidateDevice(Uint32& passes) override
    {
        passes = 1;
        return kPXD3DOk;
    }

protected:
    // The order matters: held copies and the drawn frame are read into memory while the context
    // still works, then the surfaces are cut loose, then the references go, and the context goes
    // last.
    ~cD3DLayerDevice() override
    {
        auto* target = static_cast<cD3DLayerSurface*>(mTarget);
        while (!mHeld.empty())
        {
            cD3DLayerSurface* held = mHeld.begin()->first;
            // LetGo leads through the surface back to Release, which reads the copy and erases its
            // entry. Forget then removes an entry that LetGo left in place, so the map shrinks at
            // each turn and the loop ends.
            held->LetGo();
            Forget(held);
        }
        if (mWindow)
        {
            // Has to come before SetReadBack(nullptr), which clears the drawn mark and the way
            // back to this device.
            target->Resolve();
            target->SetReadBack(nullptr);
            if (cD3DLayerSurface* depth = target->GetDepth())
            {
                depth->Resolve();
                depth->SetReadBack(nullptr);
            }
        }
        // If this drops a texture's last reference, its destructor makes this context current to
        // delete the OpenGL texture, so the context must still be listed at this point.
        for (auto& [stage, texture] : mTextures)
            if (texture)
                texture->Release();
        mTarget->Release();
        if (mContext)
        {
            // Taken off the list before it is deleted, so surfaces that outlive the device do not
            // try to use it. It is also made not current first.
            gD3DContexts.erase(mContext);
            PXMakeGLContextCurrent(nullptr, nullptr);
            PXDeleteGLContext(mContext);
        }
    }

private:
    // Room for one frame's pixels in OpenGL's row order, kept between reads and writes: a frame
    // is read back at every present, and clearing a new buffer each time cost as much as the copy.
    Uint32* _Scratch(size_t count)
    {
        // Grows and does not shrink. The contents are whatever the last user left, and a larger
        // request may move the buffer, so a pointer from here is good until the next call.
        if (mScratch.size() < count)
            mScratch.resize(count);
        return mScratch.data();
    }

    // Goes before the device's OpenGL work. It is also false for a device without a window, which
    // lets callers skip the work in that case.
    bool _MakeCurrent(sPXWindow* window)
    {
        // Other drivers' contexts may have been made current since.
        return window && mContext && PXMakeGLContextCurrent(window, mContext);
    }

    void _GLViewport()
    {
        const GLint height = static_cast<GLint>(mTarget->GetHeight());
        // OpenGL measures from the bottom: a viewport 100 high at the top of a target of 480
        // starts at 480 - 100 = 380.
        const GLint y = height - static_cast<GLint>(mViewport.y + mViewport.height);
        glViewport(static_cast<GLint>(mViewport.x), y, static_cast<GLsizei>(mViewport.width),
                   static_cast<GLsizei>(mViewport.height));
        // Sets the rectangle but does not switch the scissor test on; Clear does that for itself.
        glScissor(static_cast<GLint>(mViewport.x), y, static_cast<GLsizei>(mViewport.width),
                  static_cast<GLsizei>(mViewport.height));
        glDepthRange(mViewport.minZ, mViewport.maxZ);
    }

    const float* _Transform(Uint32 state)
    {
        // Stands in for a transform that was not set, so drawing works before the caller has set
        // all of them.
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const auto it = mTransforms.find(state);
        return it == mTransforms.end() ? kIdentity : it->second.data();
    }

    // Row vectors times world, view and projection are OpenGL's column vectors with the same
    // arrays; the clip depth runs from 0 instead of -w, and pixel centres lie half a pixel off.
    void _GLApplyState()
    {
        _GLViewport();
        // A viewport without width or height would divide by zero in the correction below.
        const float w = mViewport.width ? static_cast<float>(mViewport.width) : 1.0f;
        const float h = mViewport.height ? static_cast<float>(mViewport.height) : 1.0f;
        // Read by columns, it turns z into 2z - w, so a depth of 0 goes to -w and w stays w. It
        // also moves x by 1/width and y by -1/height of the clip space; as that space is 2 wide,
        // each is half a pixel.
        const float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1.0f / w, -1.0f / h, -1, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(fix);
        glMultMatrixf(_Transform(kPXD3DTransformProjection));
        // View is loaded and world multiplied after it, so a vertex passes through world first,
        // then view, projection and the correction.
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(_Transform(kPXD3DTransformView));
        glMultMatrixf(_Transform(kPXD3DTransformWorld));

        // Gives a state's value, or the second argument when it was not set, without adding an
        // entry to the map.
        auto state = [this](Uint32 id, Uint32 none) -> Uint32
        {
            const auto it = mStates.find(id);
            return it == mStates.end() ? none : it->second;
        };
        auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
        toggle(GL_DEPTH_TEST, state(kPXD3DRS_ZEnable, 1) != 0);
        glDepthFunc(_D3DGLCompare(state(kPXD3DRS_ZFunc, 4)));
        glDepthMask(state(kPXD3DRS_ZWriteEnable, 1) ? GL_TRUE : GL_FALSE);
        toggle(GL_ALPHA_TEST, state(kPXD3DRS_AlphaTestEnable, 0) != 0);
        glAlphaFunc(_D3DGLCompare(state(kPXD3DRS_AlphaFunc, 8)),
                    static_cast<float>(state(kPXD3DRS_AlphaRef, 0)) / 255.0f);
        toggle(GL_BLEND, state(kPXD3DRS_AlphaBlendEnable, 0) != 0);
        // The defaults 2 and 1 select GL_ONE and GL_ZERO from the table, so blending switched on
        // without factors replaces the pixel as if it were off. Values outside the table fall back
        // to the same pair.
        const Uint32 source = state(kPXD3DRS_SrcBlend, 2),
                     destination = state(kPXD3DRS_DestBlend, 1);
        glBlendFunc(source >= 1 && source <= 11 ? kD3DGLBlend[source - 1] : GL_ONE,
                    destination >= 1 && destination <= 11 ? kD3DGLBlend[destination - 1] : GL_ZERO);
        // Clockwise on the screen, whose y runs down, is counter-clockwise for OpenGL.
        const Uint32 cull = state(kPXD3DRS_CullMode, 1);
        toggle(GL_CULL_FACE, cull != 1);
        glFrontFace(GL_CCW);
        glCullFace(GL_FRONT);
        glShadeModel(state(kPXD3DRS_ShadeMode, 2) == 1 ? GL_FLAT : GL_SMOOTH);
        // Lighting has already been worked into the vertex colours by _GLDraw, and OpenGL's own
        // would apply it a second time.
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        _GLApplyTexture();
    }

    // One level of a texture's chain as OpenGL's RGBA bytes.
    static void _GLUploadLevel(cD3DLayerSurface& surface, GLint level)
    {
        const Uint32 w = surface.GetWidth(), h = surface.GetHeight();
        const sPXD3DPixelFormat& f = surface.GetPixelFormat();
        // At least 2 here, since _GLApplyTexture turns away formats below 16 bits.
        const Uint32 bytes = f.bitCount / 8;
        const cD3DChannels channels(f);
        std::vector<Uint8> rgba(static_cast<size_t>(w) * h * 4);
        // Rows go up in the surface's order, top first, without being turned over: a vertical
        // coordinate of 0 then finds the picture's top row, as the device's coordinates count.
        for (Uint32 y = 0; y < h; ++y)
            for (Uint32 x = 0; x < w; ++x)
            {
                Uint32 pixel = 0;
                std::memcpy(&pixel, surface.Pixels() + y * surface.Pitch() + x * bytes, bytes);
                const Uint32 argb = channels.Unpack(pixel);
                Uint8* to = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                // Splits 0xAARRGGBB into bytes in the order red, green, blue, alpha, which does
                // not depend on the machine's byte order.
                to[0] = static_cast<Uint8>(argb >> 16);
                to[1] = static_cast<Uint8>(argb >> 8);
                to[2] = static_cast<Uint8>(argb);
                to[3] = static_cast<Uint8>(argb >> 24);
            }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }

    // Stage 0 only: the texture replaces or modulates the vertex colour.
    void _GLApplyTexture()
    {
        auto stageState = [this](Uint32 id, Uint32 none) -> Uint32
        {
            const auto it = mStageStates.find(id);
            return it == mStageStates.end() ? none : it->second;
        };
        auto* texture = static_cast<cD3DLayerSurface*>(mTextures[0]);
        const Uint32 op = stageState(kPXD3DTSS_ColorOp, 4);
        const Uint32 arg1 = stageState(kPXD3DTSS_ColorArg1, 2);
        // Drawing goes on with the vertex colour alone when there is no texture, when it is
        // compressed or has fewer than 16 bits, when operation 1 is set, or when operation 2
        // selects something other than the argument value 2.
        if (!texture || texture->IsCompressed() || op == 1 || (op == 2 && arg1 != 2) ||
            texture->GetPixelFormat().bitCount < 16)
        {
            glDisable(GL_TEXTURE_2D);
            return;
        }
        // A name from another device's context means nothing here, so the texture gets a new one,
        // and the version of 0 forces its upload.
        if (texture->glTextureContext != mContext || !texture->glTexture)
        {
            glGenTextures(1, &texture->glTexture);
            texture->glTextureContext = mContext;
            texture->glTextureVersion = 0;
        }
        glBindTexture(GL_TEXTURE_2D, texture->glTexture);
        // Every level of the chain goes to OpenGL, so that a mipmapped minification picks its
        // level there as the device would, rather than shimmering over the first level.
        const Uint32 version = texture->ChainVersion();
        // Uploads happen at the first use and after changes. An unlock, copy or fill on any level
        // raises the chain's version.
        if (texture->glTextureVersion != version)
        {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            GLint level = 0;
            for (cD3DLayerSurface* surface = texture; surface;
                 surface = surface->NextLevel(), ++level)
                _GLUploadLevel(*surface, level);
            // OpenGL otherwise expects levels down to 1 x 1 and treats a shorter chain as
            // incomplete, leaving the texture out under a mipmap filter.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level - 1);
            texture->glTextureLevels = static_cast<Uint32>(level);
            texture->glTextureVersion = version;
        }
        const bool magLinear = stageState(kPXD3DTSS_MagFilter, 2) == kPXD3DFilterLinear;
        const bool minLinear = stageState(kPXD3DTSS_MinFilter, 2) == kPXD3DFilterLinear;
        // A chain of one level has no other to choose: it is filtered from that level alone.
        const Uint32 mip = texture->glTextureLevels > 1
                               ? stageState(kPXD3DTSS_MipFilter, kPXD3DFilterNone)
                               : kPXD3DFilterNone;
        // The row is the filter within a level, the column the choice between levels: none, the
        // nearest, or a blend of two.
        static constexpr GLenum kMinFilters[2][3] = {
            {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR},
            {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}};
        const Uint32 mipIndex = mip == kPXD3DFilterPoint ? 1 : (mip == kPXD3DFilterLinear ? 2 : 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kMinFilters[minLinear][mipIndex]);
        // Address mode 3 holds the edge colour; the other modes repeat the texture, as does a mode
        // that was not set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                        stageState(kPXD3DTSS_AddressU, 1) == 3 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                        stageState(kPXD3DTSS_AddressV, 1) == 3 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        // Operation 2 shows the texture by itself, and the remaining ones multiply it with the
        // vertex colour.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, op == 2 ? GL_REPLACE : GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
    }

    // Without lights of its own a lit vertex shows its ambient part and its diffuse alpha.
    // What the fixed-function lighting of one draw takes from the render states and the
    // material: read once a draw rather than once a vertex.
    struct sD3DVertexLight
    {
        // True when the vertex colour takes the place of the material's ambient colour in the sum
        // below.
        bool ambientFromVertex = false;
        bool alphaFromVertex = false;
        // The scene's ambient light as 0xAARRGGBB; its alpha is not used.
        Uint32 light = 0;
        float material[3] = {};
        float emissive[3] = {};
        float alpha = 1.0f;
    };

    sD3DVertexLight _VertexLight(bool hasColor) const
    {
        auto state = [this](Uint32 id, Uint32 none) -> Uint32
        {
            const auto it = mStates.find(id);
            return it == mStates.end() ? none : it->second;
        };
        // The vertex colour counts if the format has one and the state for it was not switched
        // off. Each source setting can still choose the material instead.
        const bool fromVertex = hasColor && state(kPXD3DRS_ColorVertex, 1);
        sD3DVertexLight light;
        light.ambientFromVertex = fromVertex && state(kPXD3DRS_AmbientMaterialSource,
                                                      kPXD3DColor1Source) == kPXD3DColor1Source;
        light.alphaFromVertex = fromVertex && state(kPXD3DRS_DiffuseMaterialSource,
                                                    kPXD3DColor1Source) == kPXD3DColor1Source;
        // Without an ambient light set, it is black, and a lit vertex shows the emissive colour
        // alone.
        light.light = state(kPXD3DRS_Ambient, 0);
        light.material[0] = mMaterial.ambient.r;
        light.material[1] = mMaterial.ambient.g;
        light.material[2] = mMaterial.ambient.b;
        light.emissive[0] = mMaterial.emissive.r;
        light.emissive[1] = mMaterial.emissive.g;
        light.emissive[2] = mMaterial.emissive.b;
        light.alpha = mMaterial.diffuse.a;
        return light;
    }

    // One channel of a lit vertex, from the channel's byte of the vertex colour: shift 24 is
    // the alpha.
    static Uint32 _LitChannel(const sD3DVertexLight& light, int shift, Uint32 byte)
    {
        if (shift == 24)
        {
            // Alpha is not multiplied by the light: it comes from the vertex or the material's
            // diffuse part as it is.
            const float alpha =
                light.alphaFromVertex ? static_cast<float>(byte) / 255.0f : light.alpha;
            return static_cast<Uint32>(std::nearbyint(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
        }
        // Turns the shift into an index of the material arrays: 16 is red at 0, 8 is green at 1, 0
        // is blue at 2.
        const int c = (16 - shift) / 8;
        const float source =
            light.ambientFromVertex ? static_cast<float>(byte) / 255.0f : light.material[c];
        // A byte of 128 under an ambient byte of 128 gives 128 * 128 / 255, about 64.25, stored as
        // 64 when nothing is emitted. The sum may pass 1, and the clamp below keeps it from
        // running into the next channel.
        const float value =
            source * static_cast<float>((light.light >> shift) & 0xff) / 255.0f + light.emissive[c];
        return static_cast<Uint32>(std::nearbyint(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    }

    // Lights one packed colour, the direct way for small draws. sD3DLitTables gives the same
    // results, as both go through _LitChannel.
    static Uint32 _LitColor(const sD3DVertexLight& light, Uint32 vertex)
    {
        Uint32 out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= _LitChannel(light, shift, (vertex >> shift) & 0xff) << shift;
        return out;
    }

    // Each channel depends on its own byte alone: a large draw looks its 256 values up
    // instead of working each vertex out.
    struct sD3DLitTables
    {
        // The entries are already shifted to their channel's place, so At merely joins four of
        // them. The first index counts the bytes from the lowest, blue, to alpha.
        Uint32 channel[4][256];

        void Fill(const sD3DVertexLight& light)
        {
            for (int c = 0; c < 4; ++c)
                for (Uint32 byte = 0; byte < 256; ++byte)
                    channel[c][byte] = _LitChannel(light, 8 * c, byte) << (8 * c);
        }
        Uint32 At(Uint32 vertex) const
        {
            return channel[0][vertex & 0xff] | channel[1][(vertex >> 8) & 0xff] |
                   channel[2][(vertex >> 16) & 0xff] | channel[3][vertex >> 24];
        }
    };

    // Stage 0's coordinates taken from the camera-space position, as the decals and shadows
    // project their textures onto the ground: the position through the world and view
    // transforms, then through the stage's texture transform when its flags give outputs.
    sD3DTexCoordSource _GLTexCoordSource()
    {
        auto stageState = [this](Uint32 id, Uint32 none) -> Uint32
        {
            const auto it = mStageStates.find(id);
            return it == mStageStates.end() ? none : it->second;
        };
        sD3DTexCoordSource source;
        // The upper 16 bits of the state hold the way coordinates are made, and the lower ones an
        // index that is left out of the comparison.
        source.fromCamera =
            (stageState(kPXD3DTSS_TexCoordIndex, 0) & 0xffff0000u) == kPXD3DTexCoordCameraPosition;
        if (!source.fromCamera)
            return source;
        // Worked out once per draw so that each vertex needs one matrix instead of two.
        D3DMultiply(_Transform(kPXD3DTransformWorld), _Transform(kPXD3DTransformView),
                    source.toCamera);
        const Uint32 flags = stageState(kPXD3DTSS_TextureTransformFlags, 0);
        // The low byte says how many outputs the transform has; 0 leaves the camera-space position
        // in use directly.
        source.outputs = flags & 0xff;
        source.projected = (flags & kPXD3DTextureTransformProjected) != 0;
        const float* texture = _Transform(kPXD3DTransformTexture0);
        std::copy(texture, texture + 16, source.texture);
        return source;
    }

    void _GLDrawBuffer(PXD3DResult result, Uint32 type, cPXD3DVertexBuffer* buffer, Uint32 start,
                       Uint32 vertexCount, const Uint16* indices, Uint32 indexCount)
    {
        // Moves the start of the data forward, so that _GLDraw can count vertices and indices from
        // 0. The buffer has to be one made by this layer.
        const auto* memory = static_cast<cD3DLayerBuffer*>(buffer)->Memory() +
                             static_cast<size_t>(start) * buffer->GetStride();
        _GLDraw(result, type, buffer->GetDesc().vertexFormat, memory, buffer->GetStride(),
                vertexCount, indices, indexCount);
    }

    // Gathers the vertices into arrays of colours, coordinates and positions, one entry per drawn
    // vertex, and hands them to OpenGL in one call. Lighting and generated coordinates are worked
    // out here on the way. A failed check, missing vertices or a device without a window ends it
    // at once.
    void _GLDraw(PXD3DResult result, Uint32 type, Uint32 vertexFormat, const void* vertices,
                 Uint32 stride, Uint32 vertexCount, const Uint16* indices, Uint32 indexCount)
    {
        if (PXD3DFailed(result) || !vertices || !mWindow || !_MakeCurrent(mWindow))
            return;
        _GLApplyState();
        // The parts follow one another in a fixed order: position, normal, colour, coordinates.
        // With a normal and a colour, the colour is at byte 24 and the coordinates at 28.
        const Uint32 colorOffset = (vertexFormat & kPXD3DVertexNormal) ? 24 : 12;
        const bool hasColor = (vertexFormat & kPXD3DVertexDiffuse) != 0;
        const Uint32 texOffset = colorOffset + (hasColor ? 4 : 0);
        const bool hasTex = (vertexFormat & (kPXD3DVertexTex1 | kPXD3DVertexTex2)) != 0;
        const auto* base = static_cast<const Uint8*>(vertices);
        const auto lit = mStates.find(kPXD3DRS_Lighting);
        // Lighting counts as off until the state has been set.
        const bool lighting = lit != mStates.end() && lit->second;
        const sD3DVertexLight light = lighting ? _VertexLight(hasColor) : sD3DVertexLight();
        const sD3DTexCoordSource coordinates = _GLTexCoordSource();
        const bool texCoords = coordinates.fromCamera || hasTex;
        const Uint32 count = indices ? indexCount : vertexCount;
        // Past this many vertices the tables cost less than working out every vertex.
        constexpr Uint32 kLitTableVertices = 1024;
        // Filling the tables takes 4 * 256 = 1024 channel computations, as many as lighting 256
        // vertices directly.
        const bool tables = lighting && count >= kLitTableVertices;
        if (tables)
            mLitTables.Fill(light);
        // The vertices go to OpenGL as arrays, in the order and with the values the draw gives
        // them, rather than one call per attribute of every vertex.
        mGLColors.clear();
        // Clearing keeps the memory of the last draw, so draws of similar size do not allocate.
        mGLTexCoords.clear();
        mGLPositions.clear();
        for (Uint32 i = 0; i < count; ++i)
        {
            const Uint32 v = indices ? indices[i] : i;
            // An index past the given vertices is left out, so nothing beyond the caller's data is
            // read.
            if (v >= vertexCount)
                continue;
            const Uint8* p = base + static_cast<size_t>(v) * stride;
            // Vertices without a colour count as opaque white, which leaves a modulated texture
            // unchanged.
            Uint32 color = 0xffffffff;
            if (hasColor)
                std::memcpy(&color, p + colorOffset, 4);
            // Both ways give the same colour; the tables replace the arithmetic by four lookups.
            if (tables)
                color = mLitTables.At(color);
            else if (lighting)
                color = _LitColor(light, color);
            mGLColors.push_back({static_cast<GLubyte>(color >> 16),
                                 static_cast<GLubyte>(color >> 8), static_cast<GLubyte>(color),
                                 static_cast<GLubyte>(color >> 24)});
            float xyz[3];
            std::memcpy(xyz, p, 12);
            if (coordinates.fromCamera)
            {
                float uv[2];
                coordinates.At(xyz, uv);
                mGLTexCoords.push_back({uv[0], uv[1]});
            }
            else if (hasTex)
            {
                float uv[2];
                // Takes the first pair of coordinates; a second pair in the format just makes the
                // vertex longer.
                std::memcpy(uv, p + texOffset, 8);
                mGLTexCoords.push_back({uv[0], uv[1]});
            }
            mGLPositions.push_back({xyz[0], xyz[1], xyz[2]});
        }
        // With each index left out or a count of 0 there is nothing to draw, and the last element
        // read below would not exist.
        if (!mGLPositions.empty())
        {
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            // OpenGL reads these arrays from memory during glDrawArrays, so they must not change
            // before it returns.
            glVertexPointer(3, GL_FLOAT, 0, mGLPositions.data());
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, mGLColors.data());
            if (texCoords)
            {
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glTexCoordPointer(2, GL_FLOAT, 0, mGLTexCoords.data());
            }
            glDrawArrays(kD3DGLPrimitive[type], 0, static_cast<GLsizei>(mGLPositions.size()));
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
            if (texCoords)
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            // The last vertex's colour and coordinates stay current, as later draws without
            // them of their own expect.
            const std::array<GLubyte, 4>& lastColor = mGLColors.back();
            glColor4ub(lastColor[0], lastColor[1], lastColor[2], lastColor[3]);
            if (texCoords)
                glTexCoord2f(mGLTexCoords.back()[0], mGLTexCoords.back()[1]);
        }
        // Tells the target that its memory is now behind the frame, so the next lock or copy
        // fetches it.
        static_cast<cD3DLayerSurface*>(mTarget)->MarkDrawn();
    }

    // Decides whether a draw is valid, and its result decides whether _GLDraw runs. The checks
    // come before the question of recording, so a draw has the same result with recording on or
    // off.
    PXD3DResult _Record(Uint32 type, Uint32 start, Uint32 vertexCount, const Uint16* indices,
                        Uint32 indexCount, bool fromBuffer, bool strided)
    {
        if (mTarget->IsLost())
            return kPXD3DSurfaceLost;
        if (type < kPXD3DPointList || type > kPXD3DTriangleFan)
            return kPXD3DFail;
        if (!gD3DKeepDraws)
            return kPXD3DOk;
        sPXD3DDrawRecord record;
        record.type = type;
        record.start = start;
        record.vertexCount = vertexCount;
        record.indexCount = indexCount;
        // The indices are copied, as the record may be read long after the caller's array is gone.
        // The vertices are not kept.
        if (indices)
            record.indices.assign(indices, indices + indexCount);
        record.fromBuffer = fromBuffer;
        record.strided = strided;
        gD3DDraws.push_back(std::move(record));
        return kPXD3DOk;
    }

    sPXD3DDeviceCaps mCaps;
    // Holds a reference from the constructor to the destructor, so the target outlives the
    // device's use of it.
    cPXD3DSurface* mTarget;
    // A draw's vertices as OpenGL takes them, kept between draws.
    std::vector<std::array<GLubyte, 4>> mGLColors;
    std::vector<std::array<float, 2>> mGLTexCoords;
    std::vector<std::array<float, 3>> mGLPositions;
    sD3DLitTables mLitTables;
    // Null unless a context was made and became current, which makes it the test for whether this
    // device draws at all.
    sPXWindow* mWindow = nullptr;
    // Owned, and deleted in the destructor even if it could not be made current and mWindow stayed
    // null.
    sPXGLContext* mContext = nullptr;
    // The framebuffer operations of the context, when it has them.
    struct sD3DFramebuffers
    {
        PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
        PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
        PFNGLBINDFRAMEBUFFERPROC bind = nullptr;
        PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
        PFNGLCHECKFRAMEBUFFERSTATUSPROC checkStatus = nullptr;
        PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
        PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
        PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
        PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
        PFNGLBLITFRAMEBUFFERPROC blit = nullptr;
        // True when each function below was found. Hold asks for it, and without them saved frames
        // go through memory.
        bool ok = false;

        void Load()
        {
            // Converts the address to the type of the pointer it is stored in, so each line below
            // needs just the pointer and its name.
            auto get = [](auto& entry, const char* name) {
                entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
                    PXGetGLProcAddress(name));
            };
            get(genFramebuffers, "glGenFramebuffers");
            get(deleteFramebuffers, "glDeleteFramebuffers");
            get(bind, "glBindFramebuffer");
            get(framebufferRenderbuffer, "glFramebufferRenderbuffer");
            get(checkStatus, "glCheckFramebufferStatus");
            get(genRenderbuffers, "glGenRenderbuffers");
            get(deleteRenderbuffers, "glDeleteRenderbuffers");
            get(bindRenderbuffer, "glBindRenderbuffer");
            get(renderbufferStorage, "glRenderbufferStorage");
            get(blit, "glBlitFramebuffer");
            ok = genFramebuffers && deleteFramebuffers && bind && framebufferRenderbuffer &&
                 checkStatus && genRenderbuffers && deleteRenderbuffers && bindRenderbuffer &&
                 renderbufferStorage && blit;
        }
    };
    sD3DFramebuffers mFramebuffers;
    // The OpenGL objects of one held copy: the renderbuffer has the pixels and the framebuffer
    // makes them reachable for copies. Forget deletes both.
    struct sD3DHeld
    {
        GLuint framebuffer = 0;
        GLuint renderbuffer = 0;
    };
    // The copies this device holds. The surfaces are not referenced; each tells the device through
    // Forget when it is destroyed or lost while held.
    std::map<cD3DLayerSurface*, sD3DHeld> mHeld;
    std::vector<Uint32> mScratch;
    sPXD3DViewport mViewport;
    sPXD3DMaterial mMaterial;
    std::map<Uint32, std::array<float, 16>> mTransforms;
    std::map<Uint32, sPXD3DLight> mLights;
    std::map<Uint32, bool> mLightsOn;
    std::map<Uint32, Uint32> mStates;
    std::map<Uint32, Uint32> mStageStates;
    // Each texture set here carries a reference, given back when it is replaced or the device
    // goes.
    std::map<Uint32, cPXD3DSurface*> mTextures;
    bool mbInScene = false;
};

// Ids of the first display adapter where the kernel lists them, else 0.
Uint32 _D3DReadAdapterId(const char* name)
{
    // Room for the fixed path and the short names passed in below.
    char path[96];
    std::snprintf(path, sizeof(path), "/sys/class/drm/card0/device/%s", name);
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return 0;
    unsigned value = 0;
    // The kernel writes these values as text such as 0x1234, and %x accepts the prefix. Text that
    // is not a number gives 0, like a missing file.
    if (std::fscanf(file, "%x", &value) != 1)
        value = 0;
    std::fclose(file);
    return value & 0xffff;
}

// The entry point that makes surfaces, buffers and devices. It remembers the window for the
// devices made later and the display mode it set, which it undoes when it goes.
class cD3DLayerSystem : public cPXD3DSystem
{
public:
    bool Has3D() const override { return !gD3DProfile.no3D; }

    PXD3DResult GetDeviceIdentifier(sPXD3DIdentifier& out) override
    {
        if (gD3DProfile.identifierFails)
            return kPXD3DFail;
        // A test's identifier replaces the real one entirely, so results do not depend on the
        // machine.
        if (gD3DHasProfile)
        {
            out = gD3DProfile.identifier;
            return kPXD3DOk;
        }
        out = sPXD3DIdentifier();
        out.driver = "libGL.so.1";
        out.description = "OpenGL display";
        out.vendorId = _D3DReadAdapterId("vendor");
        out.deviceId = _D3DReadAdapterId("device");
        out.subSystemId = _D3DReadAdapterId("subsystem_device");
        out.revision = _D3DReadAdapterId("revision");
        return kPXD3DOk;
    }

    PXD3DResult EnumDisplayModes(std::vector<sPXD3DDisplayMode>& out) override
    {
        out.clear();
        sPXDisplaySettings settings;
        // Modes are asked for by a rising index until the display code has no more to give.
        for (Uint32 i = 0; PXGetDisplaySettings(i, settings); ++i)
            out.push_back({settings.width, settings.height, settings.bitsPerPixel});
        return kPXD3DOk;
    }

    PXD3DResult SetCooperativeLevel(sPXWindow* window, bool fullScreen) override
    {
        // Used by CreateDevice later; devices that exist already keep the window they were made
        // with.
        mWindow = window;
        // Leaving full screen undoes a mode set earlier. Without one there is nothing to restore
        // and the display is left alone.
        if (!fullScreen && mbModeSet)
        {
            PXRestoreScreenResolution();
            mbModeSet = false;
        }
        return kPXD3DOk;
    }

    PXD3DResult SetDisplayMode(Uint32 width, Uint32 height, Uint32 bitsPerPixel) override
    {
        if (!PXChangeScreenResolution(width, height))
            return kPXD3DFail;
        mbModeSet = true;
        // The depth is remembered but not passed to the display. It decides the format of surfaces
        // created without one, as GetDisplayMode reports it.
        mMode = {width, height, bitsPerPixel};
        return kPXD3DOk;
    }

    PXD3DResult GetDisplayMode(sPXD3DDisplayMode& out) override
    {
        if (mbModeSet)
        {
            out = mMode;
            return kPXD3DOk;
        }
        sPXDisplaySettings desktop;
        PXGetDesktopDisplaySettings(desktop);
        out = {desktop.width, desktop.height, _D3DDesktopBits()};
        return kPXD3DOk;
    }

    PXD3DResult TestCooperativeLevel() override
    {
        return gD3DDisplayLost ? kPXD3DSurfaceLost : kPXD3DOk;
    }

    // Checks for a lost display and for failures a test has ordered, settles the format and the
    // size, then builds the surface and the chain below it. The caller gets one reference, to the
    // first surface, which owns the rest.
    PXD3DResult CreateSurface(const sPXD3DSurfaceDesc& desc, cPXD3DSurface** out) override
    {
        *out = nullptr;
        if (gD3DDisplayLost)
            return kPXD3DSurfaceLost;
        if (gD3DProfile.videoMemoryFailures)
        {
            // A test sets how many creations fail: with 2, the next two calls report no video
            // memory and the third goes through.
            --gD3DProfile.videoMemoryFailures;
            return kPXD3DOutOfVideoMemory;
        }
        sPXD3DPixelFormat format = desc.format;
        Uint32 width = desc.width, height = desc.height;
        if (desc.caps & kPXD3DSurfacePrimary)
        {
            sPXD3DDisplayMode mode;
            GetDisplayMode(mode);
            // A primary surface takes the display's format whatever the description says, and its
            // size too when either dimension is missing.
            format = _D3DDisplayFormat(mode.bitsPerPixel);
            if (!width || !height)
            {
                width = mode.width;
                height = mode.height;
            }
            if (desc.backBufferCount > gD3DProfile.maxBackBuffers)
                return kPXD3DOutOfVideoMemory;
        }
        else if (desc.caps & kPXD3DSurfaceZBuffer)
        {
            // A depth surface without a stated width becomes 16 bits, the one format
            // EnumZBufferFormats offers.
            if (!format.bitCount)
            {
                format.flags = kPXD3DPixelZBuffer;
                format.bitCount = 16;
            }
        }
        else if (!format.bitCount && !(format.flags & kPXD3DPixelFourCC))
        {
            sPXD3DDisplayMode mode;
            GetDisplayMode(mode);
            format = _D3DDisplayFormat(mode.bitsPerPixel);
        }
        if (!width || !height || width > 8192 || height > 8192)
            return kPXD3DFail;
        auto* surface = new (std::nothrow) cD3DLayerSurface(desc.caps, width, height, format);
        if (!surface)
            return kPXD3DOutOfMemory;
        // Flip chains and mipmap chains hang each further surface below the one before.
        cD3DLayerSurface* last = surface;
        const bool mipmaps = (desc.caps & kPXD3DSurfaceMipmap) != 0;
        // The mipmap count includes the first level, so 0 and 1 both add nothing and 4 adds three:
        // 64 x 64 is followed by 32, 16 and 8. Back buffers are added to a flip chain alone.
        const Uint32 further = mipmaps
                                   ? std::max<Uint32>(1, desc.mipmapCount) - 1
                                   : ((desc.caps & kPXD3DSurfaceFlip) ? desc.backBufferCount : 0);
        for (Uint32 i = 0; i < further; ++i)
        {
            if (mipmaps)
            {
                // A side that has reached 1 stays there while the other goes on: 64 x 2 is
                // followed by 32 x 1 and 16 x 1.
                width = std::max<Uint32>(1, width / 2);
                height = std::max<Uint32>(1, height / 2);
            }
            // Further surfaces lose the primary flag; with it, each copy into a back buffer would
            // count as a present.
            auto* next =
                new cD3DLayerSurface(desc.caps & ~kPXD3DSurfacePrimary, width, height, format);
            last->SetAttached(next);
            last = next;
        }
        *out = surface;
        return kPXD3DOk;
    }

    // Lists the RGB and hardware devices, and the one that transforms and lights if the profile
    // has it. The reference device can be created but is not listed.
    PXD3DResult EnumDevices(std::vector<sPXD3DDeviceDesc>& out) override
    {
        out.clear();
        out.push_back({kPXD3DDeviceRGB, _D3DKindCaps(kPXD3DDeviceRGB)});
        out.push_back({kPXD3DDeviceHardware, _D3DKindCaps(kPXD3DDeviceHardware)});
        if (gD3DProfile.hardwareTnL)
            out.push_back({kPXD3DDeviceHardwareTnL, _D3DKindCaps(kPXD3DDeviceHardwareTnL)});
        return kPXD3DOk;
    }

    PXD3DResult EnumZBufferFormats(ePXD3DDeviceKind, std::vector<sPXD3DPixelFormat>& out) override
    {
        sPXD3DPixelFormat depth;
        depth.flags = kPXD3DPixelZBuffer;
        depth.bitCount = 16;
        out.assign(1, depth);
        return kPXD3DOk;
    }

    PXD3DResult CreateDevice(ePXD3DDeviceKind kind, cPXD3DSurface* target,
                             cPXD3DDevice** out) override
    {
        *out = nullptr;
        // The target must have been created for 3D drawing. A device is made even without a
        // window, and then keeps its states and records without drawing through OpenGL.
        if (!target || !(target->GetCaps() & kPXD3DSurface3DDevice))
            return kPXD3DFail;
        if (target->IsLost())
            return kPXD3DSurfaceLost;
        *out = new (std::nothrow) cD3DLayerDevice(kind, target, mWindow);
        return *out ? kPXD3DOk : kPXD3DOutOfMemory;
    }

    PXD3DResult CreateVertexBuffer(const sPXD3DVertexBufferDesc& desc,
                                   cPXD3DVertexBuffer** out) override
    {
        *out = nullptr;
        if (gD3DDisplayLost)
            return kPXD3DSurfaceLost;
        // Refuses an empty buffer, and a format with no known part, whose vertices would have no
        // size.
        if (!desc.vertexCount || !_D3DVertexStride(desc.vertexFormat))
            return kPXD3DFail;
        *out = new (std::nothrow) cD3DLayerBuffer(desc);
        return *out ? kPXD3DOk : kPXD3DOutOfMemory;
    }

    PXD3DResult EvictManagedTextures() override { return kPXD3DOk; }

protected:
    ~cD3DLayerSystem() override
    {
        // Gives the desktop its resolution back if the system goes while a mode is still set.
        if (mbModeSet)
            PXRestoreScreenResolution();
    }

private:
    bool mbModeSet = false;
    // Holds a mode while mbModeSet is true; otherwise GetDisplayMode asks the desktop.
    sPXD3DDisplayMode mMode;
    sPXWindow* mWindow = nullptr;
};

} // namespace

// Drops one reference and returns how many are left. At 0 the object deletes itself, which is how
// the protected destructors above are reached; the literal 0 is returned because the count is gone
// with the object.
Uint32 cPXD3DObject::Release()
{
    if (--mRefCount)
        return mRefCount;
    delete this;
    return 0;
}

PXD3DResult PXD3DCreateSystem(cPXD3DSystem** out)
{
    *out = nullptr;
    // Lets a test act as a machine where the interface is missing altogether.
    if (gD3DProfile.noSystem)
        return kPXD3DFail;
    *out = new (std::nothrow) cD3DLayerSystem();
    return *out ? kPXD3DOk : kPXD3DOutOfMemory;
}

// Copies the profile, so the caller's may go; null returns to the defaults. The display counts as
// present again, but surfaces marked lost before stay so until each is restored.
void PXD3DSetTestProfile(const sPXD3DTestProfile* profile)
{
    gD3DHasProfile = profile != nullptr;
    gD3DProfile = profile ? *profile : sPXD3DTestProfile();
    gD3DDisplayLost = false;
}

// Losing the display marks each live surface and buffer. Getting it back changes the flag alone:
// surfaces then accept Restore, and buffers have to be made again.
void PXD3DSetDisplayLost(bool lost)
{
    gD3DDisplayLost = lost;
    if (!lost)
        return;
    // MarkLost may make a device drop its held copy, but it destroys no surface, so the set does
    // not change during the loop.
    for (cD3DLayerSurface* surface : gD3DSurfaces)
        surface->MarkLost();
    for (cD3DLayerBuffer* buffer : gD3DBuffers)
        buffer->MarkLost();
}

// Turning recording off also discards the records not yet taken; swapping with an empty vector
// frees their memory, which clear would keep.
void PXD3DKeepDrawRecords(bool keep)
{
    gD3DKeepDraws = keep;
    if (!keep)
        std::vector<sPXD3DDrawRecord>().swap(gD3DDraws);
}

// Hands over the records gathered so far and leaves the list empty, so each draw is returned once.
// Recording goes on if it was on.
std::vector<sPXD3DDrawRecord> PXD3DTakeDrawRecords()
{
    std::vector<sPXD3DDrawRecord> draws;
    draws.swap(gD3DDraws);
    return draws;
}

// A running total that is not reset here; a test compares the values before and after a step.
Uint32 PXD3DGetPresentCount()
{
    return gD3DPresents;
}
Uint64 PXD3DGetMovedPixels()
{
    return gD3DMovedPixels;
}

Uint32 PXD3DGetLastClearFlags()
{
    return gD3DLastClear;
}
