/*
 * Tests the rules that carry sound registers from a source to a target, and the engine service's
 * registry that holds those rules by id. Both register sets are recording fakes, so a test fills
 * the source's values directly, runs Update or Attach on a mapper and compares the target's list
 * of writes, order included. The two built-in mappers are looked up after Init and stay in place
 * while other mappers come and go under their ids. The volume rule is tested directly and through
 * both mappers.
 */
#include "audio/cISndEngine.h"
#include "audio/cISndRegisters.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndRegisterMapper.h"
#include "framework/cKWFrameWork.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

namespace
{
// Registers by number that write down every write: "n=v" for a quiet write, "n=v!" for one
// that tells the target. Its answer to a telling write can be chosen.
class cRecordingRegisters : public cKWRefCountOf<cISndRegisters>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool SetRegister(Uint32 id, Uint32 value, bool quiet) override
    {
        // The value is turned into a signed number before it is printed, so a volume of -3 reads
        // "21=-3!" and not as a huge unsigned number.
        writes.push_back(std::to_string(id) + "=" + std::to_string(static_cast<Sint32>(value)) +
                         (quiet ? "" : "!"));
        // The value is kept even when the answer below is false, so a refused telling write still
        // shows in both records.
        values[id] = static_cast<Sint32>(value);
        return quiet || answerToLoudWrite;
    }
    Sint32 GetRegister(Uint32 id) override
    {
        auto found = values.find(id);
        // A register that was not set reads as 0, and find keeps the question from creating an
        // entry that HasRegister would then report.
        return found == values.end() ? 0 : found->second;
    }
    void ClearRegister(Uint32 id, bool) override { values.erase(id); }
    bool HasRegister(Uint32 id) override { return values.count(id) != 0; }
    bool SetRegisterFloat(Uint32, Float32, bool) override { return false; }
    Float32 GetRegisterFloat(Uint32) override { return 0.0f; }

    std::map<Uint32, Sint32> values;
    std::vector<std::string> writes;
    bool answerToLoudWrite = true;
};

// A mapper of another module, counted like any object of the heap.
class cGameMapper final : public cSndRegisterMapper
{
public:
    cGameMapper(Uint32 id, int& destroyed) : cSndRegisterMapper("game", id), mDestroyed(destroyed)
    {
    }
    ~cGameMapper() override { ++mDestroyed; }
    bool Update(cISndRegisters*, cISndRegisters*) override { return true; }
    bool Attach(cISndRegisters*, cISndRegisters*) override { return true; }

private:
    // Refers to a counter in the test, which has to outlive the mapper because the destructor
    // writes to it.
    int& mDestroyed;
};

class SndRegisterMapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The framework is made current before the engine's Init and cleared only after the engine
        // is gone.
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mpEngine->Init());
        m2D = mpEngine->FindRegisterMapper(kSndRegisterMapper2DID);
        m3D = mpEngine->FindRegisterMapper(kSndRegisterMapper3DID);
        ASSERT_NE(m2D, nullptr);
        ASSERT_NE(m3D, nullptr);
    }
    void TearDown() override
    {
        mpEngine->Shutdown();
        mpEngine.Reset();
        KWSetFrameWork(nullptr);
    }

    cKWFrameWork mFrameWork;
    cKWRefPtr<cSndEngineService> mpEngine{new cSndEngineService()};
    // Plain pointers without a reference. They stay valid as long as the service itself lives,
    // even while its registry is empty.
    cISndRegisterMapper* m2D = nullptr;
    cISndRegisterMapper* m3D = nullptr;
    cRecordingRegisters mSource;
    cRecordingRegisters mTarget;
};
} // namespace

