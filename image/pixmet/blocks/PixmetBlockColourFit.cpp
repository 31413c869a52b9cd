// The quality compressor's colour fit. Its work areas and the solid-colour table are static:
// one fit runs at a time, and a fit allocates nothing.

#include "image/pixmet/blocks/PixmetBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

using tColour = double[3];

// Code widths per channel. _BuildSolidTable, _SolidColour and _Quantise all derive their shifts
// from this table.
constexpr Sint32 kFitBits[3] = {5, 6, 5};
// The distance between neighbouring codes on the 0 to 255 scale, equal to 1 << (8 - bits), so it
// has to change together with kFitBits.
constexpr Sint32 kFitSteps[3] = {8, 4, 8};

// The distinct colours of a block in weighted space, with their shares of the block.
struct sDistinct
{
    Sint32 count = 0;
    double colours[16][3];
    // Each pixel adds 1/n, so the shares sum to 1 apart from rounding, and errors weighted by them
    // are means over the block.
    double shares[16];
    // Mean-centred pixels of the colour, summed and divided by n. Hence sums[j] / shares[j] is the
    // colour relative to the block mean, whereas colours[j] is not centred.
    double sums[16][3];
};

struct sFitState
{
    Sint32 count;
    double weights[3];
    double mean[3];
    // Range limits in centred space: a weighted channel runs from 0 to its weight, so lower is
    // -mean and upper is weight - mean.
    double lower[3];
    double upper[3];
    double centred[16][3];
    sDistinct distinct;
    // Maps each pixel to its entry in distinct, which turns indices chosen per distinct colour
    // back into indices per pixel.
    Sint32 colourOf[16];
};

// Shared by the helpers below. The solid path needs only the weights; mean, limits, centred and
// distinct are filled after that path has been ruled out.
sFitState gFit;

double _Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double _Distance2(const double* a, const double* b)
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return _Dot(d, d);
}

// Takes a code already shifted to the top of the byte and repeats its high bits below. With 5
// bits, 248 becomes 248 + 7 = 255 and 96 becomes 96 + 3 = 99, so the top code reaches full scale.
Sint32 _Expand(Sint32 q, Sint32 bits)
{
    return q + (q >> bits);
}

// ---- Solid colours ----

struct sSolidEntry
{
    bool filled;
    // Both end points are kept as shifted codes without the low bits that _Expand would add;
    // _SolidColour shifts them back down to plain codes.
    Uint8 a;
    Uint8 b;
};

// Indexed by target value, channel and palette position.
sSolidEntry gSolid[256][3][3];
bool gSolidBuilt = false;

// Tries each pair of codes per channel and records, for each value a palette position can produce,
// the pair lying closest together. Values that no pair produces stay unfilled, so a lookup has to
// test the flag first.
void _BuildSolidTable()
{
    for (Sint32 ch = 0; ch < 3; ++ch)
    {
        const Sint32 bits = kFitBits[ch];
        const Sint32 top = (1 << bits) - 1;
        for (Sint32 A = top; A >= 0; --A)
            for (Sint32 B = top; B >= 0; --B)
            {
                const Sint32 a = (A << (8 - bits)) + (A >> (2 * bits - 8));
                const Sint32 b = (B << (8 - bits)) + (B >> (2 * bits - 8));
                // These roundings have to agree with the palettes in _Quantise. For a = 99 and b =
                // 107 the midpoint is 103 and the entry nearer b is (99 + 214 + 1) / 3 = 104.
                const Sint32 values[3] = {a, (a + b) / 2, (a + 2 * b + 1) / 3};
                for (Sint32 pos = 0; pos < 3; ++pos)
                {
                    sSolidEntry& entry = gSolid[values[pos]][ch][pos];
                    const Sint32 newSpan = std::abs(B - A) << (8 - bits);
                    const Sint32 oldSpan = std::abs(entry.b - entry.a);
                    // A strict comparison leaves ties with the pair met first, the one with the
                    // larger A. At position 0 the span shrinks until B equals A, so those entries
                    // end with two equal end points, which _SolidColour relies on.
                    if (!entry.filled || oldSpan > newSpan)
                        entry = {true, Uint8(A << (8 - bits)), Uint8(B << (8 - bits))};
                }
            }
    }
    gSolidBuilt = true;
}

