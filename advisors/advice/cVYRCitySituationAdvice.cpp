/*
 * Turns a script table into a mission record and answers questions about it. Load finds the
 * advice's entry, keeps a Lua reference to its table and fills the lists and flags;
 * ReadMissionTable then reads the remaining fields through that reference. Text, image and mood
 * getters store nothing: they push the table again on each call and restore the Lua stack before
 * returning. Texts come back in objects shared by all situation advices, so a returned text lasts
 * until the next call that uses the same object. Shutdown gives the reference up, after which
 * those lookups find no table.
 */
#include "advisors/advice/cVYRCitySituationAdvice.h"

#include "advisors/advice/VYRScriptValues.h"
#include "advisors/advice/cVYRAdviceContext.h"
#include "automata/cIVYRAutomaton.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "resdb/cVYRLocalizedString.h"
#include "script/KWScriptNumbers.h"
#include "script/VYRLuaUtilities.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLuaListReader.h"

#include <algorithm>

namespace
{
constexpr Uint32 kSituationTextType = 0x2026960b;
constexpr Uint32 kSituationTextGroup = 0x6a231ea4;
constexpr Uint32 kSituationCompanionText = 0x2c104d8c;
constexpr const char* kSituationCompanionGap = "&nbsp;<BR>&nbsp;";

struct sKindText
{
    Sint32 kind;
    Uint32 instance;
};
// A kind without a row here, such as 4, makes GetKindText return false.
constexpr sKindText kSituationKindTexts[] = {
    {1, 0x0c2bd5fb},
    {2, 0x2c2bd613},
    {3, 0x0c2bd605},
    {5, 0x8c2bd60a},
};

// The three text objects every situation advice shares; created on first use.
cVYRLocalizedString& _SharedKeyText()
{
    static cVYRLocalizedString text;
    return text;
}
// Kept apart from the key text, so a progress text survives a later request for a title or an
// outcome text.
cVYRLocalizedString& _SharedProgressText()
{
    static cVYRLocalizedString text;
    return text;
}
cVYRLocalizedString& _SharedMessageText()
{
    static cVYRLocalizedString text;
    return text;
}

// The script's text as the resource text it names, else as itself with its tokens expanded.
void _ResolveText(cVYRLocalizedString& out, const cPXString& script)
{
    // Type and group are put in place before the script text is parsed as a key. When nothing
    // loads under the resulting key, the text is taken literally, and only that path expands
    // tokens here.
    out.SetKey(cKWPersistResourceKey(kSituationTextType, kSituationTextGroup, 0));
    out.SetKeyFromText(script.c_str());
    if (out.Load(false, false))
        return;
    out = script.c_str();
    out.ExpandTokens(nullptr, false);
}

// Pushes the mission table; false, nothing pushed, without one.
bool _PushMissionTable(cIKWLuaState* lua, Sint32 ref)
{
    // A null state is accepted, so callers can pass the result of VYRGetAdviceLua unchecked.
    if (!lua || ref == cVYRAdvice::kNoLuaRef)
        return false;
    lua->GetRef(ref);
    if (lua->IsTable(-1))
        return true;
    // Whatever the reference gave is removed again, because callers return at once on false and do
    // not restore the stack themselves.
    lua->Pop(1);
    return false;
}

// The field's array entries as ids when it is a table, else a number appended; true when the
// field is present.
bool _ReadIdList(cIKWLuaState* lua, const char* key, int table, std::vector<Uint32>& out)
{
    if (!GetLuaTableField(lua, key, table))
        return false;
    if (lua->IsTable(-1))
        VYRLuaGetUintList(lua, out, -1);
    else if (lua->IsNumber(-1))
        out.push_back(KWTruncateToLow32(lua->ToNumber(-1)));
    // Only a present field leaves a value on the stack, so the pop belongs to this path and not to
    // the early return.
    lua->Pop(1);
    return true;
}

// The table at index as numbers into out, entry i at i - 1: the list takes the table's length
// when that is not 0, and nil entries keep what was there.
void _ReadNumberList(cIKWLuaState* lua, int index, std::vector<double>& out)
{
    if (!lua->IsTable(index))
        return;
    const int n = lua->GetN(index);
    // An empty table leaves the caller's defaults in place instead of shrinking the list to
    // nothing.
    if (n < 1)
        return;
    out.resize(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i)
    {
        lua->RawGetI(index, i);
        // An entry that is neither nil nor a number becomes 0, while a nil entry leaves the value
        // already in the list.
        if (!lua->IsNil(-1))
            out[static_cast<size_t>(i - 1)] = lua->IsNumber(-1) ? lua->ToNumber(-1) : 0.0;
        lua->Pop(1);
    }
}

// A truth value of Lua's own conversion: anything but nil and false.
bool _ReadFlag(cIKWLuaState* lua, const char* key, int table)
{
    if (!GetLuaTableField(lua, key, table))
        return false;
    // In Lua the number 0 is true, so a script that writes create_target = 0 still sets the flag;
    // it takes false or nil to leave it off.
    const bool on = lua->ToBoolean(-1);
    lua->Pop(1);
    return on;
}

} // namespace

