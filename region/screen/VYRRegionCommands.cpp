/*
 * Turns a size word into a size code and size codes into numbers of tiles, so that a requested
 * size can be compared with what a free tile offers.
 */
#include "region/screen/VYRRegionCommands.h"

#include <algorithm>
#include <charconv>

Uint32 VYRCitySizeCodeFromWord(std::string_view word)
{
    if (word == "small")
        return 0;
    if (word == "medium")
        return 1;
    if (word == "large")
        return 2;
    if (word == "any")
        return kVYRAnyCitySize;
    Uint32 number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    // Text that is not wholly a number asks for nothing rather than for the smallest size.
    if (word.empty() || error != std::errc() || end != word.data() + word.size())
        return kVYRAnyCitySize;
    return number;
}

Uint32 VYRRequiredCityTiles(Uint32 sizeCode)
{
    // The test also bounds the shift: a code of 16 would shift by 32, which is undefined.
    return sizeCode <= 2 ? 1u << (2 * sizeCode) : 0;
}

Uint32 VYRFreeTileSizeInTiles(bool hasCity, bool measureByRecord, Sint32 cityWidth,
                              Sint32 cityHeight, Uint32 recordSizeCode)
{
    // Negative sides count as zero, as the cast would make them huge.
    if (hasCity && !measureByRecord)
        return static_cast<Uint32>(std::max(cityWidth, 0)) * static_cast<Uint32>(std::max(cityHeight, 0));
    // Codes above 2 offer 16 tiles, like code 2.
    const Uint32 side = 1u << std::min<Uint32>(recordSizeCode, 2);
    return side * side;
}
