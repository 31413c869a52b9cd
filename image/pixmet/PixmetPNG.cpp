// The Portable Network Graphics row, through libpng. libpng reports its errors by jumping back to
// the recovery point of the running operation, so each function that sets one keeps only plain
// data alive across the library calls; what must be freed sits in a record its caller releases.

#include "image/pixmet/PixmetBytes.h"
#include "image/pixmet/PixmetCodecs.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>

namespace PixmetPNG
{
namespace
{

constexpr Uint32 kTag = kPixmetTagPNG;

// The two structures an open file keeps for Info.
struct sReader
{
    png_structp png;
    png_infop info;
};

void _Warning(png_structp, png_const_charp) {}

png_voidp _Malloc(png_structp, png_alloc_size_t bytes)
{
    return PixmetMalloc(bytes);
}

void _Free(png_structp, png_voidp block)
{
    if (block)
        PixmetFree(block);
}

// The stream call takes an int count, so a larger request is refused before the cast. A short read
// goes to png_error, which does not return, so libpng never works on a partly filled buffer.
void _ReadBytes(png_structp png, png_bytep into, png_size_t count)
{
    void* stream = png_get_io_ptr(png);
    if (count > 0x7FFFFFFF ||
        PixmetStreamRead(stream, into, static_cast<int>(count)) != static_cast<int>(count))
        png_error(png, "Read Error");
}

void _WriteBytes(png_structp png, png_bytep from, png_size_t count)
{
    void* stream = png_get_io_ptr(png);
    if (count > 0x7FFFFFFF ||
        PixmetStreamWrite(stream, from, static_cast<int>(count)) != static_cast<int>(count))
        png_error(png, "Write Error");
}

// Must exist although it does nothing: given a null flush function, libpng would fall back to its
// own, which treats the stream pointer as a C FILE.
void _Flush(png_structp) {}

bool _NewReader(sReader& reader, void* stream)
{
    // The null error handler leaves libpng's own in place, which jumps to the recovery point set
    // with png_jmpbuf. The last two arguments make libpng take its memory from PixmetMalloc.
    reader.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, _Warning,
                                          nullptr, _Malloc, _Free);
    if (!reader.png)
        return false;
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info)
    {
        png_destroy_read_struct(&reader.png, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(reader.png, stream, _ReadBytes);
    // A header larger than any picture the game can hold is refused before libpng allocates rows.
    png_set_user_limits(reader.png, kPixmetMaxSide, kPixmetMaxSide);
    return true;
}

void _FreeReader(sReader& reader)
{
    if (reader.png)
        png_destroy_read_struct(&reader.png, reader.info ? &reader.info : nullptr, nullptr);
    reader.png = nullptr;
    reader.info = nullptr;
}

// The header through libpng; also refuses a picture beyond the pixel bound, or one its file
// cannot hold at the densest coding.
void _CheckBound(png_structp png, png_infop info, void* stream)
{
    // Taken as 64-bit so that the product of the two sides cannot overflow. The png_error below
    // jumps, so this may be called only while a recovery point is set, as in _ReadHeader and
    // _Decode.
    const Sint64 width = png_get_image_width(png, info);
    const Sint64 height = png_get_image_height(png, info);
    if (width <= 0 || height <= 0 || !PixmetStreamCanHoldPicture(stream, 0, width * height))
        png_error(png, "Image too large");
}

bool _ReadHeader(sReader* reader, void* stream)
{
    // setjmp returns a second time, nonzero, when a library call below fails; the reader is then
    // left for the caller to free. png_read_info stops before the image data, having gathered the
    // chunks ahead of it for _Info.
    if (setjmp(png_jmpbuf(reader->png)))
        return false;
    if (!PixmetStreamSeek(stream, 0, 0))
        png_error(reader->png, "Read Error");
    png_read_info(reader->png, reader->info);
    _CheckBound(reader->png, reader->info, stream);
    return true;
}

PixmetCodecAbout* _About()
{
    PixmetCodecAbout* about = PixmetNewAbout(kTag, 0xA3D7, 100);
    if (!about)
        return nullptr;
    about->fileType = kTag;
    std::strcpy(about->extensions[0], ".png");
    std::strcpy(about->author, "Varnholt");
    std::strcpy(about->versionText, "1.10");
    std::strcpy(about->shortName, "PNG");
    std::strcpy(about->secondName, "PNG");
    std::strcpy(about->longName, "Portable Network Graphics");
    return about;
}

// All eight signature bytes give 100, four to seven give 50, fewer give 0. A file whose 0x0D 0x0A
// was turned into a lone 0x0A still matches its first four bytes and scores 50.
int _Probe(void* stream)
{
    Uint8 bytes[8] = {};
    if (!PixmetStreamSeek(stream, 0, 0))
        return 0;
    const int read = PixmetStreamRead(stream, bytes, 8);
    // Missing bytes never match: a short stream is judged on what it holds.
    static const Uint8 kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    int matching = 0;
    while (matching < read && matching < 8 && bytes[matching] == kSignature[matching])
        ++matching;
    if (matching == 8 && png_check_sig(bytes, 8))
        return 100;
    return matching >= 4 ? 50 : 0;
}

// Reads the header once and keeps the parsed structures in codecWord, where _Info finds them and
// _Close frees them. On failure the reader is released here and the caller's pointer keeps its old
// value.
int _Open(PixmetFile** out, void* stream, const char*, Uint8)
{
    if (!out)
        return 0;
    sReader* reader = static_cast<sReader*>(PixmetMalloc(sizeof(sReader)));
    if (!reader)
        return 0;
    reader->png = nullptr;
    reader->info = nullptr;
    PixmetFile* file = nullptr;
    if (!_NewReader(*reader, stream) || !_ReadHeader(reader, stream) ||
        !PixmetNewFile(&file, kTag, 1, stream))
    {
        _FreeReader(*reader);
        PixmetFree(reader);
        return 0;
    }
    file->codecWord = reader;
    *out = file;
    return 1;
}

// The first text chunk's key and text, in the comment part of the name field.
void _PutComment(PixmetImageInfo* info, png_structp png, png_infop pngInfo)
{
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, pngInfo, &texts, &count);
    if (count <= 0 || !texts || !texts[0].key)
        return;
    // The comment part starts 512 bytes into name and takes up to 1024, so name must be at least
    // 1536 bytes long. snprintf cuts a longer text and still ends it with a zero.
    char* comment = info->name + 512;
    std::snprintf(comment, 1024, "%s: %s", texts[0].key, texts[0].text ? texts[0].text : "");
}

// Builds the record from the header _Open kept, without touching the stream; the record goes to
// the caller, and _Close does not free it. _Decode checks the file against it, so the sides and
// bitsPerPixel must agree with what _Decode delivers: one-byte indices for 8, colour words for 32.
PixmetImageInfo* _Info(PixmetFile* file, int)
{
    if (!file || !file->codecWord)
        return nullptr;
    sReader* reader = static_cast<sReader*>(file->codecWord);
    const int colourType = png_get_color_type(reader->png, reader->info);
    const int depth = png_get_bit_depth(reader->png, reader->info);
    PixmetImageInfo* info = PixmetNewInfo(kTag);
    if (!info)
        return nullptr;
    info->width = static_cast<Sint32>(png_get_image_width(reader->png, reader->info));
    info->height = static_cast<Sint32>(png_get_image_height(reader->png, reader->info));
    info->quality = 100;
    info->redBits = info->greenBits = info->blueBits = depth;
    switch (colourType)
    {
        case PNG_COLOR_TYPE_GRAY:
            // A 16-bit grey file counts as 8, since _Decode strips the low byte of each sample.
            info->sourceDepth = depth < 8 ? depth : 8;
            break;
        case PNG_COLOR_TYPE_PALETTE:
            info->sourceDepth = depth < 8 ? depth : 8;
            info->redBits = info->greenBits = info->blueBits = 8;
            break;
        case PNG_COLOR_TYPE_RGB:
            info->sourceDepth = 24;
            break;
        // Grey with alpha lands here as well as RGB with alpha: _Decode widens grey to three
        // channels, so both come out as 32-bit words.
        default:
            info->sourceDepth = 32;
            info->alphaBits = depth;
            break;
    }
    info->bitsPerPixel = info->sourceDepth > 8 ? 32 : 8;
    _PutComment(info, reader->png, reader->info);
    const Uint32 perMetre = png_get_pixels_per_meter(reader->png, reader->info);
    // Converts dots per metre to dots per inch: 2835 becomes about 72. libpng answers 0 when the
    // file gives no such value or the two directions differ.
    info->resolution = static_cast<Float32>(perMetre * 0.0254);
    if (info->sourceDepth > 8)
        return info;
    if (colourType == PNG_COLOR_TYPE_GRAY)
    {
        const int count = 1 << info->sourceDepth;
        info->paletteCount = count;
        for (int i = 0; i < count; ++i)
        {
            // _Decode unpacks small samples to bytes without scaling them, so the palette carries
            // the scale: depth 2 gives the levels 0, 85, 170 and 255. The depth is at least 1, so
            // count - 1 is not zero.
            const Uint32 level = static_cast<Uint32>(i * 255 / (count - 1));
            info->palette[i] = 0xFF000000u | level << 16 | level << 8 | level;
        }
        return info;
    }
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(reader->png, reader->info, &entries, &count);
    if (count <= 0 || !entries)
    {
        PixmetFree(info);
        return nullptr;
    }
    count = count > 256 ? 256 : count;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(reader->png, reader->info, &alphas, &alphaCount, nullptr))
        info->alphaBits = 8;
    if (!alphas)
        alphaCount = 0;
    info->paletteCount = count;
    for (int i = 0; i < count; ++i)
    {
        // The transparency chunk may be shorter than the palette; entries past its end are opaque.
        // With 2 alphas and 4 colours, entries 2 and 3 get 255.
        const Uint32 alpha = i < alphaCount ? alphas[i] : 255;
        info->palette[i] = alpha << 24 | Uint32{entries[i].red} << 16 |
                           Uint32{entries[i].green} << 8 | entries[i].blue;
    }
    return info;
}

