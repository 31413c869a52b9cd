#include "gameui/minimap/VYRColourRamp.h"

namespace
{

Uint32 RampMix(Uint32 a, Uint32 b, Uint32 t)
{
    Uint32 out = 0;
    for (Uint32 shift = 0; shift < 32; shift += 8)
    {
        const Sint32 ca = static_cast<Sint32>((a >> shift) & 0xff);
        const Sint32 cb = static_cast<Sint32>((b >> shift) & 0xff);
        const Sint32 c = ca + (((cb - ca) * static_cast<Sint32>(t) + 128) >> 8);
        out |= (static_cast<Uint32>(c) & 0xff) << shift;
    }
    return out;
}

} // namespace

void VYRBuildColourRamp(Uint32* out, Sint32 count, const Uint32* stops, Uint32 words)
{
    // Without one complete pair there is no colour to read: the table is left as it was.
    const Uint32 pairs = words / 2;
    if (count <= 0 || !out || !stops || pairs == 0)
        return;
    const Uint32 lastColour = stops[2 * pairs - 1];
    Uint32 k = 0;
    for (Sint32 entry = 0; entry < count; ++entry)
    {
        const Uint32 i = static_cast<Uint32>(entry);
        if (i < stops[0])
        {
            out[entry] = stops[1];
            continue;
        }
        // Advance while the entry reaches the next stop; equal positions are passed over.
        while (k + 1 < pairs && i >= stops[2 * (k + 1)])
            ++k;
        if (k + 1 >= pairs)
        {
            out[entry] = lastColour;
            continue;
        }
        const Uint32 p0 = stops[2 * k];
        const Uint32 p1 = stops[2 * (k + 1)];
        const Uint32 t = static_cast<Uint32>((static_cast<Uint64>(i - p0) * 256) / (p1 - p0));
        out[entry] = RampMix(stops[2 * k + 1], stops[2 * (k + 1) + 1], t);
    }
}
