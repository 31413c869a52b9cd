#pragma once

#include "advisors/cIVYRAdvice.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/cVYRLocalizedString.h"
#include "util/cKWRefPtr.h"

#include <list>
#include <utility>

class cIKWLuaState;
class cKWLuaListReader;

// An advice record: the scripts' entry advices[luaIndex] gives its content each time it loads;
// only its identity, flags, timing, effects and subject are saved. Subclasses keep the interface
// and replace the class id and what they read.
class cVYRAdvice : public cIVYRAdvice, public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 4;
    static constexpr int kNoLuaRef = -2;

    cVYRAdvice();
    ~cVYRAdvice() override;
    cVYRAdvice(const cVYRAdvice&) = delete;
    cVYRAdvice& operator=(const cVYRAdvice&) = delete;

    // Count 0, for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Load(Uint32 luaIndex) override;
    bool Shutdown() override;
    bool Clone(cIVYRAdvice** out) override;
    Sint32 GetMood() override { return mMood; }
    Sint32 GetPriority() override { return mPriority; }
    bool EvaluateTrigger() override;
    cPXString& GetTriggerText() override { return mTriggerText; }
    Uint32 GetGUID() override { return mGuid; }
    Uint32 GetAdvisorID() override { return mAdvisorID; }
    Uint32 SetAdvisorID(Uint32 id) override { return mAdvisorID = id; }
    Uint32 GetSerial() override { return mSerial; }
    bool SetFlags(Uint32 mask, bool on) override;
    bool HasFlags(Uint32 mask) override { return (mFlags & mask) == mask; }
    Sint32 GetFrequency() override { return mFrequency; }
    Sint32 GetTimeout() override { return mTimeout; }
    cIKWString* GetTitle() override { return &mTitle; }
    Uint32 GetTitleTextID() override;
    cIKWString* GetMessage() override { return &mMessage; }
    Uint32 GetMessageTextID() override;
    bool RunScript(cIKWString* text) override;
    void ApplyEffects() override;
    bool SetSubject(cIVYRAdviceSubject* subject) override;
    cIVYRAdviceSubject* GetSubject() override { return mpSubject.get(); }
    Uint32 GetEvent() override { return mEvent; }
    Uint32 GetCommand() override { return mCommand; }
    bool RefreshText() override { return UpdateText(); }
    bool IsShown() override { return HasFlags(kAdviceFlagShown); }
    bool UpdateText() override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses versions other than 1 to 4 and a record cut short, the advice then unchanged.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRAdviceCID; }

    const std::list<Uint32>& GetEffects() const { return mEffects; }
    Uint32 GetLuaIndex() const { return mLuaIndex; }
    bool IsJustLoaded() const { return mbJustLoaded; }

protected:
    // Runs the compiled trigger; subclasses may judge otherwise in EvaluateTrigger.
    virtual bool GetTrigger();
    // A text that UpdateText reloads from the field of the advice's entry; kept until Load.
    void AddTextField(const char* field, cVYRLocalizedString* text)
    {
        mTextFields.emplace_back(field, text);
    }

private:
    Uint32 mRefCount = 0;
    std::list<std::pair<const char*, cVYRLocalizedString*>> mTextFields;
    cVYRLocalizedString mTitle;
    cVYRLocalizedString mMessage;
    Uint32 mFlags = kAdviceFlagTextDirty;
    Uint32 mAdvisorID = 0;
    Sint32 mPriority = 50;
    Sint32 mFrequency = 30;
    Sint32 mTimeout = 30;
    Sint32 mMood = 3;
    Uint32 mLuaIndex = 0;
    Uint32 mGuid = 0;
    cPXString mTriggerText;
    bool mbJustLoaded = false;
    Uint32 mEvent = 0;
    cKWRefPtr<cIVYRAdviceSubject> mpSubject;
    Uint32 mSerial = 0;
    Uint32 mCommand = 0;
    int mTriggerRef = kNoLuaRef;
    std::list<Uint32> mEffects;
};