cIKWUnknown* cVYRCitySituationAdvice::Create()
{
    // The cast chooses the path through cIVYRAdvice, as the class also derives from a second
    // interface.
    return static_cast<cIVYRAdvice*>(new cVYRCitySituationAdvice());
}

bool cVYRCitySituationAdvice::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRCitySituationAdviceIID)
        return cVYRAdvice::QueryInterface(iid, out);
    *out = static_cast<cIVYRCitySituationAdvice*>(this);
    // The pointer handed out carries its own reference, which the caller has to release.
    AddRef();
    return true;
}

cIVYRAdvice* cVYRCitySituationAdvice::GetAdvice() const
{
    // Returns this same object without adding a reference; the const_cast is needed because the
    // interface hands out a mutable advice from a const method.
    return const_cast<cVYRCitySituationAdvice*>(this);
}

// ---- Record

bool cVYRCitySituationAdvice::Load(Uint32 luaIndex)
{
    // The base result is kept and returned at the end, so the mission fields are still read when
    // the base load fails. A missing Lua state or entry returns false before that.
    const bool result = cVYRAdvice::Load(luaIndex);
    SetFlags(kAdviceFlagSituation, true);
    cIKWLuaState* lua = VYRGetAdviceLua();
    if (!lua)
        return false;
    const cVYRAdviceContext context(this);
    cKWLuaListReader entry(lua);
    if (!entry.Open("advices", luaIndex))
        return false;
    const int table = entry.GetTableIndex();
    // Ref takes the value off the top of the stack, so a copy is pushed and the entry's own slot
    // stays usable for the reads below.
    lua->PushValue(table);
    // A reload takes a new reference; the old one would only be lost.
    if (mMissionTableRef >= 0)
        lua->Unref(mMissionTableRef);
    mMissionTableRef = lua->Ref(true);

    _ReadIdList(lua, "automata_list", table, mAutomataList);
    _ReadIdList(lua, "target_list", table, mTargetList);
    if (GetLuaTableField(lua, "target_sequence", table))
    {
        // The flag records that the field is present, whatever it holds, so it can be set while
        // the list stays empty.
        mMissionFlags |= kVYRMissionTargetSequence;
        if (lua->IsTable(-1))
        {
            VYRLuaGetUintList(lua, mTargetSequence, -1);
            // Zeros in the table form are dropped: {5, 0, 9} becomes the sequence 5, 9.
            std::erase(mTargetSequence, 0u);
        }
        else if (lua->IsNumber(-1))
            mTargetSequence.push_back(KWTruncateToLow32(lua->ToNumber(-1)));
        lua->Pop(1);
    }
    if (_ReadFlag(lua, "create_target", table))
        mMissionFlags |= kVYRMissionCreateTarget;
    if (_ReadFlag(lua, "always_create_target", table))
        mMissionFlags |= kVYRMissionAlwaysCreateTarget;
    if (_ReadFlag(lua, "training_mission", table))
        mMissionFlags |= kVYRMissionTraining;
    // Must follow the Ref above, since it reaches the table through mMissionTableRef.
    ReadMissionTable();
    return result;
}

