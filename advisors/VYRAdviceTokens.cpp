/*
 * Turns one token of an advice text into the text that replaces it. ExpandAdviceToken trims the
 * token and tries the fixed names first; only a name outside that list goes to Lua as an
 * expression, whose numeric result is formatted by a one-letter prefix. A known name whose data is
 * missing is not retried as Lua: it ends, like a failed expression, in the unknown-token text.
 * Named tokens read the advisor system's context advice or the situation manager, so the result
 * depends on which advice is current at the call.
 */
#include "advisors/VYRAdviceTokens.h"

#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRCitySituationAdvice.h"
#include "automata/cIVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "script/cIKWLuaState.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "util/cPXDate.h"
#include "util/cPXString.h"
#include "util/cPXTime.h"

#include <cmath>
#include <cstdint>

namespace
{
// Type codes as Lua numbers them; _TokenExpression compares the result of Type with these.
constexpr int kTokenLuaNumber = 3;
constexpr int kTokenLuaString = 4;
constexpr int kTokenLuaUserData = 7;
// The section sign, in UTF-8.
constexpr const char* kTokenCurrency = "\xC2\xA7";
// The advisor's name fits one line of this font and width.
constexpr Uint32 kTokenAdvisorFont = 0x68963c4c;
constexpr Sint32 kTokenAdvisorWidth = 200;
constexpr Uint32 kTokenEllipsisText = 0x5377be31;

enum class eTokenKind
{
    kGrouped,
    kPlain,
    kMoney,
    kDate,
    kTime,
    kPercent,
};

// Truncated toward zero; NaN gives 0 and values beyond the range its ends.
Sint64 _TokenToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // As a double this constant rounds up to 2^63, one past the largest Sint64, so the test must
    // be >= to keep that value away from the cast, which would be undefined for it.
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<Sint64>(value);
}

cIKWLanguage* _TokenLanguage()
{
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    return languages ? languages->GetLanguageSettings(0) : nullptr;
}

bool _TokenMoney(Sint64 amount, cPXString& out)
{
    cIKWLanguage* language = _TokenLanguage();
    return language && language->FormatMoney(amount, out, cPXString(kTokenCurrency));
}

bool _TokenFormat(eTokenKind kind, Sint64 v, cPXString& out)
{
    cIKWLanguage* language = _TokenLanguage();
    switch (kind)
    {
        case eTokenKind::kPlain:
            // Keeps the low 32 bits and prints them as signed, so 4294967295 comes out as -1.
            out.Sprintf("%i", static_cast<Sint32>(static_cast<Uint32>(v)));
            return true;
        case eTokenKind::kMoney:
            return _TokenMoney(v, out);
        case eTokenKind::kDate:
        {
            // The value is a day number, narrowed to 32 bits before the date is split into month,
            // day and year.
            const cPXDate date(static_cast<Uint32>(v));
            return language && language->FormatDate(date.GetMonth(), date.GetDay(),
                                                    static_cast<Sint32>(date.GetYear()), out);
        }
        case eTokenKind::kTime:
        {
            const cPXTime time(static_cast<Uint32>(v));
            // Hour and minute come from cPXTime, the seconds from the value itself: 3725 leaves 5.
            return language && language->FormatTime(static_cast<Sint32>(time.GetHour()),
                                                    static_cast<Sint32>(time.GetMinute()),
                                                    static_cast<Sint32>(v % 60), out, 0);
        }
        case eTokenKind::kPercent:
            if (!language || !language->FormatInteger(v, out))
                return false;
            out.Append("%");
            return true;
        case eTokenKind::kGrouped:
            break;
    }
    return language && language->FormatInteger(v, out);
}

// The letter before the '@' picks the format, in either case. A letter not listed is no error; it
// falls back to the grouped integer.
eTokenKind _TokenKindOf(char letter)
{
    switch (letter)
    {
        case 'S':
        case 's':
            return eTokenKind::kPlain;
        case 'M':
        case 'm':
            return eTokenKind::kMoney;
        case 'D':
        case 'd':
            return eTokenKind::kDate;
        case 'T':
        case 't':
            return eTokenKind::kTime;
        case 'P':
        case 'p':
            return eTokenKind::kPercent;
        default:
            return eTokenKind::kGrouped;
    }
}

