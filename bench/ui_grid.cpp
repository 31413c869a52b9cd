// The geometry of one frame of a long list: a three-column grid of 10,000 text rows, and of
// 100,000, scrolled to its last page, where the frame asks the rectangle of every visible cell and
// hit-tests one point. The reference is a plain prefix sum over the same widths and heights, made
// afresh each frame, giving the same rectangles (checked once before the timing). The ratio is ours
// over the reference's.
#include "bench/support/PairedTimes.h"
#include "bench/support/ThreadClock.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "util/KWRect.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using cClock = cThreadClock;

constexpr Sint32 kCols = 3;

// The rectangles of the visible range from prefix sums of the column widths and row heights.
void _ReferenceRects(const std::vector<Sint32>& widths, const std::vector<Sint32>& heights,
                     const KWRect& data, Sint32 leftCol, Sint32 topRow, Sint32 endCol,
                     Sint32 endRow, std::vector<KWRect>& out)
{
    std::vector<Sint64> x(widths.size() + 1, 0);
    for (std::size_t c = 0; c < widths.size(); ++c)
        x[c + 1] = x[c] + widths[c];
    std::vector<Sint64> y(heights.size() + 1, 0);
    for (std::size_t r = 0; r < heights.size(); ++r)
        y[r + 1] = y[r] + heights[r];
    out.clear();
    for (Sint32 c = leftCol; c < endCol; ++c)
        for (Sint32 r = topRow; r < endRow; ++r)
            out.push_back({Sint32(data.left + x[c] - x[leftCol]),
                           Sint32(data.top + y[r] - y[topRow]),
                           Sint32(data.left + x[c + 1] - x[leftCol]),
                           Sint32(data.top + y[r + 1] - y[topRow])});
}

void BM_GridFrameGeometry(benchmark::State& state)
{
    const auto rows = static_cast<Sint32>(state.range(0));
    cKWRefPtr<KWWinGrid> grid(new KWWinGrid(nullptr, nullptr, kKWWinGridFlagVScroll));
    grid->GetWin()->SetArea(0, 0, 400, 600);
    grid->Init();
    grid->SetArea(0, 0, 400, 600);
    grid->SetColWidth(0, 1, 180);
    grid->SetColWidth(2, 1, 60);
    for (Sint32 r = 0; r < rows; ++r)
        for (Sint32 c = 0; c < kCols; ++c)
        {
            const std::string text = "row " + std::to_string(r) + " col " + std::to_string(c);
            grid->SetCellText(c, r, text.c_str(), 0, 1, false);
        }
    grid->UpdateLayout();
    grid->ScrollRows(rows);
    grid->UpdateLayout();
    KWRect range;
    grid->GetVisibleRange(range);
    float visibleCols = 0;
    float visibleRows = 0;
    grid->GetVisibleCounts(visibleCols, visibleRows);
    const Sint32 endCol = std::min<Sint32>(kCols, range.left + Sint32(std::ceil(visibleCols)));
    const Sint32 endRow = std::min<Sint32>(rows, range.top + Sint32(std::ceil(visibleRows)));
    KWRect data;
    grid->GetDataRect(data);
    std::vector<Sint32> widths;
    for (Sint32 c = 0; c < kCols; ++c)
        widths.push_back(grid->GetColsWidth(c, 1));
    std::vector<Sint32> heights;
    for (Sint32 r = 0; r < rows; ++r)
        heights.push_back(grid->GetRowsHeight(r, 1));

    std::vector<KWRect> ours;
    std::vector<KWRect> reference;
    const auto frame = [&]()
    {
        ours.clear();
        for (Sint32 c = range.left; c < endCol; ++c)
            for (Sint32 r = range.top; r < endRow; ++r)
            {
                KWRect cell;
                grid->GetCellRect(c, r, cell);
                ours.push_back(cell);
            }
        Uint32 part = 0;
        KWPoint hit;
        grid->HitTest(data.left + 200, data.top + 100, part, hit);
        benchmark::DoNotOptimize(hit);
    };
    frame();
    _ReferenceRects(widths, heights, data, range.left, range.top, endCol, endRow, reference);
    bool same = ours.size() == reference.size() && !ours.empty();
    for (std::size_t i = 0; same && i < ours.size(); ++i)
        same = ours[i].left == reference[i].left && ours[i].top == reference[i].top &&
               ours[i].right == reference[i].right && ours[i].bottom == reference[i].bottom;
    if (!same)
    {
        state.SkipWithError("the grid's rectangles differ from the prefix sums'");
        return;
    }
    sPairedTimes times;
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        frame();
        const cClock::time_point middle = cClock::now();
        _ReferenceRects(widths, heights, data, range.left, range.top, endCol, endRow, reference);
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(reference.data());
    }
    times.Report(state);
    grid->Shutdown();
}
BENCHMARK(BM_GridFrameGeometry)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
