#include "tests/advisors/24HourClockDefaults.h"
#include "tests/city/DemolitionDefaults.h"
#include "tests/effects/DisasterLayerDefaults.h"
#include "effects/cVYRGameEffect.h"
#include "tests/effects/DisasterManagerDefaults.h"
#include "tests/effects/EffectsManagerDefaults.h"
#include "tests/effects/FireDisasterManagerDefaults.h"

#include "advisors/cIVYR24HourClock.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRSignpostOccupant.h"
#include "city/cIVYRTextDecalOccupant.h"
#include "city/cVYRCity.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectsManager.h"
#include "effects/cVYREffectMaps.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "script/KWCommandTokens.h"
#include "script/cParseError.h"
#include "simulation/cIVYRSimulator.h"
#include "util/cPXRectBitGrid.h"

#include "tests/city/OccupantFixture.h"
#include "tests/resdb/PersistObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using cGameLog = std::vector<std::string>;

// Pause and unpause, plain and hidden, go into the shared log; the other operations give fixed
// answers. IsPaused stays false even after Pause, so this class keeps no state and the log is the
// sole record of what was called.
class cGameTestSimulator final : public cIVYRSimulator
{
public:
    explicit cGameTestSimulator(cGameLog& log) : mLog(log) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void GetDefaultStartDate(cIPXDate&) const override {}
    void GetDateParts(Uint32*, Uint32*, Uint32*, Uint32*, Uint32*) const override {}
    // Never asked by the game effect.
    const cIPXDate& GetDate() const override { std::abort(); }
    Uint32 GetDayNumber() const override { return 0; }
    void Pause() override { mLog.push_back("pause"); }
    void HiddenPause() override { mLog.push_back("hidden pause"); }
    void EmergencyPause() override {}
    void Unpause() override { mLog.push_back("unpause"); }
    void HiddenUnpause() override { mLog.push_back("hidden unpause"); }
    void EmergencyUnpause() override {}
    bool IsPaused() const override { return false; }
    bool IsHiddenPaused() const override { return false; }
    bool IsEmergencyPaused() const override { return false; }
    bool IsAnyPaused() const override { return false; }
    bool AddZurEventNotification(cIKWMessageTarget*, Uint32, const cIKWString&, Uint32) override
    {
        return true;
    }
    bool RemoveAllZurEventNotifications(cIKWMessageTarget*) override { return true; }
    bool RemoveZurEventNotification(cIKWMessageTarget*, Uint32) override { return true; }
    bool ClearZurEventNotifications(Uint32) override { return true; }
    bool ClearAllZurEventNotifications() override { return true; }
    void GetZurEventNotificationNames(std::vector<cPXString>&) const override {}
    bool IsZurEventNotificationEnabled(const cIKWString&) const override { return true; }
    void EnableZurEventNotifications(const cIKWString&, bool) override {}
    Sint32 GetZurSpeed() const override { return 1; }
    bool SetZurSpeed(Sint32) override { return true; }
    Sint32 GetCityValue() const override { return 0; }
    void SetCityValue(Sint32) override {}
    void SetFrameBudget(Uint32) override {}
    Float32 GetTimeScale() const override { return 1; }
    void SetCityEstablished(bool) override {}

private:
    cGameLog& mLog;
};

// Time stands still at 12:00. Pausing and resuming arrive through the same call, so the flag
// decides which of two words is logged.
class cGameTestClock final : public c24HourClockDefaults
{
public:
    explicit cGameTestClock(cGameLog& log) : mLog(log) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetHour() const override { return 12; }
    Uint32 GetMinute() const override { return 0; }
    bool SetPausedB(bool on) override
    {
        mLog.push_back(on ? "clock pause" : "clock resume");
        return true;
    }

private:
    cGameLog& mLog;
};

