/*
 * Implements the functions Lua scripts call to query the game and act on it. Each VYRLua function
 * reads its arguments from the Lua stack, mostly from the top, and returns how many results it
 * pushed. The helpers check arguments, look up city subsystems and push results, so a missing
 * service or bad argument usually ends in nil, 0 or no action. Advice-related calls work on the
 * advisor system's context advice and need it to be set. Objects travel to and from scripts as
 * tagged userdata, which is accepted only in the advisor system's own Lua state.
 */
#include "advisors/VYRGameScriptFunctions.h"

#include "advisors/advisors/cVYRAdvisorCityPlanning.h"
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRMyPell.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "framework/KWLog.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/query/VYRQueryWindow.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "script/KWScriptNumbers.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLuaListReader.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYROrdinance.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "terrain/cITRNTerrain.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXNumbers.h"
#include "util/cPXDate.h"
#include "util/cPXRandom.h"
#include "util/cPXString.h"

#include <lua.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace
{
constexpr Uint32 kScriptBuildingDistanceEvent = 0xca4e8986;
constexpr Uint32 kScriptToolCommand = 0x49d993d4;
constexpr Uint32 kScriptButtonClicked = 0x287259f6;
constexpr Uint32 kScriptWindowCommandType = 3;
constexpr Uint32 kScriptBudgetWindow = 0xea5bdfbc;
constexpr Uint32 kScriptDataMapWindow = 0x6a5bdfcd;
constexpr Uint32 kScriptGraphWindow = 0x6a720993;
// Tested as a single bit by VYRLuaGetRewardBuildingState, but stored as the whole status by
// VYRLuaUnlockRewardBuilding.
constexpr Uint8 kScriptRewardUnlocked = 0x2;
// The kind the scripts give the city planning advisor.
constexpr Sint32 kScriptPlanningAdvisor = 0x17;

cIVYRAdvice* _ScriptContext()
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    return system ? system->GetContextAdvice() : nullptr;
}

// The advisor that the context advice names by its ID. A non-null result implies that both the
// system and the context advice exist.
cIVYRAdvisor* _ScriptContextAdvisor()
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    cIVYRAdvice* advice = system ? system->GetContextAdvice() : nullptr;
    return advice ? system->GetAdvisor(static_cast<Sint32>(advice->GetAdvisorID())) : nullptr;
}

// The advisor system's state when the call runs in it: tagged values live only there.
cIKWLuaState* _ScriptTaggedState(lua_State* L)
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    cIKWLuaState* lua = system ? system->GetLuaState() : nullptr;
    // Compares the raw state pointers. A Lua coroutine has a lua_State of its own, so a call made
    // from inside one gets null here.
    return lua && lua->GetLuaState() == L ? lua : nullptr;
}

bool _ScriptNumber(lua_State* L, int index, double& out)
{
    // The depth test comes first because a negative index reaching below the stack is invalid for
    // lua_type. The type test is strict: the string "5" is refused, although lua_tonumber would
    // convert it. On failure out keeps its value, which callers use for defaults.
    if (lua_gettop(L) < (index < 0 ? -index : index) || lua_type(L, index) != LUA_TNUMBER)
        return false;
    out = lua_tonumber(L, index);
    return true;
}

// Ids keep the low 32 bits of every value; quantities are held to the int range.
bool _ScriptId(lua_State* L, int index, Uint32& out)
{
    double value = 0.0;
    if (!_ScriptNumber(L, index, value))
        return false;
    out = KWTruncateToLow32(value);
    return true;
}

bool _ScriptInt(lua_State* L, int index, Sint32& out)
{
    double value = 0.0;
    if (!_ScriptNumber(L, index, value))
        return false;
    out = cKWLuaListReader::ClampToInt(value);
    return true;
}

// Returns 1, the result count Lua expects, so callers can return this call directly.
int _ScriptPushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, value);
    return 1;
}

int _ScriptPushNil(lua_State* L)
{
    lua_pushnil(L);
    return 1;
}

int _ScriptPushYes(lua_State* L, bool yes)
{
    // "No" has to be nil: in Lua only nil and false fail a condition, so a pushed 0 would count as
    // true.
    return yes ? _ScriptPushNumber(L, 1) : _ScriptPushNil(L);
}

