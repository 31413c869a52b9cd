/*
 * Supplies the name tables of the machine description and the two operations on rule records:
 * testing a rule against a machine and writing its property values. Holds reads flags, texts and
 * numbers by the indices that the tables name, and changes nothing. ApplyTo then hands the values
 * of a rule, or of an option choice, to the render settings.
 */
#include "gfx/config/VYRConfigRecords.h"

#include "render/settings/cIVYRRenderSettings.h"
#include "util/PXPath.h"

const sKWEnumEntry kVYRConfigFlagNames[] = {
    {"hardwareDriver", 0}, {"DXT", 1},          {"fullscreen", 2}, {"MMX", 3},
    {"FPU", 4},            {"backingStore", 5}, {"forcedFSAA", 6}, {nullptr, 0},
};

const sKWEnumEntry kVYRConfigStringNames[] = {
    {"userName", 0},         {"appName", 1},          {"version", 2},
    {"osVersion", 3},        {"computerName", 4},     {"CPU", 5},
    {"pglDriverName", 6},    {"pglDriverVersion", 7}, {"driverName", 8},
    {"driverVersion", 9},    {"cardName", 10},        {"cardVersion", 11},
    {"cardIdentity", 12},    {"soundDriverName", 13}, {"soundCardName", 14},
    {"buildType", 15},       {nullptr, 0},
};

const sKWEnumEntry kVYRConfigNumberNames[] = {
    {"cpuSpeed", 0},      {"memory", 1},        {"freeMemory", 2},    {"screenWidth", 3},
    {"screenHeight", 4},  {"screenBPP", 5},     {"videoMemory", 6},   {"textureMemory", 7},
    {"textureStages", 8}, {"bogoFPS", 9},       {"bogoMPPS", 10},     {nullptr, 0},
};

void cVYRConfigPropertySet::ApplyTo(cIVYRRenderSettings& settings) const
{
    for (const auto& setting : bools)
        settings.SetBool(setting.id, setting.value != 0);
    for (const auto& setting : ints)
        settings.SetInt(setting.id, setting.value);
    for (const auto& setting : floats)
        settings.SetFloat(setting.id, setting.value);
}

namespace
{

bool _ConfigTextMatches(const cPXString& text, const cPXString& pattern)
{
    return PXWildcardMatch(text, pattern, false);
}

} // namespace

bool cVYRConfigRule::Holds(Uint32 flags, const cPXString* strings, const Float32* numbers) const
{
    // With no condition at all this branch answers false, while the branch below answers true.
    if (any)
    {
        // The exclusive or equals the mask only when every tested flag differs from its wanted
        // value. With mask 5 and values 1, flags 4 give 1 ^ 4 = 5, so none fits; flags 5 give 1 ^
        // 5 = 4, so flag 0 fits. A mask of 0 gives 0 and passes on to the limits.
        if ((flagValues ^ (flags & flagMask)) != flagMask)
            return true;
        for (const sLimit& limit : lowerLimits)
            if (static_cast<Float32>(limit.limit) <= numbers[limit.index])
                return true;
        for (const sLimit& limit : upperLimits)
            if (static_cast<Float32>(limit.limit) >= numbers[limit.index])
                return true;
        for (const sStringTest& test : stringMatches)
            if (_ConfigTextMatches(strings[test.index], test.pattern))
                return true;
        for (const sStringTest& test : stringMismatches)
            if (!_ConfigTextMatches(strings[test.index], test.pattern))
                return true;
        return false;
    }
    // flagValues may only have bits that are in flagMask, or this comparison can never succeed.
    if ((flags & flagMask) != flagValues)
        return false;
    // Limits are inclusive on both sides: a lower limit of 2 holds for 2.0 and fails for 1.5.
    for (const sLimit& limit : lowerLimits)
        if (!(static_cast<Float32>(limit.limit) <= numbers[limit.index]))
            return false;
    for (const sLimit& limit : upperLimits)
        if (!(static_cast<Float32>(limit.limit) >= numbers[limit.index]))
            return false;
    for (const sStringTest& test : stringMatches)
        if (!_ConfigTextMatches(strings[test.index], test.pattern))
            return false;
    for (const sStringTest& test : stringMismatches)
        if (_ConfigTextMatches(strings[test.index], test.pattern))
            return false;
    return true;
}
