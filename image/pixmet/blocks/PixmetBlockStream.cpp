/*
 * Compresses pixels into a block stream by fitting end points to each 4x4 block, and holds the
 * header and alpha encoders that the fast path also uses. PixmetBlockCompress writes the header,
 * then PixmetBlockEncodeBlocks gathers each block's colours, has them fitted and packs the result.
 * For interpolated alpha, PixmetBlockFitAlpha tries several palette layouts through
 * PixmetBlockAlphaLevels, which alternates between assigning values to levels and refitting the
 * line. Fits come back with a mode and indices; the packing steps then order the ends so that the
 * decoder sees that mode, renumbering the indices to match.
 */
#include "image/pixmet/blocks/PixmetBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Copied into the fit of each block before its colours are fitted.
constexpr float kBlockWeights[3] = {0.3f, 0.4f, 0.3f};

Uint32 _Alpha(const Uint8* pixels, Sint32 pitch, Sint32 x, Sint32 y)
{
    return pixels[y * pitch + x * 4 + 3];
}

// The least-squares end points of values at their levels (weights w of the upper end point),
// each held to lower..upper: the lower one first, the upper one given it, the lower one again.
// The fit's squared error.
double _BoundedLine(Sint32 count, const double* x, const double* w, double lower, double upper,
                    double& e0, double& e1)
{
    // Sums of the normal equations a * e0 + b * e1 = x0 and b * e0 + c * e1 = x1, whose solution
    // minimises the squared error.
    double a = 0, b = 0, c = 0, x0 = 0, x1 = 0;
    for (Sint32 i = 0; i < count; ++i)
    {
        a += (1 - w[i]) * (1 - w[i]);
        b += w[i] * (1 - w[i]);
        c += w[i] * w[i];
        x0 += x[i] * (1 - w[i]);
        x1 += x[i] * w[i];
    }
    const double det = a * c - b * b;
    // The determinant is zero when all the weights are equal; the values then define one point
    // instead of a line, and e0 comes from the first equation alone.
    e0 = det != 0 ? (x0 * c - x1 * b) / det : (a != 0 ? x0 / a : 0);
    e0 = std::clamp(e0, lower, upper);
    // Clamping e0 may have moved it off the free solution, so e1 is solved again with e0 held. If
    // c is zero no value leans on the upper end, and it simply follows e0.
    e1 = c != 0 ? (x1 - e0 * b) / c : e0;
    e1 = std::clamp(e1, lower, upper);
    // Clamping e1 can in turn shift the best e0. If a is zero each value sits on the upper end and
    // e0 keeps what it had.
    e0 = a != 0 ? (x0 - e1 * b) / a : e0;
    e0 = std::clamp(e0, lower, upper);
    double error = 0;
    for (Sint32 i = 0; i < count; ++i)
    {
        const double d = x[i] - (e0 * (1 - w[i]) + e1 * w[i]);
        error += d * d;
    }
    return error;
}

// Levels numbered along the line, 0 at the first end point, mode - 1 at the second.
double _FitLevels(Sint32 mode, Sint32 count, const double* x, const Sint32* level, double lower,
                  double upper, double& e0, double& e1)
{
    double w[16];
    // With mode 8, level 3 weighs 3 / 7 towards the second end. Levels follow the line, unlike
    // palette indices, which put both ends first.
    for (Sint32 i = 0; i < count; ++i)
        w[i] = double(level[i]) / double(mode - 1);
    return _BoundedLine(count, x, w, lower, upper, e0, e1);
}

} // namespace