// Serves as fire manager and as general disaster manager in one object, so fire and spill calls
// land in the same log in the order they were made. Each logged line starts with its own word,
// followed by the arguments in call order.
class cGameTestFire final : public cFireDisasterManagerDefaults, public cDisasterManagerDefaults
{
public:
    explicit cGameTestFire(cGameLog& log) : mLog(log) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // The caller gets an untyped pointer, so the cast must pick the fire base first. With two
        // bases the object has two differently placed interface parts, and a plain "this" could
        // point at the wrong one.
        if (iid != kVYRFireDisasterManagerIID)
            return false;
        *out = static_cast<cIVYRFireDisasterManager*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool StartFireAtBuilding(cIVYROccupant*) override { return false; }
    bool StartFireInCell(Sint32, Sint32, Uint32, Uint32, Uint32) override { return false; }
    void ForwardToInstance(Uint32) override {}
    bool StartDisasterAt(Sint32, Sint32) override { return false; }
    // Logs x, z, flag and strength: "ignite 2 4 0 3" is cell (2, 4), flag 0, strength 3. Returning
    // true reports success to the effect.
    bool IgniteAt(Sint32 x, Sint32 z, Uint32 flag, Uint32 strength) override
    {
        mLog.push_back("ignite " + std::to_string(x) + " " + std::to_string(z) + " " +
                       std::to_string(flag) + " " + std::to_string(strength));
        return true;
    }
    bool ExtinguishAt(Sint32 x, Sint32 z, Uint32 amount) override
    {
        mLog.push_back("extinguish " + std::to_string(x) + " " + std::to_string(z) + " " +
                       std::to_string(amount));
        return true;
    }
    void SetFireCause(Uint32 code) override { mLog.push_back("cause " + std::to_string(code)); }
    bool SpillAt(Sint32 x, Sint32 z) override
    {
        mLog.push_back("spill " + std::to_string(x) + " " + std::to_string(z));
        return true;
    }

private:
    cGameLog& mLog;
};

// Hands out the disaster manager by kind; a kind other than the two known here gets null. The cast
// goes through the disaster manager base, and the fire interface is then reached by QueryInterface
// on that object.
class cGameTestLayer final : public cDisasterLayerDefaults
{
public:
    explicit cGameTestLayer(cGameTestFire& fire) : mFire(fire) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    cIVYRDisasterManager* GetDisasterManager(Uint32 kind) override
    {
        // The fire stand-in serves both kinds; the log tells the calls apart.
        return kind == kVYRDisasterKindFire || kind == kVYRDisasterKindToxic
                   ? static_cast<cIVYRDisasterManager*>(&mFire)
                   : nullptr;
    }

private:
    cGameTestFire& mFire;
};

// Records area demolitions; the other demolition requests do nothing and report no success. The
// log line lists left, top, right, bottom, execute, mode, flags, rezone and whether a filter was
// given, with the booleans as 0 or 1.
class cGameTestDemolition final : public cDemolitionDefaults
{
public:
    explicit cGameTestDemolition(cGameLog& log) : mLog(log) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool DemolishCells(bool execute, const cPXRectBitGrid* cells, Uint32 mode, Uint32 flags,
                       bool rezone, cIVYROccupantFilter* filter, Sint64*, cVYROccupantSet*,
                       cIVYROccupant*, Uint32, Uint32) override
    {
        // The grid is used without a null check, so a caller must pass one. Its rectangle is
        // inclusive: right and bottom name the last column and row, which is why the corner at
        // (right, bottom) can be queried below.
        const KWRect& r = cells->GetRect();
        mLog.push_back("demolish " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                       std::to_string(r.right) + " " + std::to_string(r.bottom) + " " +
                       std::to_string(execute) + " " + std::to_string(mode) + " " +
                       std::to_string(flags) + " " + std::to_string(rezone) + " " +
                       std::to_string(filter != nullptr));
        // Samples two opposite corners rather than the whole grid. Each demolition overwrites the
        // value, so a test must read it after the call it is about.
        allSet = cells->IsSet(r.left, r.top) && cells->IsSet(r.right, r.bottom);
        return true;
    }
    bool DemolishLots(bool, const cVYRLotRefList*, Uint32, Uint32, bool, cIVYROccupantFilter*,
                      Sint64*, cVYROccupantSet*) override
    {
        return false;
    }
    bool DemolishOccupant(bool, cIVYROccupant*, Uint32, Uint32, Sint64*, bool,
                          std::vector<cKWRefPtr<cIVYROccupant>>*) override
    {
        return false;
    }
    Uint32 LevelTerrain(bool, bool, Sint32, Sint32, Sint32, Sint32, Float32, cIVYRLot*, Uint32,
                        Uint32) override
    {
        return 0;
    }
    void PlayOccupantDemolitionEffect(cIVYROccupant*, Uint32, cIVYRLot*, bool, Uint32,
                                      Uint32) override
    {
    }
    void PlayAreaDemolitionEffect(Uint32, Uint32, Uint32, const Sint32 (&)[4]) override {}
    bool allSet = false;

private:
    cGameLog& mLog;
};