void cVYRCitySituationAdvice::ReadMissionTable()
{
    cIKWLuaState* lua = VYRGetAdviceLua();
    if (!lua || mMissionTableRef == kNoLuaRef)
        return;
    // Taken before the table is pushed, so the SetTop at the end removes the table and anything
    // left above it.
    const int top = lua->GetTop();
    if (!_PushMissionTable(lua, mMissionTableRef))
        return;
    // An absolute index, which stays right while the field helpers push and pop values above the
    // table.
    const int t = lua->GetTop();
    const auto number = [&](const char* key) { return VYRScriptNumberField(lua, key, t); };
    const auto real = [&](const char* key) { return VYRScriptToFloat(number(key)); };
    const auto integer = [&](const char* key) { return cKWLuaListReader::ClampToInt(number(key)); };

    mCondition = integer("condition");
    mTimeLimit = real("time_limit");
    mSuccessDistance = real("success_distance");
    mMinTargetDistance = real("min_target_distance");
    mMaxTargetDistance = real("max_target_distance");
    mSuccessTimeout = real("success_timeout");
    mDelayAfterDisabled = real("delay_after_disabled");
    mActiveRadius = real("active_radius");

    if (_ReadFlag(lua, "service_mission", t))
        mMissionFlags |= kVYRMissionService;
    if (_ReadFlag(lua, "use_lot_boundary", t))
        mMissionFlags |= kVYRMissionUseLotBoundary;
    if (_ReadFlag(lua, "mypell_mission", t))
        mMissionFlags |= kVYRMissionMyPell;
    // Read before evade_list, because it decides whether that list also marks the mission as an
    // evade mission.
    const bool pursuit = _ReadFlag(lua, "pursuit_mission", t);
    if (pursuit)
        mMissionFlags |= kVYRMissionPursuit;

    if (GetLuaTableField(lua, "evade_list", t))
    {
        // A pursuit mission may carry an evade list too: the list, distance and timeout are read
        // all the same, but the evade flag stays off.
        if (!pursuit)
            mMissionFlags |= kVYRMissionEvade;
        if (lua->IsTable(-1))
            VYRLuaGetUintList(lua, mEvadeList, -1);
        else
            mEvadeList.assign(1, KWTruncateToLow32(lua->ToNumber(-1)));
        lua->Pop(1);
        // Distance and timeout are read only alongside a list; without evade_list both keep their
        // former values.
        mEvadeDistance = real("evade_distance");
        mEvadeTimeout = real("evade_timeout");
    }

    // The type selects which coverage key is read. The fields of the other types are left as they
    // were, so a reader has to check the type before using one.
    mCoverageType = integer("coverage_type");
    switch (mCoverageType)
    {
        case 1:
            mCoverageZone = integer("coverage_zone");
            break;
        case 2:
            mCoverageLot = integer("coverage_lot");
            break;
        case 3:
            mCoverageNetwork = integer("coverage_network");
            break;
        case 4:
        {
            // Short or missing rectangles are filled with 0: {5, 6} shrinks the list to two
            // numbers, and the resize below makes it 5, 6, 0, 0. The same resize cuts a longer
            // table to its first four numbers.
            std::vector<double> rect(4, 0.0);
            if (GetLuaTableField(lua, "coverage_rect", t))
            {
                _ReadNumberList(lua, lua->GetTop(), rect);
                lua->Pop(1);
            }
            rect.resize(4, 0.0);
            for (int i = 0; i < 4; ++i)
                mCoverageRect[i] = VYRScriptToCell(rect[static_cast<size_t>(i)]);
            break;
        }
        case 7:
            mCoverageCells.clear();
            if (GetLuaTableField(lua, "coverage_cells", t))
            {
                // An absolute index is needed, as Next and the reads inside the loop push above
                // the table.
                const int cells = lua->GetTop();
                if (lua->IsTable(cells))
                {
                    // Next starts from a nil key. Each round leaves a key and a value on the
                    // stack, and the pop at the end of the round removes just the value, since the
                    // next call needs the key.
                    lua->PushNil();
                    while (lua->Next(cells) != 0)
                    {
                        std::vector<double> cell;
                        const int value = lua->GetTop();
                        if (lua->IsTable(value) && lua->GetN(value) >= 2)
                        {
                            // Both coordinates are checked before the cell is read, because
                            // _ReadNumberList would turn text into 0 and give a cell the script
                            // never named. {12, 30, 7} yields the cell made from 12 and 30; {12,
                            // "a"} is skipped.
                            lua->RawGetI(value, 1);
                            lua->RawGetI(value, 2);
                            const bool numbers = lua->IsNumber(-2) && lua->IsNumber(-1);
                            lua->Pop(2);
                            if (numbers)
                                _ReadNumberList(lua, value, cell);
                        }
                        if (cell.size() >= 2)
                            mCoverageCells.push_back(
                                {VYRScriptToCell(cell[0]), VYRScriptToCell(cell[1])});
                        lua->Pop(1);
                    }
                }
                // Drops the field itself, and so returns to the mission table on top.
                lua->SetTop(cells - 1);
            }
            break;
        default:
            break;
    }

    mCoverageCellsMin = integer("coverage_cells_min");
    mCoverageCellsMax = integer("coverage_cells_max");
    mCoverageSuccessCount = integer("coverage_success_count");
    // The script gives a percentage and the field holds a fraction: 75 becomes 0.75.
    mCoverageSuccessFraction = VYRScriptToFloat(number("coverage_success_pct") * 0.01);
    mEvilTwin = integer("evil_twin");
    mRewardGUID = integer("reward_guid");

    mSuccessAuraRadius = real("success_aura_radius");
    mSuccessAuraMagnitude = real("success_aura_magnitude");
    // Cleared first, so a key missing from the table cannot leave the effect of an earlier read
    // behind.
    mSuccessEffect.Clear();
    VYRLuaGetStringField(lua, "success_effect", mSuccessEffect, t);
    // A negative amount keeps its bits in the unsigned field; GetSuccessMoney turns them back into
    // a signed number.
    mSuccessMoney = static_cast<Uint32>(integer("success_money"));
    mFailureAuraRadius = real("failure_aura_radius");
    mFailureAuraMagnitude = real("failure_aura_magnitude");
    mFailureEffect.Clear();
    VYRLuaGetStringField(lua, "failure_effect", mFailureEffect, t);
    mFailureMoney = static_cast<Uint32>(integer("failure_money"));
    lua->SetTop(top);
}