double PixmetBlockAlphaLevels(Sint32 mode, Sint32 count, const float* values, Sint32* endPoints,
                              Uint32* indices)
{
    // An empty list leaves the indices untouched and reports no error.
    if (count <= 0)
    {
        endPoints[0] = endPoints[1] = 0;
        return 0;
    }
    double minimum = values[0];
    double maximum = values[0];
    double mean = 0;
    for (Sint32 i = 0; i < count; ++i)
    {
        minimum = std::min<double>(minimum, values[i]);
        maximum = std::max<double>(maximum, values[i]);
        mean += values[i];
    }
    mean /= count;
    double x[16];
    // Work is done relative to the mean, so the allowed range 0..1 shifts with it; the mean is
    // added back before rounding. The arrays hold 16 values, which is the limit for count.
    for (Sint32 i = 0; i < count; ++i)
        x[i] = values[i] - mean;
    const double lower = -mean;
    const double upper = 1 - mean;
    double e0 = minimum - mean;
    double e1 = maximum - mean;
    Sint32 level[16];
    Sint32 previous[16];
    bool assigned = false;
    for (int pass = 0; pass < 64; ++pass)
    {
        Sint32 occupied[8] = {};
        for (Sint32 i = 0; i < count; ++i)
        {
            Sint32 l = 0;
            for (Sint32 k = 0; k + 1 < mode; ++k)
            {
                // Thresholds lie halfway between neighbouring levels: for mode 6 and ends a
                // distance of 1 apart, they are at 0.1, 0.3, 0.5, 0.7 and 0.9 from e0. A value
                // exactly on one goes to the upper level.
                const double threshold =
                    e0 + (e1 - e0) * (double(k) + 0.5) / double(mode - 1);
                if (x[i] >= threshold)
                    l = k + 1;
            }
            level[i] = l;
            ++occupied[l];
        }
        Sint32 levelsUsed = 0;
        for (Sint32 k = 0; k < mode; ++k)
            levelsUsed += occupied[k] ? 1 : 0;
        // One level in use cannot determine a line, so the current ends stand. Equal values end
        // here on the first pass, with both ends on that value.
        if (levelsUsed <= 1)
            break;
        // While the assignment still changes, the new fit replaces the ends and the values are
        // sorted into levels again. The cap of 64 passes bounds the loop even if the moves below
        // keep reopening it.
        const bool changed = !assigned || !std::equal(level, level + count, previous);
        std::copy(level, level + count, previous);
        assigned = true;
        double f0 = 0, f1 = 0;
        const double error = _FitLevels(mode, count, x, level, lower, upper, f0, f1);
        if (changed)
        {
            e0 = f0;
            e1 = f1;
            continue;
        }
        // Settled: try moving one value to a neighbouring level.
        bool moved = false;
        for (int direction = 0; direction < 2 && !moved; ++direction)
        {
            // The first direction lifts a value one level, so the top level is left out; the
            // second lowers one, so level 0 is left out.
            const Sint32 first = direction == 0 ? 0 : 1;
            const Sint32 last = direction == 0 ? mode - 2 : mode - 1;
            for (Sint32 k = first; k <= last && !moved; ++k)
            {
                // An empty level has nothing to give, and taking the sole value of a level when
                // just two are in use could leave one level and no line.
                if (occupied[k] == 0 || (occupied[k] == 1 && levelsUsed <= 2))
                    continue;
                Sint32 pick = -1;
                // Picks the value nearest the neighbouring level: the largest of the level when
                // lifting, the smallest when lowering.
                for (Sint32 i = 0; i < count; ++i)
                    if (level[i] == k &&
                        (pick < 0 || (direction == 0 ? x[i] > x[pick] : x[i] < x[pick])))
                        pick = i;
                Sint32 trial[16];
                std::copy(level, level + count, trial);
                trial[pick] += direction == 0 ? 1 : -1;
                double t0 = 0, t1 = 0;
                // The first move that strictly lowers the error is taken, and the next pass sorts
                // all values again from its ends.
                if (_FitLevels(mode, count, x, trial, lower, upper, t0, t1) < error)
                {
                    e0 = t0;
                    e1 = t1;
                    moved = true;
                }
            }
        }
        // No single move helps, so the fit of the settled assignment is final.
        if (!moved)
        {
            e0 = f0;
            e1 = f1;
            break;
        }
    }

    // Adding the mean and scaling by 255 returns to byte values, rounded to nearest: 0.5 becomes
    // floor(128.0) = 128.
    const Sint32 end0 = std::clamp(Sint32(std::floor((e0 + mean) * 255 + 0.5)), 0, 255);
    const Sint32 end1 = std::clamp(Sint32(std::floor((e1 + mean) * 255 + 0.5)), 0, 255);
    endPoints[0] = end0;
    endPoints[1] = end1;
    Sint32 palette[8] = {end0, end1};
    // Uses the decoder's own integer formula, so errors are measured against the values it will
    // produce. Ends 200 and 60 in mode 8 give entry 2 as (1200 + 60 + 3) / 7 = 180.
    for (Sint32 k = 2; k < mode; ++k)
        palette[k] = (end0 * (mode - k) + end1 * (k - 1) + (mode - 2) / 2) / (mode - 1);
    double error = 0;
    for (Sint32 i = 0; i < count; ++i)
    {
        const double target = 255.0 * values[i];
        Sint32 best = 0;
        // Indices are chosen afresh against the rounded palette, not taken from the levels; a tie
        // keeps the lower index.
        for (Sint32 k = 1; k < mode; ++k)
            if (std::fabs(palette[k] - target) < std::fabs(palette[best] - target))
                best = k;
        if (indices)
            indices[i] = Uint32(best);
        const double d = palette[best] - target;
        error += d * d;
    }
    return error;
}

