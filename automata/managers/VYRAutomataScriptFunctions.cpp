/*
 * Lets game scripts create automata and create, attach or detach controllers through a table of
 * bound functions. VYRPublishAutomataScriptTable registers the table and binds the handlers, which
 * share one shape: read arguments by index through the small helpers, look up the current city's
 * managers, act, and put a result in output slot 0 if there is one. The handlers return true even
 * when they do nothing, so a script sees a failed call only as a missing or zero result. No state
 * is kept between calls.
 */
#include "automata/managers/VYRAutomataScriptFunctions.h"

#include "automata/VYRAutomataScriptIds.h"
#include "automata/cIVYRAutomataController.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/script/VYRAutomataScriptValues.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/cKWCommandParameters.h"
#include "resdb/cKWPersistResourceKey.h"
#include "script/VYRLuaExtensionObjects.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

namespace
{

// A real argument; 0 when it is missing or no number.
Float32 ScriptReal(const cKWCommandParameters& input, Uint32 index)
{
    Float64 number = 0.0;
    return VYRLuaValueToNumber(input.GetValue(index), number) ? VYRScriptToFloat32(number) : 0.0f;
}

// A missing or non-numeric argument gives 0. The conversion keeps the low 32 bits, so -1 becomes
// 0xffffffff and 4294967297 becomes 1.
Uint32 ScriptUnsigned(const cKWCommandParameters& input, Uint32 index)
{
    Sint64 number = 0;
    return VYRLuaValueToSint64(input.GetValue(index), number) ? static_cast<Uint32>(number) : 0;
}

// Only a real string variant passes: a number is refused, not turned into text. Callers may use
// out only after a true result.
bool ScriptText(const cKWCommandParameters& input, Uint32 index, cPXString& out)
{
    const cKWVariant& value = input.GetValue(index);
    return value.GetType() == cKWVariant::kTypeString && value.GetString(out);
}

// The occupant a script value stands for, with a reference; null for anything else.
cKWRefPtr<cIVYROccupant> ScriptOccupant(const cKWCommandParameters& input, Uint32 index)
{
    cKWRefPtr<cIVYROccupant> occupant;
    if (!input.GetValue(index).QueryObject(kVYROccupantIID, occupant.AsPPVoid()))
        occupant.Reset();
    return occupant;
}

// The city is asked anew on each call, so no pointer is kept from one city to the next; null while
// there is no city.
cIVYRAutomataControllerManager* ScriptControllers()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
                : nullptr;
}

// The object goes to the script as the table it is published as, nil when it has none.
void ScriptReturnObject(cKWCommandParameters& output, cIKWUnknown* object)
{
    cKWRefPtr<cIKWUnknown> base;
    if (object && object->QueryInterface(kKWUnknownIID, base.AsPPVoid()))
        output.SetValue(0, cKWVariant(base.get()));
}

// Arguments: group, x, y, z, then optionally flags and a three-part key. The output stays unset
// when no automaton could be made.
bool ScriptCreateAutomaton(cIKWUnknown* bound, cKWCommandParameters& input,
                           cKWCommandParameters& output)
{
    if (!bound)
        return true;
    const Uint32 count = input.GetParameterCount();
    const Uint32 group = ParseScriptId(input.GetValue(0));
    const Float32 position[3] = {ScriptReal(input, 1), ScriptReal(input, 2), ScriptReal(input, 3)};
    // This default stands only when no flags argument is given. A script's flags replace it
    // entirely and get the self-control flag added, so passing 0 yields just that flag.
    Uint32 flags = 0x2000002;
    if (count >= 5)
        flags = ScriptUnsigned(input, 4) | kVYRAutomatonFlagSelfControl;
    cKWPersistResourceKey key;
    // A key needs all three parts.
    if (count >= 8)
        key.Set(ParseScriptId(input.GetValue(5)), ParseScriptId(input.GetValue(6)),
                ParseScriptId(input.GetValue(7)));
    cIVYRAutomaton* automaton =
        cVYRAutomataManager::CreateAutomatonForGroup(group, position, flags, key, nullptr, 0);
    if (!automaton)
        return true;
    // Publishing must come before the return, because ScriptReturnObject hands over the table the
    // object is published as and would give nil without one.
    automaton->PublishToScript();
    ScriptReturnObject(output, automaton);
    return true;
}

bool ScriptCreateController(cIKWUnknown* bound, cKWCommandParameters& input,
                            cKWCommandParameters& output)
{
    cIVYRAutomataControllerManager* controllers = bound ? ScriptControllers() : nullptr;
    cPXString name;
    if (!controllers || !ScriptText(input, 0, name))
        return true;
    // Missing coordinates read as 0, so a call with a name and the single number 5 places the
    // controller at (5, 0, 0).
    const Float32 position[3] = {ScriptReal(input, 1), ScriptReal(input, 2), ScriptReal(input, 3)};
    ScriptReturnObject(output,
                       controllers->CreateControllerByName(nullptr, name.c_str(), position));
    return true;
}

