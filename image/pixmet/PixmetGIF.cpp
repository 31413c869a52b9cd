// The GIF row: still and animated files with their variable-length-code compression. Any frame
// is read by composing the earlier ones on the canvas; each Write appends one frame.

#include "image/pixmet/PixmetBytes.h"
#include "image/pixmet/PixmetCodecs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace PixmetGIF
{
namespace
{

constexpr Uint32 kTag = kPixmetTagGIF;
// Twelve-bit codes reach 4095, so this sizes the decoder's tables and also its stack, since a
// string cannot be longer than the number of codes.
constexpr int kMaxCodes = 4096;

PixmetCodecAbout* _About()
{
    PixmetCodecAbout* about = PixmetNewAbout(kTag, 0x0201B4D7, 100);
    if (!about)
        return nullptr;
    about->fileType = 0x47494666;
    std::strcpy(about->extensions[0], ".gif");
    std::strcpy(about->author, "Varnholt");
    std::strcpy(about->versionText, "1.20");
    std::strcpy(about->shortName, "GIF");
    std::strcpy(about->secondName, "GIF");
    std::strcpy(about->longName, "Compuserve GIF");
    about->channelDepths[0] = 1;
    about->channelDepths[1] = about->channelDepths[2] = about->channelDepths[3] = 8;
    return about;
}

// The caller must have six bytes ready. Both versions are accepted and read by the same code.
bool _Signature(const Uint8* bytes)
{
    return std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0;
}

int _Probe(void* stream)
{
    Uint8 bytes[6];
    if (!PixmetStreamSeek(stream, 0, 0) || PixmetStreamRead(stream, bytes, 6) != 6)
        return 0;
    return _Signature(bytes) ? 100 : 0;
}

// Bytes of the stream through a buffer: the decoder takes them one at a time.
class cByteReader
{
public:
    // The stream is read ahead by up to 4096 bytes, so its own position runs past what was handed
    // out. During a decode, all reads have to go through the same reader, and a new decode must
    // seek before it makes another one.
    explicit cByteReader(void* stream) : mStream(stream) {}

    bool Next(Uint8& byte)
    {
        if (mAt == mEnd)
        {
            const int read = PixmetStreamRead(mStream, mBuffer, sizeof(mBuffer));
            // The end of the stream and a read error look the same to callers: both are false.
            if (read <= 0)
                return false;
            mAt = 0;
            mEnd = read;
        }
        byte = mBuffer[mAt++];
        return true;
    }

    bool Take(Uint8* into, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!Next(into[i]))
                return false;
        return true;
    }

    bool Skip(int count)
    {
        Uint8 byte;
        for (int i = 0; i < count; ++i)
            if (!Next(byte))
                return false;
        return true;
    }

    // Sub-blocks up to and including the zero-length one.
    bool SkipBlocks()
    {
        // Each sub-block is a length byte and that many bytes. This must be called with the reader
        // at a length byte; anywhere else, data would be taken for a length.
        for (;;)
        {
            Uint8 length;
            if (!Next(length))
                return false;
            if (length == 0)
                return true;
            if (!Skip(length))
                return false;
        }
    }

private:
    void* mStream;
    Uint8 mBuffer[4096];
    int mAt = 0;
    int mEnd = 0;
};

struct sScreen
{
    Sint32 width = 0;
    Sint32 height = 0;
    // Zero when the file has no global table; _Info then assumes depth 8 and makes up a grey
    // palette.
    Sint32 bitsPerPixel = 0;
    Sint32 background = 0;
    bool globalTable = false;
    Uint8 table[256 * 3] = {};
};

// What a decode learns of the file, for Info.
struct sFacts
{
    sScreen screen;
    // Filled in when the closing ';' is reached, so it stays 0 in a decode that stops at its
    // wanted frame.
    int frames = 0;
    // Transparency and delay come from the latest control block and stay in force until another
    // one replaces them. After a whole-file pass they describe the last block in the file. -1
    // means no transparent index.
    int transparent = -1;
    int delay = 0;
    bool lastInterlaced = false;
};

// One frame's compressed pixels, decoded into its rectangle of the canvas.
class cFrameDecoder
{
public:
    // Shares the reader with _Decode: it takes over behind the frame's descriptor and hands back
    // behind the zero-length block. The bit buffer and the ended flag are not reset, so each frame
    // needs a new object.
    explicit cFrameDecoder(cByteReader& reader) : mReader(reader) {}

    // False on a damaged stream; an end code or the end of the data leaves the rest unchanged.
    bool Decode(Uint8* canvas, Sint64 pitch, Sint32 left, Sint32 top, Sint32 width, Sint32 height,
                bool interlaced, int transparent)
    {
        Uint8 minimum;
        if (!mReader.Next(minimum))
            return false;
        // Clear codes and tables above twelve bits do not exist.
        if (minimum > 11)
            return false;
        // The two codes above the pixel values are reserved, and the table grows from the next
        // one. A minimum of 2 gives clear 4, end 5, first entry 6 and codes of 3 bits.
        const int clear = 1 << minimum;
        const int end = clear + 1;
        int codeSize = minimum + 1;
        int available = clear + 2;
        int old = -1;
        int first = 0;
        const Sint64 total = Sint64{width} * height;
        Sint64 produced = 0;
        int pass = 0;
        Sint64 row = 0;
        Sint64 column = 0;
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        // Places pixels in stored order. A transparent one leaves the canvas as it is but still
        // moves the position on. Nothing is checked against the canvas, so the caller must have
        // fitted the rectangle into it.
        const auto put = [&](Uint8 value)
        {
            if (produced >= total)
                return;
            if (value != transparent)
                canvas[(top + row) * pitch + left + column] = value;
            ++produced;
            if (++column < width)
                return;
            column = 0;
            if (!interlaced)
            {
                ++row;
                return;
            }
            // Interlaced rows come in four passes: with 10 rows the order is 0, 8, 4, 2, 6, 1, 3,
            // 5, 7, 9. The loop can step over more than one pass, because a low picture has passes
            // without rows: with 2 rows, row 0 is followed directly by row 1.
            row += kStep[pass];
            while (pass < 3 && row >= height)
            {
                ++pass;
                row = kStart[pass];
            }
        };
        while (produced < total)
        {
            int code;
            if (!_NextCode(codeSize, code))
                return false;
            if (code < 0 || code == end)
                break;
            if (code == clear)
            {
                // Old table entries need no clearing: resetting available makes them unreachable,
                // since codes above it are refused.
                codeSize = minimum + 1;
                available = clear + 2;
                old = -1;
                continue;
            }
            // The first code after a clear has no predecessor to build an entry from, so it has to
            // be a plain pixel value and adds nothing to the table.
            if (old < 0)
            {
                if (code >= clear)
                    return false;
                put(static_cast<Uint8>(code));
                old = first = code;
                continue;
            }
            const int incoming = code;
            int depth = 0;
            if (code > available || (code == available && available >= kMaxCodes))
                return false;
            // A code may name the entry that is just about to be made. Its string is the previous
            // string followed by that string's first pixel, so this pixel is stacked first and the
            // previous code is walked. With minimum 2, pixels 1 1 1 arrive as 4, 1, 6, 5, and the
            // 6 takes this path.
            if (code == available)
            {
                mStack[depth++] = static_cast<Uint8>(first);
                code = old;
            }
            while (code >= clear)
            {
                // Leaves room for the one push after the loop, which stores the string's first
                // pixel.
                if (depth >= kMaxCodes - 1)
                    return false;
                mStack[depth++] = mSuffix[code];
                code = mPrefix[code];
            }
            first = code;
            mStack[depth++] = static_cast<Uint8>(first);
            // The new entry is the previous string plus the first pixel of this one. A full table
            // stays as it is and codes stay at 12 bits until a clear arrives. The width grows once
            // the next entry's number no longer fits: at 8, from 3 bits to 4.
            if (available < kMaxCodes)
            {
                mPrefix[available] = static_cast<Uint16>(old);
                mSuffix[available] = static_cast<Uint8>(first);
                ++available;
                if (available >= (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }
            // The code as received is kept, because the walk above has changed code into a plain
            // pixel value.
            old = incoming;
            // The chain was walked from the last pixel to the first, so popping the stack restores
            // picture order.
            while (depth > 0)
                put(mStack[--depth]);
        }
        // The rest of the data, whatever it holds.
        if (mBlockLeft > 0 && !mReader.Skip(mBlockLeft))
            return false;
        // If the zero-length block has been taken already, skipping again would eat into the next
        // part of the file.
        return mDataEnded || mReader.SkipBlocks();
    }

private:
    // The next code, or -1 at the end of the data.
    bool _NextCode(int size, int& code)
    {
        // Codes may straddle bytes and sub-blocks; leftover bits wait in mBits, lowest first. At
        // most 11 bits are there when a byte is added, so 32 bits are ample. False means the
        // stream failed, while regular end of data is true with code -1.
        while (mBitCount < size)
        {
            if (mBlockLeft == 0)
            {
                Uint8 length;
                if (mDataEnded)
                {
                    code = -1;
                    return true;
                }
                if (!mReader.Next(length))
                    return false;
                if (length == 0)
                {
                    mDataEnded = true;
                    code = -1;
                    return true;
                }
                mBlockLeft = length;
            }
            Uint8 byte;
            if (!mReader.Next(byte))
                return false;
            --mBlockLeft;
            mBits |= Uint32{byte} << mBitCount;
            mBitCount += 8;
        }
        code = static_cast<int>(mBits & ((1u << size) - 1));
        mBits >>= size;
        mBitCount -= size;
        return true;
    }

    cByteReader& mReader;
    Uint32 mBits = 0;
    int mBitCount = 0;
    int mBlockLeft = 0;
    bool mDataEnded = false;
    // An entry is the code of its string without the last pixel, plus that pixel in mSuffix. The
    // prefix is a lower code than the entry itself, so the walk in Decode comes to an end.
    Uint16 mPrefix[kMaxCodes] = {};
    Uint8 mSuffix[kMaxCodes] = {};
    Uint8 mStack[kMaxCodes] = {};
};

void _Fill(Uint8* canvas, Sint64 pitch, Sint64 left, Sint64 top, Sint64 width, Sint64 height,
           Uint8 value)
{
    // There is no clipping here: the callers pass either the whole screen or a rectangle already
    // cut to it.
    for (Sint64 y = top; y < top + height; ++y)
        std::memset(canvas + y * pitch + left, value, static_cast<std::size_t>(width));
}

// The whole file, counting its frames when canvas is null; else up to the wanted frame.
bool _Decode(void* stream, int wanted, Uint8* canvas, Sint64 pitch, sFacts& facts)
{
    if (!PixmetStreamSeek(stream, 0, 0))
        return false;
    cByteReader reader(stream);
    Uint8 header[13];
    if (!reader.Take(header, 13) || !_Signature(header))
        return false;
    sScreen& screen = facts.screen;
    screen.width = PixmetLE16(header + 6);
    screen.height = PixmetLE16(header + 8);
    screen.globalTable = (header[10] & 0x80) != 0;
    screen.bitsPerPixel = screen.globalTable ? (header[10] & 7) + 1 : 0;
    screen.background = header[11];
    // Three bytes for each of 2^bitsPerPixel colours, at most 3 << 8 = 768, exactly the size of
    // the table.
    if (screen.globalTable && !reader.Take(screen.table, 3 << screen.bitsPerPixel))
        return false;
    if (canvas && Sint64{screen.width} * screen.height > kPixmetMaxPixels)
        return false;
    int disposal = 0;
    int frame = -1;
    for (;;)
    {
        Uint8 introducer;
        if (!reader.Next(introducer))
            return false;
        if (introducer == ';')
        {
            facts.frames = frame + 1;
            // Reaching the end is success for a counting pass, but with a canvas it means that the
            // wanted frame does not exist.
            return !canvas;
        }
        if (introducer == '!')
        {
            Uint8 label;
            if (!reader.Next(label))
                return false;
            if (label == 0xF9)
            {
                Uint8 length;
                Uint8 block[4];
                if (!reader.Next(length))
                    return false;
                if (length >= 4)
                {
                    if (!reader.Take(block, 4) || !reader.Skip(length - 4))
                        return false;
                    disposal = block[0] >> 2 & 7;
                    facts.delay = PixmetLE16(block + 1);
                    facts.transparent = (block[0] & 1) ? block[3] : -1;
                }
                else if (!reader.Skip(length))
                    return false;
                // A zero length was itself the terminator; SkipBlocks would take the next
                // introducer for a length.
                if (length == 0)
                    continue;
            }
            if (!reader.SkipBlocks())
                return false;
            continue;
        }
        if (introducer != ',')
            return false;
        Uint8 descriptor[9];
        if (!reader.Take(descriptor, 9))
            return false;
        ++frame;
        Sint32 left = PixmetLE16(descriptor);
        Sint32 top = PixmetLE16(descriptor + 2);
        const Sint32 width = PixmetLE16(descriptor + 4);
        const Sint32 height = PixmetLE16(descriptor + 6);
        const bool interlaced = (descriptor[8] & 0x40) != 0;
        facts.lastInterlaced = interlaced;
        // A local table colours only its own frame, whose indices are kept as they are.
        if ((descriptor[8] & 0x80) && !reader.Skip(3 << ((descriptor[8] & 7) + 1)))
            return false;
        // Earlier frames are decoded onto the canvas just when their disposal is 1, which leaves
        // them in place for later ones. In a counting pass nothing is drawn.
        const bool draw = canvas && (frame == wanted || disposal == 1);
        if (!draw)
        {
            // The caller's memory may hold anything, so the canvas is filled at the first frame
            // even if that frame is not drawn. The transparent index is preferred to the
            // background colour.
            if (canvas && frame == 0)
                _Fill(canvas, pitch, 0, 0, screen.width, screen.height,
                      static_cast<Uint8>(facts.transparent >= 0 ? facts.transparent
                                                                : screen.background));
            // Disposal 2 wipes the frame's rectangle after it is shown, so for a later frame it is
            // enough to clear the area without decoding. The rectangle is cut to the screen first,
            // since _Fill does not do it.
            if (canvas && disposal == 2)
            {
                const Sint64 right = std::min<Sint64>(Sint64{left} + width, screen.width);
                const Sint64 bottom = std::min<Sint64>(Sint64{top} + height, screen.height);
                if (right > left && bottom > top)
                    _Fill(canvas, pitch, left, top, right - left, bottom - top,
                          static_cast<Uint8>(facts.transparent >= 0 ? facts.transparent
                                                                    : screen.background));
            }
            Uint8 minimum;
            // The code size byte comes before the sub-blocks and must be taken by itself, or it
            // would be read as a block length.
            if (!reader.Next(minimum) || !reader.SkipBlocks())
                return false;
            continue;
        }
        if (frame == 0)
            _Fill(canvas, pitch, 0, 0, screen.width, screen.height,
                  static_cast<Uint8>(facts.transparent >= 0 ? facts.transparent
                                                            : screen.background));
        // Shifted to fit the canvas; a frame larger than the canvas cannot be.
        if (width > screen.width || height > screen.height)
            return false;
        // On a canvas 100 wide, a frame 40 wide at 80 is moved to 60. With the size test above
        // this keeps left and top from going negative and the whole rectangle inside the canvas,
        // which the decoder relies on.
        left = std::min(left, screen.width - width);
        top = std::min(top, screen.height - height);
        // Its tables are too large for the stack of every caller.
        const std::unique_ptr<cFrameDecoder> decoder(new cFrameDecoder(reader));
        if (!decoder->Decode(canvas, pitch, left, top, width, height, interlaced,
                               facts.transparent))
            return false;
        // Stops as soon as the wanted frame is drawn, so later data is not read.
        if (frame == wanted)
            return true;
    }
}

int _Open(PixmetFile** out, void* stream, const char*, Uint8)
{
    if (!out || !PixmetNewFile(out, kTag, 0, stream))
        return 0;
    (*out)->frameCounter = -1;
    sFacts facts;
    // Frames are not counted in the file's header, so the whole file is walked once. The count is
    // also the result: a file without frames fails to open.
    if (!_Decode(stream, -1, nullptr, 0, facts))
        return 0;
    (*out)->frameCount = facts.frames;
    return facts.frames;
}

// The frame number is checked and copied into the record but does not select the facts: size and
// palette belong to the whole file, while interlacing, transparency and delay are the last ones
// the pass met.
PixmetImageInfo* _Info(PixmetFile* file, int frame)
{
    if (!file)
        return nullptr;
    sFacts facts;
    // The screen is the caller's canvas: one larger than the file can justify is refused.
    if (!_Decode(file->stream, -1, nullptr, 0, facts) || frame < 0 || frame >= facts.frames ||
        !PixmetStreamCanHoldPicture(file->stream, 0,
                                    Sint64{facts.screen.width} * facts.screen.height))
        return nullptr;
    PixmetImageInfo* info = PixmetNewInfo(kTag);
    if (!info)
        return nullptr;
    const sScreen& screen = facts.screen;
    info->frame = frame;
    info->width = screen.width;
    info->height = screen.height;
    info->bitsPerPixel = 8;
    info->sourceDepth = screen.bitsPerPixel ? screen.bitsPerPixel : 8;
    info->paletteCount = 1 << info->sourceDepth;
    info->variant = facts.lastInterlaced ? 1 : 0;
    info->packed = 1;
    info->quality = 100;
    info->alphaBits = facts.transparent >= 0 ? 1 : 0;
    info->redBits = info->greenBits = info->blueBits = 8;
    // Delays are in hundredths of a second, so 4 gives 25 frames a second. A zero delay cannot be
    // divided by and is given as 15.
    info->frameRate = facts.delay ? 100.0f / static_cast<Float32>(facts.delay) : 15.0f;
    for (int i = 0; i < 256; ++i)
    {
        const Uint32 alpha = i == facts.transparent ? 0 : 0xFF000000u;
        // Without a global table each index becomes its own grey, 5 giving 0x050505. Otherwise
        // entries from paletteCount on are left as PixmetNewInfo made them.
        if (!screen.globalTable)
            info->palette[i] = alpha | static_cast<Uint32>(i) * 0x010101u;
        else if (i < info->paletteCount)
            info->palette[i] = alpha | Uint32{screen.table[i * 3]} << 16 |
                               Uint32{screen.table[i * 3 + 1]} << 8 | screen.table[i * 3 + 2];
    }
    return info;
}

int _Read(PixmetFile* file, PixmetImageInfo* info, void* pixels, int pitch)
{
    if (!file || !info || !pixels || info->bitsPerPixel != 8)
        return 0;
    // The canvas is the record's picture: a record smaller than the file's screen is refused
    // rather than overrun.
    sFacts counted;
    if (!_Decode(file->stream, -1, nullptr, 0, counted) ||
        counted.screen.width > info->width || counted.screen.height > info->height ||
        Sint64{counted.screen.width} * counted.screen.height > kPixmetMaxPixels)
        return 0;
    // A fresh set of facts is needed: the counted one still holds the last control block's
    // transparency, which would wrongly apply to the first frame.
    sFacts facts;
    return _Decode(file->stream, info->frame, static_cast<Uint8*>(pixels), pitch, facts) ? 1 : 0;
}

// The writer's state, hung on the open file.
struct sWriter
{
    // Stream position of the screen size, which _Write comes back to when a later frame is larger
    // than the screen so far.
    Sint32 afterSignature;
    Sint32 canvasWidth;
    Sint32 canvasHeight;
    // Stream position at which the next frame, or the closing ';', is written.
    Sint32 afterFrame;
    bool screenWritten;
    // Open-addressed table of _Compress: the upper 20 bits of a slot are the key and the lower 12
    // the code. It is cleared for each frame and carries nothing from one to the next.
    Uint32 hash[8192];
};

int _OpenWrite(PixmetFile** out, void* stream, const char*, int)
{
    if (!out)
        return 0;
    PixmetFile* file = static_cast<PixmetFile*>(PixmetMalloc(sizeof(PixmetFile)));
    sWriter* writer = static_cast<sWriter*>(PixmetMalloc(sizeof(sWriter)));
    if (!file || !writer)
    {
        if (file)
            PixmetFree(file);
        if (writer)
            PixmetFree(writer);
        return 0;
    }
    // The memory comes raw from PixmetMalloc and is released with PixmetFree, so no constructor or
    // destructor runs. sWriter has to stay plain data for that.
    std::memset(file, 0, sizeof(PixmetFile));
    std::memset(writer, 0, sizeof(sWriter));
    file->tag = kTag;
    file->size = kPixmetFileSize;
    // -1 tells _Write that the screen header and palette are still to be written.
    file->frameCounter = -1;
    file->stream = stream;
    file->codecWord = writer;
    if (PixmetStreamWrite(stream, "GIF87a", 6) != 6)
    {
        PixmetFree(writer);
        PixmetFree(file);
        return 0;
    }
    // The position is asked for rather than assumed to be 6, so the later seeks also fit a stream
    // that did not start at 0.
    writer->afterSignature = PixmetStreamTell(stream);
    writer->afterFrame = writer->afterSignature;
    *out = file;
    return 1;
}

// Codes packed least significant bit first into sub-blocks of up to 255 bytes.
class cCodeWriter
{
public:
    explicit cCodeWriter(std::vector<Uint8>& out) : mOut(out) {}

    void Put(int code, int size)
    {
        // Fewer than 8 bits are left over between calls, so a code of up to 12 bits fits well
        // within 32.
        mBits |= Uint32(code) << mCount;
        mCount += size;
        while (mCount >= 8)
        {
            _Byte(static_cast<Uint8>(mBits));
            mBits >>= 8;
            mCount -= 8;
        }
    }

    // Call once, after the end code: it pads the last byte with zero bits, writes the open
    // sub-block and closes the chain with a zero length.
    void Finish()
    {
        if (mCount > 0)
            _Byte(static_cast<Uint8>(mBits));
        mBits = 0;
        mCount = 0;
        _FlushBlock();
        mOut.push_back(0);
    }

private:
    void _Byte(Uint8 byte)
    {
        mBlock[mBlockSize++] = byte;
        if (mBlockSize == 255)
            _FlushBlock();
    }

    void _FlushBlock()
    {
        // An empty block must not go out, as its zero length would end the data for the reader.
        // This occurs when the data filled its last block of 255 exactly.
        if (!mBlockSize)
            return;
        mOut.push_back(static_cast<Uint8>(mBlockSize));
        mOut.insert(mOut.end(), mBlock, mBlock + mBlockSize);
        mBlockSize = 0;
    }

    std::vector<Uint8>& mOut;
    Uint32 mBits = 0;
    int mCount = 0;
    Uint8 mBlock[255] = {};
    int mBlockSize = 0;
};

// Follows the table growth of cFrameDecoder::Decode in step, as the code widths are not stored
// anywhere. Pixels 1 1 1 with minimum 2 give clear 4, then 1, then 6 for the pair just entered,
// then end 5.
void _Compress(sWriter& writer, const std::vector<Uint8>& pixels, int minimum,
               std::vector<Uint8>& out)
{
    out.push_back(static_cast<Uint8>(minimum));
    cCodeWriter codes(out);
    const int clear = 1 << minimum;
    const int end = clear + 1;
    const Uint32 mask = static_cast<Uint32>(clear - 1);
    // All ones marks a free slot. A used one cannot look like that, because stored codes stop at
    // 4094 and their low 12 bits are thus not all set.
    const auto reset = [&] { std::memset(writer.hash, 0xFF, sizeof(writer.hash)); };
    int size = minimum + 1;
    int next = clear + 2;
    reset();
    codes.Put(clear, size);
    if (pixels.empty())
    {
        codes.Put(end, size);
        codes.Finish();
        return;
    }
    Uint32 prefix = pixels[0] & mask;
    for (std::size_t i = 1; i < pixels.size(); ++i)
    {
        const Uint32 pixel = pixels[i] & mask;
        // A 12-bit prefix and an 8-bit pixel make a 20-bit key, which leaves just enough room for
        // the code in a 32-bit slot.
        const Uint32 key = prefix << 8 | pixel;
        Uint32 slot = ((key >> 12) ^ key) & 0x1FFF;
        bool found = false;
        // Probing goes on to the next slot after a collision. It ends because fewer than 4096
        // codes share 8192 slots. On a miss, slot is the free place where the new entry goes
        // below.
        while (writer.hash[slot] != 0xFFFFFFFF)
        {
            if (writer.hash[slot] >> 12 == key)
            {
                prefix = writer.hash[slot] & 0xFFF;
                found = true;
                break;
            }
            slot = (slot + 1) & 0x1FFF;
        }
        if (found)
            continue;
        codes.Put(static_cast<int>(prefix), size);
        if (next < 4095)
        {
            writer.hash[slot] = key << 12 | static_cast<Uint32>(next);
            ++next;
            // The reader adds its entry one code later: the width follows its count.
            if (next > (1 << size) && size < 12)
                ++size;
        }
        else
        {
            // The table is full: the clear code still goes out at the old width, and both sides
            // start over from there.
            codes.Put(clear, size);
            reset();
            size = minimum + 1;
            next = clear + 2;
        }
        prefix = pixel;
    }
    codes.Put(static_cast<int>(prefix), size);
    // No entry follows the last pixel code here, yet the reader makes one for it. Its count has
    // now caught up with next, so the end code needs the wider size one step earlier than in the
    // loop.
    if (next >= (1 << size) && size < 12)
        ++size;
    codes.Put(end, size);
    codes.Finish();
}

// The format has one transparent index, so the first entry with alpha below 64 is chosen. -1 is
// returned when the record has no alpha or no entry is that clear.
int _TransparentIndex(const PixmetImageInfo& info, int count)
{
    if (!info.alphaBits)
        return -1;
    for (int i = 0; i < count; ++i)
        if ((info.palette[i] >> 24) < 64)
            return i;
    return -1;
}

bool _Put(void* stream, const std::vector<Uint8>& bytes)
{
    const int count = static_cast<int>(bytes.size());
    return PixmetStreamWrite(stream, bytes.data(), count) == count;
}

int _Write(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch)
{
    // Sizes are stored in 16 bits, hence the upper limit. The record has to hold indices; 32-bit
    // pictures are refused.
    if (!file || !file->codecWord || !info || !pixels || info->bitsPerPixel != 8 ||
        info->width <= 0 || info->height <= 0 || info->width > 0xFFFF || info->height > 0xFFFF)
        return 0;
    sWriter& writer = *static_cast<sWriter*>(file->codecWord);
    void* stream = file->stream;
    const int depth = info->sourceDepth >= 1 && info->sourceDepth <= 8 ? info->sourceDepth : 8;
    const int count = info->paletteCount < 0 ? 0 : std::min(info->paletteCount, 256);
    const int transparent = _TransparentIndex(*info, count);
    std::vector<Uint8> out;
    // The first frame fixes the palette for the file. Palettes of later frames serve just to find
    // their transparent pixels and are not stored.
    if (file->frameCounter == -1)
    {
        out = {static_cast<Uint8>(info->width), static_cast<Uint8>(info->width >> 8),
               static_cast<Uint8>(info->height), static_cast<Uint8>(info->height >> 8),
               static_cast<Uint8>(0x80 | (depth - 1) << 4 | (depth - 1)),
               static_cast<Uint8>(transparent >= 0 ? transparent : 0), 0};
        // The header announces 2^depth entries, so missing ones are written as black; otherwise
        // the reader would take the following bytes for colours.
        for (int i = 0; i < (1 << depth); ++i)
        {
            const Uint32 entry = i < count ? info->palette[i] : 0;
            out.insert(out.end(), {static_cast<Uint8>(entry >> 16), static_cast<Uint8>(entry >> 8),
                                   static_cast<Uint8>(entry)});
        }
        static const Uint8 kLooping[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                         'E',  '2',  '.',  '0', 3,   1,   0,   0,   0};
        out.insert(out.end(), std::begin(kLooping), std::end(kLooping));
        writer.canvasWidth = info->width;
        writer.canvasHeight = info->height;
        writer.screenWritten = true;
        writer.afterFrame = writer.afterSignature;
    }
    // Each frame starts where the last complete one ended. As afterFrame moves on just after a
    // full write, a retry overwrites a frame that failed halfway.
    if (!PixmetStreamSeek(stream, writer.afterFrame, 0))
        return 0;
    const double rate = std::isnan(info->frameRate) ? 0.0 : info->frameRate;
    int delay = 10;
    if (rate != 0)
    {
        // Clamped as a float: a tiny or negative rate must not overflow the conversion.
        const double hundredths = std::min(std::max(100.0 / rate + 0.5, 0.0), 6000.0);
        delay = static_cast<int>(hundredths);
    }
    if (transparent >= 0 || rate != 0)
        out.insert(out.end(), {0x21, 0xF9, 4, static_cast<Uint8>(8 | (transparent >= 0 ? 1 : 0)),
                               static_cast<Uint8>(delay), static_cast<Uint8>(delay >> 8),
                               static_cast<Uint8>(transparent >= 0 ? transparent : 0), 0});
    // The screen has to be at least as large as its largest frame, or _Decode refuses to draw it.
    // The four size bytes are patched in place, and the stream goes back to the end before the
    // frame is written.
    if (info->width > writer.canvasWidth || info->height > writer.canvasHeight)
    {
        writer.canvasWidth = std::max(writer.canvasWidth, info->width);
        writer.canvasHeight = std::max(writer.canvasHeight, info->height);
        const Uint8 size[4] = {
            static_cast<Uint8>(writer.canvasWidth), static_cast<Uint8>(writer.canvasWidth >> 8),
            static_cast<Uint8>(writer.canvasHeight), static_cast<Uint8>(writer.canvasHeight >> 8)};
        if (!PixmetStreamSeek(stream, writer.afterSignature, 0) ||
            PixmetStreamWrite(stream, size, 4) != 4 ||
            !PixmetStreamSeek(stream, writer.afterFrame, 0))
            return 0;
    }
    const Sint32 left = info->positionX;
    const Sint32 top = info->positionY;
    out.insert(out.end(), {',', static_cast<Uint8>(left), static_cast<Uint8>(left >> 8),
                           static_cast<Uint8>(top), static_cast<Uint8>(top >> 8),
                           static_cast<Uint8>(info->width), static_cast<Uint8>(info->width >> 8),
                           static_cast<Uint8>(info->height), static_cast<Uint8>(info->height >> 8),
                           static_cast<Uint8>(depth - 1)});
    std::vector<Uint8> indices;
    indices.reserve(static_cast<std::size_t>(Sint64{info->width} * info->height));
    const Uint8* base = static_cast<const Uint8*>(pixels);
    for (Sint64 y = 0; y < info->height; ++y)
        for (Sint64 x = 0; x < info->width; ++x)
        {
            const Uint8 index = base[y * pitch + x];
            // All palette entries with alpha below 64 are folded into the single transparent
            // index. The copy also drops the pitch, so _Compress sees the pixels as one run.
            indices.push_back(transparent >= 0 && (info->palette[index] >> 24) < 64
                                  ? static_cast<Uint8>(transparent)
                                  : index);
        }
    // One-bit pictures also use 2, the smallest code size the format allows.
    _Compress(writer, indices, std::max(depth, 2), out);
    if (!_Put(stream, out))
        return 0;
    writer.afterFrame = PixmetStreamTell(stream);
    ++file->frameCounter;
    return 1;
}

// Adds the ';' without which _Decode cannot finish counting, so a file that was not closed does
// not open. Both allocations are freed even if that write fails, and the failure is returned.
int _CloseWrite(PixmetFile* file)
{
    if (!file)
        return 0;
    sWriter* writer = static_cast<sWriter*>(file->codecWord);
    bool written = true;
    if (writer)
        written = PixmetStreamSeek(file->stream, writer->afterFrame, 0) &&
                  PixmetStreamWrite(file->stream, ";", 1) == 1;
    if (writer)
        PixmetFree(writer);
    PixmetFree(file);
    return written ? 1 : 0;
}

} // namespace
} // namespace PixmetGIF

// Positional entries. Writing needs its own open and close here because of the sWriter state,
// while reading can use the plain close.
const PixmetCodec kPixmetGIFRow = {PixmetGIF::_About,     PixmetGIF::_Probe, PixmetGIF::_Open,
                                   PixmetGIF::_Info,      PixmetGIF::_Read,  PixmetPlainClose,
                                   PixmetGIF::_OpenWrite, PixmetGIF::_Write, PixmetGIF::_CloseWrite};