bool cVYRCitySituationAdvice::Shutdown()
{
    cVYRAdvice::Shutdown();
    if (mMissionTableRef != kNoLuaRef)
    {
        // A negative reference stands for nothing in Lua's registry, so there is nothing to
        // release. When the Lua state is already gone, the number is simply forgotten.
        if (cIKWLuaState* lua = VYRGetAdviceLua(); lua && mMissionTableRef >= 0)
            lua->Unref(mMissionTableRef);
        // Marks the table as gone, so a second Shutdown does not release the same reference twice
        // and later text lookups return empty.
        mMissionTableRef = kNoLuaRef;
    }
    return true;
}

// ---- Mission

Float32 cVYRCitySituationAdvice::GetMaxTargetDistance() const
{
    // A limit of 0 or less means none was given, and the city's width takes its place: 256 cells
    // of size 16 give 4096. Without a city the result is 0.
    if (mMaxTargetDistance > 0.0f)
        return mMaxTargetDistance;
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<Float32>(city->GetCellCountX()) * city->GetCellSizeX() : 0.0f;
}

bool cVYRCitySituationAdvice::GetKindText(cIVYRSituationKindItem* item, cIKWString& out) const
{
    if (!item)
        return false;
    const Sint32 kind = item->GetKind();
    for (const sKindText& text : kSituationKindTexts)
    {
        if (text.kind != kind)
            continue;
        // The result of the load is not looked at, so true means that the kind has a text
        // assigned. On false, out is left untouched.
        cVYRLocalizedString::Load(out, kSituationTextGroup, text.instance, nullptr);
        return true;
    }
    return false;
}

bool cVYRCitySituationAdvice::GetSuccessAura(Float32& radius, Float32& magnitude) const
{
    // Both values are written even when the method returns false, which here means a radius of 0
    // or less.
    radius = mSuccessAuraRadius;
    magnitude = mSuccessAuraMagnitude;
    return radius > 0.0f;
}

