/*
 * Checks the two-pass cubic picture resampler, first its parts and then whole pictures. The
 * helpers form a second filter in double precision, which takes taps, start and step from
 * VYRMakeResampleAxis but works out its own weights with CubicKernelWeight. Because both filters
 * share that axis, its numbers are pinned separately in a table. Generated pictures run through
 * VYRResamplePixels and the double filter, and a channel may differ by one level at most. The
 * bitmap call is tested for copying, locks and a 16-bit target.
 */
#include "gameui/pictures/VYRResampleImage.h"

#include "gfx/2d/cKWBitmap.h"
#include "simulation/display/VYRCubicKernel.h"
#include "util/cKWRefPtr.h"
#include "util/cPXPixelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace
{
const cPXPixelFormat kArgb(32, 0xff000000, 0x00ff0000, 0x0000ff00, 0x000000ff);

// The same separable filter in plain double precision: the same tap positions and phases, exact
// weights, each pass clamped and the rows between the passes held as whole channel values.
std::vector<double> ReferenceWeights(const sVYRResampleAxis& axis, Sint64 position,
                                     float filterScale)
{
    // Positions are 16.16 fixed point, and the top four fraction bits choose one of 16 phases. The
    // other 12 bits are dropped here too, since exact fractions would give other weights than the
    // tables under test.
    const Uint32 phase = Uint32((position >> 12) & 15);
    std::vector<double> weights(axis.taps);
    // Tap taps / 2 - 1 sits at distance 0 when the phase is 0. With 4 taps, scale 1 and phase 8
    // the distances are -1.5, -0.5, 0.5 and 1.5.
    for (Uint32 k = 0; k < axis.taps; ++k)
        weights[k] = CubicKernelWeight((double(k) - double(axis.taps / 2 - 1)) * filterScale -
                                       phase * double(filterScale / 16.0f));
    const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
    for (double& weight : weights)
        weight /= sum;
    return weights;
}

float FilterScale(Uint32 from, Uint32 to)
{
    // Shrinking stretches the kernel over more source pixels, so 100 to 70 gives 0.7; enlarging
    // stops at 1 and keeps the kernel's own width.
    return std::min(float(to) / float(from), 1.0f);
}

// Channel c of every pixel, resampled as doubles.
std::vector<double> ReferenceChannel(const std::vector<Uint32>& source, Uint32 sw, Uint32 sh,
                                     Uint32 dw, Uint32 dh, Uint32 shift)
{
    sVYRResampleAxis across, down;
    EXPECT_TRUE(VYRMakeResampleAxis(sw, dw, across));
    EXPECT_TRUE(VYRMakeResampleAxis(sh, dh, down));
    std::vector<double> rows(size_t(sh) * dw);
    for (Uint32 y = 0; y < sh; ++y)
        for (Uint32 x = 0; x < dw; ++x)
        {
            const Sint64 position = across.start + Sint64(x) * across.step;
            const std::vector<double> w = ReferenceWeights(across, position, FilterScale(sw, dw));
            double sum = 0;
            for (Uint32 k = 0; k < across.taps; ++k)
            {
                // Taps beyond an edge repeat the edge pixel. At equal sizes the first position is
                // -65536, so tap 0 asks for column -1 and gets column 0.
                const Sint64 sx = std::clamp<Sint64>((position >> 16) + k, 0, sw - 1);
                sum += double((source[size_t(y) * sw + sx] >> shift) & 0xff) * w[k];
            }
            // Without this rounding the second pass would start from finer rows than the integer
            // filter has, and the comparison would count that difference as an error.
            rows[size_t(y) * dw + x] = std::floor(std::clamp(sum, 0.0, 255.0) + 0.5);
        }
    std::vector<double> out(size_t(dw) * dh);
    for (Uint32 y = 0; y < dh; ++y)
    {
        const Sint64 position = down.start + Sint64(y) * down.step;
        const std::vector<double> w = ReferenceWeights(down, position, FilterScale(sh, dh));
        for (Uint32 x = 0; x < dw; ++x)
        {
            double sum = 0;
            for (Uint32 k = 0; k < down.taps; ++k)
            {
                const Sint64 sy = std::clamp<Sint64>((position >> 16) + k, 0, sh - 1);
                sum += rows[size_t(sy) * dw + x] * w[k];
            }
            out[size_t(y) * dw + x] = std::clamp(sum, 0.0, 255.0);
        }
    }
    return out;
}

enum class ePattern
{
    Noise,
    Checker,
    Gradient
};

std::vector<Uint32> MakePicture(Uint32 width, Uint32 height, ePattern pattern)
{
    std::mt19937 random(width * 131 + height);
    std::vector<Uint32> pixels(size_t(width) * height);
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
        {
            Uint32& pixel = pixels[size_t(y) * width + x];
            switch (pattern)
            {
                case ePattern::Noise:
                    pixel = Uint32(random());
                    break;
                case ePattern::Checker:
                    // Cells are 3 wide and 2 high, and alpha swings with the colours, so all four
                    // channels get full-height edges.
                    pixel = ((x / 3 + y / 2) & 1) ? 0xffffffff : 0x00000000;
                    break;
                case ePattern::Gradient:
                    pixel = 0x80000000 | (x * 255 / std::max(width, 2u)) << 16 |
                            (y * 255 / std::max(height, 2u)) << 8 | 0x40;
                    break;
            }
        }
    return pixels;
}

cKWRefPtr<cIKWBitmap> MakeBitmap(Uint32 width, Uint32 height, const std::vector<Uint32>* pixels)
{
    cKWRefPtr<cIKWBitmap> bitmap(new cKWBitmap);
    EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    if (pixels)
        for (Uint32 y = 0; y < height; ++y)
            for (Uint32 x = 0; x < width; ++x)
                bitmap->SetPixel(x, y, (*pixels)[size_t(y) * width + x]);
    return bitmap;
}
} // namespace