// For each usable palette position, picks per channel the reachable value with the least error,
// then keeps the position whose three channels cost least in total. Needs gFit.weights to be set.
void _SolidColour(PixmetBlockColourFit& fit, const double (*weighted)[3])
{
    if (!gSolidBuilt)
        _BuildSolidTable();
    // Position 2 exists only in the four-entry palette, so it is tried only when that mode was
    // asked for.
    const Sint32 positions = fit.modeAsked == 4 ? 3 : 2;
    double errors[3] = {};
    Sint32 chosen[3][3];
    for (Sint32 pos = 0; pos < positions; ++pos)
        for (Sint32 ch = 0; ch < 3; ++ch)
        {
            const double weight = gFit.weights[ch];
            // A channel without weight costs nothing either way; its own value still leads.
            const double x = weight > 0 ? 255.0 * weighted[0][ch] / weight : 255.0 * fit.colours[0][ch];
            const Sint32 t = std::clamp(Sint32(std::floor(x + 0.5)), 0, 255);
            auto filled = [&](Sint32 v) { return v >= 0 && v <= 255 && gSolid[v][ch][pos].filled; };
            // up becomes the nearest reachable value at or above x, down the nearest at or below.
            // For x = 100.3, t is 100: up is searched from 101, while down is 100 itself if that
            // is filled. When x equals a filled t, both are t.
            Sint32 up = t;
            if (!(filled(t) && x <= t))
                for (up = t + 1; up <= 255 && !filled(up); ++up)
                {
                }
            Sint32 down = t;
            if (!(filled(t) && x >= t))
                for (down = t - 1; down >= 0 && !filled(down); --down)
                {
                }
            // One side can run out, for instance when x lies above 255, and then the other side
            // serves for both. They cannot both run out, because equal end points at the lowest
            // and highest code fill 0 and 255 at every position.
            if (up > 255)
                up = down;
            if (down < 0)
                down = up;
            // Squared error over all pixels, not just the first, since pixels of a block taken as
            // solid may still differ slightly.
            auto cost = [&](Sint32 v) {
                double sum = 0;
                for (Sint32 i = 0; i < fit.count; ++i)
                {
                    const double d = v * weight - 255.0 * weighted[i][ch];
                    sum += d * d;
                }
                return sum;
            };
            const double upCost = cost(up);
            const double downCost = cost(down);
            // On equal cost an odd t goes up and an even t goes down. This also settles channels
            // of weight zero, where both costs are 0.
            const Sint32 pick = upCost < downCost   ? up
                                : downCost < upCost ? down
                                : (t & 1)           ? up
                                                    : down;
            chosen[pos][ch] = pick;
            errors[pos] += std::min(upCost, downCost);
        }
    // Ties go to the lower position, so equal end points are preferred to a mixed palette entry.
    Sint32 pos = 0;
    if (fit.modeAsked == 4)
    {
        if (errors[1] < errors[0])
            pos = errors[1] <= errors[2] ? 1 : 2;
        else
            pos = errors[0] <= errors[2] ? 0 : 2;
    }
    else
        pos = errors[0] <= errors[1] ? 0 : 1;
    for (Sint32 ch = 0; ch < 3; ++ch)
    {
        const sSolidEntry& entry = gSolid[chosen[pos][ch]][ch][pos];
        fit.endPoints[0][ch] = entry.a >> (8 - kFitBits[ch]);
        fit.endPoints[1][ch] = entry.b >> (8 - kFitBits[ch]);
    }
    // Position 0 uses index 1, the second end point, which is the same colour because its table
    // entries have equal ends. Position 1 maps to index 2, the midpoint, and position 2 to index
    // 3.
    for (Sint32 i = 0; i < fit.count; ++i)
        fit.indices[i] = Uint32(pos + 1);
    // With equal end points, index 1 means the same in either palette, so the requested mode can
    // stand. The other two positions exist in one palette form only and force it.
    fit.modeObtained = pos == 0 ? fit.modeAsked : pos == 1 ? 3 : 4;
}

// ---- Quantisation and refinement ----

struct sQuantised
{
    // Mean squared distance in weighted space, comparable between forms and between calls for the
    // same block.
    double error;
    Sint32 form;
    // Plain codes of 5, 6 and 5 bits, not expanded values.
    Sint32 endPoints[2][3];
    // One index per distinct colour, not per pixel.
    Uint32 indices[16];
};

