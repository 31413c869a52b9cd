// The JPEG row, through libjpeg: gray, colour and four-component files, and a four-component
// alpha, red, green, blue form of our own marked by an APP13 marker. libjpeg's errors jump back
// to the recovery point of the running operation, so the functions that set one keep only plain
// data alive across the library calls.

#include "image/pixmet/PixmetBytes.h"
#include "image/pixmet/PixmetCodecs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>

// libjpeg's headers expect the C library's size and FILE declarations first.
#include <jerror.h>
#include <jpeglib.h>

namespace PixmetJPEG
{
namespace
{

// Decodes and encodes JPEG pictures between a stream and the caller's pixel rows, with libjpeg
// pulling and pushing bytes through 4096-byte buffers. Reading has two independent passes: _Info
// decodes the whole picture to learn its facts, and _Read rewinds and decodes it again into rows
// that must match the record _Info filled. Writing runs through _Encode, which turns pixels into
// packed component rows. The setjmp functions return false on a libjpeg error, and their callers
// then destroy the libjpeg object and free the memory. The marker flag is shared state, copied
// into the decoder once the header is read.
constexpr Uint32 kTag = kPixmetTagJPEG;
constexpr std::size_t kBufferSize = 4096;
constexpr char kArgbText[] = "PIXMETARGB";
// The terminator is not part of the marker, so this is 10 bytes.
constexpr std::size_t kArgbLength = sizeof(kArgbText) - 1;

// Set by the APP13 processor during a header read; cleared before each one.
bool gArgbMarkerSeen = false;

// base must stay the first member: libjpeg is handed a pointer to it, and _ErrorExit casts that
// pointer back to the whole structure to reach the recovery point.
struct sErrorManager
{
    jpeg_error_mgr base;
    jmp_buf recovery;
};

// libjpeg requires that error_exit does not return, and the jump ensures it. The recovery point is
// valid only while the function that called setjmp is still running, so no libjpeg call that can
// fail belongs outside those functions.
void _ErrorExit(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<sErrorManager*>(common->err)->recovery, 1);
}

// The stream behind a decompressor. As with the error manager, base comes first so that the
// library's src pointer can be cast back to this type.
struct sSource
{
    jpeg_source_mgr base;
    void* stream;
    JOCTET* buffer;
    bool startOfFile;
};

// Called by libjpeg when the header read begins. It lets _FillInput tell an empty stream from one
// that ends too early.
void _InitSource(j_decompress_ptr decompressor)
{
    reinterpret_cast<sSource*>(decompressor->src)->startOfFile = true;
}

// Refills the whole buffer and returns TRUE even at the end of the stream, so decoding never
// suspends for want of data.
boolean _FillInput(j_decompress_ptr decompressor)
{
    sSource* source = reinterpret_cast<sSource*>(decompressor->src);
    int read = PixmetStreamRead(source->stream, source->buffer, static_cast<int>(kBufferSize));
    if (read <= 0)
    {
        // Nothing was ever read, so there is no picture to save and the operation fails through
        // the recovery point.
        if (source->startOfFile)
            ERREXIT(decompressor, JERR_INPUT_EMPTY);
        WARNMS(decompressor, JWRN_JPEG_EOF);
        // A stream that ends early is given an end-of-image marker of two bytes. libjpeg then
        // finishes the picture with what it has and raises a warning instead of an error.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        read = 2;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = static_cast<std::size_t>(read);
    source->startOfFile = false;
    return TRUE;
}

// Skips by reading on, since the distance can pass the end of the buffer. With 1000 bytes buffered
// and 5000 to skip, 4000 remain after the first round; a refill of 4096 then satisfies the rest
// and leaves 96 bytes unread.
void _SkipInput(j_decompress_ptr decompressor, long count)
{
    jpeg_source_mgr* source = decompressor->src;
    if (count <= 0)
        return;
    while (count > static_cast<long>(source->bytes_in_buffer))
    {
        count -= static_cast<long>(source->bytes_in_buffer);
        _FillInput(decompressor);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// The source's memory belongs to the decompressor's pools, so there is nothing to release here.
void _TermSource(j_decompress_ptr) {}

void _UseStreamSource(j_decompress_ptr decompressor, void* stream)
{
    // Both the source and its buffer come from the permanent pool: they live until the
    // decompressor is destroyed and need no release of their own.
    if (!decompressor->src)
    {
        sSource* made = static_cast<sSource*>((*decompressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(sSource)));
        made->buffer = static_cast<JOCTET*>((*decompressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, kBufferSize));
        decompressor->src = &made->base;
    }
    sSource* source = reinterpret_cast<sSource*>(decompressor->src);
    source->base.init_source = _InitSource;
    source->base.fill_input_buffer = _FillInput;
    source->base.skip_input_data = _SkipInput;
    source->base.resync_to_restart = jpeg_resync_to_restart;
    source->base.term_source = _TermSource;
    // An empty buffer makes libjpeg call _FillInput for its first byte.
    source->base.bytes_in_buffer = 0;
    source->base.next_input_byte = nullptr;
    source->stream = stream;
}

// The stream behind a compressor, with base first for the same cast as in sSource.
struct sDestination
{
    jpeg_destination_mgr base;
    void* stream;
    JOCTET* buffer;
};

// Called from jpeg_start_compress. The image pool is enough for the buffer, because libjpeg
// empties that pool only after _TermDestination has run.
void _InitDestination(j_compress_ptr compressor)
{
    sDestination* destination = reinterpret_cast<sDestination*>(compressor->dest);
    destination->buffer = static_cast<JOCTET*>((*compressor->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(compressor), JPOOL_IMAGE, kBufferSize));
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kBufferSize;
}

// libjpeg calls this when the buffer is full and expects the whole buffer to be written, whatever
// free_in_buffer says at that moment. A short write is raised as an error and ends the encode.
boolean _EmptyOutput(j_compress_ptr compressor)
{
    sDestination* destination = reinterpret_cast<sDestination*>(compressor->dest);
    if (PixmetStreamWrite(destination->stream, destination->buffer,
                          static_cast<int>(kBufferSize)) != static_cast<int>(kBufferSize))
        ERREXIT(compressor, JERR_FILE_WRITE);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kBufferSize;
    return TRUE;
}

// Writes the tail that never filled a buffer: with 4000 bytes still free, the remaining 96 go out.
// jpeg_finish_compress calls it, so an encode that is given up does not write its tail.
void _TermDestination(j_compress_ptr compressor)
{
    sDestination* destination = reinterpret_cast<sDestination*>(compressor->dest);
    const int rest = static_cast<int>(kBufferSize - destination->base.free_in_buffer);
    if (rest > 0 && PixmetStreamWrite(destination->stream, destination->buffer, rest) != rest)
        ERREXIT(compressor, JERR_FILE_WRITE);
}

void _UseStreamDestination(j_compress_ptr compressor, void* stream)
{
    if (!compressor->dest)
        compressor->dest = static_cast<jpeg_destination_mgr*>((*compressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(compressor), JPOOL_PERMANENT, sizeof(sDestination)));
    sDestination* destination = reinterpret_cast<sDestination*>(compressor->dest);
    destination->base.init_destination = _InitDestination;
    destination->base.empty_output_buffer = _EmptyOutput;
    destination->base.term_destination = _TermDestination;
    destination->stream = stream;
}

// The next byte of the marker's data; the stream source never suspends.
int _NextByte(j_decompress_ptr decompressor)
{
    jpeg_source_mgr* source = decompressor->src;
    if (source->bytes_in_buffer == 0 && !(*source->fill_input_buffer)(decompressor))
        return -1;
    --source->bytes_in_buffer;
    return *source->next_input_byte++;
}

// Takes over APP13 segments during the header read, with the input standing just after the marker
// code. It must consume exactly the length the segment states, or libjpeg would look for the next
// marker in the wrong place.
boolean _ReadApp13(j_decompress_ptr decompressor)
{
    const int high = _NextByte(decompressor);
    const int low = high < 0 ? -1 : _NextByte(decompressor);
    if (low < 0)
        return FALSE;
    // The stored length is big-endian and counts its own two bytes. The marker _Encode writes has
    // length 12, which leaves 10 bytes, just the text.
    long remaining = (high << 8 | low) - 2;
    // A length below its own two bytes is a damaged marker, as libjpeg judges its own.
    if (remaining < 0)
        ERREXIT(decompressor, JERR_BAD_LENGTH);
    // Shorter segments cannot hold the text and are skipped whole. Longer ones are compared by
    // their first 10 bytes, so other programs' APP13 data passes by without setting the flag.
    if (remaining >= static_cast<long>(kArgbLength))
    {
        char text[kArgbLength];
        for (std::size_t i = 0; i < kArgbLength; ++i)
        {
            const int byte = _NextByte(decompressor);
            if (byte < 0)
                return FALSE;
            text[i] = static_cast<char>(byte);
        }
        remaining -= static_cast<long>(kArgbLength);
        if (std::memcmp(text, kArgbText, kArgbLength) == 0)
            gArgbMarkerSeen = true;
    }
    if (remaining > 0)
        (*decompressor->src->skip_input_data)(decompressor, remaining);
    return TRUE;
}

// What one decode keeps: its decompressor, its error manager and whether the marker was seen.
struct sDecoder
{
    jpeg_decompress_struct decompressor;
    sErrorManager errors;
    // Tells _CloseDecoder whether there is a decompressor to destroy, as an error can strike while
    // it is being made.
    bool created;
    bool argb;
};

// Up to the header, on a decoder whose recovery point the caller has set.
void _OpenDecoder(sDecoder* decoder, void* stream)
{
    jpeg_create_decompress(&decoder->decompressor);
    decoder->created = true;
    // The processor can be set only once the decompressor exists, and must be in place before the
    // header read that meets the marker.
    jpeg_set_marker_processor(&decoder->decompressor, JPEG_APP0 + 13, _ReadApp13);
    if (!PixmetStreamSeek(stream, 0, 0))
        ERREXIT(&decoder->decompressor, JERR_INPUT_EMPTY);
    _UseStreamSource(&decoder->decompressor, stream);
    // The flag is global, so two header reads must not overlap. Clearing it here keeps an earlier
    // file's marker from being taken for this one's.
    gArgbMarkerSeen = false;
    jpeg_read_header(&decoder->decompressor, TRUE);
    // A progressive file's coefficients are held whole: a header whose picture the file cannot
    // hold is refused before they are.
    if (!PixmetStreamCanHoldPicture(stream, 0,
                                    Sint64{decoder->decompressor.image_width} *
                                        decoder->decompressor.image_height))
        ERREXIT(&decoder->decompressor, JERR_IMAGE_TOO_BIG);
    // The form of our own is four components; on a narrower file the marker means nothing.
    decoder->argb = gArgbMarkerSeen && decoder->decompressor.num_components == 4;
}

// Must run before _OpenDecoder, since libjpeg needs its error manager even while creating the
// decompressor. error_exit is replaced after jpeg_std_error, which installs a handler that ends
// the process.
void _PrepareDecoder(sDecoder* decoder)
{
    std::memset(decoder, 0, sizeof(sDecoder));
    decoder->decompressor.err = jpeg_std_error(&decoder->errors.base);
    decoder->errors.base.error_exit = _ErrorExit;
    decoder->created = false;
    decoder->argb = false;
}

// Also frees what libjpeg allocated from its pools, the source, its buffer and the sample row
// included, whether the decode ended well or was given up halfway.
void _CloseDecoder(sDecoder* decoder)
{
    if (decoder->created)
        jpeg_destroy_decompress(&decoder->decompressor);
    decoder->created = false;
}

bool _KnownComponents(int count)
{
    return count == 1 || count == 3 || count == 4;
}

// The facts Info reports, gathered by a full decode.
struct sFacts
{
    Sint32 width;
    Sint32 height;
    int components;
    bool argb;
    bool densityGiven;
    Uint16 density;
};

// Fills facts only after the last row has been decoded, so an error raised anywhere in the picture
// makes it return false. The caller must have run _PrepareDecoder and must run _CloseDecoder
// whatever the result.
bool _DecodeForInfo(sDecoder* decoder, void* stream, sFacts* facts)
{
    if (setjmp(decoder->errors.recovery))
        return false;
    _OpenDecoder(decoder, stream);
    j_decompress_ptr d = &decoder->decompressor;
    jpeg_start_decompress(d);
    if (!_KnownComponents(d->output_components) ||
        Sint64{d->output_width} * d->output_height > kPixmetMaxPixels)
        return false;
    JSAMPARRAY row = (*d->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(d), JPOOL_IMAGE,
                                             d->output_width * d->output_components, 1);
    // The rows themselves are thrown away: one scratch row is overwritten until the end of the
    // picture.
    while (d->output_scanline < d->output_height)
        jpeg_read_scanlines(d, row, 1);
    facts->width = static_cast<Sint32>(d->output_width);
    facts->height = static_cast<Sint32>(d->output_height);
    facts->components = d->output_components;
    facts->argb = decoder->argb;
    // Unit 0 means that the density values are only an aspect ratio, so they are not reported as a
    // resolution.
    facts->densityGiven = d->density_unit != 0;
    facts->density = d->X_density;
    jpeg_finish_decompress(d);
    return true;
}

PixmetCodecAbout* _About()
{
    PixmetCodecAbout* about = PixmetNewAbout(kTag, 0xB3D7, 80);
    if (!about)
        return nullptr;
    about->fileType = kTag;
    std::strcpy(about->extensions[0], ".jpg");
    std::strcpy(about->extensions[1], ".jpeg");
    std::strcpy(about->extensions[2], ".jfif");
    std::strcpy(about->author, "Varnholt");
    std::strcpy(about->versionText, "1.12");
    std::strcpy(about->shortName, "JPG");
    std::strcpy(about->secondName, "JPeg");
    std::strcpy(about->longName, "JPeg");
    return about;
}

// Accepts a start-of-image marker followed by APP0, APP1 or APP13. The last is how our own
// four-component files begin, as they carry no JFIF header ahead of the marker.
int _Probe(void* stream)
{
    Uint8 bytes[4] = {};
    if (!PixmetStreamSeek(stream, 0, 0) || PixmetStreamRead(stream, bytes, 4) != 4)
        return 0;
    const Uint32 value = Uint32{bytes[0]} << 24 | Uint32{bytes[1]} << 16 |
                         Uint32{bytes[2]} << 8 | bytes[3];
    return value == 0xFFD8FFE0 || value == 0xFFD8FFE1 || value == 0xFFD8FFED ? 99 : 0;
}

// Does not look at the picture: a damaged file shows itself only in _Info or _Read.
int _Open(PixmetFile** out, void* stream, const char*, Uint8)
{
    return out && PixmetNewFile(out, kTag, 1, stream) ? 1 : 0;
}

// The decoder is allocated rather than kept on the stack, and is released before the record is
// made, so the facts are carried over in plain values. Returns null on any failure.
PixmetImageInfo* _Info(PixmetFile* file, int)
{
    if (!file)
        return nullptr;
    sDecoder* decoder = static_cast<sDecoder*>(PixmetMalloc(sizeof(sDecoder)));
    if (!decoder)
        return nullptr;
    _PrepareDecoder(decoder);
    sFacts facts = {};
    const bool done = _DecodeForInfo(decoder, file->stream, &facts);
    _CloseDecoder(decoder);
    PixmetFree(decoder);
    if (!done)
        return nullptr;
    PixmetImageInfo* info = PixmetNewInfo(kTag);
    if (!info)
        return nullptr;
    info->width = facts.width;
    info->height = facts.height;
    info->variant = facts.argb ? 1 : 0;
    info->packed = 1;
    // A fixed figure; nothing in the file is measured for it.
    info->quality = 70;
    info->redBits = info->greenBits = info->blueBits = 8;
    info->resolution = facts.densityGiven ? static_cast<Float32>(facts.density) : 0.0f;
    if (facts.components == 1)
    {
        info->sourceDepth = 8;
        info->bitsPerPixel = 8;
        info->paletteCount = 256;
        // A grey ramp, so that a decoded sample serves unchanged as its palette index: entry 128
        // is 0xFF808080.
        for (Uint32 i = 0; i < 256; ++i)
            info->palette[i] = 0xFF000000u | i << 16 | i << 8 | i;
    }
    else
    {
        info->sourceDepth = 24;
        info->bitsPerPixel = 32;
    }
    return info;
}

// Turns one decoded row into the record's form: a byte per pixel for gray, otherwise a word of
// alpha, red, green and blue. Only our own form supplies an alpha; the others become opaque.
void _ConvertRow(const JSAMPLE* from, Uint8* into, Sint64 width, J_COLOR_SPACE space, bool argb)
{
    for (Sint64 x = 0; x < width; ++x)
    {
        if (space == JCS_GRAYSCALE)
        {
            into[x] = from[x];
            continue;
        }
        Uint32 word;
        if (argb)
        {
            // The marker is tested before the colour space, because libjpeg reports such a
            // four-component file as CMYK.
            const JSAMPLE* p = from + x * 4;
            word = Uint32{p[0]} << 24 | Uint32{p[1]} << 16 | Uint32{p[2]} << 8 | p[3];
        }
        else if (space == JCS_CMYK)
        {
            const JSAMPLE* p = from + x * 4;
            // Black is added to each ink and the sum is held at 255 before it is inverted. Ink 100
            // with black 50 gives 105; ink 200 with black 100 gives 0 rather than wrapping round.
            const auto ink = [k = Uint32{p[3]}](Uint32 c) { return 255 - std::min(c + k, 255u); };
            word = 0xFF000000u | ink(p[0]) << 16 | ink(p[1]) << 8 | ink(p[2]);
        }
        else
        {
            const JSAMPLE* p = from + x * 3;
            word = 0xFF000000u | Uint32{p[0]} << 16 | Uint32{p[1]} << 8 | p[2];
        }
        PixmetPutPixel(into, x, word);
    }
}

// Decodes into the caller's rows, pitch bytes apart. An error midway returns false but leaves the
// rows already written.
bool _DecodeForRead(sDecoder* decoder, void* stream, const PixmetImageInfo* info, Uint8* pixels,
                    int pitch)
{
    if (setjmp(decoder->errors.recovery))
        return false;
    _OpenDecoder(decoder, stream);
    j_decompress_ptr d = &decoder->decompressor;
    // The output space has to be chosen between the header read and jpeg_start_decompress, which
    // fixes the conversion and the component count.
    if (d->jpeg_color_space == JCS_YCbCr)
        d->out_color_space = JCS_RGB;
    else if (d->jpeg_color_space == JCS_YCCK)
        d->out_color_space = JCS_CMYK;
    // Colour rows come out as the record's 0xFFRRGGBB words in the host's order, straight into
    // its rows, with nothing left to convert.
#ifdef JCS_EXTENSIONS
    const bool direct = std::endian::native == std::endian::little && !decoder->argb &&
                        d->out_color_space == JCS_RGB;
    // Blue, green, red, alpha in memory is the word 0xAARRGGBB on a little-endian host, and
    // libjpeg-turbo sets the alpha to 255.
    if (direct)
        d->out_color_space = JCS_EXT_BGRA;
#else
    const bool direct = false;
#endif
    jpeg_start_decompress(d);
    const int components = d->output_components;
    if (!direct && !_KnownComponents(components))
        return false;
    const J_COLOR_SPACE space = direct ? JCS_RGB : d->out_color_space;
    // The caller's buffer holds the record's rows: bytes or words as the record says, never
    // wider than the record, and the file's samples must be what the conversion takes.
    const bool gray = space == JCS_GRAYSCALE;
    const bool argb = decoder->argb;
    const int wantComponents = gray ? 1 : (direct || argb || space == JCS_CMYK) ? 4 : 3;
    // These checks keep the writes inside the caller's rows. A gray file needs an 8-bit record and
    // any other a 32-bit one; a picture narrower than the record is accepted, and the rest of each
    // row stays untouched.
    if (components != wantComponents || info->bitsPerPixel != (gray ? 8 : 32) ||
        Sint64{d->output_width} > info->width)
        return false;
    JSAMPARRAY row = (*d->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(d), JPOOL_IMAGE,
                                             d->output_width * d->output_components, 1);
    while (d->output_scanline < d->output_height)
    {
        const Sint64 y = d->output_scanline;
        // A picture taller than the record is still decoded to its end, because
        // jpeg_finish_decompress raises an error when rows are left unread. The surplus rows go
        // into the scratch row and are dropped.
        if (direct && y < info->height)
        {
            JSAMPROW into = pixels + y * pitch;
            jpeg_read_scanlines(d, &into, 1);
            continue;
        }
        jpeg_read_scanlines(d, row, 1);
        if (y < info->height && !direct)
            _ConvertRow(row[0], pixels + y * pitch, d->output_width, space, argb);
    }
    jpeg_finish_decompress(d);
    return true;
}

int _Read(PixmetFile* file, PixmetImageInfo* info, void* pixels, int pitch)
{
    if (!file || !info || !pixels)
        return 0;
    sDecoder* decoder = static_cast<sDecoder*>(PixmetMalloc(sizeof(sDecoder)));
    if (!decoder)
        return 0;
    _PrepareDecoder(decoder);
    const bool done =
        _DecodeForRead(decoder, file->stream, info, static_cast<Uint8*>(pixels), pitch);
    _CloseDecoder(decoder);
    PixmetFree(decoder);
    return done ? 1 : 0;
}

// True when red, green and blue agree in every counted entry; alpha is ignored. The count is held
// to 0 to 256, and an empty palette passes as grey.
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

// row is kept here and not in a local of _Encode, so that _Write can free it after an error has
// jumped out of the loop.
struct sEncoder
{
    jpeg_compress_struct compressor;
    sErrorManager errors;
    Uint8* row;
};

// The caller must have cleared the encoder and set its error manager. Components are chosen in
// order: four if the variant's low bit is set, one for an 8-bit picture with a grey palette,
// otherwise three.
bool _Encode(sEncoder* encoder, void* stream, const PixmetImageInfo* info, const Uint8* pixels,
             int pitch)
{
    if (setjmp(encoder->errors.recovery))
        return false;
    j_compress_ptr c = &encoder->compressor;
    jpeg_create_compress(c);
    const bool wide = info->bitsPerPixel == 32;
    const bool argb = (info->variant & 1) != 0;
    const bool gray = !argb && !wide && _GreyPalette(*info);
    const int components = argb ? 4 : gray ? 1 : 3;
    _UseStreamDestination(c, stream);
    c->image_width = static_cast<JDIMENSION>(info->width);
    c->image_height = static_cast<JDIMENSION>(info->height);
    c->input_components = components;
    // With JCS_UNKNOWN libjpeg stores the four components as they are, without a colour conversion
    // that would mix alpha into the colours.
    c->in_color_space = argb ? JCS_UNKNOWN : gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space set above and overwrite quality and density,
    // so those two are set afterwards.
    jpeg_set_defaults(c);
    jpeg_set_quality(c, info->packed ? info->quality : 100, TRUE);
    const double resolution = info->resolution;
    // The fraction is cut off and NaN counts as no resolution: 72.9 is stored as 72, while 0.5
    // becomes 0 and takes the branch without a unit.
    const double dots = std::isnan(resolution) ? 0 : std::trunc(resolution);
    if (dots != 0 && dots > -2147483648.0 && dots < 2147483648.0)
    {
        c->density_unit = 1;
        // The field has 16 bits, so only the low ones are kept: 65546 would be stored as 10.
        c->X_density = c->Y_density = static_cast<UINT16>(static_cast<Sint64>(dots) & 0xFFFF);
    }
    else
    {
        c->density_unit = 0;
        c->X_density = c->Y_density = 1;
    }
    jpeg_start_compress(c, TRUE);
    // Markers can be written only between jpeg_start_compress and the first row. There the marker
    // also lands ahead of the frame header, where _ReadApp13 meets it during the header read.
    if (argb)
        jpeg_write_marker(c, JPEG_APP0 + 13, reinterpret_cast<const JOCTET*>(kArgbText),
                          static_cast<unsigned int>(kArgbLength));
    encoder->row = static_cast<Uint8*>(PixmetMalloc(static_cast<std::size_t>(info->width) *
                                                    static_cast<std::size_t>(components)));
    if (!encoder->row)
        return false;
    for (Sint64 y = 0; y < info->height; ++y)
    {
        const Uint8* from = pixels + y * pitch;
        Uint8* into = encoder->row;
        for (Sint64 x = 0; x < info->width; ++x)
        {
            // An 8-bit pixel is looked up in the palette, so both depths continue as one kind of
            // word. For gray only the green byte is stored, which equals the other two.
            const Uint32 word = wide ? PixmetGetPixel(from, x) : info->palette[from[x]];
            if (argb)
                *into++ = static_cast<Uint8>(word >> 24);
            if (!gray)
                *into++ = static_cast<Uint8>(word >> 16);
            *into++ = static_cast<Uint8>(word >> 8);
            if (!gray)
                *into++ = static_cast<Uint8>(word);
        }
        JSAMPROW rows[1] = {encoder->row};
        jpeg_write_scanlines(c, rows, 1);
    }
    jpeg_finish_compress(c);
    return true;
}

int _Write(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch)
{
    // 65500 is the largest side libjpeg accepts. The bound also keeps the row size small, at most
    // 262000 bytes.
    if (!file || !info || !pixels || info->width <= 0 || info->height <= 0 ||
        info->width > 65500 || info->height > 65500 ||
        (info->bitsPerPixel != 8 && info->bitsPerPixel != 32))
        return 0;
    sEncoder* encoder = static_cast<sEncoder*>(PixmetMalloc(sizeof(sEncoder)));
    if (!encoder)
        return 0;
    // A compressor that failed while being made has no memory manager yet, which its
    // destruction then skips.
    std::memset(encoder, 0, sizeof(sEncoder));
    encoder->compressor.err = jpeg_std_error(&encoder->errors.base);
    encoder->errors.base.error_exit = _ErrorExit;
    const bool done = _Encode(encoder, file->stream, info, static_cast<const Uint8*>(pixels), pitch);
    // Runs after success and failure alike, and releases the destination and its buffer with the
    // pools.
    jpeg_destroy_compress(&encoder->compressor);
    if (encoder->row)
        PixmetFree(encoder->row);
    PixmetFree(encoder);
    return done ? 1 : 0;
}

} // namespace
} // namespace PixmetJPEG

// A JPEG record holds nothing of this row's own between calls, so the plain open and close
// functions serve for both directions.
const PixmetCodec kPixmetJPEGRow = {PixmetJPEG::_About,   PixmetJPEG::_Probe, PixmetJPEG::_Open,
                                    PixmetJPEG::_Info,    PixmetJPEG::_Read,  PixmetPlainClose,
                                    PixmetPlainOpenWrite, PixmetJPEG::_Write, PixmetPlainClose};