// The script's message box; the log keeps the text when no window manager shows it.
void _ScriptErrorBox(const char* text, const char* caption)
{
    KWLogWarning("%s: %s\n", caption, text);
    if (cIKWWinMgr* manager = KWGetCachedWinManager())
        manager->MessageBox(cPXString(text), cPXString(caption), kKWWinMsgBoxOK);
}

// The subject a userdata of the subject tag holds; null for anything else.
cIVYRAdviceSubject* _ScriptSubjectAt(lua_State* L, int index)
{
    cIKWLuaState* lua = _ScriptTaggedState(L);
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    // The system needs no null check, since lua can only be non-null when it came from that
    // system. The tag is compared before the cast because the stored pointer carries no type of
    // its own.
    if (!lua || lua_gettop(L) < (index < 0 ? -index : index) ||
        lua_type(L, index) != LUA_TUSERDATA || lua->GetTag(index) != system->GetLuaTag(0))
        return nullptr;
    // Borrowed: no reference is added, so the pointer is good only while the userdata on the stack
    // keeps its object.
    return static_cast<cIVYRAdviceSubject*>(lua->ToTaggedPointer(index));
}

// Pushes the object with a reference under the tag; a userdata holding nothing without one.
void _ScriptPushTagged(lua_State* L, cIKWUnknown* object, Uint32 tagIndex)
{
    cIKWLuaState* lua = _ScriptTaggedState(L);
    if (!object || !lua)
    {
        // New userdata memory is uninitialised, hence the clearing. This path pushes one value
        // just like the other, so callers can return 1 either way.
        void* block = lua_newuserdata(L, sizeof(void*));
        std::memset(block, 0, sizeof(void*));
        return;
    }
    // This reference belongs to the userdata. Callers hold theirs in a smart pointer that lets go
    // on return, and without this one the script would keep a dead object.
    object->AddRef();
    lua->PushTaggedPointer(object, VYRGetAdvisorSystem()->GetLuaTag(tagIndex));
}

template <typename T>
T* _ScriptSubsystem(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<T>(which);
}

// ---- Trends

struct sScriptTrend
{
    // What the three trend functions share: the history to ask, the current day number, the
    // series, and how many months to look back.
    cIVYRHistoryWarehouse* history = nullptr;
    Uint32 today = 0;
    Uint32 kind = 0;
    Sint32 months = 0;
};

bool _ScriptTrendArguments(lua_State* L, sScriptTrend& out)
{
    const auto* simulator = _ScriptSubsystem<cIVYRSimulator>(kVYRSubsystemSimulator);
    out.history = _ScriptSubsystem<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);
    Sint32 kind = 0;
    // The series is expected below the top of the stack and the months on top. False makes all
    // three trend functions push 0.
    if (!simulator || !out.history || lua_gettop(L) < 2 || !_ScriptInt(L, -2, kind) ||
        !_ScriptInt(L, -1, out.months))
        return false;
    out.kind = static_cast<Uint32>(kind);
    out.today = simulator->GetDayNumber();
    return true;
}

// A day before today that stays a day: far months end at the first day.
Uint32 _ScriptDaysBefore(Uint32 today, double days)
{
    // Done in double because the unsigned subtraction would wrap: day 100 less 180 days is -80 and
    // gives day 0, not a huge number.
    const double day = std::trunc(static_cast<double>(today) - days);
    // Written as a negated comparison so that NaN also ends at day 0.
    if (!(day > 0.0))
        return 0;
    return day >= static_cast<double>(UINT_MAX) ? UINT_MAX : static_cast<Uint32>(day);
}

// ---- Ordinances

cIVYROrdinanceSimulator* _ScriptOrdinances()
{
    return _ScriptSubsystem<cIVYROrdinanceSimulator>(kVYRSubsystemOrdinanceSimulator);
}

cIVYROrdinance* _ScriptOrdinance(lua_State* L)
{
    cIVYROrdinanceSimulator* ordinances = _ScriptOrdinances();
    Uint32 id = 0;
    // Null for a missing simulator or an argument that is not a number, so the callers need only
    // this one check.
    return ordinances && _ScriptId(L, -1, id) ? ordinances->GetOrdinance(id) : nullptr;
}