// Brackets each end point channel between two neighbouring codes, tries all 64 roundings of the
// six numbers and returns the one with the least error. Rounding each number on its own could miss
// it, since the interpolated entries depend on both ends.
sQuantised _Quantise(Sint32 form, const sDistinct& distinct, const double* end0, const double* end1)
{
    Sint32 candidates[3][2][2];
    for (Sint32 ch = 0; ch < 3; ++ch)
    {
        const Sint32 bits = kFitBits[ch];
        const Sint32 s = kFitSteps[ch];
        const double weight = gFit.weights[ch];
        const double* ends[2] = {end0, end1};
        for (Sint32 e = 0; e < 2; ++e)
        {
            const double v = weight > 0 ? ends[e][ch] / weight * 255.0 : 0.0;
            double fv = std::floor(v);
            // End points may lie outside the range, because the unbounded fit and the variants in
            // _Refine extrapolate. Clamping before the cast keeps the code valid; 256 - s is the
            // top code, 248 or 252.
            Sint32 f = fv < 0 ? 0 : fv > 255 ? 256 - s : Sint32(fv);
            Sint32 q = f / s * s;
            Sint32 x = _Expand(q, bits);
            // Expansion can lift the code above v, and then the bracket starts one step lower.
            // With 5 bits, v = 97 gives q = 96, which expands to 99, so the candidates become 90
            // and 99; v = 100 gives 99 and 107.
            if (v < x && q >= s)
            {
                q -= s;
                x = _Expand(q, bits);
            }
            candidates[ch][e][0] = x;
            // At the top code there is no higher neighbour, so both candidates are the same value.
            candidates[ch][e][1] = q + s > 255 ? x : _Expand(q + s, bits);
        }
    }
    // Each channel's palette entries for its four combinations, in weighted space.
    const Sint32 entries = form == 4 ? 4 : 3;
    double palettes[3][4][4];
    Sint32 values[3][4][4];
    for (Sint32 ch = 0; ch < 3; ++ch)
        for (Sint32 combo = 0; combo < 4; ++combo)
        {
            // Bit 1 of combo selects the rounding of the first end point and bit 0 that of the
            // second. The 64-way loop packs three such pairs of bits, one per channel.
            const Sint32 a = candidates[ch][0][(combo >> 1) & 1];
            const Sint32 b = candidates[ch][1][combo & 1];
            Sint32* v = values[ch][combo];
            v[0] = a;
            v[1] = b;
            if (form == 4)
            {
                v[2] = (2 * a + b + 1) / 3;
                v[3] = (a + 2 * b + 1) / 3;
            }
            else
            {
                v[2] = (a + b) / 2;
                // A filler that is not matched: entries is 3 in this form, so the loops over k
                // stop before it.
                v[3] = 0;
            }
            for (Sint32 k = 0; k < entries; ++k)
                palettes[ch][combo][k] = v[k] * gFit.weights[ch] / 255.0;
        }
    sQuantised best{};
    best.form = form;
    Sint32 bestCombo = -1;
    for (Sint32 combo = 0; combo < 64; ++combo)
    {
        const Sint32 c[3] = {combo & 3, (combo >> 2) & 3, (combo >> 4) & 3};
        double error = 0;
        for (Sint32 j = 0; j < distinct.count; ++j)
        {
            double nearest = 0;
            for (Sint32 k = 0; k < entries; ++k)
            {
                const double entry[3] = {palettes[0][c[0]][k], palettes[1][c[1]][k],
                                         palettes[2][c[2]][k]};
                const double d = _Distance2(distinct.colours[j], entry);
                if (k == 0 || d < nearest)
                    nearest = d;
            }
            error += distinct.shares[j] * nearest;
        }
        if (bestCombo < 0 || error < best.error)
        {
            bestCombo = combo;
            best.error = error;
        }
    }
    const Sint32 c[3] = {bestCombo & 3, (bestCombo >> 2) & 3, (bestCombo >> 4) & 3};
    for (Sint32 ch = 0; ch < 3; ++ch)
    {
        // Shifting drops the bits that _Expand added, so 99 gives code 12 again.
        best.endPoints[0][ch] = values[ch][c[ch]][0] >> (8 - kFitBits[ch]);
        best.endPoints[1][ch] = values[ch][c[ch]][1] >> (8 - kFitBits[ch]);
    }
    // Indices are worked out for the winning combination only. Equal distances keep the lowest
    // index.
    for (Sint32 j = 0; j < distinct.count; ++j)
    {
        double nearest = 0;
        for (Sint32 k = 0; k < entries; ++k)
        {
            const double entry[3] = {palettes[0][c[0]][k], palettes[1][c[1]][k],
                                     palettes[2][c[2]][k]};
            const double d = _Distance2(distinct.colours[j], entry);
            if (k == 0 || d < nearest)
            {
                nearest = d;
                best.indices[j] = Uint32(k);
            }
        }
    }
    return best;
}