TEST_F(SndRegisterMapperTest, VolumeIsGainScaledHalvedWhileDuckedAndKeptInThirtyTwoBits)
{
    struct sCase
    {
        Sint32 volume;
        Sint32 gain;
        Sint32 ownDuck;
        Uint32 globalDuck;
        Sint32 expected;
    };
    // The result is volume * gain / 1024, cut toward zero: 1024 * 512 / 1024 = 512, and -1023 /
    // 1024 gives 0. It is halved when the sound's own duck level is below the global one, so 32
    // against 40 gives 256, while 40 against 40 stays 512. Half of -3 becomes -1. The product
    // needs more than 32 bits: 4194304 * 4096 / 1024 = 16777216. A result outside the 32-bit range
    // is clamped first and halved afterwards, hence INT_MAX / 2.
    const sCase cases[] = {
        {1024, 512, 0, 0, 512},
        {1024, 512, 32, 40, 256},
        {1024, 512, 40, 40, 512},
        {1024, 512, 41, 40, 512},
        {-3, 1024, 0, 0, -3},
        {-3, 1024, 0, 40, -1},
        {1023, 1, 0, 0, 0},
        {-1023, 1, 0, 0, 0},
        {1024, 512, -5, static_cast<Uint32>(-2), 256}, // the levels compare signed
        // Stored values whose product leaves 32 bits.
        {INT_MAX, INT_MAX, 0, 0, INT_MAX},
        {INT_MIN, INT_MAX, 0, 0, INT_MIN},
        {INT_MIN, 1024, 0, 0, INT_MIN},
        {4194304, 4096, 0, 0, 16777216},
        {INT_MAX, INT_MAX, 0, 40, INT_MAX / 2},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.volume) + " x " + std::to_string(c.gain));
        mSource.values = {{21, c.volume}, {20, c.gain}, {kSndDuckLevelRegister, c.ownDuck}};
        // The mappers take the global duck level from the engine, while Volume receives it as an
        // argument, so both have to be given the same number.
        mpEngine->SetGlobalRegister(kSndDuckLevelRegister, c.globalDuck);
        EXPECT_EQ(cSndRegisterMapper::Volume(mSource, c.globalDuck), c.expected);
        for (cISndRegisterMapper* mapper : {m2D, m3D})
        {
            // Both mappers write to the same target, so the list is emptied to keep one mapper's
            // writes from answering for the other.
            mTarget.writes.clear();
            mapper->Update(&mSource, &mTarget);
            ASSERT_FALSE(mTarget.writes.empty());
            EXPECT_EQ(mTarget.writes.back(), "21=" + std::to_string(c.expected) + "!")
                << "the volume is the last write and the only telling one";
        }
    }
}

TEST_F(SndRegisterMapperTest, TwoDimensionalRuleCopiesPanThenVolumeAndStaticRegistersOnAttach)
{
    // Register n holds 100 + n, so a line such as "22=122" shows at once that the value came from
    // the register of the same number.
    for (Uint32 n = 0; n < 80; ++n)
        mSource.values[n] = static_cast<Sint32>(100 + n);
    // With volume and gain both at 1024 the scaled volume is 1024 again.
    mSource.values[21] = 1024;
    mSource.values[20] = 1024;
    EXPECT_TRUE(m2D->Update(&mSource, &mTarget));
    EXPECT_EQ(mTarget.writes, (std::vector<std::string>{"22=122", "21=1024!"}));

    mTarget.writes.clear();
    // Attach copies the registers that Update leaves alone. All of its writes are quiet and the
    // volume is not among them.
    EXPECT_TRUE(m2D->Attach(&mSource, &mTarget));
    EXPECT_EQ(mTarget.writes,
              (std::vector<std::string>{"19=119", "25=125", "26=126", "27=127", "35=135", "36=136",
                                        "37=137", "38=138", "51=151"}));
}

