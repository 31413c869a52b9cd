#pragma once

#include "util/PXTypes.h"

#include <array>

// The byte options of the block, named by their offset in it.
enum class eVYRGraphicOption : Uint32
{
    kVisualEffects = 1,
    kCarsPells = 2,
    kShadows = 3,
    kTextureQuality = 4,
    kAtmosphericEffects = 5,
    kWaterEffects = 6,
    // 1 the hardware driver, 0 the software driver, 0xff another driver.
    kRenderer = 7,
    kCursor = 8,
    kTranslucentUI = 9,
    kGraphicDetail = 10,
    // Set to 1 by the defaults and the recommended options; the dialog leaves it alone.
    kByte11 = 11,
    kVariableSpeedAutomata = 12,
    kBuildingLoadSpeed = 28,
};

// The player's graphic options as the settings file stores them: a block of 29 bytes inside the
// preferences record, multi-byte fields little-endian. Bytes that no option names are kept as
// read, so that a round trip through the block changes nothing else.
class cVYRGraphicOptions
{
public:
    static constexpr Uint32 kSize = 29;

    // The defaults of new preferences.
    cVYRGraphicOptions();
    // The block as stored, kSize bytes.
    explicit cVYRGraphicOptions(const Uint8* stored);

    void CopyTo(Uint8* out) const;

    // Set: recompute the recommended options at the next start.
    bool IsFirstTime() const { return mBytes[0] != 0; }
    void SetFirstTime(bool on) { mBytes[0] = on ? 1 : 0; }

    Uint8 GetOption(eVYRGraphicOption option) const;
    void SetOption(eVYRGraphicOption option, Uint8 value);

    Uint32 GetScreenWidth() const;
    void SetScreenWidth(Uint32 pixels);
    Uint32 GetScreenHeight() const;
    void SetScreenHeight(Uint32 pixels);
    // 16 or 32 bits per pixel; 0 until chosen.
    Uint32 GetColourDepth() const;
    void SetColourDepth(Uint32 bits);

private:
    std::array<Uint8, kSize> mBytes{};
};