TEST(PictureResampleTest, AxisFilterFollowsTheScale)
{
    struct sCase
    {
        Uint32 from, to, taps;
        Sint64 step, start;
        Sint64 firstTap;
        Uint32 firstPhase;
    };
    // Each start equals step / 2, rounded down, - 32768 - (taps / 2 - 1) * 65536: the centre of
    // the first output pixel, moved back to its first tap. Halving gives 65536 - 32768 - 196608 =
    // -163840, which is -2.5 pixels, so the first tap is -3 and the phase 8. In the last row the
    // step is 5 short of 35000 * 65536, which leaves the fraction at 32765 and the phase at 7,
    // just under 8.
    const sCase cases[] = {
        {100, 100, 4, 65536, -65536, -1, 0},        // same size: a plain copy
        {64, 32, 8, 131072, -163840, -3, 8},        // halving
        {100, 70, 6, 93622, -117029, -2, 3},        // 0.7
        {10, 40, 4, 16384, -90112, -2, 10},         // enlarging four times
        {1, 5, 4, 13107, -91751, -2, 9},            // one pixel
        {70000, 2, 140000, 2293759995, -3440607235, -52500, 7}, // beyond 32-bit positions
    };
    for (const sCase& c : cases)
    {
        sVYRResampleAxis axis;
        ASSERT_TRUE(VYRMakeResampleAxis(c.from, c.to, axis)) << c.from << " to " << c.to;
        EXPECT_EQ(axis.taps, c.taps) << c.from << " to " << c.to;
        EXPECT_EQ(axis.step, c.step) << c.from << " to " << c.to;
        EXPECT_EQ(axis.start, c.start) << c.from << " to " << c.to;
        EXPECT_EQ(axis.start >> 16, c.firstTap) << c.from << " to " << c.to;
        EXPECT_EQ(Uint32((axis.start >> 12) & 15), c.firstPhase) << c.from << " to " << c.to;
        // Weights with any other sum would brighten or darken even a flat picture at that phase.
        for (Uint32 phase = 0; phase < 16; ++phase)
        {
            const Sint32* w = axis.PhaseWeights(phase);
            EXPECT_EQ(std::accumulate(w, w + axis.taps, Sint64(0)), 16384)
                << c.from << " to " << c.to << " phase " << phase;
        }
    }
    sVYRResampleAxis same;
    ASSERT_TRUE(VYRMakeResampleAxis(7, 7, same));
    // The weights of phase 0 come first. All of the weight is on tap 1, and with the first tap at
    // -1 that is the pixel itself, which makes a same-size run an exact copy.
    EXPECT_EQ(std::vector<Sint32>(same.weights.begin(), same.weights.begin() + 4),
              (std::vector<Sint32>{0, 16384, 0, 0}));
    sVYRResampleAxis none;
    EXPECT_FALSE(VYRMakeResampleAxis(0, 5, none));
    EXPECT_FALSE(VYRMakeResampleAxis(5, 0, none));
}

