/*
 * Binds an entry of the Lua table "advices" to a record the advisor system can test, show and
 * save. Load reads the fields and compiles the trigger expression into a referenced Lua function,
 * which EvaluateTrigger later runs. Setting the shown flag through SetFlags brings stale text up
 * to date and puts the view tags in place; clearing it removes them. Triggers, text updates and
 * RunScript all work with the advice on the context stack, so code they reach can ask which advice
 * is current. Neither trigger nor texts are saved, so a record filled by Read needs a Load before
 * it can fire by its trigger.
 */
#include "advisors/advice/cVYRAdvice.h"

#include "advisors/advice/VYRAdviceText.h"
#include "advisors/advice/cVYRAdviceContext.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/VYRStreamHelpers.h"
#include "script/VYRLuaUtilities.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLuaListReader.h"
#include "util/PXText.h"

#include <cstdio>
#include <string>

namespace
{
constexpr Uint32 kAdviceTextType = 0x2026960b;
constexpr Uint32 kAdviceTextGroup = 0x6a231ea4;
// The type tags of Lua's LUA_TBOOLEAN and LUA_TNUMBER, compared in GetTrigger.
constexpr int kAdviceLuaBoolean = 1;
constexpr int kAdviceLuaNumber = 3;
constexpr Sint32 kAdviceCodePage = 1252;

// Counts every record made while the program runs, so the first gets 1.
Uint32 sAdviceSerials = 0;

bool _AdviceDebugMode()
{
    const cIVYRApp* app = VYRGetCachedApp();
    return app && app->IsDebugMode();
}
} // namespace

cVYRAdvice::cVYRAdvice() : mSerial(++sAdviceSerials)
{
    mTitle.SetKey(cKWPersistResourceKey(kAdviceTextType, kAdviceTextGroup, 0));
    mMessage.SetKey(cKWPersistResourceKey(kAdviceTextType, kAdviceTextGroup, 0));
}

cVYRAdvice::~cVYRAdvice() = default;

cIKWUnknown* cVYRAdvice::Create()
{
    // The cast picks one of the two interface bases, as a direct conversion to cIKWUnknown would
    // be ambiguous.
    return static_cast<cIVYRAdvice*>(new cVYRAdvice());
}