// Coefficients of new end points as mixes of the old: n0 = c0 * end0 + c1 * end1 and n1 = c2 *
// end0 + c3 * end1. Each row sums to 1 per end point, so the results stay on the same line.
struct sVariant
{
    double c0, c1, c2, c3;
};

// Quantises the fitted line as given, then tries stretched versions in which the fitted ends fall
// on inner palette entries. levels is the number of levels the fit used and must be 2 for two
// plain colours.
sQuantised _Refine(Sint32 levels, Sint32 modeAsked, const sDistinct& distinct, const double* end0,
                   const double* end1)
{
    // The first row makes end0 the midpoint, the second makes end1 the midpoint. With ends 0.4 and
    // 0.6 the first gives 0.2 and 0.6, whose middle is 0.4 again.
    static constexpr sVariant kThreeTwo[] = {{2, -1, 0, 1}, {1, 0, -1, 2}};
    // The rows place the two colours on different pairs of the four evenly spaced entries. {1, 0,
    // -2, 3} puts end1 a third of the way along, and {2, -1, -1, 2} puts both colours on the inner
    // entries.
    static constexpr sVariant kFourTwo[] = {{1, 0, 0, 1},     {1, 0, -2, 3},   {3, -2, 0, 1},
                                            {2, -1, -1, 2},   {1.5, -0.5, 0, 1}, {1, 0, -0.5, 1.5}};
    // Three evenly spaced levels occupy three neighbouring entries of four, leaving one spare
    // entry beyond end0 or beyond end1.
    static constexpr sVariant kFourThree[] = {{1.5, -0.5, 0, 1}, {1, 0, -0.5, 1.5}};
    sQuantised best = _Quantise(levels == 4 ? 4 : 3, distinct, end0, end1);
    for (Sint32 form = 3; form <= (modeAsked == 4 ? 4 : 3); ++form)
    {
        const sVariant* rows = nullptr;
        Sint32 count = 0;
        if (form == 3 && levels == 2)
            rows = kThreeTwo, count = 2;
        else if (form == 4 && levels == 2)
            rows = kFourTwo, count = 6;
        else if (form == 4 && levels == 3)
            rows = kFourThree, count = 2;
        for (Sint32 r = 0; r < count; ++r)
        {
            double n0[3];
            double n1[3];
            for (Sint32 ch = 0; ch < 3; ++ch)
            {
                n0[ch] = rows[r].c0 * end0[ch] + rows[r].c1 * end1[ch];
                n1[ch] = rows[r].c2 * end0[ch] + rows[r].c3 * end1[ch];
            }
            const sQuantised result = _Quantise(form, distinct, n0, n1);
            // Strict, so on a tie the earlier candidate stays: the unstretched ends first, then
            // the three-entry form before the four-entry one.
            if (result.error < best.error)
                best = result;
        }
    }
    return best;
}

// ---- The iterative fit ----

void _PrincipalAxis(Sint32 count, const double (*centred)[3], double* axis)
{
    double m[3][3] = {};
    for (Sint32 i = 0; i < count; ++i)
        for (Sint32 r = 0; r < 3; ++r)
            for (Sint32 c = 0; c < 3; ++c)
                m[r][c] += centred[i][r] * centred[i][c];
    double t[3][3];
    std::memcpy(t, m, sizeof t);
    auto square = [](const double (&a)[3][3], double (&out)[3][3]) {
        for (Sint32 r = 0; r < 3; ++r)
            for (Sint32 c = 0; c < 3; ++c)
                out[r][c] = a[r][0] * a[0][c] + a[r][1] * a[1][c] + a[r][2] * a[2][c];
    };
    for (Sint32 round = 0; round < 3; ++round)
    {
        // Each round squares eight times, a 256th power. With the trace set to 3.5 no eigenvalue
        // exceeds 3.5, so the result stays near 1e139 at most and fits a double before the next
        // rescaling.
        const double trace = m[0][0] + m[1][1] + m[2][2];
        if (trace > 0)
            for (auto& row : m)
                for (double& v : row)
                    v *= 3.5 / trace;
        for (Sint32 k = 0; k < 4; ++k)
        {
            square(m, t);
            square(t, m);
        }
    }
    // The largest diagonal entry marks a column that is not close to zero.
    Sint32 k = 0;
    if (m[0][0] <= m[1][1])
        k = m[1][1] <= m[2][2] ? 2 : 1;
    else
        k = m[0][0] <= m[2][2] ? 2 : 0;
    // t is one squaring behind, so m = t * t, and as t is symmetric m[k][k] is the squared length
    // of its column k. Dividing that column by the root gives a unit axis.
    const double length = std::sqrt(m[k][k]);
    for (Sint32 r = 0; r < 3; ++r)
        axis[r] = length > 0 ? t[r][k] / length : (r == k ? 1.0 : 0.0);
}

