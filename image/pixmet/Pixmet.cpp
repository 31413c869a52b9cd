/*
 * Routes picture calls to one of fifty codec rows and supplies the memory and stream functions the
 * codecs work with. One current row, global to the process, decides where calls go. The
 * dispatching functions do not lock, so a caller holds PixmetLibraryLock from selecting a row
 * until its call returns. The record builders return zero-filled blocks, on which the text copying
 * and the extension search rely.
 */
#include "image/pixmet/Pixmet.h"

#include "image/pixmet/PixmetCodecs.h"
#include "util/PXMemory.h"
#include "util/cIPXFile.h"
#include "util/cPXCriticalSection.h"

#include <array>
#include <atomic>
#include <cstring>

namespace
{

// Rows without a codec of their own are Null rows. ".jpg" picks the JPEG row over the Intel JPEG
// row unless the Intel library is installed.
constexpr std::array<const PixmetCodec*, kPixmetRowCount> _BuildTable()
{
    std::array<const PixmetCodec*, kPixmetRowCount> rows{};
    for (const PixmetCodec*& row : rows)
        row = &kPixmetNullRow;
    rows[kPixmetCodecShape] = &kPixmetShapeRow;
    rows[kPixmetCodecBMP] = &kPixmetBMPRow;
    rows[kPixmetCodecTarga] = &kPixmetTargaRow;
    rows[kPixmetCodecPNG] = &kPixmetPNGRow;
    rows[kPixmetCodecJPEG] = &kPixmetJPEGRow;
    rows[kPixmetCodecIntelJPEG] = &kPixmetIntelJPEGRow;
    rows[kPixmetCodecGIF] = &kPixmetGIFRow;
    rows[kPixmetCodecJPEG2000] = &kPixmetJPEG2000Row;
    return rows;
}

const std::array<const PixmetCodec*, kPixmetRowCount>& _Table()
{
    static const std::array<const PixmetCodec*, kPixmetRowCount> table = _BuildTable();
    return table;
}

// PixmetSelectCodec is the one writer and keeps this within the table, which is why _Current
// indexes without a check.
int gCurrentCodec = 0;

const PixmetCodec& _Current()
{
    return *_Table()[static_cast<std::size_t>(gCurrentCodec)];
}

bool _EndsKey(unsigned char c)
{
    return c <= ' ' || c >= 128 || c == 0x7F;
}

bool _SameIgnoringCase(const char* a, const char* b)
{
    // Folds ASCII letters alone, whatever the locale. Strings of different length differ at the
    // shorter one's terminator, so neither is read past its end.
    for (;; ++a, ++b)
    {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

void _CopyText(char* into, std::size_t size, const char* text)
{
    // The last byte is left alone; the terminator of a text that fills the field comes from the
    // zero fill of PixmetNewAbout.
    std::strncpy(into, text, size - 1);
}

// The Null row: knows no format and does nothing.
PixmetCodecAbout* _NullAbout()
{
    PixmetCodecAbout* about = PixmetNewAbout(kPixmetTagNull, 0x1000, 100);
    if (!about)
        return nullptr;
    _CopyText(about->author, sizeof(about->author), "Varnholt");
    _CopyText(about->versionText, sizeof(about->versionText), "0");
    _CopyText(about->shortName, sizeof(about->shortName), "Null");
    _CopyText(about->secondName, sizeof(about->secondName), "Not");
    _CopyText(about->longName, sizeof(about->longName), "Not Pixmet");
    return about;
}
int _NullProbe(void*)
{
    return 0;
}
int _NullOpen(PixmetFile**, void*, const char*, Uint8)
{
    return 0;
}
PixmetImageInfo* _NullInfo(PixmetFile*, int)
{
    return nullptr;
}
int _NullRead(PixmetFile*, PixmetImageInfo*, void*, int)
{
    return 0;
}
int _NullClose(PixmetFile*)
{
    return 0;
}
int _NullOpenWrite(PixmetFile**, void*, const char*, int)
{
    return 0;
}
int _NullWrite(PixmetFile*, const PixmetImageInfo*, const void*, int)
{
    return 0;
}

} // namespace

const PixmetCodec kPixmetNullRow = {_NullAbout, _NullProbe,     _NullOpen,  _NullInfo, _NullRead,
                                    _NullClose, _NullOpenWrite, _NullWrite, _NullClose};

int PixmetCodecCount()
{
    int count = 0;
    // The first row without an about function ends the count and would hide the rows behind it.
    // Null rows have one and are counted.
    while (count < kPixmetRowCount && _Table()[static_cast<std::size_t>(count)]->about)
        ++count;
    return count;
}

int PixmetSelectCodec(int codec)
{
    const int count = PixmetCodecCount();
    // An index outside the counted rows, such as -1 or 60, selects the Null row. The returned
    // count does not tell the caller that this happened.
    gCurrentCodec = codec >= 0 && codec < count ? codec : 0;
    return count;
}

int PixmetCurrentCodec()
{
    return gCurrentCodec;
}

PixmetCodecAbout* PixmetAbout()
{
    return _Current().about();
}

int PixmetProbe(void* stream)
{
    return _Current().probe(stream);
}

int PixmetOpen(PixmetFile** out, void* stream, const char* name, int word)
{
    // The low eight bits of word reach the codec, so 256 would arrive as 0; PixmetOpenWrite passes
    // its word whole.
    return _Current().open(out, stream, name, static_cast<Uint8>(word));
}

PixmetImageInfo* PixmetInfo(PixmetFile* file, int frame)
{
    return _Current().info(file, frame);
}

int PixmetRead(PixmetFile* file, PixmetImageInfo* info, void* pixels, int pitch)
{
    return _Current().read(file, info, pixels, pitch) ? 1 : 0;
}

int PixmetClose(PixmetFile* file)
{
    return _Current().close(file) ? 1 : 0;
}

int PixmetOpenWrite(PixmetFile** out, void* stream, const char* name, int word)
{
    return _Current().openWrite(out, stream, name, word);
}

int PixmetWrite(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch)
{
    return _Current().write(file, info, pixels, pitch) ? 1 : 0;
}

int PixmetCloseWrite(PixmetFile* file)
{
    return _Current().closeWrite(file) ? 1 : 0;
}

// Builds a key such as ".bmp" and compares it with each codec's extension list. The search changes
// the current codec as it goes, so the caller must hold the library lock throughout, and the
// earlier selection is lost. outIndex receives the winner's list position and stays untouched when
// nothing matches.
int PixmetFindCodecByExtension(const char* extension, int* outIndex)
{
    const char* text = extension ? extension : "";
    if (*text == '-' || *text == '+' || *text == '.')
        ++text;
    if (_EndsKey(static_cast<unsigned char>(*text)))
    {
        PixmetSelectCodec(0);
        return 0;
    }
    char key[1025] = {'.'};
    std::size_t length = 1;
    // Stops at 1024 characters, dot included, leaving the last of the 1025 bytes for the
    // terminator. A question mark also ends the key: "png?x" gives ".png".
    while (length < 1024 && !_EndsKey(static_cast<unsigned char>(*text)) && *text != '?')
        key[length++] = *text++;
    key[length] = 0;
    const int count = PixmetCodecCount();
    int bestScore = 0;
    int best = 0;
    // The first extension of the codecs is tried before the second of any. No score exceeds 4, so
    // reaching it ends the search.
    for (int position = 0; position < 8 && bestScore < 4; ++position)
    {
        for (int codec = 1; count > 1 && codec < count && bestScore < 4; ++codec)
        {
            PixmetSelectCodec(codec);
            PixmetCodecAbout* about = PixmetAbout();
            if (!about)
                continue;
            // The field may fill its eight bytes without a terminator; the ninth byte, zero, ends
            // the string.
            char listed[9] = {};
            std::memcpy(listed, about->extensions[position], 8);
            if (listed[0] && _SameIgnoringCase(key, listed))
            {
                // A codec with flag 2 that lists the key third scores 1 + 2 = 3 and replaces an
                // unflagged one that lists it first and scored 2. On equal scores the one met
                // first stays.
                const int score = (position == 0 ? 2 : 1) + ((about->flags & 2) ? 2 : 0);
                if (score > bestScore)
                {
                    bestScore = score;
                    best = codec;
                    if (outIndex)
                        *outIndex = position;
                }
            }
            PixmetFree(about);
        }
    }
    // The loop leaves the last row it tried selected, so the winner, or row 0, is selected again.
    PixmetSelectCodec(best);
    return best;
}

cPXCriticalSection& PixmetLibraryLock()
{
    static cPXCriticalSection lock;
    return lock;
}

int PixmetPlainOpenWrite(PixmetFile** out, void* stream, const char*, int)
{
    PixmetFile* file = static_cast<PixmetFile*>(PixmetMalloc(sizeof(PixmetFile)));
    if (!file)
        return 0;
    std::memset(file, 0, sizeof(PixmetFile));
    file->stream = stream;
    *out = file;
    return 1;
}

int PixmetPlainClose(PixmetFile* file)
{
    // Frees the record alone: a codec with state in codecWord needs a close of its own, and the
    // stream stays open.
    return file ? PixmetFree(file) : 0;
}

PixmetCodecAbout* PixmetNewAbout(Uint32 tag, Uint32 flags, Sint32 quality)
{
    PixmetCodecAbout* about =
        static_cast<PixmetCodecAbout*>(PixmetMalloc(sizeof(PixmetCodecAbout)));
    if (!about)
        return nullptr;
    std::memset(about, 0, sizeof(PixmetCodecAbout));
    about->tag = tag;
    about->size = kPixmetAboutSize;
    about->version = kPixmetVersion;
    about->flags = flags;
    about->quality = quality;
    return about;
}

PixmetImageInfo* PixmetNewInfo(Uint32 tag)
{
    PixmetImageInfo* info = static_cast<PixmetImageInfo*>(PixmetMalloc(sizeof(PixmetImageInfo)));
    if (!info)
        return nullptr;
    std::memset(info, 0, sizeof(PixmetImageInfo));
    info->tag = tag;
    info->size = kPixmetInfoSize;
    info->version = kPixmetVersion;
    return info;
}

int PixmetNewFile(PixmetFile** out, Uint32 tag, Sint32 frameCount, void* stream)
{
    // Sized by sizeof, not by the size word: with 8-byte pointers the record takes 32 bytes while
    // the word still says 24.
    PixmetFile* file = static_cast<PixmetFile*>(PixmetMalloc(sizeof(PixmetFile)));
    if (!file)
        return 0;
    std::memset(file, 0, sizeof(PixmetFile));
    file->tag = tag;
    file->size = kPixmetFileSize;
    file->frameCount = frameCount;
    file->stream = stream;
    *out = file;
    return 1;
}

void* PixmetMalloc(std::size_t bytes)
{
    return PXAlloc(bytes);
}

int PixmetFree(void* block)
{
    PXFree(block);
    return 1;
}

int PixmetStreamRead(void* stream, void* buffer, int count)
{
    if (count < 0 || !stream)
        return 0;
    // A short read still reports what it read.
    Uint32 read = static_cast<Uint32>(count);
    // Read's own return value is ignored, so callers learn of a short read by comparing the
    // returned count with the one they asked for.
    if (count > 0)
        static_cast<cIPXFile*>(stream)->Read(buffer, read);
    return static_cast<int>(read);
}

int PixmetStreamWrite(void* stream, const void* buffer, int count)
{
    if (count < 0 || !stream)
        return 0;
    Uint32 written = static_cast<Uint32>(count);
    if (count > 0)
        static_cast<cIPXFile*>(stream)->Write(buffer, written);
    return static_cast<int>(written);
}

// The unnamed third parameter is ignored: the offset goes to SeekTo as a position whatever origin
// is passed.
int PixmetStreamSeek(void* stream, int offset, int)
{
    if (!stream || offset < 0)
        return 0;
    const Uint32 position = static_cast<Uint32>(offset);
    return static_cast<cIPXFile*>(stream)->SeekTo(position) == position ? 1 : 0;
}

int PixmetStreamLength(void* stream)
{
    return stream ? static_cast<int>(static_cast<cIPXFile*>(stream)->GetSize()) : 0;
}

int PixmetStreamTell(void* stream)
{
    return stream ? static_cast<int>(static_cast<cIPXFile*>(stream)->SeekRelative(0)) : 0;
}

int PixmetStreamClose(void* stream)
{
    return stream && static_cast<cIPXFile*>(stream)->Close() ? 1 : 0;
}

bool PixmetStreamHolds(void* stream, Sint64 from, Sint64 bytes)
{
    if (!stream || from < 0 || bytes < 0)
        return false;
    const Sint64 length = static_cast<cIPXFile*>(stream)->GetSize();
    // Subtracting avoids the overflow that from + bytes could cause. With length 250 and from 100,
    // 150 bytes fit and 151 do not.
    return from <= length && bytes <= length - from;
}

bool PixmetStreamCanHoldPicture(void* stream, Sint64 from, Sint64 pixels)
{
    // The byte count is rounded up: 2730 pixels need 1 byte, 2731 need 2. The upper bound is
    // tested first, so the rounding cannot overflow.
    return pixels > 0 && pixels <= kPixmetMaxPixels &&
           PixmetStreamHolds(stream, from,
                             (pixels + kPixmetMostPixelsPerByte - 1) / kPixmetMostPixelsPerByte);
}

namespace
{
std::atomic<PixmetOpenByName> gOpenByName{nullptr};
}

void* PixmetStreamOpenByName(const char* name)
{
    // Loaded once, so the pointer tested is the one called even if another thread replaces the
    // opener meanwhile.
    const PixmetOpenByName opener = gOpenByName.load();
    return opener && name ? opener(name) : nullptr;
}

int PixmetStreamCloseByName(void* stream)
{
    if (!stream)
        return 0;
    cIPXFile* file = static_cast<cIPXFile*>(stream);
    // The result is taken before Release, after which the file may no longer exist.
    const bool closed = file->Close();
    file->Release();
    return closed ? 1 : 0;
}

void PixmetSetOpenByName(PixmetOpenByName opener)
{
    gOpenByName.store(opener);
}