int _ScriptOrdinanceText(lua_State* L, bool description)
{
    cIVYROrdinance* ordinance = _ScriptOrdinance(L);
    const cIKWString* text =
        ordinance ? (description ? ordinance->GetDescription() : ordinance->GetName()) : nullptr;
    // The tagged state is checked up front so that a call from another Lua state gets nil;
    // _ScriptPushTagged alone would hand it an empty userdata.
    if (!text || !_ScriptTaggedState(L))
        return _ScriptPushNil(L);
    // The script gets its own copy, so its string does not depend on how long the ordinance lives
    // or keeps its text.
    cKWRefPtr<cPXString> copy(cPXString::Create());
    if (!copy)
        return _ScriptPushNil(L);
    copy->Assign(*text);
    // Tag 1 is the tag _TokenExpression reads as a string object, so an advice token can show this
    // result directly. The cast picks the interface that is read back there.
    _ScriptPushTagged(L, static_cast<cIKWString*>(copy.get()), 1);
    return 1;
}

int _ScriptOrdinanceAmount(lua_State* L, Sint64 (cIVYROrdinance::*amount)() const)
{
    cIVYROrdinance* ordinance = _ScriptOrdinance(L);
    // The member pointer selects which fee is read, and an unknown ordinance counts as 0. Amounts
    // convert to double exactly up to 2^53.
    return _ScriptPushNumber(L, ordinance ? static_cast<double>((ordinance->*amount)()) : 0.0);
}

int _ScriptOrdinanceSet(lua_State* L, bool on)
{
    cIVYROrdinanceSimulator* ordinances = _ScriptOrdinances();
    Uint32 id = 0;
    // A bad id or missing simulator is ignored without a message, and the script gets no result
    // either way.
    if (ordinances && _ScriptId(L, -1, id))
        ordinances->SetOrdinanceOn(id, on);
    return 0;
}

// ---- Resident avatar

cKWRefPtr<cIVYRMyPell> _ScriptMyPell()
{
    cKWRefPtr<cIVYRMyPell> pell;
    // Only some advisors may offer this interface. When the query fails or there is no context
    // advisor, the pointer stays empty, and callers must test it.
    if (cIVYRAdvisor* advisor = _ScriptContextAdvisor())
        advisor->QueryInterface(kVYRMyPellIID, pell.AsPPVoid());
    return pell;
}

// Shared frame for the resident queries: reads the id from the top of the stack, lets ask fill in
// the value, and pushes nil when the resident or the id is missing or ask returns false.
template <typename Ask>
int _ScriptMyPellQuery(lua_State* L, Ask ask)
{
    const cKWRefPtr<cIVYRMyPell> pell = _ScriptMyPell();
    Uint32 kind = 0;
    if (!pell || !_ScriptId(L, -1, kind))
        return _ScriptPushNil(L);
    double value = 0.0;
    if (!ask(*pell, kind, value))
        return _ScriptPushNil(L);
    return _ScriptPushNumber(L, value);
}

// ---- Rewards

// A number, or a string of hexadecimal digits; 0 for anything else.
Uint32 _ScriptBuildingId(lua_State* L)
{
    if (lua_gettop(L) < 1)
        return 0;
    // Numbers are taken as they are and strings as hexadecimal, so 10 means ten but "10" means
    // sixteen.
    if (lua_type(L, -1) == LUA_TNUMBER)
        return KWTruncateToLow32(lua_tonumber(L, -1));
    if (lua_type(L, -1) == LUA_TSTRING)
        return PXHexToUint32(lua_tostring(L, -1));
    return 0;
}

cIVYRCivicBuildingSimulator* _ScriptCivic()
{
    return _ScriptSubsystem<cIVYRCivicBuildingSimulator>(kVYRSubsystemCivicBuildingSimulator);
}

// ---- Window commands

int _ScriptWindowCommand(lua_State* L, Uint32 type, Uint32 word1, Uint32 word2, bool valueLast)
{
    // The number on top of the stack is required: without it no command is sent, even for commands
    // that only open a window.
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    cIKWWin* window = view ? view->GetWindow() : nullptr;
    Uint32 value = 0;
    if (!window || !_ScriptId(L, -1, value))
        return 0;
    KWWinMsg command;
    command.type = type;
    // With valueLast the fixed words come first and the script's number goes in word3. Otherwise
    // that number is word1, the other two are zero, and the word1 and word2 arguments are ignored.
    command.word1 = valueLast ? word1 : value;
    command.word2 = valueLast ? word2 : 0;
    command.word3 = valueLast ? value : 0;
    window->DoWinMsg(command);
    return 0;
}

