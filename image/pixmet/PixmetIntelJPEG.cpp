// The Intel JPEG Library row: whole files decoded from and encoded into memory through a shared
// library loaded when it is installed. When it is not, the row says so, refuses to probe or open
// and hands its writes to the JPEG row.

#include "image/pixmet/PixmetIntelJPEG.h"

#include "image/pixmet/PixmetBytes.h"
#include "image/pixmet/PixmetCodecs.h"
#include "platform/PXModule.h"

#include <algorithm>
#include <string>
#include <vector>

namespace PixmetIntelJPEG
{
namespace
{

constexpr Uint32 kTag = 0x494A5047; // "IJPG"
// Job codes passed as the second argument of gRead and gWrite: the first fills the properties from
// the headers alone, the other two move a whole picture between memory buffers.
constexpr int kIoReadParameters = 1;
constexpr int kIoReadWhole = 3;
constexpr int kIoWriteWhole = 9;
constexpr int kColourBGR = 2;
constexpr int kColourYCbCr = 3;
constexpr int kColourGray = 4;
constexpr int kColourRGBA = 5;
constexpr int kColourYCbCrA = 6;
constexpr int kColourOther = 255;
constexpr int kSubsampling422 = 2;
constexpr std::size_t kCommentRoom = 1024;

using tCall = int (*)(PixmetIntelJPEGProperties*);
using tCallIo = int (*)(PixmetIntelJPEGProperties*, int);

// One library handle and its four entry points serve every open file. They are set and cleared
// together, so a non-null gModule after _Load means all four pointers can be called. Nothing here
// locks them.
PXModuleHandle gModule = nullptr;
tCall gInit = nullptr;
tCallIo gRead = nullptr;
tCallIo gWrite = nullptr;
tCall gFree = nullptr;
// 0 not yet known, 1 available, -1 not available; decided by the first About.
int gAvailable = 0;
// A function-local static is built on first use, so the list is ready even when another file's
// static initialiser calls in. It is returned by reference because PixmetIntelJPEGUseLibraries
// replaces it through this call.
std::vector<std::string>& _Names()
{
    static std::vector<std::string> names = {"ijl15.so", "ijl11.so", "ijl10.so"};
    return names;
}

// The entry points point into the module, so they are cleared along with it. Calling this with
// nothing loaded is harmless, and a later _Load opens the library again.
void _Release()
{
    if (gModule)
        PXModuleClose(gModule);
    gModule = nullptr;
    gInit = nullptr;
    gRead = nullptr;
    gWrite = nullptr;
    gFree = nullptr;
}

// Tries the names in list order and stops at the first that opens; an empty list gives false. Each
// function that needs the library calls this first, since a _Close in between may have unloaded
// it, and the call costs nothing while it is loaded.
bool _Load()
{
    if (gModule)
        return true;
    for (const std::string& name : _Names())
    {
        std::string error;
        gModule = PXModuleOpen(name.c_str(), error);
        if (gModule)
            break;
    }
    if (!gModule)
        return false;
    gInit = reinterpret_cast<tCall>(PXModuleSymbol(gModule, "ijlInit"));
    gRead = reinterpret_cast<tCallIo>(PXModuleSymbol(gModule, "ijlRead"));
    gWrite = reinterpret_cast<tCallIo>(PXModuleSymbol(gModule, "ijlWrite"));
    gFree = reinterpret_cast<tCall>(PXModuleSymbol(gModule, "ijlFree"));
    // A library lacking even one entry point is closed again, which keeps the rule that a held
    // module is a complete one. The names after it in the list are not tried.
    if (!gInit || !gRead || !gWrite || !gFree)
    {
        _Release();
        return false;
    }
    return true;
}

PixmetCodecAbout* _About()
{
    PixmetCodecAbout* about = PixmetNewAbout(kTag, 0xB317, 80);
    if (!about)
        return nullptr;
    about->fileType = 0x2E6A7067;
    std::strcpy(about->extensions[0], ".jpg");
    std::strcpy(about->extensions[1], ".ijpg");
    std::strcpy(about->extensions[2], ".ijl");
    std::strcpy(about->author, "Ilse Varnholt");
    std::strcpy(about->versionText, "1.17");
    std::strcpy(about->shortName, "ijl");
    std::strcpy(about->secondName, "iJPeg");
    std::strcpy(about->longName, "Intel JPeg");
    // The answer is kept, so later calls do not search for the library again. Only this function
    // reads it; the others ask _Load directly.
    if (gAvailable == 0)
        gAvailable = _Load() ? 1 : -1;
    if (gAvailable < 0)
        about->flags = 0xB000;
    return about;
}

int _Probe(void* stream)
{
    Uint8 bytes[4];
    if (!PixmetStreamSeek(stream, 0, 0) || PixmetStreamRead(stream, bytes, 4) != 4)
        return 0;
    // The four bytes are joined high byte first, so FF D8 FF E0 becomes 0xFFD8FFE0. Accepted are
    // the JPEG start marker followed by an APP0, APP1 or APP13 segment; a JPEG that starts with
    // another segment gets 0.
    const Uint32 marker = Uint32{bytes[0]} << 24 | Uint32{bytes[1]} << 16 |
                          Uint32{bytes[2]} << 8 | bytes[3];
    if (marker != 0xFFD8FFE0 && marker != 0xFFD8FFE1 && marker != 0xFFD8FFED)
        return 0;
    return _Load() ? 100 : 0;
}

// The complete compressed file, held through codecWord from _Open until _Close, so that _Info and
// _Read can each start decoding from the first byte without touching the stream position.
struct sWhole
{
    Uint8* bytes;
    Sint32 size;
};

int _Open(PixmetFile** out, void* stream, const char*, Uint8)
{
    PixmetFile* file = nullptr;
    if (!PixmetNewFile(&file, kTag, 1, stream))
        return 0;
    const int length = PixmetStreamLength(stream);
    auto* whole = static_cast<sWhole*>(PixmetMalloc(sizeof(sWhole)));
    // An empty stream leaves bytes null and so takes the same failure path as a failed allocation.
    Uint8* bytes = length > 0 ? static_cast<Uint8*>(PixmetMalloc(std::size_t(length))) : nullptr;
    if (!whole || !bytes || !PixmetStreamSeek(stream, 0, 0) ||
        PixmetStreamRead(stream, bytes, length) <= 0)
    {
        if (bytes)
            PixmetFree(bytes);
        if (whole)
            PixmetFree(whole);
        PixmetFree(file);
        return 0;
    }
    whole->bytes = bytes;
    whole->size = length;
    file->codecWord = whole;
    *out = file;
    if (_Load())
        return 1;
    _Release();
    return 0;
}

sWhole* _Whole(PixmetFile* file)
{
    return file ? static_cast<sWhole*>(file->codecWord) : nullptr;
}

// The parameters of the file in the properties, ready for a whole-image read.
bool _ReadParameters(sWhole& whole, PixmetIntelJPEGProperties& properties)
{
    std::memset(&properties, 0, sizeof(properties));
    if (gInit(&properties) != 0)
        return false;
    properties.jpegBytes = whole.bytes;
    properties.jpegSize = whole.size;
    if (gRead(&properties, kIoReadParameters) != 0)
    {
        // After a successful gInit each path must reach gFree. On failure it is done here; on
        // success the caller takes over that duty.
        gFree(&properties);
        return false;
    }
    return true;
}

PixmetImageInfo* _Info(PixmetFile* file, int)
{
    sWhole* whole = _Whole(file);
    if (!whole || !_Load())
        return nullptr;
    PixmetIntelJPEGProperties properties;
    if (!_ReadParameters(*whole, properties))
        return nullptr;
    const Sint32 width = properties.jpegWidth;
    const Sint32 height = properties.jpegHeight;
    const Sint32 channels = properties.jpegChannels;
    const Sint32 quality = properties.jpegQuality;
    // In JFIF a density unit of 0 means the two densities give only the pixel shape, so the
    // resolution is then reported as 0.
    const bool density = properties.jfifDetected && properties.densityUnit != 0;
    const Float32 resolution = density ? static_cast<Float32>(properties.xDensity) : 0;
    // The comment is copied out before gFree, after which the pointer in the properties is no
    // longer relied on. The cap of 1023 characters leaves one of the 1024 for the closing zero.
    std::string comment;
    if (properties.comment && properties.commentSize > 0)
        comment.assign(properties.comment,
                       std::min<std::size_t>(std::size_t(properties.commentSize), kCommentRoom - 1));
    if (gFree(&properties) != 0)
        return nullptr;
    // Only the channel counts the row decodes are described, and only a picture the file can hold.
    if ((channels != 1 && channels != 3 && channels != 4) ||
        !PixmetStreamCanHoldPicture(file->stream, 0, Sint64{width} * height))
        return nullptr;
    PixmetImageInfo* info = PixmetNewInfo(kTag);
    if (!info)
        return nullptr;
    info->width = width;
    info->height = height;
    // Always 32, whatever the channel count, because _Read widens each pixel to four bytes.
    info->bitsPerPixel = 32;
    info->sourceDepth = 24;
    info->variant = channels;
    info->packed = 1;
    info->quality = quality;
    info->redBits = info->greenBits = info->blueBits = 8;
    info->resolution = resolution;
    char* commentPart = info->name + 512;
    std::memcpy(commentPart, comment.data(), comment.size());
    commentPart[comment.size()] = 0;
    return info;
}

int _Read(PixmetFile* file, PixmetImageInfo* info, void* pixels, int stride)
{
    sWhole* whole = _Whole(file);
    if (!whole || !info || !pixels || !_Load() || info->width <= 0 || info->height <= 0)
        return 0;
    PixmetIntelJPEGProperties properties;
    if (!_ReadParameters(*whole, properties))
        return 0;
    const Sint32 channels = properties.jpegChannels;
    if (channels != 1 && channels != 3 && channels != 4)
    {
        gFree(&properties);
        return 0;
    }
    properties.dibBytes = static_cast<Uint8*>(pixels);
    properties.dibWidth = info->width;
    properties.dibHeight = info->height;
    properties.jpegColour = channels == 1 ? kColourGray : channels == 3 ? kColourYCbCr : kColourYCbCrA;
    properties.dibChannels = channels == 4 ? 4 : 3;
    properties.dibColour = channels == 4 ? kColourRGBA : kColourBGR;
    // The library skips this many bytes after each row it writes. With width 100 and stride 400,
    // three channels give 400 - 300 = 100 and four channels give 0. A negative result is refused
    // before anything is decoded.
    properties.dibPadBytes = stride - properties.dibChannels * info->width;
    if (properties.dibPadBytes < 0 || gRead(&properties, kIoReadWhole) != 0)
    {
        gFree(&properties);
        return 0;
    }
    auto* base = static_cast<Uint8*>(pixels);
    for (Sint64 y = 0; y < info->height; ++y)
    {
        Uint8* row = base + y * stride;
        if (channels == 4)
        {
            // Colour multiplied by alpha, alpha made opaque.
            for (Sint64 x = 0; x < info->width; ++x)
            {
                Uint8* p = row + x * 4;
                // All four values are taken before any is stored, because red and blue change
                // places. With r = 200 and a = 128, p[2] becomes (25600 + 128) >> 8 = 100.
                const Uint32 r = p[0], g = p[1], b = p[2], a = p[3];
                p[0] = static_cast<Uint8>((b * a + 128) >> 8);
                p[1] = static_cast<Uint8>((g * a + 128) >> 8);
                p[2] = static_cast<Uint8>((r * a + 128) >> 8);
                p[3] = 255;
            }
        }
        else
            for (Sint64 x = info->width - 1; x >= 0; --x)
            {
                // Three-byte pixels are widened in place, so the row is walked from its right end:
                // pixel 1 moves from bytes 3-5 to 4-7 while pixel 0 still waits in 0-2. Going left
                // to right would overwrite pixel 1 first. Source and target overlap, hence the
                // small copy. The stride must leave room for four bytes per pixel.
                const Uint8 bytes[4] = {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255};
                std::memcpy(row + x * 4, bytes, 4);
            }
    }
    return gFree(&properties) == 0 ? 100 : 0;
}

int _Close(PixmetFile* file)
{
    const bool given = file != nullptr;
    if (sWhole* whole = _Whole(file))
    {
        PixmetFree(whole->bytes);
        PixmetFree(whole);
    }
    if (file)
        PixmetFree(file);
    // Unloading here does not disturb other open files: they hold only their bytes, no properties
    // outlive a call, and the next call loads the library again. A null file still unloads, but
    // returns 0.
    _Release();
    return given ? 1 : 0;
}

int _Write(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch)
{
    if (!file || !info || !pixels)
        return 0;
    // The stored quality counts only when packed is set, as _Info sets it; otherwise the picture
    // is written at 100.
    const Sint32 quality = info->packed != 0 ? info->quality : 100;
    // Checked before the library is looked for, so pictures of 8 bits or less are refused and
    // never reach the JPEG row either.
    if (info->bitsPerPixel <= 8)
        return 0;
    if (!_Load())
        return kPixmetJPEGRow.write(file, info, pixels, pitch);
    if (info->width <= 0 || info->height <= 0)
        return 0;
    const std::size_t packedBytes = std::size_t(info->width) * std::size_t(info->height) * 3;
    const std::size_t outBytes = PixmetIntelJPEGOutputRoom(info->width, info->height);
    auto* packed = static_cast<Uint8*>(PixmetMalloc(packedBytes));
    auto* out = static_cast<Uint8*>(PixmetMalloc(outBytes));
    int result = 0;
    if (packed && out)
    {
        const auto* source = static_cast<const Uint8*>(pixels);
        // Source pixels are four bytes apart; the first three are kept, the fourth is dropped, and
        // rows are closed up without padding, which is why dibPadBytes can stay 0.
        for (Sint64 y = 0; y < info->height; ++y)
            for (Sint64 x = 0; x < info->width; ++x)
                std::memcpy(packed + (y * info->width + x) * 3, source + y * pitch + x * 4, 3);
        PixmetIntelJPEGProperties properties;
        std::memset(&properties, 0, sizeof(properties));
        if (gInit(&properties) == 0)
        {
            properties.dibBytes = packed;
            properties.dibWidth = info->width;
            properties.dibHeight = info->height;
            properties.dibChannels = 3;
            properties.dibColour = kColourBGR;
            properties.jpegBytes = out;
            properties.jpegSize = static_cast<Sint32>(outBytes);
            properties.jpegWidth = info->width;
            properties.jpegHeight = info->height;
            properties.jpegChannels = 3;
            properties.jpegColour = kColourYCbCr;
            properties.jpegSubsampling = kSubsampling422;
            properties.colourConversion = 1;
            properties.jpegQuality = quality;
            // jpegSize goes in as the room in the buffer and comes back as the length produced, so
            // it is checked against both ends before that many bytes go to the stream.
            if (gWrite(&properties, kIoWriteWhole) == 0 && properties.jpegSize > 0 &&
                std::size_t(properties.jpegSize) <= outBytes &&
                PixmetStreamWrite(file->stream, out, properties.jpegSize) != 0)
                result = 100;
            if (gFree(&properties) != 0)
                result = 0;
        }
    }
    if (packed)
        PixmetFree(packed);
    if (out)
        PixmetFree(out);
    return result;
}

} // namespace
} // namespace PixmetIntelJPEG