void PixmetBlockFitAlpha(PixmetBlockAlphaFit& fit)
{
    // One palette layout to try. A value kept out of the list must be held by a fixed entry: zeros
    // is false exactly where reliesOnZero is true, and ones likewise with reliesOnFull. Breaking
    // that pairing would put the indices out of step with the values.
    struct sCandidate
    {
        Sint32 mode;
        bool zeros;
        bool ones;
        bool reliesOnZero;
        bool reliesOnFull;
    };
    // Which values each candidate's list keeps: false drops the 0.0 (or 1.0) values.
    static constexpr sCandidate kCandidates[5] = {
        {8, true, true, false, false},
        {6, true, true, false, false},
        {6, false, true, true, false},
        {6, true, false, false, true},
        {6, false, false, true, true},
    };
    bool anyZero = false;
    bool anyFull = false;
    for (Sint32 i = 0; i < fit.count; ++i)
    {
        anyZero = anyZero || fit.values[i] == 0.0f;
        anyFull = anyFull || fit.values[i] == 1.0f;
    }
    // Dropping zeros or ones makes sense just when the block has some, so the other layouts are
    // skipped.
    const bool tried[5] = {true, true, anyZero, anyFull, anyZero || anyFull};
    Sint32 chosen = -1;
    double chosenError = 0;
    Sint32 chosenEnds[2] = {0, 0};
    Uint32 chosenIndices[16] = {};
    for (Sint32 n = 0; n < 5; ++n)
    {
        if (!tried[n])
            continue;
        const sCandidate& candidate = kCandidates[n];
        float list[16];
        Sint32 listCount = 0;
        for (Sint32 i = 0; i < fit.count; ++i)
        {
            const float v = fit.values[i];
            // Exact comparison works because the caller stores alpha 0 and 255 as exactly 0.0 and
            // 1.0. Dropped values add no error, as the fixed entries 6 and 7 reproduce them.
            if ((v == 0.0f && !candidate.zeros) || (v == 1.0f && !candidate.ones))
                continue;
            list[listCount++] = v;
        }
        // Happens when each value was dropped, for example an all-zero block under the third
        // layout.
        if (listCount == 0)
            continue;
        Sint32 ends[2];
        Uint32 indices[16];
        const double error = PixmetBlockAlphaLevels(candidate.mode, listCount, list, ends, indices);
        // Under the keep option a zero must survive exactly: either an end is 0 or the layout has
        // it as a fixed entry. The same rule follows for full alpha and 255.
        if ((fit.options & kPixmetBlockKeepAlphaZero) && anyZero && !candidate.reliesOnZero &&
            ends[0] != 0 && ends[1] != 0)
            continue;
        if ((fit.options & kPixmetBlockKeepAlphaFull) && anyFull && !candidate.reliesOnFull &&
            ends[0] != 255 && ends[1] != 255)
            continue;
        // On equal error the earlier layout stays, so the eight-value form wins ties with the
        // six-value ones.
        if (chosen >= 0 && !(error < chosenError))
            continue;
        chosen = n;
        chosenError = error;
        chosenEnds[0] = ends[0];
        chosenEnds[1] = ends[1];
        std::copy(indices, indices + listCount, chosenIndices);
    }
    if (chosen < 0)
    {
        // Only a block of values 0.0 and 1.0 under both keep options rejects every candidate;
        // the fixed entries then hold it exactly.
        chosen = 4;
        chosenEnds[0] = chosenEnds[1] = 0;
    }
    const sCandidate& candidate = kCandidates[chosen];
    fit.mode = candidate.mode;
    fit.alpha0 = chosenEnds[0];
    fit.alpha1 = chosenEnds[1];
    Sint32 next = 0;
    for (Sint32 i = 0; i < fit.count; ++i)
    {
        const float v = fit.values[i];
        // Index 6 decodes to 0 and index 7 to 255 in the six-value form. The remaining values take
        // the chosen indices in the order in which they entered the list.
        if (v == 0.0f && candidate.reliesOnZero)
            fit.indices[i] = 6;
        else if (v == 1.0f && candidate.reliesOnFull)
            fit.indices[i] = 7;
        else
            fit.indices[i] = chosenIndices[next++];
    }
}

