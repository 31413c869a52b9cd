/*
 * Puts an automaton within reach of Lua scripts and builds two status texts about it.
 * PublishToScript registers the automaton as an occupant and then binds its three coordinates and
 * six functions to it. When a script calls one of those functions, the callback receives the bound
 * object, turns it back into an automaton and forwards the call. The callbacks report success even
 * where they do nothing, so a script call with unsuitable arguments passes silently. The two text
 * methods work apart from this and return shared static buffers.
 */
#include "automata/base/cVYRAutomatonBase.h"

#include "automata/VYRAutomataScriptIds.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cKWCommandParameters.h"
#include "script/VYRLuaExtensionObjects.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cmath>
#include <cstring>

namespace
{

// The automaton behind a table's bound object; null once it is no automaton.
cKWRefPtr<cIVYRAutomaton> ScriptAutomaton(cIKWUnknown* bound)
{
    cKWRefPtr<cIVYRAutomaton> automaton;
    if (bound)
        bound->QueryInterface(kVYRAutomatonIID, automaton.AsPPVoid());
    return automaton;
}

// One accessor serves both directions: write selects between storing the script's value and
// handing the coordinate out. The variable pointer is the address of an mPosition element given at
// binding time. A value that does not convert to a number returns false and leaves the coordinate
// as it was.
bool ScriptAccessCoordinate(void* variable, cKWVariant& value, bool write)
{
    auto* coordinate = static_cast<Float32*>(variable);
    if (!write)
    {
        value.SetFloat64(*coordinate);
        return true;
    }
    Float64 number = 0.0;
    if (!VYRLuaValueToNumber(value, number))
        return false;
    // Straight into the position: no move, no notification.
    *coordinate = static_cast<Float32>(number);
    return true;
}

bool ScriptFadeOut(cIKWUnknown* bound, cKWCommandParameters&, cKWCommandParameters&)
{
    // The local pointer holds a reference for the whole if statement, so the automaton cannot be
    // destroyed in the middle of Dismiss.
    if (cKWRefPtr<cIVYRAutomaton> automaton = ScriptAutomaton(bound))
        automaton->Dismiss(false);
    return true;
}

bool ScriptRemove(cIKWUnknown* bound, cKWCommandParameters&, cKWCommandParameters&)
{
    if (cKWRefPtr<cIVYRAutomaton> automaton = ScriptAutomaton(bound))
        automaton->Dismiss(true);
    return true;
}

// The key of a script's three id arguments.
cKWPersistResourceKey ScriptModelKey(cKWCommandParameters& input)
{
    // Reads parameters 0 to 2 without looking at the count, so callers must test it first.
    return cKWPersistResourceKey(ParseScriptId(input.GetParameter(0)),
                                 ParseScriptId(input.GetParameter(1)),
                                 ParseScriptId(input.GetParameter(2)));
}

bool ScriptAttachAnim(cIKWUnknown* bound, cKWCommandParameters& input, cKWCommandParameters&)
{
    cKWRefPtr<cIVYRAutomaton> automaton = ScriptAutomaton(bound);
    // AttachAnimatedModel is called on the concrete class, hence the cast. It yields null for a
    // null automaton as well as for another implementation, so one test covers both.
    auto* base = dynamic_cast<cVYRAutomatonBase*>(automaton.get());
    if (!base || input.GetParameterCount() < 3)
        return true;
    // Held until its animation ends.
    base->AttachAnimatedModel(ScriptModelKey(input), 1, true, -1.0f);
    return true;
}

// Takes two forms: three ids set the model key, and a single string plays an animation by name.
// Other calls, for example with two arguments or with one number, change nothing.
bool ScriptPlayAnim(cIKWUnknown* bound, cKWCommandParameters& input, cKWCommandParameters&)
{
    cKWRefPtr<cIVYRAutomaton> automaton = ScriptAutomaton(bound);
    if (!automaton)
        return true;
    const Uint32 count = input.GetParameterCount();
    if (count == 3)
    {
        if (auto* base = dynamic_cast<cVYRAutomatonBase*>(automaton.get()))
            base->SetModelKey(ScriptModelKey(input));
    }
    else if (count == 1 && input.GetParameter(0).GetType() == cKWVariant::kTypeString)
    {
        cPXString name;
        input.GetParameter(0).GetString(name);
        automaton->PlayNamedAnimation(name.c_str());
    }
    return true;
}

bool ScriptPlaySfx(cIKWUnknown* bound, cKWCommandParameters& input, cKWCommandParameters&)
{
    cKWRefPtr<cIVYRAutomaton> automaton = ScriptAutomaton(bound);
    if (!automaton || input.GetParameterCount() < 1)
        return true;
    // An id of 0 counts as no sound and is skipped.
    if (const Uint32 sound = ParseScriptId(input.GetParameter(0)))
        automaton->PlaySound(sound);
    return true;
}

// Takes a state id and an optional duration in seconds. The id must convert to an integer,
// otherwise nothing is pushed.
bool ScriptPushState(cIKWUnknown* bound, cKWCommandParameters& input, cKWCommandParameters&)
{
    cKWRefPtr<cIVYRAutomaton> automaton = ScriptAutomaton(bound);
    Sint64 id = 0;
    if (!automaton || input.GetParameterCount() < 1 ||
        !VYRLuaValueToSint64(input.GetParameter(0), id))
        return true;
    // Passed on unchanged when the script gives no duration.
    Float32 durationMs = -1.0f;
    if (input.GetParameterCount() >= 2)
    {
        Float64 seconds = 0.0;
        // A second argument that is not a number cancels the whole push instead of falling back to
        // the default duration.
        if (!VYRLuaValueToNumber(input.GetParameter(1), seconds))
            return true;
        // Scripts count in seconds, PushState in milliseconds: 2.5 becomes 2500.
        durationMs = static_cast<Float32>(seconds * 1000.0);
    }
    automaton->PushState(static_cast<Uint32>(id), nullptr, durationMs, false, 0, 0, nullptr);
    return true;
}

// Null while there is no city; PublishToScript passes that on to the registration as it is.
cIKWUnknown* ScriptSystemObject()
{
    cIVYRCity* city = VYRGetCity();
    return city ? city->GetAutomataScriptSystem() : nullptr;
}

// One flag bit and the text shown for it. Each text starts with a space, so pieces can be appended
// without a separator: bits 0x1 and 0x8 together give " (remove) (collide)".
struct sScriptFlagText
{
    Uint32 mask;
    const char* text;
};

// In bit order; bits without a name never show.
constexpr sScriptFlagText kScriptFlagTexts[] = {
    {0x1, " (remove)"},
    {0x2, " (self control)"},
    {0x4, " (reached dest)"},
    {0x8, " (collide)"},
    {0x10, " (stop light)"},
    {0x20, " (stopped)"},
    {0x40, " (special route)"},
    {0x80, " (Emergency!)"},
    {0x100, " (idle)"},
    {0x200, " (repathing)"},
    {0x400, " (teleporting)"},
    {0x800, " (ignore lights)"},
    {0x1000, " (ignore speed limit)"},
    {0x2000, " (ignore paths)"},
    {0x4000, " (ignore attractors)"},
    {0x20000, " (ignore roads)"},
    {0x400000, " (avoid lots)"},
    {0x800000, " (avoid roads)"},
};

} // namespace