bool cVYRAdvice::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRAdviceIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRAdvice*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAdvice::Release()
{
    // A count of 0 or 1 deletes, so a fresh object from Create can be dropped by a single Release.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cVYRAdvice::Load(Uint32 luaIndex)
{
    // The index is kept even when the load fails below; Clone and UpdateText use it to find the
    // entry again.
    mLuaIndex = luaIndex;
    if (luaIndex == 0)
        return false;
    cIKWLuaState* lua = VYRGetAdviceLua();
    cKWLuaListReader entry(lua);
    if (!entry.Open("advices", luaIndex))
        return false;
    const Uint32 guid = entry.GetUint("guid");
    // Once a record has a guid, it accepts an entry with the same guid only. A saved record whose
    // index now leads to another advice is refused rather than given foreign content.
    if (mGuid != 0 && guid != mGuid)
        return false;
    mGuid = guid;
    mPriority = entry.GetClampedInt("priority");
    mMood = entry.GetClampedInt("mood");
    mFrequency = entry.GetClampedInt("frequency");
    mTimeout = entry.GetClampedInt("timeout");

    const bool debug = _AdviceDebugMode();
    if (debug)
        mTriggerText = "_atrg_=(";
    cPXString trigger = entry.GetString("trigger");
    // An entry without a trigger gets the expression 0, which GetTrigger counts as false.
    if (trigger.IsEmpty())
        trigger = "0";
    cPXString chunk;
    // The expression is wrapped in a function so it compiles once and runs at each evaluation. A
    // trigger "a > 5" becomes "_atrg_ = function () return (a > 5); end". The global name is
    // shared by all advices, hence the reference taken right after.
    chunk.Sprintf("%s = function () return (%s); end", "_atrg_", trigger.c_str());
    if (lua->DoString(chunk.c_str()) == 0)
    {
        lua->GetGlobal("_atrg_");
        if (lua->IsFunction(-1))
        {
            // The old function is released first; otherwise each reload would leave one more held
            // by Lua.
            if (mTriggerRef >= 0)
                lua->Unref(mTriggerRef);
            mTriggerRef = lua->Ref(true);
        }
        else
            lua->Pop(1);
    }
    if (debug)
    {
        mTriggerText.Append(trigger.c_str());
        mTriggerText.Append(")");
    }

    SetFlags(kAdviceFlagOnce, entry.GetNumber("once") != 0.0);
    SetFlags(kAdviceFlagNewsOnly, entry.GetNumber("news_only") != 0.0);
    mEvent = entry.GetUint("event");
    SetFlags(kAdviceFlagEvent, mEvent != 0);
    mCommand = entry.GetUint("command");
    SetFlags(kAdviceFlagPersist, entry.GetNumber("persist") != 0.0);
    SetFlags(kAdviceFlagNoTimeout, entry.GetNumber("no_timeout") != 0.0);
    // A class id in the script that differs from this object's class marks the record stale, but
    // the load goes on.
    if (entry.GetUint("class_id") != GetClassID())
        SetFlags(kAdviceFlagStale, true);

    if (GetLuaTableField(lua, "effects", entry.GetTableIndex()))
    {
        if (lua->IsTable(-1))
        {
            std::list<Sint32> ids;
            // The table was just pushed, so GetTop is its absolute index.
            VYRLuaCollectNumbers(lua, ids, lua->GetTop());
            mEffects.clear();
            for (Sint32 id : ids)
                mEffects.push_back(static_cast<Uint32>(id));
        }
        else if (lua->IsNumber(-1))
            mEffects.push_back(lua->ToUint(-1));
        lua->Pop(1);
    }

    const cPXString message = entry.GetString("message");
    const cPXString title = entry.GetString("title");
    mMessage.SetKeyFromText(message.c_str());
    mTitle.SetKeyFromText(title.c_str());
    SetFlags(kAdviceFlagNoText, message.IsEmpty() && title.IsEmpty());

    SetFlags(kAdviceFlagTextDirty, true);
    // The first Load after Read skips the refresh and leaves the text dirty. It is then rebuilt by
    // the next UpdateText, such as when the shown flag is set again.
    if (IsShown() && !mbJustLoaded)
        UpdateText();
    mbJustLoaded = false;
    // The list is rebuilt on each load, so a subclass has to call AddTextField after this
    // function, not before. With no text at all it stays empty and UpdateText has nothing to do.
    mTextFields.clear();
    if (!HasFlags(kAdviceFlagNoText))
    {
        mTextFields.emplace_back("message", &mMessage);
        mTextFields.emplace_back("title", &mTitle);
    }
    return true;
}

// Besides a reload, this is the one place that releases the trigger. It has to run while the
// advisor system exists, since the Lua state is reached through it. Resetting the reference makes
// a second call do nothing.
bool cVYRAdvice::Shutdown()
{
    if (mTriggerRef != kNoLuaRef && VYRGetAdvisorSystem())
    {
        if (cIKWLuaState* lua = VYRGetAdviceLua(); lua && mTriggerRef >= 0)
            lua->Unref(mTriggerRef);
        mTriggerRef = kNoLuaRef;
    }
    return true;
}

// The copy is made through the class registry with the virtual GetClassID, so a subclass yields
// its own kind. Its content is loaded from the script entry, not copied: flags set at run time
// stay behind, and the copy has its own serial. Only the advisor id and a clone of the subject are
// carried over.
bool cVYRAdvice::Clone(cIVYRAdvice** out)
{
    if (mLuaIndex == 0 || !out)
        return false;
    *out = nullptr;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIVYRAdvice> copy;
    if (!com || !com->GetClassObject(GetClassID(), kVYRAdviceIID, copy.AsPPVoid()) || !copy)
        return false;
    if (!copy->Load(mLuaIndex))
        return false;
    copy->SetAdvisorID(GetAdvisorID());
    cKWRefPtr<cIVYRAdviceSubject> subject;
    if (mpSubject && (!mpSubject->Clone(subject.AsOutParam()) || !subject))
        return false;
    copy->SetSubject(subject.get());
    *out = copy.get();
    // This count belongs to the caller; the local pointer gives up its own on return.
    copy->AddRef();
    return true;
}

bool cVYRAdvice::EvaluateTrigger()
{
    // A forced advice passes without running its trigger, and even without text.
    if (HasFlags(kAdviceFlagForced))
        return true;
    // The trigger runs before the text check, so whatever its script does happens for textless
    // advices too.
    return GetTrigger() && !HasFlags(kAdviceFlagNoText);
}

// Booleans count as they are and numbers as true unless 0, unlike in Lua, where 0 is true. Any
// other result, nil or a string for instance, is false without an error being logged.
bool cVYRAdvice::GetTrigger()
{
    const cVYRAdviceContext context(this);
    cIKWLuaState* lua = VYRGetAdviceLua();
    if (mTriggerRef == kNoLuaRef || !lua)
        return false;
    const int top = lua->GetTop();
    lua->GetRef(mTriggerRef);
    bool result = false;
    bool ran = false;
    if (lua->IsFunction(-1) && lua->PCall(0, 1) == 0)
    {
        ran = true;
        const int type = lua->Type(-1);
        if (type == kAdviceLuaBoolean)
            result = lua->ToBoolean(-1);
        else if (type == kAdviceLuaNumber)
            result = lua->ToNumber(-1) != 0.0;
    }
    // Drops whatever is left above the old top, be it a result, an error message or a value that
    // was no function.
    lua->SetTop(top);
    if (!ran)
        KWLogError("cVYRAdvice::GetTrigger() -- error while executing a trigger script.\n"
                   " Script GUID %0X.",
                   mGuid);
    return result;
}

bool cVYRAdvice::UpdateText()
{
    if (mTextFields.empty())
        return true;
    const cVYRAdviceContext context(this);
    cKWLuaListReader entry(VYRGetAdviceLua());
    if (entry.Open("advices", mLuaIndex))
    {
        for (const auto& [name, text] : mTextFields)
        {
            std::string decoded;
            // Decoding comes before the key is parsed, so a key written with escapes is still
            // recognized.
            DecodePercentEscapes(entry.GetString(name).str(), decoded);
            text->SetKeyFromText(decoded.c_str());
            if (!text->Load(false, false))
            {
                // A text that can't be loaded is shown behind a marker, which makes the bad key or
                // literal visible in the game.
                const cPXString missing("***_NOT_IN_TEXT_DATABASE_*** " + decoded);
                PXStringToUTF8(missing, kAdviceCodePage, *text);
            }
            // Tokens are expanded while the advice is on the context stack; handlers such as
            // NeighborDealTokenHandler find their advice there.
            text->ExpandTokens(nullptr, true);
            cKWPersistResourceKey key;
            text->GetKey(key);
            // For text instance 42 and guid 16, "Hello" becomes "=text@0000002A= Hello
            // =adv@00000010=".
            if (HasFlags(kAdviceFlagShowIDs) && key.instance != 0)
            {
                cPXString shown;
                shown.Sprintf("=text@%08X= %s =adv@%08X=", key.instance, text->c_str(), GetGUID());
                *text = shown.c_str();
            }
        }
    }
    entry.Close();
    SetFlags(kAdviceFlagTextDirty, false);
    return true;
}

Uint32 cVYRAdvice::GetTitleTextID()
{
    cKWPersistResourceKey key;
    mTitle.GetKey(key);
    return key.instance;
}

Uint32 cVYRAdvice::GetMessageTextID()
{
    cKWPersistResourceKey key;
    mMessage.GetKey(key);
    return key.instance;
}

// The flags change before ApplyEffects, which reads the shown state to choose between adding and
// removing. Comparing with the old flags applies the effects only on a real change, so showing a
// shown advice doesn't add its tags twice.
bool cVYRAdvice::SetFlags(Uint32 mask, bool on)
{
    const Uint32 old = mFlags;
    if (!on)
    {
        mFlags &= ~mask;
        if (mask & kAdviceFlagShown)
        {
            SetFlags(kAdviceFlagTextDirty, true);
            if (old & kAdviceFlagShown)
                ApplyEffects();
        }
    }
    else
    {
        mFlags |= mask;
        if (mask & kAdviceFlagShown)
        {
            if (mFlags & kAdviceFlagTextDirty)
                UpdateText();
            if (!(old & kAdviceFlagShown))
                ApplyEffects();
        }
    }
    // Switching the ids on or off alters the text itself, so it has to be rebuilt either way.
    if (mask & kAdviceFlagShowIDs)
        mFlags |= kAdviceFlagTextDirty;
    return true;
}

void cVYRAdvice::ApplyEffects()
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    if (mEffects.empty() || !view)
        return;
    const bool shown = IsShown();
    for (Uint32 id : mEffects)
    {
        if (shown)
            view->AddViewTag(id);
        else
            view->RemoveViewTag(id);
    }
}

