#include "ui/fonts/scaler/ScanConverter.h"
#include "tests/ui/ScalerTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

struct sScanPoint
{
    Sint32 x, y;
    bool onCurve = true;
};
using cScanContour = std::vector<sScanPoint>;

struct sScanOptions
{
    bool gray = false;
    bool cubic = false;
    bool dropoutRows = false;
    bool dropoutColumns = false;
    bool expandTo255 = false;
    bool extraLeftColumn = false;
    bool boundsOnly = false;
    const Uint8* grayMap = nullptr;
};

// What a conversion gave: the bounds, and the image as rows of '#' (set or 255), '.' (clear)
// or, in gray without expansion, the coverage numbers.
struct sScanResult
{
    Sint32 left = 0, right = 0, bottom = 0, top = 0, left26 = 0, top26 = 0;
    std::vector<std::string> rows;
    std::vector<std::vector<int>> coverage;
    bool hasBits = false;
    Sint32 rowDropoutUsed = 0, columnDropoutUsed = 0;
};

sScanResult _Scan(const std::vector<cScanContour>& contours, const sScanOptions& options)
{
    std::vector<Sint16> starts, ends;
    std::vector<Sint32> xs, ys;
    std::vector<Uint8> on;
    for (const cScanContour& contour : contours)
    {
        starts.push_back(Sint16(xs.size()));
        for (const sScanPoint& point : contour)
        {
            xs.push_back(point.x);
            ys.push_back(point.y);
            on.push_back(point.onCurve);
        }
        ends.push_back(Sint16(xs.size() - 1));
    }
    sScanResult result;
    ScalerMemory* memory = ScalerMemoryCreate(nullptr);
    const int error = RunScalerGuarded(
        memory,
        [&]
        {
            GlyphBitmap* glyph = ScanNewGlyph(memory, Sint32(contours.size()), starts.data(),
                                              ends.data(), xs.data(), ys.data(), on.data(),
                                              options.gray, options.cubic ? kScanCubicContours : 2,
                                              options.dropoutRows, options.dropoutColumns, 1, 0, 0);
            ScanRenderGlyph(glyph, options.boundsOnly, nullptr, nullptr, options.expandTo255,
                            options.grayMap, options.extraLeftColumn);
            result.left = glyph->left;
            result.right = glyph->right;
            result.bottom = glyph->bottom;
            result.top = glyph->top;
            result.left26 = glyph->left26;
            result.top26 = glyph->top26;
            result.hasBits = glyph->bits != nullptr;
            result.rowDropoutUsed = glyph->rowDropoutUsed;
            result.columnDropoutUsed = glyph->columnDropoutUsed;
            const Sint32 width = glyph->right - glyph->left;
            for (Sint32 row = 0; glyph->bits && row < glyph->top - glyph->bottom; ++row)
            {
                const Uint8* bytes = glyph->bits + row * glyph->rowBytes;
                std::string text;
                std::vector<int> values;
                for (Sint32 column = 0; column < width; ++column)
                {
                    const int value =
                        options.gray ? bytes[column] : bytes[column >> 3] >> (7 - (column & 7)) & 1;
                    values.push_back(value);
                    text += value == 0 ? '.' : value == (options.gray ? 255 : 1) ? '#' : '+';
                }
                result.rows.push_back(text);
                result.coverage.push_back(values);
            }
            ScanFreeGlyph(glyph);
        });
    EXPECT_EQ(error, 0);
    if (memory)
        ScalerMemoryDestroy(memory);
    return result;
}

cScanContour _Box(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1)
{
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

} // namespace