int _ScriptToolCommand(lua_State* L, Uint32 tool)
{
    // The view receives the command id in word1, the tool in word2 and the script's number in
    // word3.
    return _ScriptWindowCommand(L, kScriptWindowCommandType, kScriptToolCommand, tool, true);
}
} // namespace

int VYRLuaAdviceInfo(lua_State*)
{
    cIVYRAdvice* advice = _ScriptContext();
    cPXString text;
    if (!advice)
        text = "No context advice available...\n";
    else
    {
        cIVYRAdvisor* advisor = _ScriptContextAdvisor();
        const cIKWString* title = advice->GetTitle();
        // Missing advisor or title becomes an empty string, because a null pointer must not reach
        // %s.
        text.Sprintf("\tAdvisor : %s\n\tAdvice title : %s\n ",
                     advisor ? advisor->GetCaptionText() : "", title ? title->ToChar() : "");
    }
    _ScriptErrorBox(text.c_str(), "game.advice_info()");
    return 0;
}

int VYRLuaTrendValue(lua_State* L)
{
    sScriptTrend trend;
    if (!_ScriptTrendArguments(L, trend))
        return _ScriptPushNumber(L, 0);
    // A month counts as 30 days: on day 400, 3 months back is day 310.
    const cPXDate day(_ScriptDaysBefore(trend.today, 30.0 * trend.months));
    Float32 value = 0.0f;
    if (!trend.history->GetValueAt(trend.kind, day, value))
        value = 0.0f;
    return _ScriptPushNumber(L, value);
}

int VYRLuaTrendSlope(lua_State* L)
{
    sScriptTrend trend;
    if (!_ScriptTrendArguments(L, trend))
        return _ScriptPushNumber(L, 0);
    const cPXDate from(_ScriptDaysBefore(trend.today, 30.0 * trend.months));
    const cPXDate to(trend.today);
    Float32 slope = 0.0f;
    Float32 intercept = 0.0f;
    // A failed lookup gives 0, the same as a flat trend, so a script cannot tell the two apart.
    if (!trend.history->GetTrend(trend.kind, from, to, slope, intercept))
        return _ScriptPushNumber(L, 0);
    // Maps every slope into (-100, 100): a slope of 1 gives 50.
    const Float32 scaled = std::atan(slope) * 63.66183f;
    return _ScriptPushNumber(L, scaled);
}

int VYRLuaTrendCount(lua_State* L)
{
    sScriptTrend trend;
    if (!_ScriptTrendArguments(L, trend))
        return _ScriptPushNumber(L, 0);
    // One day less than the full span, so that the window including both ends has exactly 30 days
    // a month: on day 400, one month runs from day 371 to day 400.
    const cPXDate from(_ScriptDaysBefore(trend.today, 30.0 * trend.months - 1.0));
    const cPXDate to(trend.today);
    Float32 count = 0.0f;
    if (!trend.history->GetSampleCount(trend.kind, from, to, count))
        count = 0.0f;
    return _ScriptPushNumber(L, count);
}

namespace
{

// The city view's camera, or null outside a city view.
cVYRCameraControl* _ScriptCamera()
{
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    return renderer ? renderer->GetCameraControl() : nullptr;
}

} // namespace

int VYRLuaCameraJump(lua_State* L)
{
    cIVYRAdviceSubject* subject = _ScriptSubjectAt(L, -1);
    cVYRCameraControl* camera = _ScriptCamera();
    cKWRefPtr<cIVYROccupant> occupant;
    bool placed = false;
    if (subject && camera)
    {
        // A stored location wins over the subject's object; the object is asked for a position
        // only when there is no location.
        if (subject->HasLocation())
        {
            const cIVYRCity* city = VYRGetCity();
            const auto* terrain =
                city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
            // Locations count in terrain cells and the camera in world units, so location 10 with
            // the fallback cell size of 16 becomes 160. Without a terrain the height is 0.
            const Float32 cell = terrain ? terrain->GetCellSize() : 16.0f;
            const Float32 x = subject->GetLocationX() * cell;
            const Float32 z = subject->GetLocationZ() * cell;
            camera->SetTarget({x, terrain ? terrain->GetAltitude(x, z) : 0.0f, z});
            placed = true;
        }
        else if (subject->GetObject() &&
                 subject->GetObject()->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()) &&
                 occupant)
        {
            Float32 position[3] = {0.0f, 0.0f, 0.0f};
            // An occupant's position goes to the camera unscaled, unlike the cell location above.
            occupant->GetPosition(position);
            camera->SetTarget({position[0], position[1], position[2]});
            placed = true;
        }
    }
    // Reached for a missing subject, a missing camera, and a subject with neither a location nor
    // an occupant.
    if (!placed)
        _ScriptErrorBox("The subject for camera jump is unknown...",
                        "game.LUAExtension_camera_jump()");
    return 0;
}