// Stands for the effects manager and for its map set. Contributions go into a real cVYREffectMaps
// instead of the log, so tests can read the resulting cell values.
class cGameTestManager final : public cEffectsManagerDefaults, public cIVYREffectMapSet
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYREffectMapSetIID)
            return false;
        *out = static_cast<cIVYREffectMapSet*>(this);
        return true;
    }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void Update(Float32) override {}
    using cEffectsManagerDefaults::CreateEffect;
    // The using declaration above keeps other base overloads of this name visible, which this
    // override would otherwise hide. No effect is ever made: the output is set to null so that the
    // caller does not keep an old pointer.
    bool CreateEffect(const char*, cIVYREffect** out) override
    {
        *out = nullptr;
        return false;
    }
    void AddToMap(Uint32 map, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Float32 amount,
                  Uint32 rings) override
    {
        maps.AddToMap(map, x1, z1, x2, z2, amount, rings);
    }
    cVYREffectMaps maps;
};

// Receives the effect's message and logs its data words 1 to 3: the message data, then cell x and
// cell z.
class cGameTestRecorder final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // The cell words are stored unsigned. The cast back to signed makes cell -1 read "-1"
        // rather than 4294967295.
        log.push_back("message " + std::to_string(message->GetData(1)) + " " +
                      std::to_string(static_cast<Sint32>(message->GetData(2))) + " " +
                      std::to_string(static_cast<Sint32>(message->GetData(3))));
        return true;
    }
    // Kept apart from the fixture's log, because messages are delivered when the queue is
    // processed and not when the effect acts.
    cGameLog log;
};

// The test lines spell this number out after -message. The two must agree, since the recorder is
// registered for this type alone.
constexpr Uint32 kGameTestMessage = 0x6a3e0001;

// A transform that only moves, on the ground plane; the height keeps its default. The assignment
// to kind marks the translation alone, so a test that adds a scale or rotation must add the
// matching bit with |=.
cVYREffectTransform GameAt(Float32 x, Float32 z)
{
    cVYREffectTransform t;
    t.translation[0] = x;
    t.translation[2] = z;
    t.kind = cVYREffectTransform::kTranslationSet;
    return t;
}

// Parses one block line; the first token is the block's own word.
cKWRefPtr<cVYRGameEffectDescription> GameParse(const char* line)
{
    cKWTokenList tokens;
    Tokenize(tokens, cPXString(line));
    cKWRefPtr<cVYRGameEffectDescription> d(new cVYRGameEffectDescription());
    // A refused line leaves by a cParseError from here; the smart pointer then releases the
    // half-filled description.
    d->ParseSwitches(tokens);
    return d;
}

class GameEffect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        // Must come before an effect sends its message; the recorder is a plain member and
        // outlives the server's Shutdown in TearDown.
        messages->AddTarget(&recorder, kGameTestMessage);
        city = new cVYRCity();
        // The size is given in world units: 16 cells of 16 units make 256 along each side. The
        // maps below are sized in cells, and both must describe the same grid.
        city->SetCitySize(16 * 16, 16 * 16);
        SetVYRCity(city);
        manager.maps.SetSize(16, 16);
        // The slots hold raw pointers to members of this fixture and own nothing.
        gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
        gVYRCachedCitySubsystems[kVYRSubsystem24HourClock] = &clock;
        gVYRCachedCitySubsystems[kVYRSubsystemDisasterLayer] = &layer;
        gVYRCachedCitySubsystems[kVYRSubsystemDemolition] = &demolition;
        gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = &manager;
    }
    void TearDown() override
    {
        for (cIVYRCitySubsystem*& slot : gVYRCachedCitySubsystems)
            slot = nullptr;
        ClearVYRCity(city);
        city.Reset();
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }
    cGameLog Log()
    {
        // Queued messages reach the recorder here. Without this step the log would lack them.
        messages->ProcessQueue(100);
        cGameLog all = log;
        // Messages are appended after the direct calls, whenever they were sent. A message at the
        // end of an expected log therefore does not prove that it was sent last.
        all.insert(all.end(), recorder.log.begin(), recorder.log.end());
        // Emptying both logs makes each call report only what is new, so an empty result means
        // nothing happened since the previous one.
        log.clear();
        recorder.log.clear();
        return all;
    }
    cKWRefPtr<cVYRGameEffectInstance> Make(cVYRGameEffectDescription* d)
    {
        cKWRefPtr<cVYRGameEffectInstance> instance;
        // CreateInstance returns a more general type; the cast relies on a game effect description
        // creating a game effect instance.
        instance.Attach(static_cast<cVYRGameEffectInstance*>(d->CreateInstance()));
        return instance;
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cGameTestRecorder recorder;
    cGameLog log;
    cGameTestSimulator simulator{log};
    cGameTestClock clock{log};
    cGameTestFire fire{log};
    cGameTestLayer layer{fire};
    cGameTestDemolition demolition{log};
    cGameTestManager manager;
    cKWRefPtr<cVYRCity> city;
};