// What Read allocates, released by its caller whichever way the decode ends.
struct sReadJob
{
    sReader reader;
    png_bytepp rows;
    png_bytep scratch;
};

bool _Decode(sReadJob* job, void* stream, const PixmetImageInfo* info, Uint8* pixels, int pitch)
{
    png_structp png = job->reader.png;
    png_infop pngInfo = job->reader.info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    if (!PixmetStreamSeek(stream, 0, 0))
        png_error(png, "Read Error");
    png_read_info(png, pngInfo);
    _CheckBound(png, pngInfo, stream);
    // The transforms bring each sample to one byte: 16 bits lose their low half, fewer than 8 are
    // spread to a byte each, and grey with alpha becomes RGB with alpha.
    if (png_get_bit_depth(png, pngInfo) == 16)
        png_set_strip_16(png);
    if (png_get_bit_depth(png, pngInfo) < 8)
        png_set_packing(png);
    if (png_get_color_type(png, pngInfo) == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Has libpng merge the passes of an interlaced file. That needs all rows of the picture at
    // once, hence the full row table given to png_read_image.
    png_set_interlace_handling(png);
    // From here the info structure describes the rows after the transforms. Asked for sooner, the
    // row size and channel count below would be those of the file's own samples.
    png_read_update_info(png, pngInfo);
    const Sint64 width = png_get_image_width(png, pngInfo);
    const Sint64 height = png_get_image_height(png, pngInfo);
    const Sint64 rowBytes = static_cast<Sint64>(png_get_rowbytes(png, pngInfo));
    const int channels = png_get_channels(png, pngInfo);
    // The caller sized its buffer by the record Info made: a record that does not describe this
    // file's rows is refused rather than overrun.
    const bool wide = info->bitsPerPixel == 32;
    if (width != info->width || height != info->height ||
        (wide ? channels != 3 && channels != 4 : rowBytes != width))
        png_error(png, "Image does not match its record");
    job->rows = static_cast<png_bytepp>(
        PixmetMalloc(static_cast<std::size_t>(height) * sizeof(png_bytep)));
    if (!job->rows)
        png_error(png, "Out of memory");
    if (wide)
    {
        job->scratch = static_cast<png_bytep>(PixmetMalloc(static_cast<std::size_t>(height * rowBytes)));
        if (!job->scratch)
            png_error(png, "Out of memory");
    }
    for (Sint64 y = 0; y < height; ++y)
        job->rows[y] = wide ? job->scratch + y * rowBytes : pixels + y * pitch;
    png_read_image(png, job->rows);
    // Reads on to the end chunk, so a file cut off after its pixels still fails. Colour pictures
    // reach the caller's buffer only after this; an indexed one is decoded in place and may have
    // filled part of it when the decode fails.
    png_read_end(png, nullptr);
    if (!wide)
        return true;
    for (Sint64 y = 0; y < height; ++y)
    {
        const Uint8* from = job->rows[y];
        Uint8* into = pixels + y * pitch;
        for (Sint64 x = 0; x < width; ++x, from += channels)
        {
            // Three-channel rows carry no alpha and become opaque: the hex bytes 10, 20, 30 give
            // the word FF102030.
            const Uint32 alpha = channels == 4 ? from[3] : 255;
            PixmetPutPixel(into, x,
                           alpha << 24 | Uint32{from[0]} << 16 | Uint32{from[1]} << 8 | from[2]);
        }
    }
    return true;
}

int _Read(PixmetFile* file, PixmetImageInfo* info, void* pixels, int pitch)
{
    if (!file || !info || !pixels || (info->bitsPerPixel != 8 && info->bitsPerPixel != 32))
        return 0;
    // Read needs a reader of its own, because the one _Open keeps has already consumed the header.
    // The job starts as nulls, so the releases below can tell what _Decode got as far as
    // allocating.
    sReadJob job = {{nullptr, nullptr}, nullptr, nullptr};
    if (!_NewReader(job.reader, file->stream))
        return 0;
    const bool done = _Decode(&job, file->stream, info, static_cast<Uint8*>(pixels), pitch);
    if (job.scratch)
        PixmetFree(job.scratch);
    if (job.rows)
        PixmetFree(job.rows);
    _FreeReader(job.reader);
    return done ? 1 : 0;
}

int _Close(PixmetFile* file)
{
    if (!file)
        return 0;
    if (sReader* reader = static_cast<sReader*>(file->codecWord))
    {
        _FreeReader(*reader);
        PixmetFree(reader);
    }
    PixmetFree(file);
    return 1;
}

// Alpha is not looked at; _Encode picks the alpha form by alphaBits. An empty palette counts as
// grey, so an indexed picture without entries is written as greyscale and png_set_PLTE is never
// called with no colours.
bool _GreyPalette(const PixmetImageInfo& info)
{
    const int count = info.paletteCount < 0 ? 0 : info.paletteCount > 256 ? 256 : info.paletteCount;
    for (int i = 0; i < count; ++i)
    {
        const Uint32 entry = info.palette[i];
        if ((entry >> 16 & 0xFF) != (entry >> 8 & 0xFF) || (entry >> 8 & 0xFF) != (entry & 0xFF))
            return false;
    }
    return true;
}

struct sWriteJob
{
    png_structp png;
    png_infop info;
    png_bytep scratch;
    png_bytepp rows;
};

bool _Encode(sWriteJob* job, void* stream, const PixmetImageInfo* info, const Uint8* pixels,
             int pitch)
{
    png_structp png = job->png;
    png_infop pngInfo = job->info;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, stream, _WriteBytes, _Flush);
    const Sint64 width = info->width;
    const Sint64 height = info->height;
    const int paletteCount =
        info->paletteCount < 0 ? 0 : info->paletteCount > 256 ? 256 : info->paletteCount;
    const bool wide = info->bitsPerPixel == 32;
    int colourType;
    int depth = 8;
    if (wide)
        colourType = info->alphaBits ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    else
    {
        const int source = info->sourceDepth;
        // PNG allows 1, 2, 4 or 8 bits per index, so 3 goes up to 4, and 5 to 7 go up to 8. A
        // depth of 0 or less also becomes 4.
        depth = source == 1 ? 1 : source == 2 ? 2 : source > 4 ? 8 : 4;
        if (!_GreyPalette(*info))
            colourType = PNG_COLOR_TYPE_PALETTE;
        else if (info->alphaBits)
        {
            colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
            // PNG has no grey-with-alpha form below 8 bits.
            depth = 8;
        }
        else
            colourType = PNG_COLOR_TYPE_GRAY;
    }
    // Comes before the palette, which libpng checks against the colour type set here.
    png_set_IHDR(png, pngInfo, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
    {
        png_color entries[256];
        png_byte alphas[256];
        for (int i = 0; i < paletteCount; ++i)
        {
            const Uint32 entry = info->palette[i];
            entries[i].red = static_cast<png_byte>(entry >> 16);
            entries[i].green = static_cast<png_byte>(entry >> 8);
            entries[i].blue = static_cast<png_byte>(entry);
            alphas[i] = static_cast<png_byte>(entry >> 24);
        }
        png_set_PLTE(png, pngInfo, entries, paletteCount);
        if (info->alphaBits > 0)
            png_set_tRNS(png, pngInfo, alphas, paletteCount, nullptr);
    }
    const double resolution = info->resolution;
    if (resolution != 0 && !std::isnan(resolution))
    {
        // Turns dots per inch into whole dots per metre, the fraction cut: 72 gives 2834.6 and so
        // 2834. An infinite value fails the range test below.
        const double perMetre = std::trunc(resolution / 0.0254);
        // libpng refuses values beyond 31 bits; such a resolution is left out.
        if (perMetre >= 0 && perMetre <= 0x7FFFFFFF)
        {
            const png_uint_32 value = static_cast<png_uint_32>(perMetre);
            png_set_pHYs(png, pngInfo, value, value, PNG_RESOLUTION_METER);
        }
    }
    png_write_info(png, pngInfo);
    // The rows built below hold one byte per pixel whatever the depth; this has libpng squeeze
    // them to 1, 2 or 4 bits on writing.
    if (depth < 8)
        png_set_packing(png);
    const Sint64 channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA   ? 4
                            : colourType == PNG_COLOR_TYPE_RGB       ? 3
                            : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                      : 1;
    const Sint64 rowBytes = width * channels;
    job->scratch = static_cast<png_bytep>(PixmetMalloc(static_cast<std::size_t>(rowBytes * height)));
    job->rows = static_cast<png_bytepp>(
        PixmetMalloc(static_cast<std::size_t>(height) * sizeof(png_bytep)));
    if (!job->scratch || !job->rows)
        png_error(png, "Out of memory");
    int bits = info->sourceDepth < 1 ? 1 : info->sourceDepth > 8 ? 8 : info->sourceDepth;
    // The largest index and the rounding term for spreading indices over 0 to 255. At depth 2 they
    // are 3 and 2, so index 1 becomes (255 + 2) / 3 = 85.
    const Uint32 most = bits == 1 ? 1 : (1u << bits) - 1;
    const Uint32 half = bits == 1 ? 0 : (1u << bits) / 2;
    for (Sint64 y = 0; y < height; ++y)
    {
        const Uint8* from = pixels + y * pitch;
        png_bytep into = job->scratch + y * rowBytes;
        job->rows[y] = into;
        for (Sint64 x = 0; x < width; ++x)
        {
            if (wide)
            {
                const Uint32 word = PixmetGetPixel(from, x);
                *into++ = static_cast<png_byte>(word >> 16);
                *into++ = static_cast<png_byte>(word >> 8);
                *into++ = static_cast<png_byte>(word);
                if (channels == 4)
                    *into++ = static_cast<png_byte>(word >> 24);
            }
            else if (colourType == PNG_COLOR_TYPE_PALETTE)
                *into++ = from[x];
            else
            {
                *into++ = static_cast<png_byte>((from[x] * 255u + half) / most);
                if (channels == 2)
                    *into++ = static_cast<png_byte>(info->palette[from[x]] >> 24);
            }
        }
    }
    png_write_image(png, job->rows);
    png_write_end(png, nullptr);
    return true;
}

int _Write(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch)
{
    if (!file || file->frameCounter != 0)
        return 0;
    // The attempt counts whether or not it succeeds: a file holds one image.
    ++file->frameCounter;
    if (!info || !pixels || info->width <= 0 || info->height <= 0 ||
        Sint64{info->width} * info->height > kPixmetMaxPixels ||
        (info->bitsPerPixel != 8 && info->bitsPerPixel != 32))
        return 0;
    sWriteJob job = {nullptr, nullptr, nullptr, nullptr};
    job.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, _Warning, nullptr,
                                        _Malloc, _Free);
    if (!job.png)
        return 0;
    job.info = png_create_info_struct(job.png);
    // The encode runs only with an info structure in hand. Whichever way it ends, the releases
    // below work from what the job holds; bytes a failed encode has already sent stay in the
    // stream.
    const bool done =
        job.info && _Encode(&job, file->stream, info, static_cast<const Uint8*>(pixels), pitch);
    if (job.scratch)
        PixmetFree(job.scratch);
    if (job.rows)
        PixmetFree(job.rows);
    png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    return done ? 1 : 0;
}

} // namespace
} // namespace PixmetPNG

// Reading and writing end through different slots: _Close frees the reader _Open stored, while
// _Write releases its libpng structures before it returns and so needs no close of its own.
const PixmetCodec kPixmetPNGRow = {PixmetPNG::_About,    PixmetPNG::_Probe, PixmetPNG::_Open,
                                   PixmetPNG::_Info,     PixmetPNG::_Read,  PixmetPNG::_Close,
                                   PixmetPlainOpenWrite, PixmetPNG::_Write, PixmetPlainClose};
