#include "automata/script/VYRAutomataScriptFunctions.h"

#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/script/VYRAutomataScriptValues.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "framework/KWLog.h"
#include "framework/cKWCommandParameters.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

namespace
{

// The script system the function was bound with; none for any other context.
bool FunctionsBound(cIKWUnknown* context)
{
    cKWRefPtr<cIVYRAutomataScriptSystem> system;
    return context && context->QueryInterface(kVYRAutomataScriptSystemIID, system.AsPPVoid());
}

bool FunctionsIsNumber(const cKWVariant& value)
{
    return value.GetType() >= cKWVariant::kTypeUint8 && value.GetType() <= cKWVariant::kTypeFloat64;
}

// Only a number counts: a boolean or a text is no coordinate or count.
bool FunctionsNumber(const cKWCommandParameters& input, Uint32 index, Float64& out)
{
    return index < input.GetParameterCount() && FunctionsIsNumber(input.GetParameter(index)) &&
           input.GetParameter(index).GetFloat64(out);
}

// A name argument: only a text counts.
bool FunctionsName(const cKWCommandParameters& input, Uint32 index, cPXString& out)
{
    if (index >= input.GetParameterCount() ||
        input.GetParameter(index).GetType() != cKWVariant::kTypeString)
        return false;
    return input.GetParameter(index).GetString(out);
}

// An occupant argument, held while the call runs; none for a value that is no occupant.
cKWRefPtr<cIVYROccupant> FunctionsOccupant(const cKWCommandParameters& input, Uint32 index)
{
    cKWRefPtr<cIVYROccupant> occupant;
    cIKWUnknown* object =
        index < input.GetParameterCount() ? input.GetParameter(index).GetUnknown() : nullptr;
    if (object)
        object->QueryInterface(kVYROccupantIID, occupant.AsPPVoid());
    return occupant;
}

void FunctionsNullResult(cKWCommandParameters& output)
{
    output.SetValue(0, cKWVariant(static_cast<cIKWUnknown*>(nullptr)));
}

bool FunctionsIsIdValue(const cKWVariant& value)
{
    return value.GetType() == cKWVariant::kTypeString || FunctionsIsNumber(value);
}

bool FunctionsCreateAutomaton(cIKWUnknown* context, cKWCommandParameters& input,
                              cKWCommandParameters& output)
{
    FunctionsNullResult(output);
    sVYRCreateAutomatonRequest request;
    if (!FunctionsBound(context) || !VYRParseCreateAutomatonArguments(input, request))
        return true;
    if (!VYRGetAutomataManagerForGroup(VYRGetCity(), request.group))
    {
        KWLogError("Couldn't find automata manager for group 0x%4x!  (No automata exemplar "
                   "instances exist for that automata group?)\n",
                   request.group);
        return true;
    }
    // Waits for automata/managers/: the manager's CreateAutomatonForGroup (group, position,
    // flags, model key, no controller, priority 0), the automaton's PublishToScript and it as
    // the result.
    return true;
}

bool FunctionsCreateController(cIKWUnknown* context, cKWCommandParameters& input,
                               cKWCommandParameters& output)
{
    FunctionsNullResult(output);
    cPXString name;
    if (!FunctionsBound(context) || !FunctionsName(input, 0, name))
        return true;
    // Waits for automata/controllers/: the controller manager's CreateControllerByName (no
    // occupant, name, position of arguments 2 to 4) and the controller as the result.
    return true;
}

bool FunctionsAttachController(cIKWUnknown* context, cKWCommandParameters& input,
                               cKWCommandParameters& output)
{
    FunctionsNullResult(output);
    cPXString name;
    if (!FunctionsBound(context) || !FunctionsName(input, 0, name) || !FunctionsOccupant(input, 1))
        return true;
    // Waits for automata/controllers/: the controller manager's CreateControllerByName
    // (occupant, name, no position) and the controller as the result.
    return true;
}

bool FunctionsAttachControllerGroup(cIKWUnknown* context, cKWCommandParameters& input,
                                    cKWCommandParameters&)
{
    cPXString name;
    if (!FunctionsBound(context) || !FunctionsName(input, 0, name) || !FunctionsOccupant(input, 1))
        return true;
    // Waits for automata/controllers/: the controller manager's AttachControllerGroupByName
    // (name, occupant, no position).
    return true;
}

bool FunctionsDetachController(cIKWUnknown* context, cKWCommandParameters& input,
                               cKWCommandParameters&)
{
    cPXString name;
    if (!FunctionsBound(context) || !FunctionsName(input, 0, name))
        return true;
    const cKWRefPtr<cIVYROccupant> occupant = FunctionsOccupant(input, 1);
    auto* controllers = VYRGetCachedCitySubsystemAs<cIVYRAutomataControllerManager>(
        kVYRSubsystemAutomataControllerManager);
    if (occupant && controllers)
        controllers->DetachControllerByName(occupant.get(), name.c_str());
    return true;
}

bool FunctionsDetachControllerGroup(cIKWUnknown* context, cKWCommandParameters& input,
                                    cKWCommandParameters&)
{
    cPXString name;
    if (!FunctionsBound(context) || !FunctionsName(input, 0, name) || !FunctionsOccupant(input, 1))
        return true;
    // Waits for automata/controllers/: the controller manager's DetachControllerGroupByName
    // (name, occupant).
    return true;
}

bool FunctionsGetSourceBuildingCount(cIKWUnknown* context, cKWCommandParameters& input,
                                     cKWCommandParameters& output)
{
    output.SetValue(0, cKWVariant(Uint32{0}));
    Float64 group = 0;
    if (!FunctionsBound(context) || !FunctionsNumber(input, 0, group))
        return true;
    // Waits for automata/managers/: the first non-zero GetOccupantGroupCount of the group
    // (VYRScriptToUint32 of the argument) that the vehicle, pedestrian, aircraft and watercraft
    // managers give, in this order, as the result.
    return true;
}

} // namespace