// Gives the unit direction between the two most distant colours as a second starting axis,
// independent of the scatter matrix. If all colours coincide the axis is zero.
void _FarthestPair(const sDistinct& distinct, double* axis)
{
    double best = -1;
    Sint32 bi = 0;
    Sint32 bj = 0;
    for (Sint32 i = 0; i < distinct.count; ++i)
        for (Sint32 j = i; j < distinct.count; ++j)
        {
            const double d = _Distance2(distinct.colours[i], distinct.colours[j]);
            if (d > best)
            {
                best = d;
                bi = i;
                bj = j;
            }
        }
    const double length = std::sqrt(best);
    for (Sint32 ch = 0; ch < 3; ++ch)
        axis[ch] = length > 0
                       ? (distinct.colours[bi][ch] - distinct.colours[bj][ch]) / length
                       : 0.0;
}

// Writes the colour indices in rising order of projection. Equal projections keep index order, or
// the reverse with lastWins: if colours 1 and 4 tie, they come out as 1, 4 or as 4, 1.
void _SortAlongAxis(const sDistinct& distinct, const double* axis, Sint32* order, bool lastWins)
{
    double projections[16];
    bool taken[16] = {};
    for (Sint32 j = 0; j < distinct.count; ++j)
        projections[j] = _Dot(distinct.colours[j], axis);
    for (Sint32 n = 0; n < distinct.count; ++n)
    {
        Sint32 pick = -1;
        for (Sint32 j = 0; j < distinct.count; ++j)
        {
            if (taken[j])
                continue;
            if (pick < 0 || projections[j] < projections[pick] ||
                (lastWins && projections[j] == projections[pick]))
                pick = j;
        }
        taken[pick] = true;
        order[n] = pick;
    }
}

// The level of each position for boundaries i <= j <= k.
void _Levels(Sint32 count, Sint32 i, Sint32 j, Sint32 k, Sint32* levels)
{
    // For six positions and boundaries 2, 3, 5 the levels are 0, 0, 1, 2, 2, 3. Equal boundaries
    // skip a level, and a boundary equal to count is unused.
    for (Sint32 p = 0; p < count; ++p)
        levels[p] = (p >= i) + (p >= j) + (p >= k);
}

struct sClusterResult
{
    double score;
    double end0[3];
    double end1[3];
    double axis[3];
    // The level at which end1 sits, one less than the number of levels passed on to _Refine.
    Sint32 levelCount;
};

// The least-squares line through the ordered colours at their levels: S, s1 and D.
void _LineSums(const sDistinct& d, const Sint32* order, const Sint32* levels, double* S, double& s1,
               double& D)
{
    S[0] = S[1] = S[2] = 0;
    s1 = 0;
    double s2 = 0;
    for (Sint32 p = 0; p < d.count; ++p)
    {
        const Sint32 j = order[p];
        for (Sint32 ch = 0; ch < 3; ++ch)
            S[ch] += levels[p] * d.sums[j][ch];
        s1 += d.shares[j] * levels[p];
        s2 += d.shares[j] * levels[p] * levels[p];
    }
    // The variance of the levels, given shares that sum to 1; it is 0 when all colours share one
    // level. The sums are centred, so S / D is the slope of the line per level.
    D = s2 - s1 * s1;
}