// Each row gives a line and the whole set of fields it should lead to, which also pins the
// defaults: mode 1, strength 16 and map 0 when no switch sets them.
TEST(GameEffectSwitches, FillTheDescription)
{
    const struct
    {
        // Some rows worth tracing: a radius of 3.9 is cut to 3, 1e30 saturates at the largest
        // Uint32 and -4 becomes 0. An effect id goes into the low part of the mode, so 7 turns the
        // 0x1302 of -explode into 0x1307. A blob has one size for both axes, a rectangle has two,
        // and the optional last number is the falloff. Options are single bits: 0x1a is three
        // switches, 2 + 8 + 16.
        const char* line;
        Uint32 options;
        Uint32 radius;
        Uint32 mode;
        Uint32 map;
        Float32 strength, sizeX, sizeZ, falloff, lifespan;
    } cases[] = {
        {"gameEffect -demolish 3.9", 0, 3, 1, 0, 16, 0, 0, 0, 0},
        {"gameEffect -demolish 1 -explode", 0, 1, 0x1302, 0, 16, 0, 0, 0, 0},
        {"gameEffect -demolish 1 -createBurntRubble -demolishEffectID 0x1ff", 0, 1, 0x3ff, 0, 16, 0,
         0, 0, 0},
        {"gameEffect -demolish 1 -explode -demolishEffectID 7", 0, 1, 0x1307, 0, 16, 0, 0, 0, 0},
        {"gameEffect -blob 3 10 2", 0, 0, 1, 3, 10, 2, 2, 0, 0},
        {"gameEffect -rect 8 5 1 4 2.5", 0, 0, 1, 8, 5, 1, 4, 2.5f, 0},
        {"gameEffect -pauseZur 5 -noFlora -single", 0x1a, 0, 1, 0, 16, 0, 0, 0, 5},
        {"gameEffect -pauseClock -noNetworks -dezone", 0x45, 0, 1, 0, 16, 0, 0, 0, 0},
        {"gameEffect -demolish 1e30", 0, 0xffffffffu, 1, 0, 16, 0, 0, 0, 0},
        {"gameEffect -demolish -4", 0, 0, 1, 0, 16, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const auto d = GameParse(c.line);
        EXPECT_EQ(d->options, c.options) << c.line;
        EXPECT_EQ(d->demolishRadius, c.radius) << c.line;
        EXPECT_EQ(d->demolishMode, c.mode) << c.line;
        EXPECT_EQ(d->mapNumber, c.map) << c.line;
        EXPECT_EQ(d->mapStrength, c.strength) << c.line;
        EXPECT_EQ(d->mapSizeX, c.sizeX) << c.line;
        EXPECT_EQ(d->mapSizeZ, c.sizeZ) << c.line;
        EXPECT_EQ(d->mapFalloff, c.falloff) << c.line;
        EXPECT_EQ(d->lifespan, c.lifespan) << c.line;
    }
    // The remaining switches each fill one field of their own, so one line can hold them all.
    // -message takes the type and then the data.
    const auto message = GameParse("gameEffect -message 0x1234 9 -burn 2 -toxic 1 "
                                   "-extinguishFire 4 -minDemolishSize 2 -maxDemolishSize 9");
    EXPECT_EQ(message->messageType, 0x1234u);
    EXPECT_EQ(message->messageData, 9u);
    EXPECT_EQ(message->burnStrength, 2u);
    EXPECT_EQ(message->toxic, 1u);
    EXPECT_EQ(message->extinguishAmount, 4u);
    EXPECT_EQ(message->minDemolishSize, 2.0f);
    EXPECT_EQ(message->maxDemolishSize, 9.0f);
}

// A line is refused if it has no action, since -single and -noFlora merely modify one. Map numbers
// run from 1 to 8; 0 is the value the description holds when no map is used, so it cannot name
// one.
TEST(GameEffectSwitches, RefuseLinesWithoutActionOrOutOfRange)
{
    const struct
    {
        const char* line;
        const char* error;
    } cases[] = {
        {"gameEffect -single -noFlora", "Need some options for anonymous scrubber effect"},
        {"gameEffect -rect 9 1 1 1", "argument out of range: expecting [1..8], got 9"},
        {"gameEffect -blob 0 1 1", "argument out of range: expecting [1..8], got 0"},
        {"gameEffect -blob 1 1", "Expecting at least 3 arguments for -blob"},
    };
    for (const auto& c : cases)
    {
        try
        {
            GameParse(c.line);
            // Reached only if the parse returned without throwing, which is itself the failure.
            ADD_FAILURE() << c.line;
        }
        catch (const cParseError& error)
        {
            EXPECT_STREQ(error.GetMessage(), c.error) << c.line;
        }
    }
}

// Writes a description and reads it back, then turns the same bytes into an old record to check
// how missing fields are handled.
TEST(GameEffectRecord, KeepsEveryFieldAndReadsVersion0WithoutToxic)
{
    cKWRefPtr<cVYRGameEffectDescription> d(new cVYRGameEffectDescription());
    // 0x55 lies within the seven option bits, so the mask applied on reading leaves it unchanged.
    d->options = 0x55;
    d->demolishRadius = 4;
    d->demolishMode = 0x1302;
    d->burnStrength = 3;
    d->toxic = 7;
    d->extinguishAmount = 8;
    d->mapNumber = 2;
    d->mapFalloff = 1.5f;
    d->lifespan = 9;
    cPersistBytesWriteStream out(false);
    ASSERT_TRUE(d->Write(out));
    cKWRefPtr<cVYRGameEffectDescription> back(new cVYRGameEffectDescription());
    cPersistBytesReadStream in(out.bytes, false);
    ASSERT_TRUE(back->Read(in));
    EXPECT_EQ(back->options, 0x55u);
    EXPECT_EQ(back->demolishMode, 0x1302u);
    EXPECT_EQ(back->toxic, 7u);
    EXPECT_EQ(back->extinguishAmount, 8u);
    EXPECT_EQ(back->mapFalloff, 1.5f);
    EXPECT_EQ(back->lifespan, 9.0f);
    // Reading must end exactly at the last byte; stopping short or running over would put the next
    // object in a stream out of step.
    EXPECT_EQ(in.position, in.bytes.size());

    // The record begins with a two-byte version followed by four bytes of options. Setting the
    // version to 0 and dropping the last 8 bytes gives a record that has neither toxic nor
    // extinguishAmount.
    std::vector<Uint8> old = out.bytes;
    old[0] = 0;
    old[1] = 0;
    // Options beyond the seven known bits are dropped.
    for (size_t i = 2; i < 6; ++i)
        old[i] = 0xff;
    old.resize(old.size() - 8);
    cKWRefPtr<cVYRGameEffectDescription> early(new cVYRGameEffectDescription());
    // A value set beforehand shows that reading an old record resets the field to 0 instead of
    // leaving it alone.
    early->toxic = 5;
    cPersistBytesReadStream oldIn(old, false);
    ASSERT_TRUE(early->Read(oldIn));
    EXPECT_EQ(early->options, 0x7fu);
    EXPECT_EQ(early->toxic, 0u);
    EXPECT_EQ(early->extinguishAmount, 0u);
    // Ten bytes end in the middle of the record, so Read has to report failure.
    old.resize(10);
    cPersistBytesReadStream cut(old, false);
    EXPECT_FALSE(early->Read(cut));
}

TEST_F(GameEffect, ActsOnceInItsCellInTheFixedOrder)
{
    const auto d = GameParse("gameEffect -burn 3 -toxic 1 -demolish 1 -extinguishFire 2 "
                             "-message 0x6a3e0001 77");
    const auto instance = Make(d.get());
    // Cells are 16 units wide: 40 / 16 = 2.5 gives cell 2 and 72 / 16 = 4.5 gives cell 4.
    instance->SetTransform(GameAt(40, 72), cVYREffectTransform());
    EXPECT_EQ(instance->GetCellX(), 2);
    EXPECT_EQ(instance->GetCellZ(), 4);
    instance->Start(0);
    instance->Update(0.1f);
    // A radius of 1 around cell (2, 4) gives the inclusive rectangle 1 3 to 3 5. After it come
    // execute 1, mode 0, flags 1, rezone 0 and filter 1: the description's demolishMode travels in
    // the flags argument, not in the one called mode.
    EXPECT_EQ(Log(),
              (cGameLog{"ignite 2 4 0 3", "cause 4", "spill 2 4", "demolish 1 3 3 5 1 0 1 0 1",
                        "extinguish 2 4 2", "message 77 2 4"}));
    // Neither a further update nor a move within the cell acts again: (47, 79) is still cell (2,
    // 4), as 47 / 16 and 79 / 16 round down to 2 and 4.
    instance->Update(0.1f);
    instance->SetTransform(GameAt(47, 79), cVYREffectTransform());
    instance->Update(0.1f);
    EXPECT_TRUE(Log().empty());
    // Another cell acts again, with the message data of dynamic parameter 13.
    const Uint32 data = 5;
    // The override replaces the 77 of the line for later messages. An unknown parameter number
    // such as 12 is refused with false.
    EXPECT_TRUE(instance->SetDynamicParameter(kVYREffectParameterMessageData, &data, 1));
    EXPECT_FALSE(instance->SetDynamicParameter(12, &data, 1));
    // Rounding goes down, not towards zero: -1 / 16 is cell -1. Truncation would give 0 and place
    // the effect inside the city.
    instance->SetTransform(GameAt(-1, 0), cVYREffectTransform());
    instance->Update(0.1f);
    const cGameLog again = Log();
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back(), "message 5 -1 0");
    // Four updates ran, but just the first in each of the two cells counts as an action.
    EXPECT_EQ(instance->GetActionCount(), 2u);
}