const sVYRAutomataScriptFunction kVYRAutomataScriptFunctions[7] = {
    {"create_automaton", FunctionsCreateAutomaton},
    {"create_controller", FunctionsCreateController},
    {"attach_controller", FunctionsAttachController},
    {"attach_controller_group", FunctionsAttachControllerGroup},
    {"detach_controller", FunctionsDetachController},
    {"detach_controller_group", FunctionsDetachControllerGroup},
    {"get_source_building_count", FunctionsGetSourceBuildingCount},
};

Uint32 VYRParseScriptId(const cKWVariant& value)
{
    if (value.GetType() == cKWVariant::kTypeString)
    {
        cPXString text;
        value.GetString(text);
        return PXHexToUint32(text.c_str());
    }
    Float64 number = 0;
    return FunctionsIsNumber(value) && value.GetFloat64(number) ? VYRScriptToUint32(number) : 0;
}

bool VYRParseCreateAutomatonArguments(const cKWCommandParameters& input,
                                      sVYRCreateAutomatonRequest& out)
{
    const Uint32 count = input.GetParameterCount();
    if (count < 1 || !FunctionsIsIdValue(input.GetParameter(0)))
        return false;
    out = sVYRCreateAutomatonRequest();
    out.group = VYRParseScriptId(input.GetParameter(0));
    for (Uint32 i = 0; i < 3; ++i)
    {
        Float64 coordinate = 0;
        if (FunctionsNumber(input, i + 1, coordinate))
            out.position[i] = VYRScriptToFloat32(coordinate);
    }
    Float64 flags = 0;
    if (count >= 5)
        out.flags = (FunctionsNumber(input, 4, flags) ? VYRScriptToUint32(flags) : 0) | 0x2u;
    // The key needs all three parts.
    if (count >= 8)
        out.model = cKWPersistResourceKey(VYRParseScriptId(input.GetParameter(5)),
                                          VYRParseScriptId(input.GetParameter(6)),
                                          VYRParseScriptId(input.GetParameter(7)));
    return true;
}