int VYRLuaCameraZoom(lua_State* L)
{
    double zoom = 0.0;
    cVYRCameraControl* camera = _ScriptCamera();
    // The camera holds the level to its own range.
    if (_ScriptNumber(L, -1, zoom) && camera)
        camera->SetZoom(static_cast<Float32>(zoom));
    else
        _ScriptErrorBox("'zoom_level' was not specified or valid range of zooms.",
                        "game.LUAExtension_camera_zoom()");
    return 0;
}

int VYRLuaOrdinanceIsOn(lua_State* L)
{
    cIVYROrdinanceSimulator* ordinances = _ScriptOrdinances();
    Uint32 id = 0;
    // A missing simulator or unreadable id answers nil, just as an ordinance that is off does.
    return _ScriptPushYes(L, ordinances && _ScriptId(L, -1, id) && ordinances->IsOrdinanceOn(id));
}

int VYRLuaOrdinanceSetOff(lua_State* L)
{
    return _ScriptOrdinanceSet(L, false);
}

int VYRLuaOrdinanceSetOn(lua_State* L)
{
    return _ScriptOrdinanceSet(L, true);
}

int VYRLuaOrdinanceIsAvailable(lua_State* L)
{
    cIVYROrdinanceSimulator* ordinances = _ScriptOrdinances();
    Uint32 id = 0;
    return _ScriptPushYes(L, ordinances && _ScriptId(L, -1, id) &&
                                 ordinances->IsOrdinanceAvailable(id));
}

int VYRLuaOrdinanceName(lua_State* L)
{
    return _ScriptOrdinanceText(L, false);
}

int VYRLuaOrdinanceDescription(lua_State* L)
{
    return _ScriptOrdinanceText(L, true);
}

int VYRLuaOrdinanceEnactFee(lua_State* L)
{
    return _ScriptOrdinanceAmount(L, &cIVYROrdinance::GetEnactFee);
}

int VYRLuaOrdinanceRepealFee(lua_State* L)
{
    return _ScriptOrdinanceAmount(L, &cIVYROrdinance::GetRepealFee);
}

int VYRLuaOrdinanceMonthlyCost(lua_State* L)
{
    return _ScriptOrdinanceAmount(L, &cIVYROrdinance::GetBaseMonthlyAmount);
}

int VYRLuaDifficultyLevel(lua_State* L)
{
    const cIVYRCity* city = VYRGetCity();
    // Without a city the level becomes UINT_MAX, which fails the range test below just as an
    // unexpected level does, so both give -1. Valid answers are 0, 1 and 2.
    const Uint32 level = city ? city->GetDifficultyLevel() : UINT_MAX;
    return _ScriptPushNumber(L, level <= 2 ? static_cast<double>(level) : -1.0);
}

int VYRLuaEventFeedback(lua_State* L)
{
    cIVYRAdvice* advice = _ScriptContext();
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!advice || !server)
        return 0;
    Uint32 value = 0;
    // The number is optional; without one the event goes out with 0.
    if (!_ScriptId(L, -1, value))
        value = 0;
    // The message type is the event of the context advice, so the feedback reuses the advice's own
    // event with the script's number as data word 1.
    cKWRefPtr<cKWMessage> message = KWCreateMessage(advice->GetEvent());
    if (!message)
        return 0;
    cKWRefPtr<cIKWUnknown> object;
    if (cIVYRAdviceSubject* subject = advice->GetSubject())
        subject->QueryInterface(kKWUnknownIID, object.AsPPVoid());
    // Advice without a subject still sends its event, only without object 2.
    if (object)
        message->SetObject(2, object.get());
    message->SetData(1, value);
    server->MessagePost(message.get(), false);
    return 0;
}

int VYRLuaExpireAdvice(lua_State*)
{
    // Only marks the advice as dismissed; VYRLuaRetireAdvice is the call that takes it away from
    // its advisor.
    if (cIVYRAdvice* advice = _ScriptContext())
        advice->SetFlags(kAdviceFlagDismissed, true);
    return 0;
}

