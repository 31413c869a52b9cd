/*
 * Compresses pixels into the colour blocks that the decoder reads, taking the two end colours from
 * the block's own colours instead of fitting a line through them. PixmetBlockCompressFast writes
 * the header and passes the pixels on as a strip four wide; PixmetBlockEncodeStrip cuts it into
 * 4x4 blocks, writes an alpha half first where the options ask for one, then calls
 * PixmetBlockEncodeFast. That lists the distinct 5:6:5 colours, picks ends and indices, and packs
 * them. The order of the two stored words tells the decoder the palette form, so order and indices
 * must change together.
 */
#include "image/pixmet/blocks/PixmetBlocks.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// One distinct colour of a block, held in 5:6:5 steps as red, green, blue; count is the number of
// pixels that share it and weighs its error.
struct sFastEntry
{
    Sint32 rgb[3];
    bool transparent;
    Uint32 count;
};

Uint32 _FastWord(const Sint32* rgb)
{
    // The channels must already be within 31, 63 and 31, or they would spill into each other's
    // bits.
    return Uint32(rgb[0] << 11 | rgb[1] << 5 | rgb[2]);
}

Sint32 _FastDistance(const Sint32* a, const Sint32* b)
{
    // Counts quantised steps, so a green step weighs as much as a red one. It chooses an index;
    // _FastError then scores the choice.
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

Uint32 _FastError(const Sint32* a, const Sint32* b)
{
    // Brings the steps back to roughly 8-bit units: 8 for red and blue, 4 for green. The largest
    // error, 186512, times sixteen pixels still fits in 32 bits.
    const Sint32 dr = 8 * (a[0] - b[0]);
    const Sint32 dg = 4 * (a[1] - b[1]);
    const Sint32 db = 8 * (a[2] - b[2]);
    return Uint32(dr * dr + dg * dg + db * db);
}

} // namespace