// Room for the raw three-byte picture plus a tenth, and 1024 bytes on top for small pictures: 100
// by 50 gives 15000 * 1.1 + 1024 = 17524. The product is formed in double, so it cannot overflow
// an integer on the way.
std::size_t PixmetIntelJPEGOutputRoom(Sint32 width, Sint32 height)
{
    return static_cast<std::size_t>(double(width) * double(height) * 3 * 1.1 + 1024);
}

// The old library is unloaded first, since _Load would otherwise keep using it and ignore the new
// names. Resetting gAvailable makes the next _About decide afresh; an empty list makes the row
// unavailable.
void PixmetIntelJPEGUseLibraries(const std::vector<std::string>& names)
{
    PixmetIntelJPEG::_Release();
    PixmetIntelJPEG::_Names() = names;
    PixmetIntelJPEG::gAvailable = 0;
}

// The entries are matched by position, so their order must follow the members of PixmetCodec.
// Files opened for writing use the plain open and close, which leave the codecWord handling to
// files from _Open.
const PixmetCodec kPixmetIntelJPEGRow = {
    PixmetIntelJPEG::_About, PixmetIntelJPEG::_Probe,      PixmetIntelJPEG::_Open,
    PixmetIntelJPEG::_Info,  PixmetIntelJPEG::_Read,       PixmetIntelJPEG::_Close,
    PixmetPlainOpenWrite,    PixmetIntelJPEG::_Write,      PixmetPlainClose};
