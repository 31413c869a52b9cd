/*
 * Converts byte RGB to and from HSV, HLS, CMY and CMYK, writing results through the pointers and
 * keeping no state. HSV and HLS each come in a float and a byte form, which scale their inputs and
 * then share the helpers in the unnamed namespace. Both models take the hue from _ColorModelHue on
 * the way in. On the way back HSV rounds its channels while HLS truncates them, so the two can
 * differ by one for the same colour.
 */
#include "gfx/platform/KWColorModels.h"

#include <algorithm>
#include <cmath>

namespace
{

// Hue in degrees by the sector of the largest channel, [0, 360); d is max - min, not 0.
float _ColorModelHue(Uint8 r, Uint8 g, Uint8 b, Uint8 max, float d)
{
    float hue;
    // On a tie for the largest channel red wins over green and green over blue.
    if (r == max)
        hue = 60.0f * ((static_cast<float>(g) - b) / d);
    else if (g == max)
        hue = 60.0f * ((static_cast<float>(b) - r) / d + 2.0f);
    else
        hue = 60.0f * ((static_cast<float>(r) - g) / d + 4.0f);
    // Only the red sector goes negative, when blue exceeds green: 255, 0, 128 gives about -30.1,
    // returned as 329.9.
    return hue < 0.0f ? hue + 360.0f : hue;
}

Uint8 _ColorModelRound(float value)
{
    // Clamping first keeps the result inside a byte; lround takes halves upwards here, so 127.5
    // becomes 128.
    return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

// The six sectors of the HSV hexcone, hue as sector and fraction; each channel x 255, rounded.
void _ColorModelHSVSector(Sint32 sector, float f, float S, float V, Uint8* r, Uint8* g, Uint8* b)
{
    // p is the smallest channel, q falls and t rises across the sector. Hue 90 at full S and V is
    // sector 1 with f 0.5, so q is 0.5 and the colour is 128, 255, 0.
    const float p = (1.0f - S) * V;
    const float q = (1.0f - S * f) * V;
    const float t = (1.0f - S * (1.0f - f)) * V;
    float red, green, blue;
    switch (sector)
    {
        case 0:
            red = V, green = t, blue = p;
            break;
        case 1:
            red = q, green = V, blue = p;
            break;
        case 2:
            red = p, green = V, blue = t;
            break;
        case 3:
            red = p, green = q, blue = V;
            break;
        case 4:
            red = t, green = p, blue = V;
            break;
        // Sector 5; the largest byte hue, 255, scales to 5.98 and so still lands here.
        default:
            red = V, green = p, blue = q;
            break;
    }
    *r = _ColorModelRound(red * 255.0f);
    *g = _ColorModelRound(green * 255.0f);
    *b = _ColorModelRound(blue * 255.0f);
}

float _KWHLSValue(float m1, float m2, float x)
{
    // One wrap each way is enough for hues in [0, 360], because the caller shifts them by at most
    // 120 degrees: 480 becomes 120.
    if (x > 360.0f)
        x -= 360.0f;
    if (x < 0.0f)
        x += 360.0f;
    // The curve climbs from m1 to m2 over 60 degrees, stays at m2 up to 180, falls back by 240 and
    // rests at m1.
    if (x < 60.0f)
        return m1 + (m2 - m1) * x / 60.0f;
    if (x < 180.0f)
        return m2;
    if (x < 240.0f)
        return m1 + (m2 - m1) * (240.0f - x) / 60.0f;
    return m1;
}

Uint8 _ColorModelTruncate(float value)
{
    return static_cast<Uint8>(std::clamp(value, 0.0f, 255.0f));
}

void _ColorModelHLSChannels(float H, float L, float S, Uint8* r, Uint8* g, Uint8* b)
{
    // m2 is the largest channel and m1 the smallest, with L halfway between: L 0.75 and S 1 give 1
    // and 0.5.
    const float m2 = L <= 0.5f ? L * (1.0f + S) : L + S - L * S;
    const float m1 = 2.0f * L - m2;
    *r = _ColorModelTruncate(_KWHLSValue(m1, m2, H + 120.0f) * 255.0f);
    *g = _ColorModelTruncate(_KWHLSValue(m1, m2, H) * 255.0f);
    *b = _ColorModelTruncate(_KWHLSValue(m1, m2, H - 120.0f) * 255.0f);
}

} // namespace

void KWRGBToHSV(Uint8 r, Uint8 g, Uint8 b, float* h, float* s, float* v)
{
    const Uint8 max = std::max({r, g, b});
    const Uint8 min = std::min({r, g, b});
    *v = max / 255.0f;
    *h = 0.0f;
    *s = 0.0f;
    // Greys leave here, black among them, so neither division below meets a zero.
    if (max == min)
        return;
    *s = static_cast<float>(max - min) / max;
    *h = _ColorModelHue(r, g, b, max, static_cast<float>(max - min));
}

void KWRGBToHSV(Uint8 r, Uint8 g, Uint8 b, Uint8* h, Uint8* s, Uint8* v)
{
    const Uint8 max = std::max({r, g, b});
    const Uint8 min = std::min({r, g, b});
    *v = max;
    *h = 0;
    *s = 0;
    if (max == 0)
        return;
    const float d = static_cast<float>(max - min);
    *s = static_cast<Uint8>(d * 255.0f / max);
    // Zero only for greys: max is at most 255, so the quotient is never below d. This also keeps d
    // from being 0 in the hue division.
    if (*s == 0)
        return;
    *h = _ColorModelRound(_ColorModelHue(r, g, b, max, d) * 0.7083333f);
}

void KWHSVToRGB(float h, float s, float v, Uint8* r, Uint8* g, Uint8* b)
{
    if (s == 0.0f)
    {
        *r = *g = *b = _ColorModelRound(v * 255.0f);
        return;
    }
    // Unfolded, 360 would be sector 6 and fall into the default case, giving magenta instead of
    // red.
    if (h == 360.0f)
        h = 0.0f;
    const auto sector = static_cast<Sint32>(h / 60.0f);
    _ColorModelHSVSector(sector, h / 60.0f - static_cast<float>(sector), s, v, r, g, b);
}

void KWHSVToRGB(Uint8 h, Uint8 s, Uint8 v, Uint8* r, Uint8* g, Uint8* b)
{
    if (s == 0)
    {
        *r = *g = *b = v;
        return;
    }
    // The factor is 6 / 256, which turns the byte hue straight into sectors: 128 becomes 3.0.
    const float H = h * 0.0234375f;
    const auto sector = static_cast<Sint32>(H);
    _ColorModelHSVSector(sector, H - static_cast<float>(sector), s / 255.0f, v / 255.0f, r, g, b);
}

void KWRGBToHLS(Uint8 r, Uint8 g, Uint8 b, float* h, float* l, float* s)
{
    const Uint8 max = std::max({r, g, b});
    const Uint8 min = std::min({r, g, b});
    const float sum = static_cast<float>(max) + min;
    *l = sum / 510.0f;
    *h = 0.0f;
    *s = 0.0f;
    if (max == min)
        return;
    // With unequal channels sum lies strictly between 0 and 510, so neither saturation divisor can
    // be 0.
    const float d = static_cast<float>(max - min);
    *s = *l <= 0.5f ? d / sum : d / (510.0f - sum);
    *h = _ColorModelHue(r, g, b, max, d);
}

void KWRGBToHLS(Uint8 r, Uint8 g, Uint8 b, Uint8* h, Uint8* l, Uint8* s)
{
    float hue, lightness, saturation;
    // Only hue and saturation are used from the float form; the byte lightness is the halved
    // integer sum, 127 for channels 255 and 0.
    KWRGBToHLS(r, g, b, &hue, &lightness, &saturation);
    // A hue that rounds to a whole turn is 0.
    *h = static_cast<Uint8>(std::lround(hue * 256.0f / 360.0f) & 0xff);
    *l = static_cast<Uint8>((std::max({r, g, b}) + std::min({r, g, b})) / 2);
    *s = _ColorModelRound(saturation * 255.0f);
}

void KWHLSToRGB(float h, float l, float s, Uint8* r, Uint8* g, Uint8* b)
{
    if (std::fabs(s) < 0.001f)
    {
        *r = *g = *b = _ColorModelTruncate(l * 255.0f);
        return;
    }
    _ColorModelHLSChannels(h, l, s, r, g, b);
}

void KWHLSToRGB(Uint8 h, Uint8 l, Uint8 s, Uint8* r, Uint8* g, Uint8* b)
{
    if (s == 0)
    {
        *r = *g = *b = l;
        return;
    }
    const float L = l / 255.0f;
    const float S = s / 255.0f;
    // The byte form splits at one half strictly, the float form with one half on the lower side:
    // both branches give the same value there.
    _ColorModelHLSChannels(h * 1.40625f, L, S, r, g, b);
}

void KWRGBToCMY(Uint8 r, Uint8 g, Uint8 b, Uint8* c, Uint8* m, Uint8* y)
{
    *c = static_cast<Uint8>(255 - r);
    *m = static_cast<Uint8>(255 - g);
    *y = static_cast<Uint8>(255 - b);
}

void KWRGBToCMYK(Uint8 r, Uint8 g, Uint8 b, Uint8* c, Uint8* m, Uint8* y, Uint8* k)
{
    // The subtractions below may go under 0 and wrap modulo 256: red 255 with black 50 gives cyan
    // 206.
    const Uint8 black = std::min({r, g, b});
    *k = black;
    *c = static_cast<Uint8>(255 - r - black);
    *m = static_cast<Uint8>(255 - g - black);
    *y = static_cast<Uint8>(255 - b - black);
}

// Wraps the same way as KWRGBToCMYK, which restores the channel: 255 - 206 - 50 is -1, stored as
// 255.
void KWCMYKToRGB(Uint8 c, Uint8 m, Uint8 y, Uint8 k, Uint8* r, Uint8* g, Uint8* b)
{
    *r = static_cast<Uint8>(255 - c - k);
    *g = static_cast<Uint8>(255 - m - k);
    *b = static_cast<Uint8>(255 - y - k);
}
