// The JPEG 2000 row: the coding is done by two outside converter programs, which exchange the
// pixels with the game through temporary bitmap files named after a base name the caller gives.
// The game's reader and writer give none, so in the game every such read and write fails.

#include "image/pixmet/PixmetBytes.h"
#include "image/pixmet/PixmetCodecs.h"
#include "platform/PXPlatformConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace PixmetJPEG2000
{
namespace
{

// Opening runs the decoder program on the named file and hands the resulting bitmap to the BMP
// codec, which then answers _Info and _Read; _Close removes the temporary files. Writing goes the
// other way: _Write has the BMP codec make a bitmap, runs the encoder program on it and copies the
// coded file into the caller's stream. The record's codecWord carries the state between calls, but
// it is an sOpened when reading and a bare name when writing, so each direction needs its own
// close. Where the two programs are is looked up once and shared by later calls.
constexpr Uint32 kTag = kPixmetTagJPEG2000;

// kMissing means that at least one of the two programs was not found; it is as final as kSearched
// until the search is reset.
enum eSearch
{
    kNotSearched,
    kSearched,
    kMissing,
};

eSearch gSearch = kNotSearched;
std::string gEncoder = "jp2enc";
std::string gDecoder = "jp2dec";

// Looks for both programs on the first call only. A program that is not found keeps its bare name
// as its command, even when the other one gets a full path.
void _Search()
{
    if (gSearch != kNotSearched)
        return;
    gSearch = kSearched;
    for (auto& [name, command] :
         {std::pair<const char*, std::string*>{"jp2enc", &gEncoder}, {"jp2dec", &gDecoder}})
    {
        const std::string found = PXPlatformFindProgram(name);
        if (found.empty())
            gSearch = kMissing;
        else
            *command = found;
    }
}

PixmetCodecAbout* _About()
{
    _Search();
    PixmetCodecAbout* about = PixmetNewAbout(kTag, 0xF317, 75);
    if (!about)
        return nullptr;
    // Without both programs the low ten flag bits are cleared, while the rest of the description
    // stays.
    if (gSearch == kMissing)
        about->flags &= ~0x3FFu;
    about->fileType = kTag;
    std::strcpy(about->extensions[0], ".jp2");
    std::strcpy(about->author, "Varnholt");
    std::strcpy(about->versionText, "1.04");
    std::strcpy(about->shortName, "JP2");
    std::strcpy(about->secondName, "JPeg2000");
    std::strcpy(about->longName, "JPeg2000");
    return about;
}

// Looks for the two markers that open a JPEG 2000 code stream, start of codestream and image size.
int _Probe(void* stream)
{
    Uint8 bytes[4];
    if (!PixmetStreamSeek(stream, 0, 0) || PixmetStreamRead(stream, bytes, 4) != 4)
        return 0;
    return bytes[0] == 0xFF && bytes[1] == 0x4F && bytes[2] == 0xFF && bytes[3] == 0x51 ? 100 : 0;
}

// The base name a record keeps, in the library's memory.
char* _CopyName(const char* name)
{
    const std::size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(PixmetMalloc(length));
    if (copy)
        std::memcpy(copy, name, length);
    return copy;
}

// A file that does not exist is no error here: the result of each removal is ignored.
void _Delete(const std::string& base, std::initializer_list<const char*> extensions)
{
    for (const char* extension : extensions)
        std::remove((base + extension).c_str());
}

void _Convert(const std::string& command, const std::string& base,
              const std::vector<std::string>& arguments)
{
    // Each name is one argument of its own: no quoting, and nothing in a name is run.
    PXPlatformRunConverter(command, arguments, base + ".lst", base + ".err");
}

// The record Open makes: the bitmap codec's record over the decoded file, and the base name.
struct sOpened
{
    PixmetFile* bitmap;
    void* bitmapStream;
    char* name;
};

// The base name is the coded file itself, and the bitmap appears beside it with .bmp added. The
// caller's stream is not used. Returns the BMP codec's frame count, and sets out only on success.
int _Open(PixmetFile** out, void*, const char* name, Uint8 word)
{
    if (!out || !name || !*name)
        return 0;
    _Search();
    const std::string base = name;
    _Convert(gDecoder, base,
             {"--input", base, "--output", base + ".bmp", "--output-format", "bmp"});
    void* stream = PixmetStreamOpenByName((base + ".bmp").c_str());
    if (!stream)
        return 0;
    sOpened* opened = static_cast<sOpened*>(PixmetMalloc(sizeof(sOpened)));
    PixmetFile* file = nullptr;
    if (opened)
        opened->name = _CopyName(name);
    // The steps run in this order and stop at the first that fails, so the BMP codec is opened
    // only when there is a record to hold its result.
    const int frames = opened && opened->name && PixmetNewFile(&file, kTag, 0, stream)
                           ? kPixmetBMPRow.open(&opened->bitmap, stream, name, word)
                           : 0;
    // Any of the pieces may be absent at this point, so each is tested before it is freed; the
    // name goes before the structure that points to it.
    if (!frames)
    {
        if (opened && opened->name)
            PixmetFree(opened->name);
        if (opened)
            PixmetFree(opened);
        if (file)
            PixmetFree(file);
        PixmetStreamCloseByName(stream);
        return 0;
    }
    opened->bitmapStream = stream;
    file->frameCount = frames;
    file->codecWord = opened;
    *out = file;
    return frames;
}

// The sizes come from the decoded bitmap, but the quality is estimated from the coded file's
// length, which is why that file is opened again by name.
PixmetImageInfo* _Info(PixmetFile* file, int frame)
{
    if (!file || !file->codecWord)
        return nullptr;
    const sOpened* opened = static_cast<const sOpened*>(file->codecWord);
    PixmetImageInfo* info = kPixmetBMPRow.info(opened->bitmap, frame);
    if (!info)
        return nullptr;
    info->tag = kTag;
    info->packed = 1;
    int length = 0;
    if (void* coded = PixmetStreamOpenByName(opened->name))
    {
        length = PixmetStreamLength(coded);
        PixmetStreamCloseByName(coded);
    }
    // An empty or unreadable file says nothing of the compression: the quality stays 100.
    info->quality = 100;
    // Taken in floating point: the bitmap's sides come from a file, and their product with 3
    // can pass 64 bits.
    if (length > 0)
        info->quality = static_cast<Sint32>(
            std::max(101 - std::floor(double(info->width) * 3 * double(info->height) / length),
                     double(std::numeric_limits<Sint32>::min())));
    return info;
}

int _Read(PixmetFile* file, PixmetImageInfo* info, void* pixels, int pitch)
{
    if (!file || !file->codecWord || !info)
        return 0;
    const sOpened* opened = static_cast<const sOpened*>(file->codecWord);
    // _Info marked the record as packed for this format, but the BMP codec is reading a plain
    // bitmap. The mark is lifted for the call and set again whether or not the read succeeded.
    info->packed = 0;
    const int read = kPixmetBMPRow.read(opened->bitmap, info, pixels, pitch);
    info->packed = 1;
    return read;
}

// The order matters: the bitmap record is closed before its stream, the stream before its file is
// deleted, and the name is freed only after it has served to build the file names. The coded file
// itself stays.
int _Close(PixmetFile* file)
{
    if (!file)
        return 0;
    if (sOpened* opened = static_cast<sOpened*>(file->codecWord))
    {
        kPixmetBMPRow.close(opened->bitmap);
        PixmetStreamCloseByName(opened->bitmapStream);
        _Delete(opened->name, {".err", ".lst", ".bmp"});
        PixmetFree(opened->name);
        PixmetFree(opened);
    }
    PixmetFree(file);
    return 1;
}

// Only keeps the stream and a copy of the name; the work is done in _Write. Here codecWord is the
// name itself, so such a record must be closed with _CloseWrite and not _Close.
int _OpenWrite(PixmetFile** out, void* stream, const char* name, int)
{
    // A write without a base name has no temporary files to work through.
    if (!out || !name || !*name)
        return 0;
    PixmetFile* file = static_cast<PixmetFile*>(PixmetMalloc(sizeof(PixmetFile)));
    char* copy = _CopyName(name);
    // Both allocations are made before either is tested, so the one that succeeded has to be given
    // back.
    if (!file || !copy)
    {
        if (file)
            PixmetFree(file);
        if (copy)
            PixmetFree(copy);
        return 0;
    }
    std::memset(file, 0, sizeof(PixmetFile));
    file->stream = stream;
    file->codecWord = copy;
    *out = file;
    return 1;
}

// Works on a copy of the record, so that the caller's keeps its own variant, quality and depth
// while the BMP codec sees a plain 24-bit picture without alpha.
bool _WriteBitmap(const std::string& base, const PixmetImageInfo& info, const void* pixels,
                  int pitch)
{
    void* stream = PixmetStreamOpenByName((base + ".bmp").c_str());
    if (!stream)
        return false;
    PixmetImageInfo plain = info;
    plain.variant = 0;
    plain.packed = 0;
    plain.quality = 0;
    plain.sourceDepth = 24;
    plain.alphaBits = 0;
    plain.redBits = plain.greenBits = plain.blueBits = 8;
    PixmetFile* file = nullptr;
    bool written = PixmetPlainOpenWrite(&file, stream, nullptr, 0) != 0;
    written = written && kPixmetBMPRow.write(file, &plain, pixels, pitch) != 0;
    if (file)
        PixmetPlainClose(file);
    // The close stands first so that it happens even when writing failed; a close that fails also
    // counts as a failed write. The encoder then finds a finished file.
    return PixmetStreamCloseByName(stream) && written;
}

// The encoder's output copied into the caller's stream.
int _CopyCoded(const std::string& base, void* into)
{
    void* coded = PixmetStreamOpenByName((base + ".jp2").c_str());
    if (!coded)
        return 0;
    int result = 0;
    const int length = PixmetStreamLength(coded);
    Uint8* bytes = length > 0 ? static_cast<Uint8*>(PixmetMalloc(static_cast<std::size_t>(length)))
                              : nullptr;
    if (bytes && PixmetStreamSeek(coded, 0, 0) && PixmetStreamRead(coded, bytes, length) == length)
        result = PixmetStreamWrite(into, bytes, length) == length ? 1 : 0;
    if (bytes)
        PixmetFree(bytes);
    PixmetStreamCloseByName(coded);
    return result;
}

// Takes 32-bit pictures only. The converter's own result is not consulted: success means that a
// coded file was there and was copied in full.
int _Write(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch)
{
    if (!file || !file->codecWord || !info || info->bitsPerPixel != 32)
        return 0;
    _Search();
    const std::string base = static_cast<const char*>(file->codecWord);
    int result = 0;
    if (_WriteBitmap(base, *info, pixels, pitch))
    {
        // Quality becomes a compression ratio: 100 asks for 1 and 70 for 31.
        _Convert(gEncoder, base,
                 {"--input", base + ".bmp", "--output", base + ".jp2", "--ratio",
                  std::to_string(101 - info->quality), "--input-format", "bmp"});
        result = _CopyCoded(base, file->stream);
    }
    // Reached after failure too, so a broken attempt leaves none of these files behind for the
    // next write under the same name.
    _Delete(base, {".err", ".lst", ".bmp", ".jp2"});
    return result;
}

// Frees the name directly, as codecWord holds no sOpened on a write record.
int _CloseWrite(PixmetFile* file)
{
    if (!file)
        return 0;
    if (file->codecWord)
        PixmetFree(file->codecWord);
    PixmetFree(file);
    return 1;
}

} // namespace
} // namespace PixmetJPEG2000

// The commands are reset with the state, because _Search replaces a command only when it finds the
// program; an old path would otherwise outlive a search that misses.
void PixmetJPEG2000SearchAgain()
{
    PixmetJPEG2000::gSearch = PixmetJPEG2000::kNotSearched;
    PixmetJPEG2000::gEncoder = "jp2enc";
    PixmetJPEG2000::gDecoder = "jp2dec";
}

// Unlike the JPEG row, this one has its own open and close for writing, since the record owns a
// copy of the base name.
const PixmetCodec kPixmetJPEG2000Row = {
    PixmetJPEG2000::_About,     PixmetJPEG2000::_Probe, PixmetJPEG2000::_Open,
    PixmetJPEG2000::_Info,      PixmetJPEG2000::_Read,  PixmetJPEG2000::_Close,
    PixmetJPEG2000::_OpenWrite, PixmetJPEG2000::_Write, PixmetJPEG2000::_CloseWrite};