void PixmetBlockEncodeExplicitAlpha(const Uint8* pixels, Sint32 pitch, Sint32 bw, Sint32 bh,
                                    Uint8* out)
{
    for (Sint32 r = 0; r < 4; ++r)
    {
        Uint32 word = 0;
        // Rounds to 4 bits with the first column in the low nibble: alpha 128 gives 2048 / 255 =
        // 8, which decodes to 136. Cells outside the block stay 0.
        for (Sint32 c = 0; r < bh && c < bw; ++c)
            word |= ((_Alpha(pixels, pitch, c, r) * 15 + 128) / 255) << (4 * c);
        out[2 * r] = Uint8(word);
        out[2 * r + 1] = Uint8(word >> 8);
    }
}

void PixmetBlockEncodeInterpolatedAlpha(const Uint8* pixels, Sint32 pitch, Sint32 bw, Sint32 bh,
                                        Uint32 options, Uint8* out)
{
    PixmetBlockAlphaFit fit{};
    fit.options = options & (kPixmetBlockKeepAlphaZero | kPixmetBlockKeepAlphaFull);
    Sint32 map[16];
    for (Sint32 p = 0; p < 16; ++p)
    {
        const Sint32 x = p % 4;
        const Sint32 y = p / 4;
        if (x >= bw || y >= bh)
        {
            map[p] = -1;
            continue;
        }
        const Uint32 alpha = _Alpha(pixels, pitch, x, y);
        // Ties the cell to its place in the packed list; -1 marks cells past the image edge, so
        // they do not influence the fit.
        map[p] = fit.count;
        // Full alpha is set directly so that the later test against 1.0 does not depend on float
        // rounding.
        fit.values[fit.count++] = alpha == 255 ? 1.0f : float(alpha) * (1.0f / 255.0f);
    }
    if (fit.count > 0)
        PixmetBlockFitAlpha(fit);
    else
        fit.mode = 8;
    Sint32 alpha0 = fit.alpha0;
    Sint32 alpha1 = fit.alpha1;
    if (alpha0 == alpha1)
    {
        alpha1 += 1;
        std::fill(fit.indices, fit.indices + 16, 0u);
        fit.mode = 6;
    }
    // The decoder reads eight values when the first byte is larger and six otherwise. Ends 10 and
    // 200 therefore swap in mode 8 and stay in mode 6.
    const bool swap = (alpha0 > alpha1) == (fit.mode == 6);
    if (swap)
        std::swap(alpha0, alpha1);
    out[0] = Uint8(alpha0);
    out[1] = Uint8(alpha1);
    for (Sint32 group = 0; group < 2; ++group)
    {
        Uint32 bits = 0;
        for (Sint32 p = 0; p < 8; ++p)
        {
            const Sint32 n = map[group * 8 + p];
            Uint32 k = n < 0 ? 0 : fit.indices[n];
            if (n >= 0 && swap)
            {
                // Renumbers for exchanged ends: 0 and 1 trade places, mode 8 mirrors 2..7 (2
                // becomes 7), and mode 6 mirrors 2..5 (2 becomes 5). The fixed entries 6 and 7 do
                // not depend on the ends and stay.
                if (k < 2)
                    k = 1 - k;
                else if (fit.mode == 8)
                    k = 9 - k;
                else if (k <= 5)
                    k = 7 - k;
            }
            bits |= k << (3 * p);
        }
        out[2 + 3 * group] = Uint8(bits);
        out[3 + 3 * group] = Uint8(bits >> 8);
        out[4 + 3 * group] = Uint8(bits >> 16);
    }
}

