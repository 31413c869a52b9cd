/*
 * Scales one bitmap into another with a separable filter. VYRResampleImage locks both and hands
 * their bits to VYRResamplePixels, which filters source rows to the destination width and then
 * blends those rows into each output row. VYRMakeResampleAxis prepares the tap positions and
 * integer weights of each direction beforehand. Filtering runs on one 32-bit working format, with
 * rows converted on the way in and out. Filtered rows wait in a ring as long as the vertical
 * filter, so neighbouring output rows share them.
 */
#include "gameui/pictures/VYRResampleImage.h"

#include "gfx/2d/cIKWBitmap.h"
#include "simulation/display/VYRCubicKernel.h"
#include "util/cPXPixelFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr Uint32 kResamplePhases = 16;
constexpr Sint32 kResampleOne = 16384;

const cPXPixelFormat& WorkingFormat()
{
    static const cPXPixelFormat format(32, 0xff000000, 0x00ff0000, 0x0000ff00, 0x000000ff);
    return format;
}

Uint32 ClampChannel(Sint32 sum)
{
    // Adding 8192, half of 16384, rounds to the nearest value before the shift drops the fraction.
    // Negative weights can push a sum outside the channel's range, hence the clamp: 4200000 gives
    // 256 and is returned as 255.
    const Sint32 value = (sum + 8192) >> 14;
    return value < 0 ? 0u : value > 255 ? 255u : Uint32(value);
}

// The taps of one output pixel, read from pixels[0 .. taps), each a working-format pixel.
Uint32 FilterPixel(const Uint32* pixels, const Sint32* weights, Uint32 taps)
{
    Sint32 a = 0, r = 0, g = 0, b = 0;
    for (Uint32 k = 0; k < taps; ++k)
    {
        const Uint32 pixel = pixels[k];
        const Sint32 weight = weights[k];
        a += Sint32(pixel >> 24) * weight;
        r += Sint32((pixel >> 16) & 0xff) * weight;
        g += Sint32((pixel >> 8) & 0xff) * weight;
        b += Sint32(pixel & 0xff) * weight;
    }
    return ClampChannel(a) << 24 | ClampChannel(r) << 16 | ClampChannel(g) << 8 | ClampChannel(b);
}

Sint64 ClampIndex(Sint64 index, Uint32 size)
{
    return std::clamp<Sint64>(index, 0, Sint64(size) - 1);
}

// One source row into one row of destination width.
void ResampleRow(const Uint32* source, Uint32 sourceWidth, Uint32* out, Uint32 width,
                 const sVYRResampleAxis& axis, Uint32* edge)
{
    const Uint32 taps = axis.taps;
    Sint64 position = axis.start;
    for (Uint32 i = 0; i < width; ++i, position += axis.step)
    {
        // The shift rounds down for negative positions too, and the next four bits pick the phase:
        // -163840 stands for -2.5, so first is -3 and the phase 8.
        const Sint64 first = position >> 16;
        const Sint32* weights = axis.PhaseWeights(Uint32((position >> 12) & 15));
        // A source narrower than the tap count makes the upper limit negative, so each pixel then
        // goes through the clamped copy in edge.
        if (first < 0 || first > Sint64(sourceWidth) - Sint64(taps))
        {
            for (Uint32 k = 0; k < taps; ++k)
                edge[k] = source[ClampIndex(first + k, sourceWidth)];
            out[i] = FilterPixel(edge, weights, taps);
        }
        else
            out[i] = FilterPixel(source + first, weights, taps);
    }
}

Uint32 RingSlot(Sint64 row, Uint32 taps)
{
    // The remainder keeps the sign of row, and rows above the picture are negative: with 4 taps,
    // row -1 gives -1 and lands in slot 3.
    const Sint64 slot = row % Sint64(taps);
    return Uint32(slot < 0 ? slot + taps : slot);
}
} // namespace

bool VYRMakeResampleAxis(Uint32 sourceSize, Uint32 destinationSize, sVYRResampleAxis& out)
{
    if (sourceSize == 0 || destinationSize == 0)
        return false;
    const float scale = float(destinationSize) / float(sourceSize);
    // Shrinking widens the filter by 1/scale so that the source pixels between two outputs still
    // count; enlarging keeps it at 4 taps.
    const float f = std::min(scale, 1.0f);
    Sint64 taps = Sint64(std::ceil(4.0 / double(f)));
    taps += taps & 1;
    out.taps = Uint32(std::max<Sint64>(taps, 4));
    out.step = Sint64(65536.0 / double(scale));
    // Centres destination pixel 0 over the source it covers, then steps back to its first tap.
    // Taking 100 pixels to 50 gives 8 taps, a step of 131072 and a start of 65536 - 262144 + 32768
    // = -163840.
    out.start = (out.step >> 1) - Sint64(out.taps) * 32768 + 32768;
    out.weights.assign(size_t(kResamplePhases) * out.taps, 0);
    std::vector<float> sampled(out.taps);
    for (Uint32 p = 0; p < kResamplePhases; ++p)
    {
        // The first tap's distance from the filter centre, in kernel units: 8 taps, f = 0.5 and
        // phase 8 give -1.5 - 0.25 = -1.75.
        const double x = -double(out.taps / 2 - 1) * f - double(p) * (f / 16.0f);
        VYRSampleKernelWeights(x, f, sampled.data(), sampled.data() + sampled.size(),
                               CubicKernelWeight, double(kResampleOne));
        VYRQuantiseWeights(sampled.data(), out.weights.data() + size_t(p) * out.taps, out.taps);
    }
    return true;
}