TEST_F(GameEffect, PlacementCombinesParentAfterLocal)
{
    const auto d = GameParse("gameEffect -burn 1");
    const auto instance = Make(d.get());
    cVYREffectTransform parent = GameAt(100, 200);
    parent.scale = 2;
    parent.kind |= cVYREffectTransform::kScaleSet;
    // The local position is scaled by the parent and then moved: 10 * 2 + 100 = 120 and 20 * 2 +
    // 200 = 240. The opposite order would give (10 + 100) * 2 = 220 for x.
    instance->SetTransform(GameAt(10, 20), parent);
    EXPECT_EQ(instance->GetPosition()[0], 120.0f);
    EXPECT_EQ(instance->GetPosition()[2], 240.0f);
    instance->SetTransform(cVYREffectTransform(), GameAt(5, 6));
    EXPECT_EQ(instance->GetPosition()[0], 5.0f);
    // A NaN position saturates instead of converting undefined.
    instance->SetTransform(GameAt(NAN, 1e30f), cVYREffectTransform());
    // NaN becomes cell -1, and 1e30 becomes the largest Sint32.
    EXPECT_EQ(instance->GetCellX(), -1);
    EXPECT_EQ(instance->GetCellZ(), 2147483647);
}

TEST_F(GameEffect, MapRectangleUsesTwoTurnedCorners)
{
    // Map 1, strength 8, and sizes of 2 and 1 cells counted from the centre, so the rectangle
    // reaches 32 units to either side in x and 16 in z.
    const auto d = GameParse("gameEffect -rect 1 8 2 1");
    const auto instance = Make(d.get());
    cVYREffectTransform turned = GameAt(80, 80);
    // A quarter turn about the vertical axis: x' = z, z' = -x.
    turned.rotation[0][0] = 0;
    turned.rotation[0][2] = 1;
    turned.rotation[2][0] = -1;
    turned.rotation[2][2] = 0;
    turned.kind |= cVYREffectTransform::kRotationSet;
    instance->SetTransform(cVYREffectTransform(), turned);
    const Sint32* r = instance->GetMapRect();
    // Corners (-32, -16) and (32, 16) turn to (-16, 32) and (16, -32) about (80, 80).
    EXPECT_EQ(r[0], 4);
    // The turned corners lie at (64, 112) and (96, 48), cells (4, 7) and (6, 3). The rectangle is
    // stored as low x, low z, high x, high z, so the two z values have to be sorted after the
    // turn.
    EXPECT_EQ(r[1], 3);
    EXPECT_EQ(r[2], 6);
    EXPECT_EQ(r[3], 7);
}

