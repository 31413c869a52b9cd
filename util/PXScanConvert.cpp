#include "util/PXScanConvert.h"

#include <cmath>

namespace
{

// One chain of edges walked from the top vertex, in or against vertex order, with its x in 16.16
// fixed point at the current row.
class cEdgeWalker
{
public:
    cEdgeWalker(const float* vertices, int count, int top, int direction)
        : mVertices(vertices), mCount(count), mCurrent(top), mDirection(direction)
    {
    }

    // Moves on to the edge that covers the row; false when the chain cannot go on.
    bool Cover(Sint32 row, bool stopWhenRising)
    {
        while (row >= mEndRow || !mbActive)
        {
            if (mSteps == mCount)
                return false;
            const int next = (mCurrent + mDirection + mCount) % mCount;
            const float ay = Y(mCurrent), by = Y(next);
            if (stopWhenRising && by < ay)
                return false;
            _Begin(mCurrent, next);
            mCurrent = next;
            ++mSteps;
        }
        return true;
    }

    // The first column at or right of the edge at this row.
    Sint16 Column() const { return static_cast<Sint16>((mX + 0xFFFF) >> 16); }
    void Step() { mX += mStep; }

private:
    float X(int i) const { return mVertices[2 * i] - 0.5f; }
    float Y(int i) const { return mVertices[2 * i + 1] - 0.5f; }

    void _Begin(int from, int to)
    {
        const float ax = X(from), ay = Y(from), bx = X(to), by = Y(to);
        const Sint32 startRow = static_cast<Sint32>(std::ceil(ay));
        mEndRow = static_cast<Sint32>(std::ceil(by));
        mbActive = mEndRow > startRow;
        if (!mbActive)
            return;
        const double slope = (static_cast<double>(bx) - ax) / (static_cast<double>(by) - ay);
        mStep = static_cast<Sint64>(std::llround(slope * 65536.0));
        mX = static_cast<Sint64>(std::llround((ax + (startRow - ay) * slope) * 65536.0));
    }

    const float* mVertices;
    int mCount;
    int mCurrent;
    int mDirection;
    int mSteps = 0;
    bool mbActive = false;
    Sint32 mEndRow = 0;
    Sint64 mX = 0;
    Sint64 mStep = 0;
};

} // namespace

void PXScanConvertPolygon(std::vector<KWCoverageSpan>& spans, const float* vertices, int count)
{
    if (count < 3)
        return;
    int top = 0;
    for (int i = 1; i < count; ++i)
        if (vertices[2 * i + 1] < vertices[2 * top + 1])
            top = i;
    cEdgeWalker forward(vertices, count, top, 1);
    cEdgeWalker backward(vertices, count, top, -1);
    for (Sint32 row = static_cast<Sint32>(std::ceil(vertices[2 * top + 1] - 0.5f));; ++row)
    {
        if (!forward.Cover(row, false) || !backward.Cover(row, true))
            return;
        spans.push_back(KWCoverageSpan{row, forward.Column(), backward.Column()});
        forward.Step();
        backward.Step();
    }
}