bool _TokenExpression(cIVYRAdvisorSystem& system, const cPXString& t, cPXString& out)
{
    eTokenKind kind = eTokenKind::kGrouped;
    cPXString expression(t);
    // A prefix counts only when '@' is the second character: "m@a+b" becomes kind money and
    // expression "a+b", while "a+b" stays whole and prints as a grouped integer.
    if (t.Strlen() > 1 && t.c_str()[1] == '@')
    {
        kind = _TokenKindOf(t.c_str()[0]);
        expression = cPXString(t.c_str() + 2);
    }
    cIKWLuaState* lua = system.GetLuaState();
    if (!lua)
        return false;
    const int top = lua->GetTop();
    cPXString chunk;
    // A Lua chunk leaves no value behind by itself, so the expression is assigned to a global that
    // is read back below. Each token overwrites that global.
    chunk.Sprintf("_dasd_=(%s)", expression.c_str());
    // Game data's own script text: running it is what the token is for.
    if (lua->DoString(chunk.c_str()) != 0)
    {
        lua->SetTop(top);
        return false;
    }
    // Drops whatever the chunk left on the stack, so that index -1 is surely the global pushed
    // next.
    lua->SetTop(top);
    lua->GetGlobal("_dasd_");
    bool handled = false;
    const int type = lua->Type(-1);
    if (type == kTokenLuaNumber)
        handled = _TokenFormat(kind, _TokenToInt64(lua->ToNumber(-1)), out);
    else if (type == kTokenLuaUserData)
    {
        // The tag has to match before the cast below, since a userdata's raw pointer says nothing
        // about its type. A mismatch or a null pointer leaves the token unhandled.
        if (lua->GetTag(-1) == system.GetLuaTag(1))
        {
            if (auto* text = static_cast<cIKWUnknown*>(lua->ToTaggedPointer(-1)))
            {
                // Game objects of that tag that reach a text are the string objects.
                out = *static_cast<cIKWString*>(text);
                handled = true;
            }
        }
    }
    else if (type == kTokenLuaString)
    {
        // Strings are taken as they are; a format prefix affects numbers only. Other types, such
        // as nil for an undefined variable, stay unhandled.
        out = lua->ToString(-1);
        handled = true;
    }
    lua->SetTop(top);
    return handled;
}

cIVYRCitySituationManager* _TokenSituations()
{
    return VYRGetCity() ? VYRGetCachedCitySubsystemAs<cIVYRCitySituationManager>(
                              kVYRSubsystemCitySituationManager)
                        : nullptr;
}