TEST_F(GameEffect, MapContributionMovesAndIsTakenBackOnStop)
{
    // Size 0 covers the single cell the effect stands in, and a falloff of 2 adds two rings around
    // it.
    const auto d = GameParse("gameEffect -blob 2 12 0 2");
    const auto instance = Make(d.get());
    instance->SetTransform(GameAt(8 * 16 + 8, 8 * 16 + 8), cVYREffectTransform());
    instance->Start(0);
    instance->Update(0.1f);
    // The strength drops in equal steps over rings + 1: 12, then 12 * 2/3 = 8, then 12 * 1/3 = 4.
    // A diagonal step counts as one ring, so (10, 10) is in the second.
    EXPECT_FLOAT_EQ(manager.maps.GetValue(2, 8, 8), 12.0f);
    EXPECT_FLOAT_EQ(manager.maps.GetValue(2, 9, 8), 8.0f);
    EXPECT_FLOAT_EQ(manager.maps.GetValue(2, 10, 10), 4.0f);
    instance->SetTransform(GameAt(3 * 16 + 8, 3 * 16 + 8), cVYREffectTransform());
    instance->Update(0.1f);
    // The old contribution must be subtracted when the new one is added, or a moving effect would
    // leave a trail on the map.
    EXPECT_FLOAT_EQ(manager.maps.GetValue(2, 8, 8), 0.0f);
    EXPECT_FLOAT_EQ(manager.maps.GetValue(2, 3, 3), 12.0f);
    instance->Stop(0);
    // Stop takes the contribution back at once, with no further Update.
    EXPECT_FLOAT_EQ(manager.maps.GetValue(2, 3, 3), 0.0f);
    EXPECT_FALSE(instance->IsActive());
}