void VYRQuantiseWeights(const float* weights, Sint32* out, Uint32 count)
{
    Sint64 error = kResampleOne;
    for (Uint32 k = 0; k < count; ++k)
    {
        out[k] = Sint32(weights[k]);
        error -= out[k];
    }
    Sint64 left = count;
    for (Uint32 k = 0; k < count; ++k, --left)
    {
        // Rounding away from zero favours the early taps, and the last one, with left at 1, takes
        // whatever remains, so the sum comes out exact. An error of 6 over 4 taps is spread as 2,
        // 2, 1, 1.
        const Sint64 share = error > 0 ? (error + left - 1) / left
                             : error < 0 ? (error - left + 1) / left
                                         : 0;
        out[k] += Sint32(share);
        error -= share;
    }
}

bool VYRResamplePixels(void* destination, Sint32 destinationPitch, Uint32 destinationWidth,
                       Uint32 destinationHeight, const cPXPixelFormat& destinationFormat,
                       const void* source, Sint32 sourcePitch, Uint32 sourceWidth,
                       Uint32 sourceHeight, const cPXPixelFormat& sourceFormat)
{
    sVYRResampleAxis across, down;
    if (!destination || !source || !VYRMakeResampleAxis(sourceWidth, destinationWidth, across) ||
        !VYRMakeResampleAxis(sourceHeight, destinationHeight, down))
        return false;
    const auto convertible = [](const cPXPixelFormat& format)
    { return format.GetBits() == 16 || format.GetBits() == 32; };
    if (!convertible(sourceFormat) || !convertible(destinationFormat))
        return false;
    const cPXPixelFormatConverter fromSource(sourceFormat, WorkingFormat());
    const cPXPixelFormatConverter toDestination(WorkingFormat(), destinationFormat);
    const bool sourceIsWorking = sourceFormat == WorkingFormat();

    // Serves twice per output row: for converted source rows while the ring fills, then for the
    // finished row. Hence the larger of the two widths.
    std::vector<Uint32> working(std::max(sourceWidth, destinationWidth));
    std::vector<Uint32> edge(across.taps);
    std::vector<Uint32> window(size_t(down.taps) * destinationWidth);
    std::vector<Uint32> column(down.taps);
    std::vector<const Uint32*> rows(down.taps);
    const auto* sourceBytes = static_cast<const Uint8*>(source);
    auto* destinationBytes = static_cast<Uint8*>(destination);

    Sint64 nextRow = down.start >> 16;
    Sint64 position = down.start;
    for (Uint32 r = 0; r < destinationHeight; ++r, position += down.step)
    {
        const Sint64 first = position >> 16;
        nextRow = std::max(nextRow, first);
        // Row nextRow overwrites row nextRow - taps, which lies before first and is not needed
        // again because position never moves back.
        for (; nextRow < first + Sint64(down.taps); ++nextRow)
        {
            const Uint8* row = sourceBytes + ClampIndex(nextRow, sourceHeight) * sourcePitch;
            const Uint32* pixels = reinterpret_cast<const Uint32*>(row);
            if (!sourceIsWorking)
            {
                fromSource.ConvertRow(working.data(), 0, row, 0, sourceWidth, 1);
                pixels = working.data();
            }
            ResampleRow(pixels, sourceWidth,
                        window.data() + size_t(RingSlot(nextRow, down.taps)) * destinationWidth,
                        destinationWidth, across, edge.data());
        }
        const Sint32* weights = down.PhaseWeights(Uint32((position >> 12) & 15));
        for (Uint32 k = 0; k < down.taps; ++k)
            rows[k] = window.data() + size_t(RingSlot(first + k, down.taps)) * destinationWidth;
        for (Uint32 x = 0; x < destinationWidth; ++x)
        {
            for (Uint32 k = 0; k < down.taps; ++k)
                column[k] = rows[k][x];
            working[x] = FilterPixel(column.data(), weights, down.taps);
        }
        toDestination.ConvertRow(destinationBytes + size_t(r) * destinationPitch, 0,
                                 working.data(), 0, destinationWidth, 1);
    }
    return true;
}

bool VYRResampleImage(cIKWBitmap* destination, cIKWBitmap* source)
{
    if (!destination || !source)
        return false;
    if (!source->Lock(kKWBitmapLockRenderTarget))
        return false;
    if (!destination->Lock(kKWBitmapLockRenderTarget))
    {
        source->Unlock(kKWBitmapLockRenderTarget);
        return false;
    }
    cKWPixelFormat sourceFormat, destinationFormat;
    source->GetPixelFormat(sourceFormat);
    destination->GetPixelFormat(destinationFormat);
    // The result is held until both locks are released, so a refused size or format unlocks the
    // bitmaps just as success does.
    const bool done = VYRResamplePixels(
        destination->GetBits(), Sint32(destination->GetPitch()), destination->GetWidth(),
        destination->GetHeight(), destinationFormat.GetChannels(), source->GetBits(),
        Sint32(source->GetPitch()), source->GetWidth(), source->GetHeight(),
        sourceFormat.GetChannels());
    destination->Unlock(kKWBitmapLockRenderTarget);
    source->Unlock(kKWBitmapLockRenderTarget);
    return done;
}
