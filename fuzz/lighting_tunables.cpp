// Reads arbitrary entries as the lighting tunables exemplar, which a plug-in may override, and
// lights a view with them through the day. Whatever the values (huge, negative, not numbers),
// every colour the lighting hands the renderer is a byte or a float it can draw with, and the sun
// has a direction. The colour tables it hands out, and one of the input's own texels, give every
// place asked a colour of byte shares.
#include "fuzz/TrafficFuzzing.h"
#include "render/lighting/cVYRLightingManager.h"
#include "resdb/cKWPropertyHolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{

// Every property the tunables reader takes.
constexpr Uint32 kLightingIds[] = {
    0x29189beb, 0x29189bec, 0x29189bed, 0x29189bee, 0x29189bef, 0x29189bf0, 0x09b6d6ae,
    0x29189bf1, 0x29189bf2, 0x29189bf3, 0x29189bf4, 0x29189bf5, 0x29189bf6, 0x29189bf7,
    0x085489cc, 0x085489cd, 0x085489c8, 0x085489c9, 0x085489ca, 0x085489cb, 0x085489ce,
    0x085489cf, 0x085489d0, 0x085489d1, 0x085489d2, 0x085489d3};

void _LightingCheck(bool condition)
{
    if (!condition)
        std::abort();
}

void _CheckFloats(const Float32 (&rgb)[3])
{
    for (Float32 channel : rgb)
        _LightingCheck(!std::isnan(channel));
}

// A colour from a table: each channel a byte's share.
void _CheckShare(const Float32 (&rgb)[3])
{
    for (Float32 channel : rgb)
        _LightingCheck(channel >= 0.0f && channel <= 1.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 14))
        return 0;
    cKWRefPtr<cKWPropertyHolder> set(new cKWPropertyHolder);
    FuzzReadEntrySet(data, size, kLightingIds, std::size(kLightingIds), *set);
    // The tunables are the program's: each input starts from the defaults.
    VYRLightingTunables() = sVYRLightingTunables();
    cKWRefPtr<cVYRLightingManager> lighting(new cVYRLightingManager());
    _LightingCheck(lighting->Init());
    lighting->LoadTunables(set.get());
    const Float32 normals[][3] = {{0.0f, 1.0f, 0.0f}, {0.6f, 0.0f, 0.8f}, {0.0f, -1.0f, 0.0f}};
    const Float32 position[3] = {128.0f, 40.0f, 96.0f};
    for (Sint32 rotation = 0; rotation < 4; ++rotation)
        lighting->ApplyView(rotation + 1, rotation);
    for (Float32 hour : {0.0f, 5.5f, 12.0f, 19.25f, 23.9f})
    {
        lighting->SetHour(hour);
        Float32 rgb[3];
        lighting->GetLightColour(rgb);
        _CheckFloats(rgb);
        Float32 sun[3];
        lighting->GetSunDirection(sun);
        _CheckFloats(sun);
        Uint8 bytes[3];
        lighting->GetFlatColourBytes(bytes);
        lighting->GetTerrainPointColour(position, bytes);
        for (const auto& normal : normals)
        {
            lighting->GetColourBytes(bytes, normal);
            lighting->GetShadedColourBytes(bytes, normal, position);
            lighting->GetHazedColourBytes(bytes, normal, position);
            lighting->GetSecondaryColourBytes(bytes, normal, position);
            lighting->GetShadedColour(rgb, normal, position);
            lighting->ShadeNormal(rgb, normal);
        }
        Uint8 colours[3 * 4];
        const Float32 matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        lighting->ShadeModelVertices(3, &normals[0][0], 12, colours, 4, matrix);
    }
    // The colour tables as the lighting hands them out, sampled anywhere, and a table of the
    // input's own texels: every colour is a byte's share, whatever the place asked.
    Float32 places[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    std::vector<Uint32> texels(size / 4);
    if (size > 0)
        std::memcpy(places, data, std::min(size, sizeof places));
    if (!texels.empty())
        std::memcpy(texels.data(), data, texels.size() * 4);
    cVYRColourTable own;
    const Uint32 width = size > 0 ? data[0] % 9 : 0;
    own.Assign(texels, width, width == 0 ? 0 : static_cast<Uint32>(texels.size()) / width);
    for (Uint32 which = 0; which <= 4; ++which)
    {
        const cVYRColourTable* table = which < 4 ? lighting->GetTable(which) : &own;
        _LightingCheck(which < 4 || table);
        if (!table || table->IsEmpty())
            continue;
        Float32 rgb[3];
        for (int i = 0; i < 4; i += 2)
        {
            table->Sample(places[i], places[i + 1], rgb);
            _CheckShare(rgb);
        }
        for (const Sint64 at : {Sint64{-1}, Sint64{0}, Sint64{1} << 40})
        {
            table->Lookup(at, -at, rgb);
            _CheckShare(rgb);
        }
        const Float32 red = table->MinRed();
        _LightingCheck(red >= 0.0f && red <= 1.0f);
    }
    Float32 alpha = 0.0f;
    Float32 fraction = 0.0f;
    Float32 shadow[3];
    lighting->GetShadowValues(alpha, fraction, shadow);
    lighting->Shutdown();
    VYRLightingTunables() = sVYRLightingTunables();
    return 0;
}