bool cVYRAdvice::RunScript(cIKWString* text)
{
    cIKWLuaState* lua = VYRGetAdviceLua();
    // Scripts run only while the advice is shown and not dismissed; otherwise the call still
    // reports success.
    if (!text || !lua || HasFlags(kAdviceFlagDismissed) || !HasFlags(kAdviceFlagShown))
        return true;
    const cVYRAdviceContext context(this);
    lua->DoBuffer(text->ToChar(), text->Strlen(), text->ToChar());
    return true;
}

bool cVYRAdvice::SetSubject(cIVYRAdviceSubject* subject)
{
    // Tokens may draw on the subject, so the old text no longer fits. It isn't rebuilt here.
    mFlags |= kAdviceFlagTextDirty;
    mpSubject = subject;
    return true;
}

// The eight numbers after the version must keep the order in which Read fills fields[0] to
// fields[7].
bool cVYRAdvice::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    stream.WriteSint32(static_cast<Sint32>(mLuaIndex));
    stream.WriteSint32(static_cast<Sint32>(mGuid));
    stream.WriteSint32(static_cast<Sint32>(mFlags));
    stream.WriteSint32(static_cast<Sint32>(mAdvisorID));
    stream.WriteSint32(mPriority);
    stream.WriteSint32(mFrequency);
    stream.WriteSint32(mTimeout);
    stream.WriteSint32(mMood);
    stream.WriteSint32(static_cast<Sint32>(mEffects.size()));
    for (Uint32 id : mEffects)
        stream.WriteSint32(static_cast<Sint32>(id));
    VYRWriteObjectRef(stream, mpSubject.get());
    return stream.IsOK();
}