TEST(ScanConverter, MonochromeOutlinesAndTheirBitmaps)
{
    const sScanOptions rows{.dropoutRows = true};
    const sScanOptions columns{.dropoutColumns = true};
    struct sCase
    {
        const char* name;
        std::vector<cScanContour> contours;
        sScanOptions options;
        Sint32 left, right, bottom, top;
        std::vector<std::string> bitmap;
    };
    const std::vector<sCase> cases = {
        // The crossings at 0 and 64 bound columns 0 and 1, the row centre 32 row 0.
        {"one-pixel square", {_Box(0, 0, 64, 64)}, {}, 0, 2, 0, 1, {"#."}},
        // Between the centres 32 and 96: no pixel centre lies inside.
        {"thin stem", {_Box(40, 0, 72, 256)}, {}, 0, 2, 0, 4, {"..", "..", "..", ".."}},
        // Every row but the topmost gets its dropout pixel.
        {"thin stem, dropouts", {_Box(40, 0, 72, 256)}, rows, 0, 2, 0, 4, {"..", "#.", "#.", "#."}},
        {"thin bar, column dropouts",
         {_Box(0, 40, 256, 72)},
         columns,
         0,
         4,
         0,
         2,
         {"....", "####"}},
        // The vertex (32, 32) lies on a pixel centre: row 0 is crossed once there, not twice.
        {"vertex on a centre",
         {{{0, 0}, {32, 32}, {0, 128}, {128, 128}, {128, 0}}},
         {},
         0,
         3,
         0,
         2,
         {"##.", "##."}},
        // Overlaps of one direction fill once; a reversed inner contour cuts a hole.
        {"overlapping squares",
         {_Box(0, 0, 128, 128), _Box(64, 64, 192, 192)},
         {},
         0,
         4,
         0,
         3,
         {".##.", "###.", "##.."}},
        {"square with a hole",
         {_Box(0, 0, 192, 192), {{64, 64}, {128, 64}, {128, 128}, {64, 128}}},
         {},
         0,
         4,
         0,
         3,
         {"###.", "#.#.", "###."}},
        // A quadratic arc bulging to x = 160 through the centres 32, 96 and 160 of row 1.
        {"quadratic bulge",
         {{{0, 0}, {0, 192}, {320, 96, false}}},
         {},
         0,
         3,
         0,
         3,
         {"#..", "##.", "#.."}},
        // Fuller: it passes x = 122 at the centres 32 and 160, and reaches 159 at 96.
        {"cubic bulge",
         {{{0, 0}, {0, 192}, {212, 192, false}, {212, 0, false}}},
         {.cubic = true},
         0,
         3,
         0,
         3,
         {"##.", "##.", "##."}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const sScanResult result = _Scan(c.contours, c.options);
        EXPECT_EQ(result.left, c.left);
        EXPECT_EQ(result.right, c.right);
        EXPECT_EQ(result.bottom, c.bottom);
        EXPECT_EQ(result.top, c.top);
        EXPECT_EQ(result.rows, c.bitmap);
    }
    EXPECT_EQ(_Scan({_Box(40, 0, 72, 256)}, rows).rowDropoutUsed, 1);
    EXPECT_EQ(_Scan({_Box(40, 0, 72, 256)}, {}).rowDropoutUsed, 0);
    EXPECT_EQ(_Scan({_Box(0, 40, 256, 72)}, columns).columnDropoutUsed, 1);
}

TEST(ScanConverter, GrayCoverageBlendsBothDirections)
{
    // 3 × 3 pixels exactly; the crossing extent reaches the next column and row.
    const sScanResult full = _Scan({_Box(0, 0, 192, 192)}, {.gray = true});
    ASSERT_EQ(full.coverage.size(), 4u);
    EXPECT_EQ(full.coverage[0], (std::vector<int>{0, 0, 0, 0}));
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(full.coverage[row], (std::vector<int>{126, 126, 126, 0})) << row;
    EXPECT_EQ(_Scan({_Box(0, 0, 192, 192)}, {.gray = true, .expandTo255 = true}).rows,
              (std::vector<std::string>{"....", "###.", "###.", "###."}));
    Uint8 map[256];
    for (int i = 0; i < 256; ++i)
        map[i] = Uint8(255 - i);
    EXPECT_EQ(_Scan({_Box(0, 0, 192, 192)}, {.gray = true, .grayMap = map}).coverage[1],
              (std::vector<int>{129, 129, 129, 255}));

    // A left edge a quarter into column 0: the row centre sees 3/4 of it, 2 × (63 - 16).
    const sScanResult edge = _Scan({_Box(16, 0, 128, 128)}, {.gray = true});
    EXPECT_EQ(edge.coverage[1], (std::vector<int>{94, 126, 0}));
    // A top edge on the centre line of row 1, lowered to 95, is seen only by the column
    // centres: their 2 × 31 blends with the rows' 0 there, weighted 3969 to 1.
    const sScanResult top = _Scan({_Box(0, 0, 128, 96)}, {.gray = true});
    ASSERT_EQ(top.coverage.size(), 2u);
    EXPECT_EQ(top.coverage[0], (std::vector<int>{61, 61, 0}));
    EXPECT_EQ(top.coverage[1], (std::vector<int>{126, 126, 0}));
}

TEST(ScanConverter, BoundsEdgeCases)
{
    const sScanResult plain = _Scan({_Box(0, 0, 64, 64)}, {});
    const sScanResult extra = _Scan({_Box(0, 0, 64, 64)}, {.extraLeftColumn = true});
    EXPECT_EQ(extra.left, plain.left - 1);
    EXPECT_EQ(extra.left26, plain.left26 - 64);
    EXPECT_EQ(extra.rows, (std::vector<std::string>{".#."}));
    EXPECT_EQ(plain.top26, 32 + 64);

    // Nothing crosses a pixel centre: a 0 × 0 box and no image.
    const sScanResult none = _Scan({_Box(0, 0, 20, 20)}, {});
    EXPECT_EQ(none.right - none.left, 0);
    EXPECT_EQ(none.top - none.bottom, 0);
    EXPECT_FALSE(none.hasBits);
    EXPECT_FALSE(_Scan({}, {}).hasBits);

    const sScanResult bounds = _Scan({_Box(0, 0, 64, 64)}, {.boundsOnly = true});
    EXPECT_EQ(bounds.right, 2);
    EXPECT_FALSE(bounds.hasBits);

    // More than 32767 rows enters nothing; a gray image beyond 2^28 bytes is not made.
    const sScanResult tall = _Scan({_Box(0, 0, 64, 64 * 32769)}, {});
    EXPECT_EQ(tall.top - tall.bottom, 0);
    EXPECT_FALSE(tall.hasBits);
    const sScanResult huge = _Scan({_Box(0, 0, 64 * 20000, 64 * 20000)}, {.gray = true});
    EXPECT_EQ(huge.right - huge.left, 0);
    EXPECT_FALSE(huge.hasBits);
    const sScanResult far = _Scan({_Box(1 << 27, 0, (1 << 27) + 64, 64)}, {});
    EXPECT_FALSE(far.hasBits);
}

// A glyph wider and taller than 724 pixels: the crossings of its long slanted edge take the
// 16.16 path, whose products a 32-bit multiply would overflow. Each row still ends where the
// edge x = y + 16 (a quarter pixel right of the diagonal) crosses it.
TEST(ScanConverter, LongEdgesOfHugeGlyphsCrossWhereTheyShould)
{
    constexpr Sint32 kPixels = 800;
    constexpr Sint32 kSide = 64 * kPixels;
    const sScanResult big =
        _Scan({{{16, 0}, {16, kSide}, {kSide + 16, kSide}}}, {});
    ASSERT_EQ(big.top - big.bottom, kPixels);
    ASSERT_EQ(big.rows.size(), size_t(kPixels));
    for (Sint32 row = 0; row < kPixels; ++row)
    {
        // Bitmap rows run from the top; the row from the bottom covers columns 0 to its index.
        const std::string& text = big.rows[size_t(row)];
        const size_t set = size_t(kPixels - row);
        ASSERT_GE(text.size(), set) << row;
        EXPECT_EQ(text.find_first_not_of('#'), text.size() == set ? std::string::npos : set)
            << row;
        EXPECT_EQ(text.find('#', set), std::string::npos) << row;
    }
}

// Gray coverage of a single straight edge, expanded to 255: along a pixel axis each pixel stays
// within 4 of the share of its area inside (the centre lines measure (63 - f) / 63 where the area
// is (64 - f) / 64). A slanted edge is measured along both centre lines, which a pixel's area
// does not follow, but the summed coverage stays within 1 % of the area.
TEST(ScanConverter, GrayCoverageOfAStraightEdgeFollowsTheCoveredArea)
{
    // Inside is left of the edge from (x0, 0) up to (x1, 8 pixels).
    const struct
    {
        Sint32 x0, x1;
    } edges[] = {{100, 100}, {80, 80},   {127, 127}, {200, 250}, {70, 120},
                 {183, 130}, {100, 420}, {64, 448},  {10, 500}};
    constexpr Sint32 kHeight = 512;
    for (const auto& e : edges)
    {
        SCOPED_TRACE(std::to_string(e.x0) + " " + std::to_string(e.x1));
        const sScanResult gray = _Scan({{{0, 0}, {0, kHeight}, {e.x1, kHeight}, {e.x0, 0}}},
                                       {.gray = true, .expandTo255 = true});
        ASSERT_FALSE(gray.coverage.empty());
        double drawn = 0, area = 0;
        for (Sint32 r = 0; r < gray.top - gray.bottom; ++r)
        {
            const Sint32 py = gray.top - 1 - r;
            for (Sint32 c = 0; c < gray.right - gray.left; ++c)
            {
                const Sint32 px = gray.left + c;
                // The share inside, from the edge's mean position over the pixel's rows of
                // samples, each cut to the pixel.
                double inside = 0;
                constexpr int kSteps = 256;
                for (int sy = 0; sy < kSteps; ++sy)
                {
                    const double y = py * 64.0 + (sy + 0.5) * 64.0 / kSteps;
                    if (y < 0 || y > kHeight)
                        continue;
                    const double edgeX = e.x0 + (e.x1 - e.x0) * y / kHeight;
                    inside += std::clamp((edgeX - px * 64.0) / 64.0, 0.0, 1.0);
                }
                const double expected = 255.0 * inside / kSteps;
                const int value = gray.coverage[size_t(r)][size_t(c)];
                drawn += value;
                area += expected;
                if (e.x0 == e.x1)
                    EXPECT_NEAR(value, expected, 4.0) << "pixel " << px << "," << py;
            }
        }
        EXPECT_NEAR(drawn, area, area / 100);
    }
}