int VYRLuaRetireAdvice(lua_State*)
{
    cIVYRAdvice* advice = _ScriptContext();
    // An advisor is only found through the context advice, so advice cannot be null inside this
    // branch.
    if (cIVYRAdvisor* advisor = _ScriptContextAdvisor())
        advisor->RemoveAdvice(advice);
    return 0;
}

int VYRLuaAdviceSubject(lua_State* L)
{
    cIVYRAdvice* advice = _ScriptContext();
    cIVYRAdviceSubject* subject = advice ? advice->GetSubject() : nullptr;
    cKWRefPtr<cIVYRAdviceSubject> copy;
    // A clone keeps the script's subject apart from the advice's own. If cloning fails or there is
    // no subject, the script still gets a userdata, but one that holds nothing.
    if (subject && !subject->Clone(copy.AsOutParam()))
        copy.Reset();
    _ScriptPushTagged(L, copy.get(), 0);
    return 1;
}

int VYRLuaTriggerEvent(lua_State* L)
{
    Uint32 id = 0;
    if (!_ScriptId(L, -1, id))
    {
        _ScriptErrorBox("'eventGUID' was not specified or was not a valid number.",
                        "LUAExtension_trigger_event()");
        return 0;
    }
    // Needs no context advice, only the advisor system, so it can also be called outside an
    // advice's own script.
    if (cIVYRAdvisorSystem* system = VYRGetAdvisorSystem())
        system->FireAdviceEvent(id, nullptr);
    return 0;
}

int VYRLuaBuildingIsGroup(lua_State* L)
{
    // Arguments are counted from the bottom here: the subject is the first and the group id the
    // second.
    cIVYRAdviceSubject* subject = lua_gettop(L) >= 2 ? _ScriptSubjectAt(L, 1) : nullptr;
    Uint32 group = 0;
    cKWRefPtr<cIVYROccupant> occupant;
    // The order matters: occupant is dereferenced only after the query for it has succeeded. Any
    // failed step answers nil.
    const bool yes = subject && _ScriptId(L, 2, group) && subject->GetObject() &&
                     subject->GetObject()->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()) &&
                     occupant->IsInGroup(group);
    return _ScriptPushYes(L, yes);
}

int VYRLuaEventBuildingDistance(lua_State* L)
{
    cIVYRAdvice* advice = _ScriptContext();
    cIVYRAdviceSubject* subject = advice ? advice->GetSubject() : nullptr;
    // Value 1 is handed out as a distance only for this one event; other advice gives nil.
    // VYRLuaEventDisasterDistance makes no such check.
    if (!subject || advice->GetEvent() != kScriptBuildingDistanceEvent)
        return _ScriptPushNil(L);
    return _ScriptPushNumber(L, subject->GetValue1());
}

int VYRLuaMyPellDistanceToClosestBuilding(lua_State* L)
{
    return _ScriptMyPellQuery(L,
                              [](cIVYRMyPell& pell, Uint32 kind, double& out)
                              {
                                  out = pell.GetNearestDistance(kind);
                                  return true;
                              });
}

int VYRLuaMyPellDistanceToClosestLandmarkOrReward(lua_State* L)
{
    // Runs the same lookup as VYRLuaMyPellDistanceToClosestBuilding; only the id the script passes
    // can make a difference.
    return _ScriptMyPellQuery(L,
                              [](cIVYRMyPell& pell, Uint32 kind, double& out)
                              {
                                  out = pell.GetNearestDistance(kind);
                                  return true;
                              });
}

int VYRLuaMyPellLocalSchoolGrade(lua_State* L)
{
    return _ScriptMyPellQuery(L,
                              [](cIVYRMyPell& pell, Uint32 kind, double& out)
                              {
                                  Float32 grade = 0.0f;
                                  const bool found = pell.FindNearestFacility1(grade, kind);
                                  // The grade is scaled by 100, so 0.85 reaches the script as 85.
                                  // When nothing is found the false result turns into nil and the
                                  // scaled value is dropped.
                                  out = grade * 100.0f;
                                  return found;
                              });
}

int VYRLuaMyPellLocalHospitalGrade(lua_State* L)
{
    return _ScriptMyPellQuery(L,
                              [](cIVYRMyPell& pell, Uint32 kind, double& out)
                              {
                                  Float32 grade = 0.0f;
                                  // Differs from the school query only in calling
                                  // FindNearestFacility2; scaling and nil work the same way.
                                  const bool found = pell.FindNearestFacility2(grade, kind);
                                  out = grade * 100.0f;
                                  return found;
                              });
}