TEST(PictureResampleTest, QuantisingPutsTheRemainderOnTheFirstTaps)
{
    struct sCase
    {
        std::vector<float> weights;
        std::vector<Sint32> expected;
    };
    // The floats of each row add up to 16384, so whatever is missing comes from truncation. It is
    // handed out from the first tap on, each taking the rest divided by the taps still left,
    // rounded away from zero.
    const sCase cases[] = {
        // 2 lost to truncation: one more on each of the first two taps.
        {{4095.5f, 4095.5f, 4095.5f, 4097.5f}, {4096, 4096, 4095, 4097}},
        // 3 lost over four taps: ceil(3/4), ceil(2/3), ceil(1/2), then nothing is left.
        {{4095.9f, 4095.9f, 4095.9f, 4096.3f}, {4096, 4096, 4096, 4096}},
        // One too many: the first tap gives it back, rounded away from zero.
        {{-0.75f, 16385.5f, -0.75f, 0.0f}, {-1, 16385, 0, 0}},
        // Truncation toward zero of negative taps loses nothing here.
        {{-500.5f, 8692.5f, 8692.5f, -500.5f}, {-500, 8692, 8692, -500}},
        // Exact weights stay.
        {{0.0f, 16384.0f, 0.0f, 0.0f}, {0, 16384, 0, 0}},
    };
    for (const sCase& c : cases)
    {
        std::vector<Sint32> out(c.weights.size());
        VYRQuantiseWeights(c.weights.data(), out.data(), Uint32(out.size()));
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(std::accumulate(out.begin(), out.end(), 0), 16384);
    }
}

TEST(PictureResampleTest, MatchesThePlainDoublePrecisionFilter)
{
    struct sCase
    {
        Uint32 sw, sh, dw, dh;
        ePattern pattern;
    };
    const sCase cases[] = {
        {16, 12, 16, 12, ePattern::Noise},    // same size
        {32, 24, 16, 12, ePattern::Noise},    // halving
        {40, 30, 28, 15, ePattern::Checker},  // 0.7 x 0.5, sharp edges overshoot
        {9, 7, 31, 23, ePattern::Checker},    // enlarging
        {1, 1, 5, 4, ePattern::Noise},        // one pixel
        {1, 9, 6, 3, ePattern::Gradient},     // one column
        {11, 1, 4, 5, ePattern::Gradient},    // one row
        {102, 77, 29, 22, ePattern::Noise},   // the album's shrink ratio
        {5, 40, 13, 6, ePattern::Noise},      // one axis grows, the other shrinks
        {40000, 2, 20000, 3, ePattern::Noise}, // positions beyond 32 bits
    };
    for (const sCase& c : cases)
    {
        const std::vector<Uint32> source = MakePicture(c.sw, c.sh, c.pattern);
        // The filler makes a pixel that was never written stand out in the comparison.
        std::vector<Uint32> out(size_t(c.dw) * c.dh, 0xdeadbeef);
        ASSERT_TRUE(VYRResamplePixels(out.data(), Sint32(c.dw * 4), c.dw, c.dh, kArgb,
                                      source.data(), Sint32(c.sw * 4), c.sw, c.sh, kArgb));
        for (Uint32 shift : {24u, 16u, 8u, 0u})
        {
            const std::vector<double> reference =
                ReferenceChannel(source, c.sw, c.sh, c.dw, c.dh, shift);
            int worst = 0;
            for (size_t i = 0; i < out.size(); ++i)
            {
                const double value = double((out[i] >> shift) & 0xff);
                // The difference is rounded up, so 0.4 counts as 1 and passes while 1.2 counts as
                // 2 and fails. The 1e-9 keeps a difference of 1 with a trace of floating-point
                // error from counting as 2.
                worst = std::max(worst, int(std::ceil(std::fabs(value - reference[i]) - 1e-9)));
            }
            EXPECT_LE(worst, 1) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                << " channel at bit " << shift;
        }
        if (c.sw == c.dw && c.sh == c.dh)
            EXPECT_EQ(out, source);
        // With one source pixel every tap is clamped to it, and weights that add up to 16384 must
        // give back its exact value, not just one within a level.
        if (c.sw == 1 && c.sh == 1)
            for (Uint32 pixel : out)
                EXPECT_EQ(pixel, source[0]);
    }
}

