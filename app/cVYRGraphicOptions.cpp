/*
 * Reads and writes the options directly in one 29-byte array, so loading and storing are plain
 * copies of the whole block. Single-byte options use the enum value as index, while screen size
 * and colour depth go through the little-endian helpers at fixed offsets.
 */
#include "app/cVYRGraphicOptions.h"

#include "app/VYRRecordFields.h"

#include <algorithm>

namespace
{

constexpr Uint8 kDefaultLevel = 3;
constexpr Uint8 kOn = 1;
constexpr Uint32 kDefaultScreenWidth = 1024;
constexpr Uint32 kDefaultScreenHeight = 768;
// Three four-byte fields fill bytes 16 to 27, just before kBuildingLoadSpeed at 28, the last byte
// of the block.
constexpr Uint32 kScreenWidthAt = 16;
constexpr Uint32 kScreenHeightAt = 20;
constexpr Uint32 kColourDepthAt = 24;

} // namespace

cVYRGraphicOptions::cVYRGraphicOptions()
{
    using enum eVYRGraphicOption;
    // The array starts zeroed, so whatever is not set here, the colour depth included, stays 0.
    SetFirstTime(true);
    for (eVYRGraphicOption level : {kVisualEffects, kCarsPells, kShadows, kTextureQuality,
                                    kGraphicDetail, kBuildingLoadSpeed})
        SetOption(level, kDefaultLevel);
    for (eVYRGraphicOption on : {kAtmosphericEffects, kWaterEffects, kRenderer, kCursor,
                                 kTranslucentUI, kByte11, kVariableSpeedAutomata})
        SetOption(on, kOn);
    SetScreenWidth(kDefaultScreenWidth);
    SetScreenHeight(kDefaultScreenHeight);
}

cVYRGraphicOptions::cVYRGraphicOptions(const Uint8* stored)
{
    std::copy_n(stored, kSize, mBytes.begin());
}

void cVYRGraphicOptions::CopyTo(Uint8* out) const
{
    std::copy(mBytes.begin(), mBytes.end(), out);
}

Uint8 cVYRGraphicOptions::GetOption(eVYRGraphicOption option) const
{
    return mBytes[static_cast<Uint32>(option)];
}

void cVYRGraphicOptions::SetOption(eVYRGraphicOption option, Uint8 value)
{
    mBytes[static_cast<Uint32>(option)] = value;
}

Uint32 cVYRGraphicOptions::GetScreenWidth() const
{
    return VYRGetUint32LE(&mBytes[kScreenWidthAt]);
}

void cVYRGraphicOptions::SetScreenWidth(Uint32 pixels)
{
    // A width of 1024, 0x400, is stored as 00 04 00 00 in bytes 16 to 19.
    VYRSetUint32LE(&mBytes[kScreenWidthAt], pixels);
}

Uint32 cVYRGraphicOptions::GetScreenHeight() const
{
    return VYRGetUint32LE(&mBytes[kScreenHeightAt]);
}

void cVYRGraphicOptions::SetScreenHeight(Uint32 pixels)
{
    VYRSetUint32LE(&mBytes[kScreenHeightAt], pixels);
}

Uint32 cVYRGraphicOptions::GetColourDepth() const
{
    return VYRGetUint32LE(&mBytes[kColourDepthAt]);
}

void cVYRGraphicOptions::SetColourDepth(Uint32 bits)
{
    VYRSetUint32LE(&mBytes[kColourDepthAt], bits);
}
