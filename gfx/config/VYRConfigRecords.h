#pragma once

#include "script/KWCommandArguments.h"
#include "util/cPXString.h"

#include <vector>

class cIVYRRenderSettings;

// The machine description's vocabulary, shared by the rules files and the log.
constexpr Uint32 kVYRConfigFlagCount = 7;
constexpr Uint32 kVYRConfigStringCount = 16;
constexpr Uint32 kVYRConfigNumberCount = 11;

enum eVYRConfigFlag : Uint32
{
    kVYRConfigFlag_HardwareDriver = 0,
    kVYRConfigFlag_DXT = 1,
    kVYRConfigFlag_FullScreen = 2,
    kVYRConfigFlag_MMX = 3,
    kVYRConfigFlag_FPU = 4,
    kVYRConfigFlag_BackingStore = 5,
    kVYRConfigFlag_ForcedFSAA = 6,
};

enum eVYRConfigString : Uint32
{
    kVYRConfigString_UserName = 0,
    kVYRConfigString_AppName = 1,
    kVYRConfigString_Version = 2,
    kVYRConfigString_OSVersion = 3,
    kVYRConfigString_ComputerName = 4,
    kVYRConfigString_CPU = 5,
    kVYRConfigString_PGLDriverName = 6,
    kVYRConfigString_CardName = 10,
    kVYRConfigString_CardVersion = 11,
    kVYRConfigString_CardIdentity = 12,
    kVYRConfigString_SoundDriverName = 13,
    kVYRConfigString_SoundCardName = 14,
    kVYRConfigString_BuildType = 15,
};

enum eVYRConfigNumber : Uint32
{
    kVYRConfigNumber_CPUSpeed = 0,
    kVYRConfigNumber_Memory = 1,
    kVYRConfigNumber_FreeMemory = 2,
    kVYRConfigNumber_ScreenWidth = 3,
    kVYRConfigNumber_ScreenHeight = 4,
    kVYRConfigNumber_ScreenBPP = 5,
    kVYRConfigNumber_VideoMemory = 6,
    kVYRConfigNumber_TextureMemory = 7,
    kVYRConfigNumber_TextureStages = 8,
};

// Null-ended name tables, in index order.
extern const sKWEnumEntry kVYRConfigFlagNames[];
extern const sKWEnumEntry kVYRConfigStringNames[];
extern const sKWEnumEntry kVYRConfigNumberNames[];

// Render property values to set, each kind in its order.
struct cVYRConfigPropertySet
{
    template <class tValue>
    struct sSetting
    {
        Uint32 id;
        tValue value;
    };
    std::vector<sSetting<Uint8>> bools;
    std::vector<sSetting<Sint32>> ints;
    std::vector<sSetting<Float32>> floats;

    // Booleans first, then integers, then floats, so a later setting of a property wins.
    void ApplyTo(cIVYRRenderSettings& settings) const;
};

struct cVYRConfigRule
{
    struct sStringTest
    {
        Uint32 index;
        cPXString pattern;
    };
    struct sLimit
    {
        Uint32 index;
        Sint32 limit;
    };
    struct sOptionSetting
    {
        Uint32 group;
        Uint32 value;
    };

    cPXString name = "unknown";
    Uint32 level = 0;
    // A match does not stop the rule's later siblings.
    bool partial = false;
    // One holding condition is enough.
    bool any = false;
    Uint32 flagValues = 0;
    Uint32 flagMask = 0;
    std::vector<sStringTest> stringMatches;
    std::vector<sStringTest> stringMismatches;
    std::vector<sLimit> lowerLimits;
    std::vector<sLimit> upperLimits;
    cVYRConfigPropertySet settings;
    std::vector<sOptionSetting> optionSettings;

    // Against the machine's flags, texts and numbers.
    bool Holds(Uint32 flags, const cPXString* strings, const Float32* numbers) const;
};

struct cVYRConfigOptionGroup
{
    Uint32 recommended = 0;
    // By option value.
    std::vector<cVYRConfigPropertySet> choices;
};