TEST_F(GameEffect, PausesWhileItPlaysUntilItsLifespanEnds)
{
    const auto d = GameParse("gameEffect -pauseZur 5 -pauseZurHidden -pauseClock");
    const auto instance = Make(d.get());
    instance->Start(0);
    // Pausing happens in Start itself, before the first update.
    EXPECT_EQ(Log(), (cGameLog{"pause", "hidden pause", "clock pause"}));
    instance->Update(4.0f);
    // The time now equals the lifespan of 5, and the effect still plays. It ends when the time
    // exceeds the lifespan, as with 5.5 after the next update.
    instance->Update(1.0f);
    EXPECT_TRUE(instance->IsActive());
    EXPECT_TRUE(Log().empty());
    instance->Update(0.5f);
    EXPECT_FALSE(instance->IsActive());
    EXPECT_EQ(Log(), (cGameLog{"unpause", "hidden unpause", "clock resume"}));
    // Without a loaded city nothing starts.
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = nullptr;
    instance->Start(0);
    EXPECT_FALSE(instance->IsActive());
}

TEST_F(GameEffect, SingleActsAtEveryUpdateButReportsInactiveAndIsNotUndone)
{
    const auto d = GameParse("gameEffect -single -pauseZur -message 0x6a3e0001");
    const auto instance = Make(d.get());
    instance->Start(0);
    instance->Update(0.1f);
    // A single effect reports itself inactive although it has been started and has acted.
    EXPECT_FALSE(instance->IsActive());
    instance->Stop(0);
    // No "unpause" follows, so Stop leaves the pause in force. The cell is -1 -1 because no
    // transform was set, and the data is 0 because the line gives none.
    EXPECT_EQ(Log(), (cGameLog{"pause", "message 0 -1 -1"}));
}

// The first row covers -2 to 2 around cell 0 and is cut to 0 to 2. The radius 3e9 fits a Uint32
// but no Sint32, so the bounds must be worked out without signed overflow; 4865 is 0x1301, the
// mode of -createRubble. In the last row cells 18 to 22 miss the city, so no call is made.
TEST_F(GameEffect, DemolitionRectangleIsClippedToTheCity)
{
    const struct
    {
        const char* line;
        Float32 x, z;
        const char* logged;
    } cases[] = {
        {"gameEffect -demolish 2", 8, 8, "demolish 0 0 2 2 1 0 1 0 1"},
        {"gameEffect -demolish 3e9 -dezone -createRubble", 8 * 16, 8,
         "demolish 0 0 15 15 1 0 4865 1 1"},
        {"gameEffect -demolish 2", 20 * 16, 8, nullptr},
    };
    for (const auto& c : cases)
    {
        const auto d = GameParse(c.line);
        const auto instance = Make(d.get());
        instance->SetTransform(GameAt(c.x, c.z), cVYREffectTransform());
        // The instance acts here without a preceding Start.
        instance->Update(0.1f);
        const cGameLog seen = Log();
        // allSet keeps its value from the row before when nothing is demolished, so it is looked
        // at only where a call was expected.
        if (c.logged)
        {
            EXPECT_EQ(seen, cGameLog{c.logged}) << c.line;
            EXPECT_TRUE(demolition.allSet) << c.line;
        }
        else
            EXPECT_TRUE(seen.empty()) << c.line;
    }
}