void PixmetBlockWriteHeader(Uint8* out, Uint32 byteCount, Uint32 options)
{
    // The short form has three size bytes and the long form four, both highest byte first:
    // 0x012345 is stored as 01 23 45.
    const bool longForm = byteCount > kPixmetBlockShortLimit;
    Uint8 kind = options & kPixmetBlockExplicitAlpha           ? 0x1A
                 : options & kPixmetBlockInterpolatedAlpha ? 0x1C
                 : options & kPixmetBlockSwapped           ? 0x28
                                                           : 0x18;
    Uint8 flags = options & kPixmetBlockExplicitAlpha ? 1 : 0;
    if (options & kPixmetBlockFiveFiveFive)
        flags |= kPixmetBlockFlagFiveFiveFive;
    if (options & kPixmetBlockSwapped)
        flags = 0;
    std::memset(out, 0, 8);
    out[1] = 0xFB;
    if (longForm)
    {
        // Sets the top bit, turning 0x1A into 0x9A, which is what PixmetBlockDecompress tests to
        // find the size and flags.
        out[0] = Uint8(kind + 0x80);
        out[2] = Uint8(byteCount >> 24);
        out[3] = Uint8(byteCount >> 16);
        out[4] = Uint8(byteCount >> 8);
        out[5] = Uint8(byteCount);
        out[6] = flags;
    }
    else
    {
        out[0] = kind;
        out[2] = Uint8(byteCount >> 16);
        out[3] = Uint8(byteCount >> 8);
        out[4] = Uint8(byteCount);
        out[5] = flags;
    }
}

