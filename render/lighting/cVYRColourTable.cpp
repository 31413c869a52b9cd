/*
 * Turns packed texels into float colours, either at a cell or blended along a row. Assign admits
 * only data that fills the stated size; Sample scales its coordinates through VYRTableIndex and
 * fetches both neighbours with Lookup, which does the clamping and gives black for an empty table.
 */
#include "render/lighting/cVYRColourTable.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Float32 kTableByteScale = 0.003921569f;

void TableTexelColour(Uint32 texel, Float32 (&rgb)[3])
{
    rgb[0] = static_cast<Float32>((texel >> 16) & 0xff) * kTableByteScale;
    rgb[1] = static_cast<Float32>((texel >> 8) & 0xff) * kTableByteScale;
    rgb[2] = static_cast<Float32>(texel & 0xff) * kTableByteScale;
}

} // namespace

Sint64 VYRTableIndex(Float32 value, Uint32 count)
{
    // Written as a negated comparison so that NaN, like a negative value, ends up here.
    if (!(value > 0.0f) || count == 0)
        return 0;
    // Compared as floats first: a huge value must not reach the integer conversion.
    const Float32 last = static_cast<Float32>(count - 1);
    const Float32 index = std::floor(value);
    return index >= last ? static_cast<Sint64>(count - 1) : static_cast<Sint64>(index);
}

bool cVYRColourTable::Assign(std::vector<Uint32> values, Uint32 w, Uint32 h)
{
    texels.clear();
    width = height = 0;
    // Dividing avoids overflow in w * h: 10 texels at width 4 make 2 full rows, too few for a
    // height of 3.
    if (w == 0 || h == 0 || values.size() / w < h)
        return false;
    texels = std::move(values);
    width = w;
    height = h;
    return true;
}

void cVYRColourTable::Lookup(Sint64 column, Sint64 row, Float32 (&rgb)[3]) const
{
    if (texels.empty())
    {
        rgb[0] = rgb[1] = rgb[2] = 0.0f;
        return;
    }
    column = std::clamp<Sint64>(column, 0, width - 1);
    row = std::clamp<Sint64>(row, 0, height - 1);
    TableTexelColour(texels[static_cast<size_t>(row * width + column)], rgb);
}

void cVYRColourTable::Sample(Float32 t, Float32 s, Float32 (&rgb)[3]) const
{
    const Float32 x = t * static_cast<Float32>(width);
    const Sint64 column = VYRTableIndex(x, width);
    const Sint64 row = VYRTableIndex(s * static_cast<Float32>(height), height);
    // With width 4, t = 0.4 gives x = 1.6, column 1 and fraction 0.6.
    const Float32 fraction =
        std::isfinite(x) ? std::clamp(x - static_cast<Float32>(column), 0.0f, 1.0f) : 0.0f;
    Float32 left[3];
    Float32 right[3];
    Lookup(column, row, left);
    // The right neighbour of the last column is the column itself.
    Lookup(column + 1, row, right);
    for (int i = 0; i < 3; ++i)
        rgb[i] = left[i] + (right[i] - left[i]) * fraction;
}

Float32 cVYRColourTable::MinRed() const
{
    // An empty table leaves 255 standing and so gives 1.
    Uint32 smallest = 255;
    for (const Uint32 texel : texels)
        smallest = std::min(smallest, (texel >> 16) & 0xff);
    return static_cast<Float32>(smallest) / 255.0f;
}