// The bounded fit of one channel: colours at level t sit at e0 + t / top x (e1 - e0).
double _BoundedChannelFit(const sDistinct& d, const Sint32* order, const Sint32* levels, Sint32 top,
                          Sint32 ch, double& e0, double& e1)
{
    const double lower = gFit.lower[ch];
    const double upper = gFit.upper[ch];
    double a = 0, b = 0, c = 0, x0 = 0, x1 = 0;
    for (Sint32 p = 0; p < d.count; ++p)
    {
        const Sint32 j = order[p];
        const double u = d.shares[j];
        const double w = top > 0 ? double(levels[p]) / top : 0.0;
        const double x = u > 0 ? d.sums[j][ch] / u : 0.0;
        a += u * (1 - w) * (1 - w);
        b += u * w * (1 - w);
        c += u * w * w;
        x0 += u * x * (1 - w);
        x1 += u * x * w;
    }
    // Solves the two normal equations for e0, clamps it, solves e1 for that e0, then solves e0
    // again because clamping e1 may have moved its best value. With a single level, c is 0 and e1
    // copies e0.
    const double det = a * c - b * b;
    e0 = det > 0 ? (x0 * c - x1 * b) / det : (a > 0 ? x0 / a : 0.0);
    e0 = std::clamp(e0, lower, upper);
    e1 = c > 0 ? (x1 - e0 * b) / c : e0;
    e1 = std::clamp(e1, lower, upper);
    e0 = a > 0 ? (x0 - e1 * b) / a : e0;
    e0 = std::clamp(e0, lower, upper);
    // The weighted squared error less the constant sum of u x^2 that every candidate shares.
    double error = 0;
    for (Sint32 p = 0; p < d.count; ++p)
    {
        const Sint32 j = order[p];
        const double u = d.shares[j];
        const double w = top > 0 ? double(levels[p]) / top : 0.0;
        const double x = u > 0 ? d.sums[j][ch] / u : 0.0;
        const double m = e0 + w * (e1 - e0);
        error += u * ((x - m) * (x - m) - x * x);
    }
    return error;
}

// Tries each split of the ordered colours into consecutive groups, fits a line to each and keeps
// the best. The first group is never empty, as i starts at 1. Two intervals pin k to n, so level 3
// stays unused.
sClusterResult _ClusterFit(Sint32 intervals, const sDistinct& d, const Sint32* order, bool bounded)
{
    const Sint32 n = d.count;
    double bestN = 0;
    double bestD = 1;
    Sint32 bi = n, bj = n, bk = n;
    Sint32 levels[16];
    for (Sint32 i = n; i >= 1; --i)
        for (Sint32 j = n; j >= i; --j)
            for (Sint32 k = n; k >= j; --k)
            {
                if (intervals == 2 && k != n)
                    continue;
                _Levels(n, i, j, k, levels);
                double N = 0;
                double D = 1;
                if (bounded)
                {
                    // The highest level in use, which puts e1 at the last occupied group.
                    const Sint32 top = k < n ? 3 : j < n ? 2 : i < n ? 1 : 0;
                    for (Sint32 ch = 0; ch < 3; ++ch)
                    {
                        double e0 = 0, e1 = 0;
                        N += _BoundedChannelFit(d, order, levels, top, ch, e0, e1);
                    }
                }
                else
                {
                    double S[3];
                    double s1 = 0;
                    _LineSums(d, order, levels, S, s1, D);
                    N = -_Dot(S, S);
                }
                // Compares N / D with the best so far without dividing. The first unbounded
                // candidate has every colour at level 0 and so D = 0; the next one then passes as
                // 0 <= 0 and replaces it. Ties go to the later candidate, with lower boundaries.
                if (N * bestD <= D * bestN)
                {
                    bestN = N;
                    bestD = D;
                    bi = i;
                    bj = j;
                    bk = k;
                }
            }
    // Counts the real splits, while T gives the highest level. Boundaries 2, 2, 4 of 6 make two
    // splits but reach level 3.
    const Sint32 distinctBounds = (bi != bj) + (bj != bk) + (bk != n);
    Sint32 T = (bi < n) + (bj < n) + (bk < n);
    if (distinctBounds == 1)
    {
        // One split only: the upper end point then lies short of the second cluster, and the
        // refinement's variants for two levels reach out to it.
        bj = bi;
        T = 1;
    }
    _Levels(n, bi, bj, bk, levels);
    sClusterResult result{};
    double S[3];
    double s1 = 0;
    double D = 0;
    _LineSums(d, order, levels, S, s1, D);
    // The slope has the direction of S, so the next round can sort along S without scaling it.
    for (Sint32 ch = 0; ch < 3; ++ch)
        result.axis[ch] = S[ch];
    result.levelCount = T;
    if (bounded)
    {
        result.score = 0;
        for (Sint32 ch = 0; ch < 3; ++ch)
            result.score +=
                _BoundedChannelFit(d, order, levels, T, ch, result.end0[ch], result.end1[ch]);
    }
    else
    {
        // The part of the squared error that the line removes, negated; lower is better. The
        // bounded score leaves out the same constant, so both are on one scale.
        result.score = D > 0 ? -_Dot(S, S) / D : 0.0;
        for (Sint32 ch = 0; ch < 3; ++ch)
        {
            // The line passes through the mean at level s1, so the ends are its points at levels 0
            // and T, still relative to the block mean.
            result.end0[ch] = D > 0 ? S[ch] * -s1 / D : 0.0;
            result.end1[ch] = D > 0 ? S[ch] * (T - s1) / D : 0.0;
        }
    }
    return result;
}