int VYRLuaMyPellDispatchTool(lua_State*)
{
    if (const cKWRefPtr<cIVYRMyPell> pell = _ScriptMyPell())
        pell->StartGuideTool();
    return 0;
}

int VYRLuaEventDisasterDistance(lua_State* L)
{
    cIVYRAdvice* advice = _ScriptContext();
    cIVYRAdviceSubject* subject = advice ? advice->GetSubject() : nullptr;
    return subject ? _ScriptPushNumber(L, subject->GetValue1()) : _ScriptPushNil(L);
}

int VYRLuaRandomChance(lua_State* L)
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    double percent = 0.0;
    // The context check has to stay first: a context advice exists only with an advisor system,
    // which makes the GetRandom call on it valid. NaN is refused before it reaches the integer
    // conversion.
    if (!_ScriptContext() || !_ScriptNumber(L, -1, percent) || std::isnan(percent) ||
        !system->GetRandom())
        return _ScriptPushNil(L);
    const double r = system->GetRandom()->RangeDouble(0.0, 100.0);
    // The draw spans 0 to 100, so 25 succeeds about one time in four. The percentage is turned
    // into an integer before the comparison.
    return _ScriptPushYes(L, r < cKWLuaListReader::ClampToInt(percent));
}

int VYRLuaNeighborDealCancel(lua_State* L)
{
    cIVYRAdviceSubject* subject = _ScriptSubjectAt(L, -1);
    cKWRefPtr<cIVYRNeighborDeal> deal;
    // The subject's object has to be a neighbor deal; any other subject is ignored silently.
    if (subject && subject->GetObject() &&
        subject->GetObject()->QueryInterface(kVYRNeighborDealIID, deal.AsPPVoid()) && deal)
        deal->Cancel();
    return 0;
}

int VYRLuaRewardInstanceCount(lua_State* L)
{
    const Uint32 id = _ScriptBuildingId(L);
    if (id == 0)
        return _ScriptPushNumber(L, 0);
    // The simulator's record decides when there is one. Only without it is the planning advisor
    // asked for its own count, and if that has none either the answer is 0.
    cIVYRCivicBuildingSimulator* civic = _ScriptCivic();
    if (const cVYRCivicBuildingRecord* record = civic ? civic->FindRewardState(id) : nullptr)
        return _ScriptPushNumber(L, record->count);
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    cIVYRAdvisor* advisor = system ? system->GetAdvisor(kScriptPlanningAdvisor) : nullptr;
    cKWRefPtr<cVYRAdvisorCityPlanning> planning;
    if (advisor && advisor->QueryInterface(kVYRAdvisorCityPlanningCID, planning.AsPPVoid()) &&
        planning && planning->HasRewardInstanceCount(id))
        return _ScriptPushNumber(L, planning->GetRewardInstanceCount(id));
    return _ScriptPushNumber(L, 0);
}

int VYRLuaUnlockRewardBuilding(lua_State* L)
{
    Uint32 id = 0;
    // Takes a number only, while the count and state functions also accept a hexadecimal string.
    if (!_ScriptId(L, -1, id))
    {
        _ScriptErrorBox("'buildingGUID' was not specified or was not a valid number.",
                        "LUAExtension_unlock_reward_building()");
        return 0;
    }
    cIVYRCivicBuildingSimulator* civic = _ScriptCivic();
    if (!civic)
        return 0;
    const cVYRCivicBuildingRecord* found = civic->FindRewardState(id);
    // Starts from a copy of the existing record so that its other fields, such as the count,
    // survive; only the status is replaced. A building without a record gets a default one.
    cVYRCivicBuildingRecord record = found ? *found : cVYRCivicBuildingRecord();
    record.status = kScriptRewardUnlocked;
    civic->SetRewardState(id, record);
    return 0;
}

int VYRLuaGetRewardBuildingState(lua_State* L)
{
    const Uint32 id = _ScriptBuildingId(L);
    cIVYRCivicBuildingSimulator* civic = _ScriptCivic();
    // Results are 0 for an unusable id or no simulator, 1 for locked and 2 for unlocked. A
    // building without a record counts as locked.
    if (id == 0 || !civic)
        return _ScriptPushNumber(L, 0);
    const cVYRCivicBuildingRecord* record = civic->FindRewardState(id);
    if (!record)
        return _ScriptPushNumber(L, 1);
    // A record without the unlocked bit reads as still locked.
    return _ScriptPushNumber(L, (record->status & kScriptRewardUnlocked) ? 2 : 1);
}