// The rectangle covers cells -1 to 0, so of it only cell (0, 0) lies on the map. With two rings
// the cells after it get 9 * 2/3 = 6 and 9 * 1/3 = 3, and the third step gets nothing.
TEST(EffectMaps, AddsRingsClippedToTheMap)
{
    cVYREffectMaps maps;
    maps.SetSize(4, 4);
    maps.AddToMap(1, -1, -1, 0, 0, 9.0f, 2);
    EXPECT_FLOAT_EQ(maps.GetValue(1, 0, 0), 9.0f);
    EXPECT_FLOAT_EQ(maps.GetValue(1, 1, 1), 6.0f);
    EXPECT_FLOAT_EQ(maps.GetValue(1, 2, 2), 3.0f);
    EXPECT_FLOAT_EQ(maps.GetValue(1, 3, 3), 0.0f);
    // Unknown maps and rectangles that never reach the map change nothing.
    maps.AddToMap(9, 0, 0, 3, 3, 1.0f, 0);
    maps.AddToMap(2, 100, 100, 120, 120, 1.0f, 3);
    for (Sint32 z = 0; z < 4; ++z)
        for (Sint32 x = 0; x < 4; ++x)
            EXPECT_EQ(maps.GetValue(2, x, z), 0.0f);
    // A far rectangle with a huge ring count reaches the map, and the work stays bounded.
    maps.AddToMap(3, -2000000000, -2000000000, -2000000000, -2000000000, 4.0f, 0xffffffffu);
    // The map is about 2.0e9 cells away with about 4.3e9 rings, which leaves a little over half of
    // the 4.0. Over three more cells the drop is far below the tolerance, so both corners agree.
    EXPECT_GT(maps.GetValue(3, 0, 0), 0.0f);
    EXPECT_NEAR(maps.GetValue(3, 3, 3), maps.GetValue(3, 0, 0), 1e-6);
}

} // namespace

namespace
{

// The box measures 16 by 10 by 8. A maximum is compared with the largest side and a minimum with
// the smallest, both strictly: 16 fails a maximum of 16, and 8 fails a minimum of 8. A limit of 0
// is switched off.
TEST(GameEffectDemolitionFilter, SparesWhatItsOptionsAndSizesSay)
{
    using D = cVYRGameEffectDescription;
    const struct
    {
        const char* what;
        Uint32 options;
        Float32 minimum;
        Float32 maximum;
        Uint32 type;
        Uint32 answers;
        Float32 width; // of a box 10 high and 8 deep
        bool included;
    } cases[] = {
        {"a building", 0, 0, 0, kVYROccupantTypeBuilding, 0, 16, true},
        {"a signpost", 0, 0, 0, kVYROccupantTypeProp, kVYRSignpostOccupantIID, 16, false},
        {"a text decal", 0, 0, 0, kVYROccupantTypeProp, kVYRTextDecalOccupantIID, 16, false},
        {"a network piece", 0, 0, 0, kVYROccupantTypeNetwork, kVYRNetworkOccupantIID, 16, true},
        {"noNetworks", D::kNoNetworks, 0, 0, kVYROccupantTypeNetwork, kVYRNetworkOccupantIID, 16,
         false},
        {"a plant", 0, 0, 0, kVYROccupantTypeFlora, 0, 16, true},
        {"noFlora", D::kNoFlora, 0, 0, kVYROccupantTypeFlora, 0, 16, false},
        {"below the maximum", 0, 0, 16.5f, kVYROccupantTypeBuilding, 0, 16, true},
        {"at the maximum", 0, 0, 16, kVYROccupantTypeBuilding, 0, 16, false},
        {"above the minimum", 0, 7.5f, 0, kVYROccupantTypeBuilding, 0, 16, true},
        {"smallest at the minimum", 0, 8, 0, kVYROccupantTypeBuilding, 0, 16, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant(0, 0, c.width, 8));
        occupant->SetType(c.type);
        // The table's 0 means that the occupant answers for no special interface.
        if (c.answers != 0)
            occupant->answers.insert(c.answers);
        cKWRefPtr<cVYRGameEffectDemolitionFilter> filter(
            new cVYRGameEffectDemolitionFilter(c.options, c.minimum, c.maximum));
        EXPECT_EQ(filter->IsOccupantIncluded(occupant), c.included) << c.what;
    }
    cKWRefPtr<cVYRGameEffectDemolitionFilter> filter(new cVYRGameEffectDemolitionFilter(0, 0, 0));
    // A null occupant is refused rather than dereferenced.
    EXPECT_FALSE(filter->IsOccupantIncluded(nullptr));
}

} // namespace