void PixmetBlockEncodeFast(const Uint8* pixels, Uint8* out, Sint32 rowLength, Sint32 columns,
                           Sint32 rows, bool fiveFiveFive, bool swapped)
{
    sFastEntry entries[16];
    Sint32 entryCount = 0;
    Sint32 entryOf[16] = {};
    bool anyTransparent = false;
    for (Sint32 r = 0; r < rows; ++r)
        for (Sint32 c = 0; c < columns; ++c)
        {
            // rowLength counts pixels here, unlike the pitch in bytes that the alpha encoders
            // take.
            const Uint8* pixel = pixels + (std::ptrdiff_t(r) * rowLength + c) * 4;
            const Sint32 rgb[3] = {pixel[2] >> 3, pixel[1] >> 2, pixel[0] >> 3};
            const bool transparent = pixel[3] < 64;
            anyTransparent = anyTransparent || transparent;
            Sint32 e = 0;
            // Colours that differ just in the dropped low bits share an entry: red 200 and 207
            // both become 25.
            while (e < entryCount && !std::equal(rgb, rgb + 3, entries[e].rgb))
                ++e;
            if (e == entryCount)
            {
                entries[e] = {{rgb[0], rgb[1], rgb[2]}, transparent, 0};
                ++entryCount;
            }
            ++entries[e].count;
            entryOf[r * 4 + c] = e;
        }

    Sint32 colour0[3] = {};
    Sint32 colour1[3] = {};
    Uint32 indexOf[16] = {};
    bool fourColours = false;
    // A single colour goes into the first word, and the zeroed indices point at it. Black makes
    // both words equal, but index 0 still holds it.
    if (entryCount == 1)
        std::copy(entries[0].rgb, entries[0].rgb + 3, colour0);
    else if (entryCount == 2)
    {
        const bool firstLarger = _FastWord(entries[0].rgb) > _FastWord(entries[1].rgb);
        // With a transparent pixel the smaller word goes first (three colours), else the larger.
        const bool firstIsColour0 = anyTransparent ? !firstLarger : firstLarger;
        const sFastEntry& a = entries[firstIsColour0 ? 0 : 1];
        const sFastEntry& b = entries[firstIsColour0 ? 1 : 0];
        std::copy(a.rgb, a.rgb + 3, colour0);
        std::copy(b.rgb, b.rgb + 3, colour1);
        indexOf[0] = firstIsColour0 ? 0 : 1;
        indexOf[1] = 1 - indexOf[0];
        fourColours = !anyTransparent;
    }
    else if (entryCount > 2)
    {
        Uint32 bestError = 0xFFFFFFFF;
        Uint32 trial[16];
        // Tries each pair of listed colours as the ends, 120 pairs at most. A later trial must be
        // strictly better to replace an earlier one.
        for (Sint32 i = 0; i < entryCount; ++i)
            for (Sint32 j = i + 1; j < entryCount; ++j)
            {
                const bool iLarger = _FastWord(entries[i].rgb) > _FastWord(entries[j].rgb);
                const Sint32* c0 = entries[iLarger ? i : j].rgb;
                const Sint32* c1 = entries[iLarger ? j : i].rgb;
                if (!anyTransparent)
                {
                    Sint32 p2[3];
                    Sint32 p3[3];
                    for (Sint32 ch = 0; ch < 3; ++ch)
                    {
                        // Red ends of 30 and 0 give 20 for p2 and 10 for p3.
                        p2[ch] = (2 * c0[ch] + c1[ch]) / 3;
                        p3[ch] = (c0[ch] + 2 * c1[ch]) / 3;
                    }
                    const Sint32* palette[4] = {c0, c1, p2, p3};
                    Uint32 error = 0;
                    for (Sint32 e = 0; e < entryCount; ++e)
                    {
                        const Sint32* x = entries[e].rgb;
                        Uint32 index = 1;
                        // Along the line the palette runs c0, p2, p3, c1, which are indices 0, 2,
                        // 3, 1. The walk stops at the first entry whose successor is no
                        // improvement; a tie between c0 and p2 stays at c0, later ties move on.
                        if (_FastDistance(x, p2) >= _FastDistance(x, c0))
                            index = 0;
                        else if (_FastDistance(x, p3) > _FastDistance(x, p2))
                            index = 2;
                        else if (_FastDistance(x, c1) > _FastDistance(x, p3))
                            index = 3;
                        trial[e] = index;
                        error += entries[e].count * _FastError(x, palette[index]);
                    }
                    if (error < bestError)
                    {
                        bestError = error;
                        std::copy(c0, c0 + 3, colour0);
                        std::copy(c1, c1 + 3, colour1);
                        std::copy(trial, trial + entryCount, indexOf);
                        fourColours = true;
                    }
                }
                Sint32 middle[3];
                for (Sint32 ch = 0; ch < 3; ++ch)
                    middle[ch] = (c0[ch] + c1[ch]) / 2;
                // The smaller word comes first here, since that order makes the decoder read three
                // colours.
                const Sint32* palette[3] = {c1, c0, middle};
                Uint32 error = 0;
                for (Sint32 e = 0; e < entryCount; ++e)
                {
                    const Sint32* x = entries[e].rgb;
                    Uint32 index = 0;
                    for (Uint32 k = 1; k < 3; ++k)
                        if (_FastDistance(x, palette[k]) < _FastDistance(x, palette[index]))
                            index = k;
                    trial[e] = index;
                    error += entries[e].count * _FastError(x, palette[index]);
                }
                if (error < bestError)
                {
                    bestError = error;
                    std::copy(c1, c1 + 3, colour0);
                    std::copy(c0, c0 + 3, colour1);
                    std::copy(trial, trial + entryCount, indexOf);
                    fourColours = false;
                }
            }
    }

    Uint32 words[2] = {_FastWord(colour0), _FastWord(colour1)};
    if (fiveFiveFive)
    {
        for (int e = 0; e < 2; ++e)
        {
            const Sint32* rgb = e == 0 ? colour0 : colour1;
            // Red and blue trade places and green loses its lowest bit, which can reverse the
            // order: red 0xF800 is above blue 0x001F in 5:6:5, but as 0x801F it is below 0xFC00.
            words[e] = 0x8000 | Uint32(rgb[2]) << 10 | Uint32(rgb[1] >> 1) << 5 | Uint32(rgb[0]);
        }
        // The 5:5:5 words order the colours differently, and may meet; the decoder reads the
        // palette form from their order, so it must still state the form chosen.
        if (words[0] == words[1])
        {
            // Both ends are now one colour, and so are the blends between them, so index 0 serves
            // the whole block.
            std::fill(indexOf, indexOf + 16, 0u);
        }
        else if ((words[0] > words[1]) != (fourColours || entryCount == 1))
        {
            std::swap(words[0], words[1]);
            // Exchanging the ends exchanges 0 with 1 and, with four colours, 2 with 3 (5 - 2 = 3).
            // The midpoint of the three-colour form is the same from either side, so 2 stays.
            for (Uint32& index : indexOf)
                index = index < 2 ? 1 - index : (fourColours ? 5 - index : index);
        }
    }
    for (int e = 0; e < 2; ++e)
    {
        const Uint8 low = Uint8(words[e]);
        const Uint8 high = Uint8(words[e] >> 8);
        out[2 * e] = swapped ? high : low;
        out[2 * e + 1] = swapped ? low : high;
    }
    for (Sint32 r = 0; r < 4; ++r)
    {
        Uint32 row = 0;
        // Cells beyond a partial block leave their bits at zero. The shift mirrors the one in
        // PixmetDecodeColourBlock.
        for (Sint32 c = 0; r < rows && c < columns; ++c)
            row |= indexOf[entryOf[r * 4 + c]] << (swapped ? 6 - 2 * c : 2 * c);
        out[4 + r] = Uint8(row);
    }
}

