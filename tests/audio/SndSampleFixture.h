/*
 * Sets up the sound engine's services for sample tests and replaces its players with objects that
 * only write down their calls. SndStandTest installs cSndStandCOM as the global object factory
 * before it adds services, so classes requested from it can be exchanged by the test. The factory
 * keeps each player it makes in a list, through which a test can inspect it or change its state.
 * Players and the base fixture share one journal, which gives a single order of events across all
 * of them. AddSet supplies register sets straight to the resource manager's cache, without a
 * database record.
 */
#pragma once

// The object engine as samples see it: the event service, the resource manager, the
// data-source manager and the engine service with its templates, and an object factory that
// makes player stand-ins under two class ids and everything else through the engine's and the
// resource database's directors. Players write what reaches them to the shared journal.

#include "audio/cISnd3DSound.h"
#include "audio/cISndEffects.h"
#include "audio/cISndRegisterSet.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEngineCOMDirector.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndEventCOMDirector.h"
#include "audio/engine/cSndRegisterSet.h"
#include "audio/engine/mpeg/cSndMP3DataSource.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/audio/SndOutputFixture.h"

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

constexpr Uint32 kSndPlayer2DClassID = 0x00c0ffe2;
constexpr Uint32 kSndPlayer3DClassID = 0x00c0ffe3;

// What players hear as text, so a journal line shows floats as the numbers they hold.
inline std::string SndNumber(double value)
{
    // Default stream formatting drops trailing zeros: 0.5 gives "0.5" and 2.0 gives "2", where
    // std::to_string would give "0.500000" and "2.000000". It keeps six significant digits.
    std::ostringstream text;
    text << value;
    return text.str();
}

