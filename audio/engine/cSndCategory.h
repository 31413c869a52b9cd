/*
 * Gives one object two faces: a category that collects member numbers, and a sound whose volume,
 * name and sound id can be set and read back. GetSound hands out the sound face, while
 * QueryInterface answers for the category and the base interface. Both faces share one reference
 * count, which starts at 0, so whoever creates the object has to add the first reference. The
 * UnusedN and playback overrides return constants that differ from one another, so a caller can't
 * read them as one uniform failure.
 */
#pragma once

#include "audio/cISndCategory.h"
#include "audio/cISndSound.h"
#include "util/cPXString.h"

#include <set>

// A sound category: the volume and name that a group of sounds shares. Its sound face keeps
// the volume and name; every playback operation does nothing.
class cSndCategory final : public cISndCategory, public cISndSound
{
public:
    explicit cSndCategory(Uint32 id) : mID(id) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    // A plain increment, not an atomic one: callers on several threads have to serialise their
    // AddRef and Release calls.
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    Uint32 GetID() const { return mID; }
    // AddMember fills a set, so adding 5 twice stores it once and this still answers true.
    bool HasMember(Uint32 value) const { return mMembers.count(value) != 0; }

    // cISndCategory
    void AddMember(Uint32 value) override { mMembers.insert(value); }
    // No reference is added, so the pointer is good only while the caller holds a reference to the
    // category.
    cISndSound* GetSound() override { return this; }
    bool Unused6(Uint32, Uint32, Uint32) override { return false; }
    bool Unused7(Uint32, Uint32) override { return false; }
    Uint32 Unused8(Uint32) override { return 0; }
    bool Unused9(Uint32) override { return false; }
    bool Unused10(Uint32, Uint32) override { return false; }
    bool Unused11(Uint32, Uint32, Uint32, Uint32) override { return false; }
    bool Unused12(Uint32) override { return true; }
    bool Unused13(Uint32, Uint32, Uint32) override { return false; }
    bool Unused14(Uint32, Uint32, Uint32) override { return true; }
    void Unused15(Uint32) override {}
    Uint32 Unused16(Uint32) override { return 1; }
    void Unused17(Uint32, Uint32, Uint32) override {}
    void Unused18(Uint32, Uint32, Uint32) override {}
    bool Unused19(Uint32, Uint32, Uint32) override { return false; }
    void Unused20(Uint32, Uint32, Uint32, Uint32, Uint32, Uint32) override {}
    bool Unused21(Uint32, Uint32, Uint32, Uint32, Uint32, Uint32) override { return false; }
    void Unused22(Uint32) override {}
    void Unused23(Uint32) override {}
    bool Unused24(Uint32) override { return false; }
    void Unused25(Uint32) override {}
    bool Unused26(Uint32) override { return false; }
    bool Unused27(Uint32) override { return false; }
    bool Unused28() override { return false; }
    Uint32 Unused29() override { return 0; }

    // cISndSound
    bool Init() override { return true; }
    bool Close() override { return true; }
    bool PlayWithParameters(Uint32, Uint32, Uint32, Uint32) override { return true; }
    bool Play(Uint32, bool, Uint32) override { return false; }
    // Stays true after Stop and StopNow as well, since neither changes any state.
    bool IsPlaying() override { return true; }
    bool Stop() override { return true; }
    bool StopNow() override { return true; }
    bool StopAllVoices() override { return false; }
    Uint32 CountVoiceSlots() override { return 0; }
    Uint32 GetSoundId() override { return mSoundId; }
    void SetSoundId(Uint32 id) override { mSoundId = id; }
    bool Prepare() override { return true; }
    bool Unload() override { return true; }
    bool IsLoaded() override { return true; }
    bool Pause(bool) override { return true; }
    bool Resume() override { return true; }
    bool IsPaused() override { return true; }
    // Returns the last value given to SetVolume, or 1024 before the first call.
    Uint32 GetVolume() override { return mVolume; }
    // Any value, above full volume too.
    bool SetVolume(Uint32 volume) override
    {
        mVolume = volume;
        return true;
    }
    // No fade runs, so the stored volume stays as it was.
    bool Fade(Uint32, Uint32, Uint32, bool) override { return false; }
    bool IsFading() override { return false; }
    Sint32 GetPan() override { return 0; }
    bool SetPan(Sint32) override { return true; }
    Uint32 GetFrequency() override { return 0; }
    bool SetFrequency(Uint32) override { return false; }
    Uint32 GetBaseFrequency() override { return 0; }
    bool SetTwoArguments(Uint32, Uint32) override { return true; }
    bool SetReverbMix(Uint32) override { return true; }
    Sint32 GetPriority() override { return 0; }
    void SetPriority(Sint32) override {}
    void SetName(const cIKWString& name) override;
    bool GetName(cIKWString& name) override;
    bool SetFileRange(const char*, Uint32, Uint32) override { return false; }
    bool SetFile(const cIKWString&, Uint32) override { return false; }

private:
    // Separate from mID: SetSoundId changes this one and leaves the answer of GetID alone.
    Uint32 mSoundId = 0;
    Uint32 mRefCount = 0;
    Uint32 mID;
    // The same figure that the data-source manager starts its default volume with.
    Uint32 mVolume = 1024;
    std::set<Uint32> mMembers;
    cPXString mName;
};