// Asks the registry each time instead of keeping a flag in the automaton, so there is no second
// record to hold in step. Without a registry the answer is false.
bool cVYRAutomatonBase::_IsPublished()
{
    cKWRefPtr<cIKWLuaExtensionRegistry> registry = VYRGetLuaExtensionRegistry();
    return registry && registry->FindObject(static_cast<cIVYRAutomaton*>(this));
}

void cVYRAutomatonBase::PublishToScript()
{
    cKWRefPtr<cIKWLuaExtensionRegistry> registry = VYRGetLuaExtensionRegistry();
    // An automaton that is already found is left alone, so a repeated call does not bind
    // everything twice.
    if (!registry || registry->FindObject(static_cast<cIVYRAutomaton*>(this)))
        return;
    cIVYROccupant* occupant = this;
    // The bindings below name the occupant as their owner, so it has to be registered before any
    // of them is made.
    if (!RegisterLuaExtensionObject(occupant, "", ScriptSystemObject(), registry))
        return;
    const char* const axes[3] = {"x", "y", "z"};
    // The accessor gets the address of the live coordinate, so scripts see the current position
    // rather than a copy from the time of publishing.
    for (int i = 0; i < 3; ++i)
        _ScriptBindWithoutFlag(&mPosition[i], axes[i], ScriptAccessCoordinate, occupant, 0,
                               occupant, registry);
    const struct
    {
        KWLuaExtensionFunction function;
        const char* name;
    } functions[] = {
        {ScriptFadeOut, "fade_out"},       {ScriptRemove, "remove"},
        {ScriptAttachAnim, "attach_anim"}, {ScriptPlayAnim, "play_anim"},
        {ScriptPlaySfx, "play_sfx"},       {ScriptPushState, "push_state"},
    };
    for (const auto& f : functions)
        _ScriptBindWithFlag(f.function, f.name, occupant, 0, occupant, registry);
}

void cVYRAutomatonBase::UnpublishFromScript()
{
    if (cKWRefPtr<cIKWLuaExtensionRegistry> registry = VYRGetLuaExtensionRegistry())
        VYRHandOverUnknown(static_cast<cIVYRAutomaton*>(this), registry);
}

// The buffer is static and shared by all automatons: the next call, on any of them, overwrites the
// text. Copy it if it must last longer.
const cPXString& cVYRAutomatonBase::GetStateText() const
{
    static cPXString text;
    text.Sprintf("State: %d  ", static_cast<int>(GetCurrentStateId()));
    return text;
}

// Lists the named flags that are set and adds a mark when the automaton stands on a lot. Returns a
// static buffer of its own, with the same short life as the one in GetStateText.
const cPXString& cVYRAutomatonBase::GetFlagsText() const
{
    static cPXString text;
    // The static text still holds the previous result, and everything below only appends.
    text = "";
    for (const sScriptFlagText& flag : kScriptFlagTexts)
        if (TestFlag(flag.mask))
            text.Append(flag.text, static_cast<Uint32>(std::strlen(flag.text)));
    cIVYRCity* city = VYRGetCity();
    const auto* lots =
        city ? static_cast<const cIVYRZoneDeveloper*>(city->GetLotManager()) : nullptr;
    if (!lots)
        return text;
    // A cell is 16 units wide, so x = 40 gives cell 2. Rounding down matters below zero: -3 gives
    // -1, which the range test rejects, where plain truncation would give cell 0.
    const Float32 cellX = std::floor(mPosition[0] / 16.0f);
    const Float32 cellZ = std::floor(mPosition[2] / 16.0f);
    // The range is tested while the values are still floats, so a position far outside the city is
    // rejected before the conversion to Sint32.
    if (cellX >= 0.0f && cellZ >= 0.0f && cellX < static_cast<Float32>(city->GetCellCountX()) &&
        cellZ < static_cast<Float32>(city->GetCellCountZ()) &&
        lots->GetLot(static_cast<Sint32>(cellX), static_cast<Sint32>(cellZ), false))
        text.Append(" [ON LOT]", 9);
    return text;
}