// A player: a sound with a source attachment, and optionally the 3D controls and both effect
// interfaces.
class cSndPlayerStandIn : public cKWRefCountOf<cISndSourceAttach>,
                          public cSndSoundDefaults,
                          public cISnd3DSound,
                          public cISndEffectA,
                          public cISndEffectB
{
public:
    // The two flags decide only which interfaces QueryInterface admits to; the methods themselves
    // exist on each player.
    cSndPlayerStandIn(tSndJournal& journal, bool threeD, bool effects)
        : mJournal(journal), mbThreeD(threeD), mbEffects(effects)
    {
        mbHeap = true;
    }
    // Each branch casts to the requested base, because with several bases their addresses differ
    // inside the object. Only the five interfaces listed are answered, three of them depending on
    // the flags.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kSndSoundIID)
            *out = static_cast<cISndSound*>(this);
        else if (iid == kSndSourceAttachIID)
            *out = static_cast<cISndSourceAttach*>(this);
        else if (iid == kSnd3DSoundIID && mbThreeD)
            *out = static_cast<cISnd3DSound*>(this);
        else if (iid == kSndEffectAIID && mbEffects)
            *out = static_cast<cISndEffectA*>(this);
        else if (iid == kSndEffectBIID && mbEffects)
            *out = static_cast<cISndEffectB*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    // Several bases declare AddRef and Release. These overrides lead all of them to the one count
    // in cKWRefCountOf, whichever interface the caller holds.
    Uint32 AddRef() override { return cKWRefCountOf::AddRef(); }
    Uint32 Release() override { return cKWRefCountOf::Release(); }

    // cISndSound
    bool Init() override { return Note("init"); }
    bool Close() override { return Note("close"); }
    bool Play(Uint32 volume, bool loop, Uint32 mode) override
    {
        // Nothing resets this but Stop or the test itself, so a test ends a sound by setting
        // playing to false.
        playing = true;
        return Note("play " + std::to_string(volume) + " loop " + std::to_string(loop) + " mode " +
                    std::to_string(mode));
    }
    bool IsPlaying() override { return playing; }
    bool Stop() override
    {
        playing = false;
        return Note("stop");
    }
    bool Prepare() override
    {
        // Set even when prepares is false: such a player notes the line, returns false and still
        // reports itself as loaded.
        loaded = true;
        return Note("prepare") && prepares;
    }
    bool IsLoaded() override { return loaded; }
    bool Pause(bool on) override { return Note("pause " + std::to_string(on)); }
    bool Resume() override { return Note("resume"); }
    bool SetVolume(Uint32 volume) override { return Note("volume " + std::to_string(volume)); }
    bool SetPan(Sint32 pan) override { return Note("pan " + std::to_string(pan)); }
    Uint32 GetFrequency() override { return frequency; }
    // The new rate is noted but not stored; GetFrequency goes on returning the frequency field.
    bool SetFrequency(Uint32 hertz) override { return Note("frequency " + std::to_string(hertz)); }

    // cISndSourceAttach
    bool SetDataSource(cISndDataSource* source, Uint32 mode) override
    {
        // The player keeps a reference to its source until another one, or null, is set. Null is
        // noted as "source none".
        mpSource = source;
        return Note(std::string("source ") + (source ? "set" : "none") + " mode " +
                    std::to_string(mode));
    }
    cISndDataSource* GetDataSource() override { return mpSource.get(); }

    // cISnd3DSound
    cISndSound* GetSound() override { return static_cast<cISndSound*>(this); }
    // The getters of the 3D interface leave their outputs untouched, so a caller keeps whatever it
    // had put there.
    void GetPosition(Float32*, Float32*, Float32*) override {}
    bool SetPosition(Float32 x, Float32 y, Float32 z) override
    {
        return Note("position " + SndNumber(x) + "," + SndNumber(y) + "," + SndNumber(z));
    }
    void GetVelocity(Float32*, Float32*, Float32*) override {}
    bool SetVelocity(Float32 x, Float32 y, Float32 z) override
    {
        return Note("velocity " + SndNumber(x) + "," + SndNumber(y) + "," + SndNumber(z));
    }
    void GetPositionAndVelocity(Float32*, Float32*, Float32*, Float32*, Float32*, Float32*) override
    {
    }
    bool SetPositionAndVelocity(Float32, Float32, Float32, Float32, Float32, Float32) override
    {
        return Note("position and velocity");
    }
    void SetDistanceClass(Uint32) override {}
    void GetMinDistance(Float32*) override {}
    bool SetMinDistance(Float32 distance) override { return Note("min " + SndNumber(distance)); }
    void GetMaxDistance(Float32*) override {}
    bool SetMaxDistance(Float32 distance) override { return Note("max " + SndNumber(distance)); }
    bool SetHeadRelative(bool on) override { return Note("head relative " + std::to_string(on)); }
    bool IsHeadRelative() override { return false; }

    // The effect interfaces
    bool SetEffectFloat(Float32 value) override { return Note("A float " + SndNumber(value)); }
    bool SetEffectUint(Uint32 value) override { return Note("A uint " + std::to_string(value)); }
    bool SetEffectFloat1(Float32 value) override { return Note("B1 " + SndNumber(value)); }
    bool SetEffectFloat2(Float32 value) override { return Note("B2 " + SndNumber(value)); }
    bool SetEffectUint1(Uint32 value) override { return Note("B3 " + std::to_string(value)); }
    bool SetEffectUint2(Uint32 value) override { return Note("B4 " + std::to_string(value)); }
    bool SetEffectFloat3(Float32 value) override { return Note("B5 " + SndNumber(value)); }

    // Public so that a test can read the player's state or set it ahead of a call.
    bool playing = false;
    bool loaded = false;
    bool prepares = true;
    Uint32 frequency = 22050;

private:
    // Returns true so that a method can note its line and report success in one statement.
    bool Note(const std::string& line)
    {
        mJournal.push_back(line);
        return true;
    }

    tSndJournal& mJournal;
    bool mbThreeD;
    bool mbEffects;
    cKWRefPtr<cISndDataSource> mpSource;
};

