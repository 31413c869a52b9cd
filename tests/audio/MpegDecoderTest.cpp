#include "audio/engine/mpeg/MpegSynthesis.h"
#include "audio/engine/mpeg/MpegTables.h"
#include "tests/audio/MpegFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr std::size_t kMpegStartDelay = 1105;

struct sMpegDifference
{
    std::size_t compared = 0;
    int peak = 0;
    double rms = 0;
};

// Ours against the reference behind its first 1105 samples, over the samples both have.
sMpegDifference MpegCompare(const sMpegPcm& ours, const sMpegPcm& reference)
{
    sMpegDifference difference;
    double sum = 0;
    for (Uint32 c = 0; c < ours.channels; ++c)
    {
        const std::vector<Sint16>& a = ours.samples[c];
        const std::vector<Sint16>& b = reference.samples[c];
        const std::size_t n = b.size() > kMpegStartDelay ? std::min(a.size(), b.size() - kMpegStartDelay) : 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const int d = a[i] - b[i + kMpegStartDelay];
            difference.peak = std::max(difference.peak, std::abs(d));
            sum += double(d) * d;
        }
        difference.compared += n;
    }
    difference.rms = difference.compared ? std::sqrt(sum / difference.compared) : 0;
    return difference;
}
// What the fixed-point synthesis may be off by, from its tables: each ring value misses by the
// rounding of its 32 inputs through a DCT row plus the shift's floor, each window coefficient by
// less than 1, over 16 products shifted by 13; sample 16 drops the low 16 bits of 8 products.
struct sMpegFixedBound
{
    double peak = 0;
    double rms = 0;
};

sMpegFixedBound MpegFixedBound()
{
    const auto& dct = MpegDctCoefficients();
    double rowSum = 0;
    for (const auto& matrix : dct)
        for (const auto& row : matrix)
        {
            double sum = 0;
            for (Sint16 c : row)
                sum += std::abs(c);
            rowSum = std::max(rowSum, sum);
        }
    // Paired inputs are each off by up to a half.
    const double ringError = rowSum / 16384.0 + 1;
    double windowSum = 0;
    for (int j = 0; j < 32; ++j)
    {
        double sum = 0;
        for (int age = 0; age < 16; ++age)
            sum += std::abs(MpegWindowD(32 * age + j) / 4);
        windowSum = std::max(windowSum, sum);
    }
    const double general = windowSum * ringError / 8192 + 16 * 32768.0 / 8192;
    const double sample16 = 8 * 65535.0 / 8192;
    // One for the final floor, one for the reference's rounding.
    sMpegFixedBound bound;
    bound.peak = general + sample16 + 2;
    // Errors spread evenly over their ranges, sample 16's always downwards.
    bound.rms = std::sqrt(31.0 / 32 * (general * general / 3) + 1.0 / 32 * sample16 * sample16) + 2;
    return bound;
}
} // namespace

TEST(MpegDecoderTest, FixturesDecodeLikeTheReference)
{
    const char* names[] = {"joint.mp3", "stereo.mp3", "mono.mp3", "dual.mp3", "crc.mp3",
                           "vbr.mp3", "mpeg2-16k.mp3", "mpeg2-22k.mp3", "mpeg2-24k.mp3"};
    const sMpegFixedBound bound = MpegFixedBound();
    for (const char* name : names)
    {
        const std::vector<Uint8> bytes = MpegReadFixture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        const sMpegPcm reference = MpegReferenceDecode(bytes);
        const sMpegPcm floating = MpegDecodeAll(bytes, false);
        const sMpegPcm fixed = MpegDecodeAll(bytes, true);
        const sMpegDifference f = MpegCompare(floating, reference);
        const sMpegDifference x = MpegCompare(fixed, reference);
        EXPECT_GT(f.compared, 10000u) << name;
        // The float form truncates where the reference rounds.
        EXPECT_LE(f.peak, 2) << name;
        EXPECT_LE(f.rms, 1.0) << name;
        EXPECT_EQ(x.compared, f.compared) << name;
        EXPECT_LE(x.peak, bound.peak) << name;
        EXPECT_LE(x.rms, bound.rms) << name;
    }
}