Uint32 PixmetBlockEncodeStrip(const Uint8* pixels, Uint8* out, Sint32 width, Sint32 height,
                              Uint32 options)
{
    const Uint8* const start = out;
    const Sint32 pitch = width * 4;
    for (Sint32 y = 0; y < height; y += 4)
        for (Sint32 x = 0; x < width; x += 4)
        {
            const Sint32 columns = std::min(4, width - x);
            const Sint32 rows = std::min(4, height - y);
            const Uint8* block = pixels + std::ptrdiff_t(y) * pitch + std::ptrdiff_t(x) * 4;
            // The alpha half has to precede the colour half, as the decoder looks for colour 8
            // bytes into a 16-byte block. Explicit alpha wins if both options are set.
            if (options & kPixmetBlockExplicitAlpha)
            {
                PixmetBlockEncodeExplicitAlpha(block, pitch, columns, rows, out);
                out += 8;
            }
            else if (options & kPixmetBlockInterpolatedAlpha)
            {
                PixmetBlockEncodeInterpolatedAlpha(block, pitch, columns, rows, options, out);
                out += 8;
            }
            PixmetBlockEncodeFast(block, out, width, columns, rows,
                                  (options & kPixmetBlockFiveFiveFive) != 0,
                                  (options & kPixmetBlockSwapped) != 0);
            out += 8;
        }
    return Uint32(out - start);
}

Uint32 PixmetBlockCompressFast(Uint8* out, const Uint8* pixels, Uint32 byteCount,
                               const Uint32* options)
{
    const Uint32 word = options ? *options : 0;
    PixmetBlockWriteHeader(out, byteCount, word);
    // Sixteen bytes make one row of four pixels, so 64 bytes give one block and, without alpha, a
    // result of 8 + 8 = 16.
    return 8 + PixmetBlockEncodeStrip(pixels, out + 8, 4, Sint32(byteCount / 16), word);
}