// The named tokens; false for a name it does not know (known names set named).
bool _TokenNamed(cIVYRAdvisorSystem& system, const cPXString& t, cPXString& out, bool& named)
{
    // Set before any lookup, so that a known name that fails further down still counts as named
    // and is not run as Lua.
    named = true;
    cIVYRAdvice* advice = system.GetContextAdvice();
    if (t.IsEqual("link_id", false) || t.IsEqual("sit_link_id", false))
    {
        // Eight hex digits each for advisor and serial: advisor 0x17 with serial 5 ends in
        // 0000001700000005. Without a context advice both halves are zero and the token still
        // succeeds.
        out.Sprintf("vyr://advice/%08x%08x", advice ? advice->GetAdvisorID() : 0u,
                    advice ? advice->GetSerial() : 0u);
        return true;
    }
    if (t.IsEqual("advisor", false))
    {
        cIVYRAdvisor* advisor =
            advice ? system.GetAdvisor(static_cast<Sint32>(advice->GetAdvisorID())) : nullptr;
        if (!advisor)
            return false;
        out = advisor->GetName();
        // A name too long for its place in the advice ends in the builder's ellipsis.
        cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
        // Without a builder or the font, the full name is used uncut.
        if (cIKWFont* font = builder ? builder->GetFontStyle(kTokenAdvisorFont) : nullptr)
        {
            cPXString ellipsis("...");
            if (const cIKWString* own = builder->GetText(kTokenEllipsisText))
                ellipsis.Copy(*own);
            font->EllipsizeText(out, ellipsis,
                                KWRect{0, 0, kTokenAdvisorWidth, font->GetLineHeight()}, false);
        }
        return true;
    }
    if (t.IsEqual("building_initial_cost", false) || t.IsEqual("building_monthly_cost", false))
    {
        cIVYRAdviceSubject* subject = advice ? advice->GetSubject() : nullptr;
        if (!subject)
            return false;
        const Uint32 amount =
            t.IsEqual("building_initial_cost", false) ? subject->GetValue1() : subject->GetValue2();
        return _TokenMoney(amount, out);
    }
    // The position in this table is the case number in the switch below, so an entry moved or
    // inserted here must be matched there, and the loop's bound of 8 with it.
    static const char* const kMissionTokens[] = {
        "mission_target",        "num_targets",           "cur_target_index",
        "num_targets_remaining", "mission_mayor_rating",  "mission_failure_mayor_rating",
        "mission_money",         "mission_failure_money",
    };
    int which = -1;
    for (int i = 0; i < 8; ++i)
        if (t.IsEqual(kMissionTokens[i], false))
            which = i;
    if (which < 0)
    {
        // Not a name of this list: ExpandAdviceToken then tries the token as a Lua expression.
        named = false;
        return false;
    }
    cIVYRCitySituationManager* manager = _TokenSituations();
    if (!manager)
        return false;
    cIVYRCitySituationAdvice* mission = manager->GetCurrentMission();
    Float32 radius = 0.0f;
    Float32 magnitude = 0.0f;
    switch (which)
    {
        case 0:
            manager->GetCurrentTargetName(out);
            return true;
        case 1:
            out.Sprintf("%d", manager->GetTargetCount());
            return true;
        case 2:
            // The index counts from zero and the text from one, so index 0 prints 1. The addition
            // is done unsigned because signed overflow would be undefined.
            out.Sprintf("%d", static_cast<Sint32>(
                                  static_cast<Uint32>(manager->GetCurrentTargetIndex()) + 1u));
            return true;
        case 3:
            out.Sprintf("%d", manager->GetRemainingTargetCount());
            return true;
        case 4:
            manager->GetSuccessAura(radius, magnitude);
            // The plus flag prints a sign for gains too: 5 gives "+5". The radius is fetched only
            // because the call returns both.
            out.Sprintf("%+.0f", static_cast<double>(magnitude));
            return true;
        case 5:
            if (!mission)
                return false;
            mission->GetFailureAura(radius, magnitude);
            out.Sprintf("%+.0f", static_cast<double>(magnitude));
            return true;
        case 6:
            // The format takes an int, so the 64-bit amount is narrowed to its low 32 bits; 5000
            // prints "+5000".
            out.Sprintf("%+d",
                        static_cast<Sint32>(static_cast<Uint64>(manager->GetSuccessMoney())));
            return true;
        default:
        {
            // The failure figures come from the mission itself, not the manager, so they need a
            // current mission.
            if (!mission)
                return false;
            Sint64 money = 0;
            mission->GetFailureMoney(money);
            out.Sprintf("%+d", static_cast<Sint32>(static_cast<Uint64>(money)));
            return true;
        }
    }
}
} // namespace

bool ExpandAdviceToken(const cIKWString& token, cPXString& out, void* context)
{
    cPXString t(token);
    t.Trim();
    auto* system = static_cast<cIVYRAdvisorSystem*>(context);
    bool handled = false;
    if (system)
    {
        bool named = false;
        handled = _TokenNamed(*system, t, out, named);
        if (!named)
            handled = _TokenExpression(*system, t, out);
    }
    // Overwrites anything a failed attempt left in out. The doubled percent signs print one each,
    // so " foo " gives "%UNKNOWN TOKEN --foo--%".
    if (!handled)
        out.Sprintf("%%UNKNOWN TOKEN --%s--%%", t.c_str());
    return handled;
}