TEST(PictureResampleTest, ResamplesBitmapsAndUnlocksOnFailure)
{
    const std::vector<Uint32> pixels = MakePicture(20, 10, ePattern::Gradient);
    const cKWRefPtr<cIKWBitmap> source = MakeBitmap(20, 10, &pixels);
    const cKWRefPtr<cIKWBitmap> destination = MakeBitmap(20, 10, nullptr);
    ASSERT_TRUE(VYRResampleImage(destination.get(), source.get()));
    for (Uint32 y = 0; y < 10; ++y)
        for (Uint32 x = 0; x < 20; ++x)
            EXPECT_EQ(destination->GetPixel(x, y), pixels[y * 20 + x]) << x << "," << y;
    EXPECT_FALSE(source->IsLocked());
    EXPECT_FALSE(destination->IsLocked());

    // A bitmap without pixels cannot be locked: the source is let go again.
    const cKWRefPtr<cIKWBitmap> empty(new cKWBitmap);
    // The empty bitmap is the destination first and the source afterwards, so the good bitmap is
    // checked for a leftover lock in both roles.
    EXPECT_FALSE(VYRResampleImage(empty.get(), source.get()));
    EXPECT_FALSE(source->IsLocked());
    EXPECT_FALSE(VYRResampleImage(destination.get(), empty.get()));
    EXPECT_FALSE(destination->IsLocked());
    EXPECT_FALSE(VYRResampleImage(nullptr, source.get()));

    // Into a 16-bit picture: converted on the way out.
    const cKWRefPtr<cIKWBitmap> small(new cKWBitmap);
    ASSERT_TRUE(small->Create(10, 5, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    // The 200 entries match 20 x 10 pixels. White stays white under the filter and becomes 31, 63,
    // 31 in 5-6-5, which is 0xffff.
    const std::vector<Uint32> white(200, 0xffffffff);
    const cKWRefPtr<cIKWBitmap> bright = MakeBitmap(20, 10, &white);
    ASSERT_TRUE(VYRResampleImage(small.get(), bright.get()));
    EXPECT_EQ(small->GetPixel(4, 2), 0xffffu);
}

TEST(PictureResampleTest, KernelSamplesAreScaledToTheirTarget)
{
    struct sCase
    {
        double start, step, target;
        std::vector<double> expected;
    };
    // The samples are multiplied by target / sum. In the second row that is 33 / (33/16) = 16,
    // which turns -1/16 into -1 and 9/16 into 9. In the last row positions 5 to 7 lie outside the
    // kernel, so the sum is 0 and there is nothing to divide by.
    const sCase cases[] = {
        {-1.0, 1.0, 16384.0, {0.0, 16384.0, 0.0, 0.0}},
        // Halving: K(-1.5) .. K(1) are -1/16, 0, 9/16, 1, 9/16, 0, which sum to 33/16.
        {-1.5, 0.5, 33.0, {-1.0, 0.0, 9.0, 16.0, 9.0, 0.0}},
        // Nothing to scale from: the samples stay as they are.
        {5.0, 1.0, 16384.0, {0.0, 0.0, 0.0}},
    };
    for (const sCase& c : cases)
    {
        std::vector<float> out(c.expected.size(), -99.0f);
        VYRSampleKernelWeights(c.start, c.step, out.data(), out.data() + out.size(),
                               CubicKernelWeight, c.target);
        // The tolerance grows with the target because float holds about seven digits: for 16384 it
        // is about 0.016.
        for (size_t k = 0; k < out.size(); ++k)
            EXPECT_NEAR(out[k], c.expected[k], 1e-6 * std::max(1.0, c.target))
                << c.start << " tap " << k;
    }
}
