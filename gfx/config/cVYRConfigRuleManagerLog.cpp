/*
 * Writes the configuration log as plain text, one line at a time. Each section goes through
 * _WriteLine, which drops its text while no file is open, so the rule walk can report without
 * asking whether logging is on. The header prints the machine description, the options section
 * sets the player's choices beside the recommended ones, and the properties section prints the
 * render settings as they stand at that moment.
 */
#include "gfx/config/cVYRConfigRuleManager.h"

#include "script/KWCommandArguments.h"
#include "util/cIPXFile.h"
#include "util/cPXDate.h"
#include "util/cPXTime.h"

#include <cstdarg>

namespace
{

// The option lines: group, label padded to the 21-character field, and the group's byte in the
// player's graphics block.
struct sLogOptionLine
{
    Uint32 group;
    // Must take exactly two integers, the current value first and the recommended one second.
    const char* format;
    Uint32 blockOffset;
};

// Printed in this order, not by group number. The offset is mostly the group plus one, as byte 0
// is the first-time byte, but group 10 reads byte 12 and group 15 byte 28, so it cannot be
// computed. The block must be at least 29 bytes long.
constexpr sLogOptionLine kLogOptionLines[] = {
    {0, "Visual Effects       current: %3d recommended: %3d", 1},
    {1, "Cars/Pells           current: %3d recommended: %3d", 2},
    {2, "Shadows              current: %3d recommended: %3d", 3},
    {4, "Atmospheric effects  current: %3d recommended: %3d", 5},
    {5, "Water effects        current: %3d recommended: %3d", 6},
    {6, "Software/Hardware    current: %3d recommended: %3d", 7},
    {7, "Cursor               current: %3d recommended: %3d", 8},
    {10, "VariableSpeedAutomata current: %3d recommended: %3d", 12},
    {8, "Translucent UI       current: %3d recommended: %3d", 9},
    {9, "Graphic Detail       current: %3d recommended: %3d", 10},
    {15, "Building Load Speed  current: %3d recommended: %3d", 28},
    {3, "Texture Quality      current: %3d recommended: %3d", 4},
};

const char* _LogBool(bool value)
{
    return value ? "true" : "false";
}

} // namespace

bool cVYRConfigRuleManager::_OpenLog(const cPXString& path)
{
    // A log still open is closed before the path changes. Other programs may read the new file
    // while it is being written.
    mLogFile.Close();
    mLogFile.SetPath(path);
    return mLogFile.Open(kPXFileAccessWrite, kPXFileCreateAlways, kPXFileShareRead);
}

void cVYRConfigRuleManager::_CloseLog()
{
    mLogFile.Close();
}

void cVYRConfigRuleManager::_WriteLine(const char* format, ...)
{
    if (!mLogFile.IsOpen())
        return;
    va_list args;
    va_start(args, format);
    // The buffer is a member reused for each line, so no argument may point into it.
    mLineBuffer.VSprintf(format, args);
    va_end(args);
    mLogFile.WriteLine(mLineBuffer.ToChar(), mLineBuffer.size());
}

void cVYRConfigRuleManager::_WriteLogHeader()
{
    cPXString date;
    cPXDate().Format(date, 0);
    const cPXTime now(PXGetCurrentTime());
    _WriteLine("Log generated on %s, %02d:%02d", date.ToChar(), static_cast<int>(now.GetHour()),
               static_cast<int>(now.GetMinute()));
    _WriteLine("%s", "");
    _WriteLine("Flags");
    _WriteLine("-----");
    // The index serves both as bit number and as table key, so the names must keep the order of
    // the flag values.
    for (Uint32 i = 0; i < kVYRConfigFlagCount; ++i)
        _WriteLine("%s = %s", GetEnumName(i, kVYRConfigFlagNames), _LogBool(mFlags & (1u << i)));
    _WriteLine("%s", "");
    _WriteLine("Strings");
    _WriteLine("-------");
    for (Uint32 i = 0; i < kVYRConfigStringCount; ++i)
        _WriteLine("%s = %s", GetEnumName(i, kVYRConfigStringNames), mStrings[i].ToChar());
    _WriteLine("%s", "");
    _WriteLine("Numbers");
    _WriteLine("-------");
    // %g keeps six significant digits: 2048 prints as 2048, 1234567 as 1.23457e+06.
    for (Uint32 i = 0; i < kVYRConfigNumberCount; ++i)
        _WriteLine("%s = %g", GetEnumName(i, kVYRConfigNumberNames),
                   static_cast<double>(mNumbers[i]));
    _WriteLine("%s", "");
}

void cVYRConfigRuleManager::_WriteLogOptions()
{
    _WriteLine("Options");
    _WriteLine("-------");
    // Without preferences the section is only its heading. A group that does not exist shows a
    // recommended value of 0.
    if (const Uint8* block = _GetGraphicBlock())
        for (const sLogOptionLine& line : kLogOptionLines)
            _WriteLine(line.format, static_cast<int>(block[line.blockOffset]),
                       static_cast<int>(GetOption(line.group)));
    _WriteLine("%s", "");
}

void cVYRConfigRuleManager::_WriteLogProperties()
{
    _WriteLine("Properties");
    _WriteLine("-------");
    if (mpSettings)
    {
        const cIVYRRenderSettings& settings = *mpSettings;
        // Property ids run from 0 without gaps within each kind, so the counts alone reach every
        // property.
        for (Uint32 id = 0; id < settings.GetBoolCount(); ++id)
            _WriteLine("%s = %s", settings.GetBoolName(id), _LogBool(settings.GetBool(id)));
        _WriteLine("%s", "");
        for (Uint32 id = 0; id < settings.GetIntCount(); ++id)
            _WriteLine("%s = %d", settings.GetIntName(id), static_cast<int>(settings.GetInt(id)));
        _WriteLine("%s", "");
        for (Uint32 id = 0; id < settings.GetFloatCount(); ++id)
            _WriteLine("%s = %g", settings.GetFloatName(id),
                       static_cast<double>(settings.GetFloat(id)));
        _WriteLine("%s", "");
    }
}
