#pragma once

#include "util/cIKWUnknown.h"

class cIVYRRenderSettings;

constexpr Uint32 kVYRConfigRuleManagerCID = 0x0a1d8285;
constexpr Uint32 kVYRConfigRuleManagerIID = 0x0a1d8284;

// The graphics configuration: a description of the player's machine, the rules that fit the
// render properties to it, and the player's option groups turned into property values.
class cIVYRConfigRuleManager : public cIKWUnknown
{
public:
    // Keeps the settings, describes the machine and loads the rules files; without readable
    // files three built-in rules stand in.
    virtual void Init(cIVYRRenderSettings* settings) = 0;
    // Applies the rules that hold and writes the configuration log unless switched off.
    virtual void ApplyRules() = 0;
    // Describes the machine again and writes the log's header to the path; false when the file
    // could not be opened.
    virtual bool WriteMachineInfo(const char* path) = 0;
    // The settings of that choice of the group; nothing for an unknown group or choice.
    virtual void ApplyOption(Uint32 group, Uint32 value) = 0;
    // The recommended value of the group; 0 for an unknown group.
    virtual Uint32 GetOption(Uint32 group) = 0;
};