// The last sixteen orders the fit tried; an order met again, or reversed, ends an attempt.
struct sOrderHistory
{
    Sint32 orders[16][16];
    // The next slot to write, modulo 16. It starts at 1 because slot 0 receives the starting
    // order.
    Sint32 counter = 1;
    bool wrapped = false;
    Sint32 count = 0;

    // A reversed order counts as the same, because it yields the same groups with the end points
    // exchanged.
    bool Same(const Sint32* a, const Sint32* b) const
    {
        bool forward = true;
        bool backward = true;
        for (Sint32 p = 0; p < count; ++p)
        {
            forward = forward && a[p] == b[p];
            backward = backward && a[p] == b[count - 1 - p];
        }
        return forward || backward;
    }

    bool SeenBefore(Sint32 slot) const
    {
        for (Sint32 s = slot - 1; s >= 0; --s)
            if (Same(orders[slot], orders[s]))
                return true;
        // After wrapping, the slots above the current one hold older orders; before that they hold
        // none and must not be compared.
        if (wrapped)
            for (Sint32 s = slot + 1; s < 16; ++s)
                if (Same(orders[slot], orders[s]))
                    return true;
        return false;
    }
};

struct sAttempt
{
    // Stays false when the farthest-pair order had already been tried, since the attempt then ends
    // before its first fit.
    bool fitted = false;
    sClusterResult result{};
    Sint32 finalSlot = 0;
};

sOrderHistory gHistory;

// Runs one attempt's steps from the current slot; the slot last written is its final order.
void _RunAttempt(sAttempt& attempt, Sint32 intervals, Sint32 budget, bool farthestFirst,
                 bool bounded, Sint32& current)
{
    const sDistinct& d = gFit.distinct;
    // Alternates fitting and sorting: each fit supplies the axis for the next order. The test is
    // >= 0, so a budget of 16 allows 17 steps.
    for (Sint32 step = 0; budget >= 0; --budget, ++step)
    {
        double axis[3];
        if (farthestFirst && step == 0)
            _FarthestPair(d, axis);
        else
        {
            attempt.result = _ClusterFit(intervals, d, gHistory.orders[current], bounded);
            attempt.fitted = true;
            std::copy(attempt.result.axis, attempt.result.axis + 3, axis);
        }
        const Sint32 slot = gHistory.counter % 16;
        ++gHistory.counter;
        if (slot == 0)
            gHistory.wrapped = true;
        _SortAlongAxis(d, axis, gHistory.orders[slot], false);
        attempt.finalSlot = slot;
        // A repeated order would lead to the same fit again. Before giving up, ties are broken the
        // other way, which may still give a new order.
        if (gHistory.SeenBefore(slot))
        {
            _SortAlongAxis(d, axis, gHistory.orders[slot], true);
            if (gHistory.SeenBefore(slot))
                return;
        }
        current = slot;
    }
}

// Runs one attempt from the principal axis and one from the farthest pair, and keeps the better.
// Both share the history, so the second stops where it meets an order of the first.
void _IterativeFit(Sint32 modeAsked, double* end0, double* end1, Sint32& levels)
{
    const sDistinct& d = gFit.distinct;
    const Sint32 intervals = modeAsked - 1;
    gHistory = sOrderHistory{};
    gHistory.count = d.count;
    double axis[3];
    _PrincipalAxis(gFit.count, gFit.centred, axis);
    _SortAlongAxis(d, axis, gHistory.orders[0], false);
    Sint32 current = 0;
    sAttempt attempts[2];
    _RunAttempt(attempts[0], intervals, 16, false, false, current);
    _RunAttempt(attempts[1], intervals, 16, true, false, current);
    sAttempt& chosen =
        attempts[1].fitted && attempts[1].result.score <= attempts[0].result.score ? attempts[1]
                                                                                   : attempts[0];
    bool inside = true;
    for (Sint32 ch = 0; ch < 3; ++ch)
        for (const double e : {chosen.result.end0[ch], chosen.result.end1[ch]})
            inside = inside && e >= gFit.lower[ch] && e <= gFit.upper[ch];
    // An end point outside the colour range cannot be stored as fitted, so the search is repeated
    // with clamped ends. chosen is a reference, and the first step always fits, so its result is
    // replaced.
    if (!inside)
    {
        Sint32 order[16];
        // Copied out first, because resetting the history clears the slot that holds it.
        std::copy(gHistory.orders[chosen.finalSlot], gHistory.orders[chosen.finalSlot] + 16, order);
        gHistory = sOrderHistory{};
        gHistory.count = d.count;
        std::copy(order, order + 16, gHistory.orders[0]);
        current = 0;
        _RunAttempt(chosen, intervals, 8, false, true, current);
    }
    for (Sint32 ch = 0; ch < 3; ++ch)
    {
        // Adds the mean back, since _Quantise expects weighted colours that are not centred.
        end0[ch] = chosen.result.end0[ch] + gFit.mean[ch];
        end1[ch] = chosen.result.end1[ch] + gFit.mean[ch];
    }
    levels = chosen.result.levelCount + 1;
}

} // namespace