bool cVYRCitySituationAdvice::GetSuccessEffect(cIKWString& out) const
{
    out.FromChar(mSuccessEffect.c_str());
    return !mSuccessEffect.IsEmpty();
}

bool cVYRCitySituationAdvice::GetSuccessMoney(Sint64& out) const
{
    // The cast to Sint32 must come before the widening: a stored -500 is 4294966796 as unsigned,
    // and widening that directly would give a huge gain instead of a loss.
    out = static_cast<Sint32>(mSuccessMoney);
    return out != 0;
}

bool cVYRCitySituationAdvice::GetFailureAura(Float32& radius, Float32& magnitude) const
{
    radius = mFailureAuraRadius;
    magnitude = mFailureAuraMagnitude;
    return radius > 0.0f;
}

bool cVYRCitySituationAdvice::GetFailureEffect(cIKWString& out) const
{
    out.FromChar(mFailureEffect.c_str());
    return !mFailureEffect.IsEmpty();
}

bool cVYRCitySituationAdvice::GetFailureMoney(Sint64& out) const
{
    // Goes through Sint32 for the same reason as the success money, so that negative amounts keep
    // their sign.
    out = static_cast<Sint32>(mFailureMoney);
    return out != 0;
}

bool cVYRCitySituationAdvice::IsListedAutomaton(cIVYRAutomaton* automaton) const
{
    if (!automaton)
        return false;
    const cIVYROccupant* occupant = automaton->GetOccupant();
    if (!occupant)
        return false;
    // One shared group is enough for a match, and an empty list matches nothing.
    return std::any_of(mAutomataList.begin(), mAutomataList.end(),
                       [occupant](Uint32 group) { return occupant->IsInGroup(group); });
}

bool cVYRCitySituationAdvice::HasListedGroup(const std::vector<Uint32>& groups) const
{
    // Compares ids alone, for callers that have a list of groups but no automaton at hand.
    for (Uint32 group : mAutomataList)
        if (std::find(groups.begin(), groups.end(), group) != groups.end())
            return true;
    return false;
}

// ---- Texts and images

const cIKWString& cVYRCitySituationAdvice::_KeyText(const char* key) const
{
    // One object serves every key and every situation advice: asking for the success text after
    // the title changes what the title pointer shows. A caller that needs two of these texts must
    // copy the first.
    cVYRLocalizedString& out = _SharedKeyText();
    // Emptied up front, so a missing table returns an empty text and not the one asked for last.
    out.Clear();
    cIKWLuaState* lua = VYRGetAdviceLua();
    const int top = lua ? lua->GetTop() : 0;
    if (!_PushMissionTable(lua, mMissionTableRef))
        return out;
    cPXString script;
    VYRLuaGetStringField(lua, key, script, lua->GetTop());
    _ResolveText(out, script);
    lua->SetTop(top);
    return out;
}

Uint32 cVYRCitySituationAdvice::_KeyInt(const char* key) const
{
    cIKWLuaState* lua = VYRGetAdviceLua();
    const int top = lua ? lua->GetTop() : 0;
    if (!_PushMissionTable(lua, mMissionTableRef))
        return 0;
    // An absent key and a stored 0 give the same result, which is why the image and mood getters
    // treat 0 as not set.
    const Uint32 value = KWTruncateToLow32(VYRScriptNumberField(lua, key, lua->GetTop()));
    lua->SetTop(top);
    return value;
}

cIKWString* cVYRCitySituationAdvice::GetTitle()
{
    return const_cast<cIKWString*>(&_KeyText("title"));
}

const cIKWString& cVYRCitySituationAdvice::GetSuccessText() const
{
    return _KeyText("success_text");
}

const cIKWString& cVYRCitySituationAdvice::GetFailureText() const
{
    return _KeyText("failure_text");
}

const cIKWString& cVYRCitySituationAdvice::GetRewardProgressText() const
{
    return _KeyText("reward_progress_text");
}

const cIKWString& cVYRCitySituationAdvice::GetRewardUnlockedText() const
{
    return _KeyText("reward_unlocked_text");
}