Uint32 PixmetBlockEncodeBlocks(Sint32 width, Sint32 height, Sint32 pitch, const Uint8* pixels,
                               Uint8* out, Uint32 options, const float* weights,
                               bool fiveFiveFive, bool swapped)
{
    // Rounds the pitch down to a multiple of four bytes, so 18 becomes 16.
    pitch &= ~3;
    const Uint8* const start = out;
    const Uint32 gather = options & 0xFF;
    // Static, so calls share this one fit and must not overlap.
    static PixmetBlockColourFit fit;
    for (Sint32 y = 0; y < height; y += 4)
        for (Sint32 x = 0; x < width; x += 4)
        {
            const Sint32 bw = std::min(4, width - x);
            const Sint32 bh = std::min(4, height - y);
            const Uint8* block = pixels + std::ptrdiff_t(y) * pitch + std::ptrdiff_t(x) * 4;
            // Clears the previous block's count, indices and end points, as the gathering below
            // appends from count onwards.
            std::memset(&fit, 0, sizeof fit);
            for (int k = 0; k < 3; ++k)
                fit.weights[k] = double(weights[k]);

            if (options & kPixmetBlockExplicitAlpha)
            {
                PixmetBlockEncodeExplicitAlpha(block, pitch, bw, bh, out);
                out += 8;
            }
            else if (options & kPixmetBlockInterpolatedAlpha)
            {
                PixmetBlockEncodeInterpolatedAlpha(block, pitch, bw, bh, options, out);
                out += 8;
            }

            Sint32 map[16];
            for (Sint32 p = 0; p < 16; ++p)
            {
                map[p] = -1;
                const Sint32 c = p % 4;
                const Sint32 r = p / 4;
                if (c >= bw || r >= bh)
                    continue;
                const Uint8* pixel = block + r * pitch + c * 4;
                // A low option byte of 0 or 1 takes each pixel; the one-bit alpha value takes
                // those with alpha above 64; other values take none.
                const bool takes = gather <= 1 || (gather == kPixmetBlockOneBitAlpha && pixel[3] > 64);
                if (!takes)
                    continue;
                map[p] = fit.count;
                fit.colours[fit.count][0] = pixel[2] / 255.0;
                fit.colours[fit.count][1] = pixel[1] / 255.0;
                fit.colours[fit.count][2] = pixel[0] / 255.0;
                ++fit.count;
            }
            // If a pixel was left out, three colours are asked for, because that form has the
            // transparent entry it needs. Cells past the edge do not count as left out.
            fit.modeAsked = fit.count < bw * bh ? 3 : 4;
            if (fit.count > 0)
                PixmetBlockFitColours(fit);
            else
                fit.modeObtained = fit.modeAsked;

            Uint32 words[2];
            for (int e = 0; e < 2; ++e)
            {
                const Uint32 r = Uint32(fit.endPoints[e][0]);
                const Uint32 g = Uint32(fit.endPoints[e][1]);
                const Uint32 b = Uint32(fit.endPoints[e][2]);
                // The 5:5:5 word puts blue on top and red at the bottom and drops the lowest green
                // bit, matching what the decoder unpacks.
                words[e] = fiveFiveFive ? 0x8000 | (b << 10) | ((g >> 1) << 5) | r
                                        : (r << 11) | (g << 5) | b;
            }
            Sint32 mode = fit.modeObtained;
            // Equal words are set apart by one and the fitted pixels all use the first. For 0xFFFF
            // the second wraps to 0; the swap below then puts 0 first and moves those pixels to
            // index 1, still 0xFFFF.
            if (words[0] == words[1])
            {
                words[1] = (words[1] + 1) & 0xFFFF;
                std::fill(fit.indices, fit.indices + 16, 0u);
                mode = 3;
            }
            // Three colours need the smaller word first and four need the larger, so the words are
            // exchanged when their order states the other form.
            const bool swap = (words[1] < words[0]) == (mode == 3);
            if (swap)
                std::swap(words[0], words[1]);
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
                for (Sint32 c = 0; c < 4; ++c)
                {
                    const Sint32 n = map[r * 4 + c];
                    // A cell without a fitted colour gets index 3, transparent in the three-colour
                    // form. It is kept out of the renumbering, which would otherwise move it to a
                    // visible colour in the four-colour case.
                    Uint32 index = n < 0 ? 3 : fit.indices[n];
                    if (n >= 0 && swap)
                    {
                        // Index 2 is the midpoint in the three-colour form and survives a swap;
                        // with four colours, 2 and 3 trade places.
                        if (index < 2)
                            index = 1 - index;
                        else if (mode == 4)
                            index = 5 - index;
                    }
                    row |= index << (swapped ? 6 - 2 * c : 2 * c);
                }
                out[4 + r] = Uint8(row);
            }
            out += 8;
        }
    // Each block adds 8 bytes, or 16 with an alpha half, so out must have room for that many.
    return Uint32(out - start);
}

Uint32 PixmetBlockCompress(Uint8* out, const Uint8* pixels, Uint32 byteCount,
                           const Uint32* options)
{
    const Uint32 word = options ? *options : 0;
    PixmetBlockWriteHeader(out, byteCount, word);
    // The pixels are treated as a strip four wide with 16 bytes to a row: 128 bytes give eight
    // rows, two blocks and, without alpha, 8 + 16 = 24 bytes. The two layout options travel as
    // separate arguments and are masked out of the word.
    return 8 + PixmetBlockEncodeBlocks(4, Sint32(byteCount / 16), 16, pixels, out + 8,
                                       word & ~(kPixmetBlockFiveFiveFive | kPixmetBlockSwapped),
                                       kBlockWeights, (word & kPixmetBlockFiveFiveFive) != 0,
                                       (word & kPixmetBlockSwapped) != 0);
}