void PixmetBlockFitColours(PixmetBlockColourFit& fit)
{
    // At most 16 pixels are fitted; with none, the function returns and leaves the outputs
    // untouched.
    const Sint32 n = std::clamp(fit.count, 0, 16);
    if (n == 0)
        return;
    gFit.count = n;
    static double weighted[16][3];
    // Negative weights count as zero, so later tests for weight > 0 cover both.
    for (Sint32 ch = 0; ch < 3; ++ch)
        gFit.weights[ch] = std::max(0.0, fit.weights[ch]);
    for (Sint32 i = 0; i < n; ++i)
        for (Sint32 ch = 0; ch < 3; ++ch)
            weighted[i][ch] = fit.colours[i][ch] * gFit.weights[ch];

    bool solid = true;
    // The tolerance is 1/2048, about an eighth of a step on the 0 to 255 scale. Each pixel is
    // compared with the first, on unweighted colours.
    for (Sint32 i = 1; i < n && solid; ++i)
        for (Sint32 ch = 0; ch < 3; ++ch)
            solid = solid && std::fabs(fit.colours[i][ch] - fit.colours[0][ch]) < 0.00048828125;
    if (solid)
    {
        _SolidColour(fit, weighted);
        return;
    }

    for (Sint32 ch = 0; ch < 3; ++ch)
    {
        double sum = 0;
        for (Sint32 i = 0; i < n; ++i)
            sum += weighted[i][ch];
        gFit.mean[ch] = sum / n;
        gFit.lower[ch] = -gFit.mean[ch];
        gFit.upper[ch] = gFit.weights[ch] - gFit.mean[ch];
        for (Sint32 i = 0; i < n; ++i)
            gFit.centred[i][ch] = weighted[i][ch] - gFit.mean[ch];
    }
    sDistinct& d = gFit.distinct;
    d = sDistinct{};
    for (Sint32 i = 0; i < n; ++i)
    {
        Sint32 j = 0;
        // Only exactly equal weighted colours merge, so pixels that differ just in a channel of
        // weight zero share an entry.
        while (j < d.count && !(d.colours[j][0] == weighted[i][0] &&
                                d.colours[j][1] == weighted[i][1] &&
                                d.colours[j][2] == weighted[i][2]))
            ++j;
        if (j == d.count)
        {
            std::copy(weighted[i], weighted[i] + 3, d.colours[j]);
            d.shares[j] = 0;
            d.sums[j][0] = d.sums[j][1] = d.sums[j][2] = 0;
            ++d.count;
        }
        d.shares[j] += 1.0 / n;
        for (Sint32 ch = 0; ch < 3; ++ch)
            d.sums[j][ch] += gFit.centred[i][ch] / n;
        gFit.colourOf[i] = j;
    }

    sQuantised result;
    // Up to two colours serve directly as the end points, so no line has to be searched.
    if (d.count <= 2)
    {
        // One distinct colour is left only when a weightless channel told the colours apart.
        const Sint32 second = d.count == 2 ? 1 : 0;
        result = _Refine(2, fit.modeAsked, d, d.colours[0], d.colours[second]);
    }
    else
    {
        double end0[3];
        double end1[3];
        Sint32 levels = 2;
        _IterativeFit(fit.modeAsked, end0, end1, levels);
        result = _Refine(levels, fit.modeAsked, d, end0, end1);
    }
    for (Sint32 e = 0; e < 2; ++e)
        for (Sint32 ch = 0; ch < 3; ++ch)
            fit.endPoints[e][ch] = result.endPoints[e][ch];
    fit.modeObtained = result.form;
    // Spreads the indices of the distinct colours over the pixels; entries from n onwards are not
    // written.
    for (Sint32 i = 0; i < n; ++i)
        fit.indices[i] = result.indices[gFit.colourOf[i]];
}