// Unlike ScriptCreateController this passes an occupant and no position. Both the name and the
// occupant must be valid, or the output stays unset.
bool ScriptAttachController(cIKWUnknown* bound, cKWCommandParameters& input,
                            cKWCommandParameters& output)
{
    cIVYRAutomataControllerManager* controllers = bound ? ScriptControllers() : nullptr;
    cPXString name;
    cKWRefPtr<cIVYROccupant> occupant = ScriptOccupant(input, 1);
    if (controllers && occupant && ScriptText(input, 0, name))
        ScriptReturnObject(output,
                           controllers->CreateControllerByName(occupant, name.c_str(), nullptr));
    return true;
}

bool ScriptAttachControllerGroup(cIKWUnknown* bound, cKWCommandParameters& input,
                                 cKWCommandParameters&)
{
    cIVYRAutomataControllerManager* controllers = bound ? ScriptControllers() : nullptr;
    cPXString name;
    cKWRefPtr<cIVYROccupant> occupant = ScriptOccupant(input, 1);
    if (controllers && occupant && ScriptText(input, 0, name))
        controllers->AttachControllerGroupByName(name.c_str(), occupant, nullptr);
    return true;
}

bool ScriptDetachController(cIKWUnknown* bound, cKWCommandParameters& input, cKWCommandParameters&)
{
    cIVYRAutomataControllerManager* controllers = bound ? ScriptControllers() : nullptr;
    cPXString name;
    cKWRefPtr<cIVYROccupant> occupant = ScriptOccupant(input, 1);
    if (controllers && occupant && ScriptText(input, 0, name))
        controllers->DetachControllerByName(occupant, name.c_str());
    return true;
}

// The script gives the name first and the occupant second, as in the other attach and detach
// calls, though the manager's two detach methods take them in opposite orders.
bool ScriptDetachControllerGroup(cIKWUnknown* bound, cKWCommandParameters& input,
                                 cKWCommandParameters&)
{
    cIVYRAutomataControllerManager* controllers = bound ? ScriptControllers() : nullptr;
    cPXString name;
    cKWRefPtr<cIVYROccupant> occupant = ScriptOccupant(input, 1);
    if (controllers && occupant && ScriptText(input, 0, name))
        controllers->DetachControllerGroupByName(name.c_str(), occupant);
    return true;
}

// The answer comes from the first kind with a non-zero count, not from a sum: with 0 for vehicles,
// 4 for pedestrians and 7 for aircraft the result is 4. Without a bound object or a city it is 0.
bool ScriptGetSourceBuildingCount(cIKWUnknown* bound, cKWCommandParameters& input,
                                  cKWCommandParameters& output)
{
    Uint32 found = 0;
    cIVYRCity* city = bound ? VYRGetCity() : nullptr;
    const Uint32 group = ScriptUnsigned(input, 0);
    for (const eVYRCitySubsystem which :
         {kVYRSubsystemVehicleManager, kVYRSubsystemPedestrianManager, kVYRSubsystemAircraftManager,
          kVYRSubsystemWatercraftManager})
    {
        const auto* manager =
            city ? static_cast<const cIVYRAutomataManager*>(city->GetSubsystem(which)) : nullptr;
        if (manager && (found = manager->GetOccupantGroupCount(group)) != 0)
            break;
    }
    output.SetValue(0, cKWVariant(static_cast<Float64>(found)));
    return true;
}

} // namespace

KWLuaExtensionNode VYRPublishAutomataScriptTable(cIKWUnknown* scriptSystem)
{
    cKWRefPtr<cIKWLuaExtensionRegistry> registry = VYRGetLuaExtensionRegistry();
    KWLuaExtensionNode node =
        RegisterLuaExtensionObject(scriptSystem, "automata", nullptr, registry);
    if (!node)
        return nullptr;
    const struct
    {
        KWLuaExtensionFunction function;
        const char* name;
    } functions[] = {
        {ScriptCreateAutomaton, "create_automaton"},
        {ScriptCreateController, "create_controller"},
        {ScriptAttachController, "attach_controller"},
        {ScriptAttachControllerGroup, "attach_controller_group"},
        {ScriptDetachController, "detach_controller"},
        {ScriptDetachControllerGroup, "detach_controller_group"},
        {ScriptGetSourceBuildingCount, "get_source_building_count"},
    };
    // A further script function needs only a handler of the same signature and a row in the array
    // above.
    for (const auto& f : functions)
        _ScriptBindWithFlag(f.function, f.name, scriptSystem, 0, scriptSystem, registry);
    return node;
}

void VYRWithdrawAutomataScriptTable(cIKWUnknown* scriptSystem)
{
    if (cKWRefPtr<cIKWLuaExtensionRegistry> registry = VYRGetLuaExtensionRegistry())
        VYRHandOverUnknown(scriptSystem, registry);
}