bool cVYRAdvice::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version < 1 || version > kVersion)
        return false;
    // Everything goes into locals first, so a damaged record changes nothing.
    Sint32 fields[8] = {};
    for (Sint32& field : fields)
        if (!stream.ReadSint32(&field))
            return false;
    std::list<Uint32> effects;
    // Records of versions 1 to 3 hold no effects; there the subject follows the eight numbers
    // directly.
    if (version > 3)
    {
        Sint32 count = 0;
        if (!stream.ReadSint32(&count) || count < 0)
            return false;
        // The count is only trusted as far as the stream delivers.
        for (Sint32 i = 0; i < count; ++i)
        {
            Sint32 id = 0;
            if (!stream.ReadSint32(&id))
                return false;
            effects.push_back(static_cast<Uint32>(id));
        }
    }
    cKWRefPtr<cIVYRAdviceSubject> subject;
    if (!VYRReadObjectRef(stream, kVYRAdviceSubjectIID, subject.AsPPVoid(), false) ||
        !stream.IsOK())
        return false;
    mLuaIndex = static_cast<Uint32>(fields[0]);
    mGuid = static_cast<Uint32>(fields[1]);
    mFlags = static_cast<Uint32>(fields[2]);
    mAdvisorID = static_cast<Uint32>(fields[3]);
    mPriority = fields[4];
    mFrequency = fields[5];
    mTimeout = fields[6];
    mMood = fields[7];
    mEffects.splice(mEffects.end(), effects);
    mpSubject = subject;
    mFlags |= kAdviceFlagTextDirty;
    mbJustLoaded = true;
    return true;
}
