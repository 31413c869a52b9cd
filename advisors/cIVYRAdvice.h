/*
 * Declares the abstract interface and state bits through which advisors handle one advice, without
 * any implementation here. Load ties the object to a script entry by index, and the trigger, text
 * and script calls work on that advice. Its state is read and changed as masks through HasFlags
 * and SetFlags.
 */
#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIVYRAdviceSubject;
class cPXString;

constexpr Uint32 kVYRAdviceCID = 0x8a09f5f4;
constexpr Uint32 kVYRAdviceIID = 0x8a09f5f5;

// Each value is a single bit, so masks combine with OR; HasFlags(0x000A) needs both Shown and
// Dismissed set, not either one.
enum : Uint32
{
    kAdviceFlagNewsOnly = 0x0001,
    kAdviceFlagShown = 0x0002,
    kAdviceFlagOnce = 0x0004,
    kAdviceFlagDismissed = 0x0008,
    kAdviceFlagTextDirty = 0x0010,
    kAdviceFlagRead = 0x0020,
    kAdviceFlagEvent = 0x0040,
    kAdviceFlagNoText = 0x0080,
    kAdviceFlagPersist = 0x0100,
    kAdviceFlagShowIDs = 0x0200,
    kAdviceFlagForced = 0x0400,
    kAdviceFlagStale = 0x0800,
    kAdviceFlagReward = 0x1000,
    kAdviceFlagSituation = 0x2000,
    kAdviceFlagNoTimeout = 0x8000,
};

// One piece of advice or news, bound to an entry of the scripts' list "advices".
class cIVYRAdvice : public cIKWUnknown
{
public:
    virtual bool Load(Uint32 luaIndex) = 0;
    virtual bool Shutdown() = 0;
    virtual bool Clone(cIVYRAdvice** out) = 0;
    virtual Sint32 GetMood() = 0;
    // Lower values list first. The active advice map calls this during its comparisons, so the
    // result must not change while the advice is a key there, or lookups can miss it.
    virtual Sint32 GetPriority() = 0;
    virtual bool EvaluateTrigger() = 0;
    virtual cPXString& GetTriggerText() = 0;
    virtual Uint32 GetGUID() = 0;
    virtual Uint32 GetAdvisorID() = 0;
    virtual Uint32 SetAdvisorID(Uint32 id) = 0;
    virtual Uint32 GetSerial() = 0;
    virtual bool SetFlags(Uint32 mask, bool on) = 0;
    // Every bit of the mask.
    virtual bool HasFlags(Uint32 mask) = 0;
    virtual Sint32 GetFrequency() = 0;
    virtual Sint32 GetTimeout() = 0;
    virtual cIKWString* GetTitle() = 0;
    virtual Uint32 GetTitleTextID() = 0;
    virtual cIKWString* GetMessage() = 0;
    virtual Uint32 GetMessageTextID() = 0;
    // Runs only while shown and not dismissed.
    virtual bool RunScript(cIKWString* text) = 0;
    virtual void ApplyEffects() = 0;
    virtual bool SetSubject(cIVYRAdviceSubject* subject) = 0;
    // Without a reference.
    virtual cIVYRAdviceSubject* GetSubject() = 0;
    virtual Uint32 GetEvent() = 0;
    virtual Uint32 GetCommand() = 0;
    virtual bool RefreshText() = 0;
    virtual bool IsShown() = 0;
    virtual bool UpdateText() = 0;
};