int VYRLuaIsTutorial(lua_State* L)
{
    const cIVYRApp* app = VYRGetCachedApp();
    if (!VYRGetCity() || !app)
        return _ScriptPushNumber(L, 0);
    const Uint32 current = app->GetCurrentTutorialID();
    double wanted = -1.0;
    // With an id the question is whether that tutorial is running. No argument, or -1, asks
    // whether one is running at all. Turned into an id, -1 would be 0xFFFFFFFF, the value that
    // stands for no tutorial, so it must not reach the comparison.
    if (_ScriptNumber(L, 1, wanted) && wanted != -1.0)
        return _ScriptPushNumber(L, current == KWTruncateToLow32(wanted) ? 1 : 0);
    // Answers with 1 or 0 rather than nil, and Lua treats 0 as true, so scripts have to compare
    // the number.
    return _ScriptPushNumber(L, current != 0xFFFFFFFFu ? 1 : 0);
}

int VYRLuaCombineGuids(lua_State* L)
{
    Uint32 a = 0;
    Uint32 b = 0;
    if (lua_gettop(L) < 2 || !_ScriptId(L, -2, a) || !_ScriptId(L, -1, b))
        return _ScriptPushNumber(L, -1);
    // Pushed as a signed number, so a set top bit gives a negative one: 0x80000000 with 1 gives
    // -2147483647. _ScriptId takes the low 32 bits of that and gets the same id back.
    return _ScriptPushNumber(L, static_cast<Sint32>(a ^ b));
}

int VYRLuaToolPlopNetwork(lua_State* L)
{
    return _ScriptToolCommand(L, 0x4a2b2467);
}

int VYRLuaToolPlopZone(lua_State* L)
{
    return _ScriptToolCommand(L, 0x4a2b2466);
}

int VYRLuaToolPlopBuilding(lua_State* L)
{
    return _ScriptToolCommand(L, 0x6a2b245f);
}

int VYRLuaToolPlopFlora(lua_State* L)
{
    return _ScriptToolCommand(L, 0xea5ad08d);
}

int VYRLuaToolButton(lua_State* L)
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    Uint32 button = 0;
    // Expects exactly one argument, unlike the functions that read the top of the stack and
    // tolerate more. Button id 0 is refused.
    if (!view || lua_gettop(L) != 1 || !_ScriptId(L, 1, button) || button == 0)
        return 0;
    // The click goes where the city screen's buttons send theirs: the view's message filter.
    cKWRefPtr<cIKWWinMsgFilter> filter;
    if (!view->QueryInterface(kKWWinMsgFilterIID, filter.AsPPVoid()) || !filter)
        return 0;
    cIKWWin* window = view->GetWindow();
    KWWinMsg click;
    click.type = kKWWinMsgNotify;
    click.word1 = kScriptButtonClicked;
    click.word2 = button;
    // The button's window goes along as the first argument and is null if the view has no window;
    // the filter also finds the button's id in word2.
    filter->FilterWinMsg(window ? window->FindWindowByID(button) : nullptr, click);
    return 0;
}

int VYRLuaWindowBudget(lua_State* L)
{
    // The window constant is the message type itself here, and the script's number travels in
    // word1. The map and graph functions work the same way.
    return _ScriptWindowCommand(L, kScriptBudgetWindow, 0, 0, false);
}

int VYRLuaWindowMap(lua_State* L)
{
    return _ScriptWindowCommand(L, kScriptDataMapWindow, 0, 0, false);
}

int VYRLuaWindowQuery(lua_State* L)
{
    cIVYRAdviceSubject* subject = _ScriptSubjectAt(L, -1);
    cKWRefPtr<cIVYROccupant> occupant;
    // Only a subject whose object is an occupant opens the window; anything else is ignored
    // without a message.
    if (subject && subject->GetObject() &&
        subject->GetObject()->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()))
    {
        VYROpenQueryWindow(occupant.get());
    }
    return 0;
}

int VYRLuaWindowGraph(lua_State* L)
{
    return _ScriptWindowCommand(L, kScriptGraphWindow, 0, 0, false);
}