// The object factory of the stand: extra classes the test adds, the two players, then the
// engine's, the event module's, the MP3 module's and the resource database's directors.
class cSndStandCOM final : public cIKWCOM
{
public:
    explicit cSndStandCOM(tSndJournal& journal) : mJournal(journal) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        cIKWUnknown* made = nullptr;
        // Looked up first, so a test can put its own class in place of a player or an engine class
        // with the same id. An entry that returns null falls through to the directors.
        if (const auto found = classes.find(classId); found != classes.end())
            made = found->second();
        else if (classId == kSndPlayer2DClassID || classId == kSndPlayer3DClassID)
        {
            // playerEffects is read at this moment; changing it later affects only players made
            // afterwards.
            auto* player =
                new cSndPlayerStandIn(mJournal, classId == kSndPlayer3DClassID, playerEffects);
            // The list holds a reference, so a player can still be examined after the engine has
            // let go of it. Players stand in the order of their making.
            players.emplace_back(player);
            made = static_cast<cISndSound*>(player);
        }
        if (made)
        {
            // A temporary reference around the query: if the iid is refused and nobody else holds
            // the object, Release frees it. A refusal is final, and the directors are not asked in
            // its place.
            made->AddRef();
            const bool answered = made->QueryInterface(iid, out);
            made->Release();
            return answered;
        }
        // The directors are asked in turn, and the first that succeeds ends the search.
        return GetSndEngineCOMDirector()->GetClassObject(classId, iid, out) ||
               GetSndEventCOMDirector()->GetClassObject(classId, iid, out) ||
               GetSndMP3COMDirector()->GetClassObject(classId, iid, out) ||
               KWGetResDBCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    std::map<Uint32, std::function<cIKWUnknown*()>> classes;
    std::vector<cKWRefPtr<cSndPlayerStandIn>> players;
    bool playerEffects = false;

private:
    tSndJournal& mJournal;
};

// The engine's services as its director's start leaves them, with the stand's factory.
class SndStandTest : public SndEventTest
{
protected:
    // The factory is installed before any service is added, and the engine service is initialised
    // last, once the resource, event and data-source services are there.
    void SetUp() override
    {
        SndEventTest::SetUp();
        KWSetCOM(&mCOM);
        ASSERT_TRUE(mFrameWork.AddSystemService(mpResources.get()));
        ASSERT_TRUE(mFrameWork.AddSystemService(mpService.get()));
        StartService();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpManager.get()));
        ASSERT_TRUE(mpManager->Init());
        ASSERT_TRUE(mFrameWork.AddSystemService(mpEngine.get()));
        ASSERT_TRUE(mpEngine->Init());
    }
    void TearDown() override
    {
        // The stand's player references, and with them the sources those players hold, are dropped
        // while the services are still running.
        mCOM.players.clear();
        mpEngine->Shutdown();
        mFrameWork.RemoveSystemService(mpEngine.get());
        mpManager->Shutdown();
        mFrameWork.RemoveSystemService(mpManager.get());
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        mpResources->Shutdown();
        mFrameWork.RemoveSystemService(mpResources.get());
        KWSetCOM(nullptr);
        SndEventTest::TearDown();
    }
    // A register set in the engine's group, cached under the instance, naming its parent.
    cKWRefPtr<cSndRegisterSetResource> AddSet(Uint32 instance, Uint32 parent)
    {
        cKWRefPtr<cSndRegisterSetResource> set(new cSndRegisterSetResource());
        // The key has to be complete before AddResource, since the set is cached under it.
        set->SetKey({kSndRegisterSetType, kSndRegisterGroup, instance});
        // Parent 0 stands for no parent: AddSet(5, 0) gives a set without any register, and
        // AddSet(6, 5) one whose parent register holds 5.
        if (parent != 0)
            set->SetValue(kSndParentRegister, AnyUint32(parent));
        mpResources->AddResource(static_cast<cISndResource*>(set.get()));
        // The caller gets the object that was handed to the manager, so registers can still be
        // added to it after this call.
        return set;
    }

    // Takes the journal from the base fixture, which exists before this member and outlives it.
    cSndStandCOM mCOM{mJournal};
    cKWRefPtr<cKWPersistResourceManager> mpResources{new cKWPersistResourceManager};
    cKWRefPtr<cSndDataSourceManager> mpManager{new cSndDataSourceManager()};
    cKWRefPtr<cSndEngineService> mpEngine{new cSndEngineService()};
};