const cIKWString& cVYRCitySituationAdvice::GetProgressText(Uint16 n) const
{
    cVYRLocalizedString& out = _SharedProgressText();
    out.Clear();
    cIKWLuaState* lua = VYRGetAdviceLua();
    const int top = lua ? lua->GetTop() : 0;
    // Stages count from 1. Testing for 0 first returns before anything is pushed, and keeps n - 1u
    // below from wrapping round.
    if (n == 0 || !_PushMissionTable(lua, mMissionTableRef))
        return out;
    std::vector<cPXString> texts;
    if (GetLuaTableField(lua, "progress_text", lua->GetTop()))
        VYRLuaGetStringList(lua, texts, -1);
    size_t i = n - 1u;
    // A stage past the end falls back to the first text: with three texts, n = 2 picks the second
    // and n = 5 picks the first.
    if (i >= texts.size())
        i = 0;
    if (!texts.empty())
        _ResolveText(out, texts[i]);
    // Removes both the field and the mission table, whichever of them were pushed.
    lua->SetTop(top);
    return out;
}

Uint32 cVYRCitySituationAdvice::GetImage() const
{
    return _KeyInt("image");
}

Uint32 cVYRCitySituationAdvice::GetSuccessImage() const
{
    const Uint32 image = _KeyInt("success_image");
    return image ? image : GetImage();
}

Uint32 cVYRCitySituationAdvice::GetFailureImage() const
{
    const Uint32 image = _KeyInt("failure_image");
    return image ? image : GetImage();
}

Uint32 cVYRCitySituationAdvice::GetRewardUnlockedImage() const
{
    const Uint32 image = _KeyInt("reward_unlocked_image");
    // Falls back in two steps, first to the success image and through it to the general image.
    return image ? image : GetSuccessImage();
}

Uint32 cVYRCitySituationAdvice::GetSuccessMood() const
{
    const Uint32 mood = _KeyInt("success_mood");
    // The const_cast is there because GetMood is not a const method.
    return mood ? mood : static_cast<Uint32>(const_cast<cVYRCitySituationAdvice*>(this)->GetMood());
}

Uint32 cVYRCitySituationAdvice::GetFailureMood() const
{
    const Uint32 mood = _KeyInt("failure_mood");
    return mood ? mood : static_cast<Uint32>(const_cast<cVYRCitySituationAdvice*>(this)->GetMood());
}

cIKWString* cVYRCitySituationAdvice::GetMessage()
{
    // Copied at once, because the text sits in the object that other keys share and the twin's
    // trigger runs before the copy is used. Reading it through _KeyText also overwrites a title
    // returned earlier.
    const cPXString message(_KeyText("message").ToChar());
    cVYRLocalizedString& out = _SharedMessageText();
    out = message.c_str();
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    // A twin of 0 means none. The twin is looked up by GUID with this advice's own advisor, so one
    // that belongs to another advisor is not found here.
    cIVYRAdvisor* advisor = mEvilTwin != 0 && system
                                ? system->GetAdvisor(static_cast<Sint32>(GetAdvisorID()))
                                : nullptr;
    cIVYRAdvice* twin =
        advisor ? advisor->FindAdviceByGUID(static_cast<Uint32>(mEvilTwin)) : nullptr;
    // The companion text is added only while the twin's trigger holds, so asking for the message
    // evaluates that trigger each time.
    if (twin && twin->EvaluateTrigger())
    {
        cVYRLocalizedString format(kSituationTextGroup, kSituationCompanionText, false);
        cVYRLocalizedString companion;
        // The format comes from a text resource. Sprintf gets exactly one integer, and a text with
        // other conversions would read arguments that were never passed, so such a text is used as
        // it stands.
        if (VYRIsSingleIntFormat(format.c_str()))
            companion.Sprintf(format.c_str(), mEvilTwin);
        else
            companion = format.c_str();
        companion.ExpandTokens(nullptr, false);
        cPXString joined(message);
        joined.Append(kSituationCompanionGap);
        joined.Append(companion.c_str());
        out = joined.c_str();
    }
    return &out;
}