TEST_F(SndRegisterMapperTest, ThreeDimensionalRuleCopiesPositionDistancesAndVolume)
{
    for (Uint32 n = 0; n < 80; ++n)
        mSource.values[n] = static_cast<Sint32>(100 + n);
    mSource.values[21] = 1024;
    mSource.values[20] = 1024;
    // Register 31 is not 0 here, so 30 and 31 are copied as they are. The quiet writes come first
    // and the telling volume write closes the update.
    EXPECT_TRUE(m3D->Update(&mSource, &mTarget));
    EXPECT_EQ(mTarget.writes,
              (std::vector<std::string>{"32=132", "33=133", "34=134", "64=164", "65=165", "66=166",
                                        "30=130", "31=131", "21=1024!"}));

    struct sCase
    {
        Sint32 near;
        Sint32 expected30;
        Sint32 expected31;
    };
    // With register 31 at 0 both distances come from register 56: 7 gives 7 and 7 * 500 = 3500. A
    // 0 there is replaced by 4, hence 2000, while -2 is used as it is. Products beyond 32 bits
    // stop at INT_MAX or INT_MIN.
    for (const sCase& c : {sCase{0, 4, 2000}, sCase{7, 7, 3500}, sCase{-2, -2, -1000},
                           sCase{INT_MAX, INT_MAX, INT_MAX}, sCase{INT_MIN, INT_MIN, INT_MIN}})
    {
        SCOPED_TRACE(c.near);
        mSource.values[31] = 0;
        mSource.values[56] = c.near;
        mTarget.writes.clear();
        // With the target refusing the telling write, the result of Update has to turn false as
        // well, although all nine writes were made.
        mTarget.answerToLoudWrite = false;
        EXPECT_FALSE(m3D->Update(&mSource, &mTarget)) << "the answer of the volume write";
        mTarget.answerToLoudWrite = true;
        ASSERT_EQ(mTarget.writes.size(), 9u);
        EXPECT_EQ(mTarget.writes[6], "30=" + std::to_string(c.expected30));
        EXPECT_EQ(mTarget.writes[7], "31=" + std::to_string(c.expected31));
    }

    mTarget.writes.clear();
    EXPECT_FALSE(m3D->Update(&mSource, &mSource)) << "one interface as source and target";
    // The test sets the source's values without SetRegister, so an empty list proves that the
    // mapper wrote nothing before it refused.
    EXPECT_TRUE(mSource.writes.empty());

    EXPECT_TRUE(m3D->Attach(&mSource, &mTarget));
    // Register 28 arrives as 1 although the source holds 128. Register 31 was left at 0 by the
    // loop above and is copied as 0: Attach does not work out the distances from register 56 as
    // Update does.
    EXPECT_EQ(mTarget.writes,
              (std::vector<std::string>{"28=1", "29=129", "19=119", "25=125", "26=126", "27=127",
                                        "35=135", "36=136", "37=137", "38=138", "51=151", "30=130",
                                        "31=0"}));
}

TEST_F(SndRegisterMapperTest, BuiltInMappersAreEmbeddedAndAnotherModulesMapperReplacesThem)
{
    struct sCase
    {
        cISndRegisterMapper* mapper;
        Uint32 id;
        const char* name;
    };
    for (const sCase& c : {sCase{m2D, kSndRegisterMapper2DID, "2D default"},
                           sCase{m3D, kSndRegisterMapper3DID, "3D default"}})
    {
        EXPECT_EQ(c.mapper->GetID(), c.id);
        cPXString name;
        EXPECT_TRUE(c.mapper->GetName(name));
        EXPECT_STREQ(name.ToChar(), c.name);
        // The count stays at 1 through one AddRef and two Releases, so a caller's Release cannot
        // destroy a mapper that lives inside the service.
        EXPECT_EQ(c.mapper->AddRef(), 1u);
        EXPECT_EQ(c.mapper->Release(), 1u);
        EXPECT_EQ(c.mapper->Release(), 1u) << "counting does nothing";
        void* out = nullptr;
        EXPECT_TRUE(c.mapper->QueryInterface(kSndRegisterMapperIID, &out));
        EXPECT_EQ(out, c.mapper);
        EXPECT_FALSE(c.mapper->QueryInterface(kSndEngineIID, &out));
    }

    // Game audio removes a built-in mapper and adds its own under the same id.
    int destroyed = 0;
    // The test takes no reference of its own, so the registry's is the only one and dropping it
    // destroys the mapper.
    cGameMapper* game = new cGameMapper(kSndRegisterMapper2DID, destroyed);
    EXPECT_TRUE(mpEngine->RemoveRegisterMapper(kSndRegisterMapper2DID));
    EXPECT_TRUE(mpEngine->AddRegisterMapper(game));
    EXPECT_EQ(mpEngine->FindRegisterMapper(kSndRegisterMapper2DID), game);
    // Adding another under the same id releases the first, which was held once.
    cGameMapper* second = new cGameMapper(kSndRegisterMapper2DID, destroyed);
    EXPECT_TRUE(mpEngine->AddRegisterMapper(second));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(mpEngine->FindRegisterMapper(kSndRegisterMapper2DID), second);
    // Destroys the second mapper while the local counter still exists.
    mpEngine->Shutdown();
    EXPECT_EQ(destroyed, 2) << "Shutdown empties the registry";
    EXPECT_EQ(mpEngine->GetRegisterMapperCount(), 0u);
    // The embedded mappers survived the Shutdown, so the pointer found in SetUp is the one
    // registered again. TearDown shuts the engine down once more after this.
    ASSERT_TRUE(mpEngine->Init());
    EXPECT_EQ(mpEngine->FindRegisterMapper(kSndRegisterMapper2DID), m2D)
        << "Init registers the built-in mappers again";
}
