/*
 * Follows a sound id through the creators to a finished sound object. The sample creator wraps the
 * data source that the manager has for the id, while the track creator searches its groups for a
 * cached definition and makes a track of it. The fixture supplies both: a preset source for one
 * id, and AddDefinition for the cache. Later tests take the same path through the manager and
 * through class ids, where PreAppInit has to run before the manager can create anything. Players
 * and outputs write what they do to mJournal.
 */
#include "audio/cISndCreator.h"
#include "audio/cISndEngineConfig.h"
#include "audio/cISndRegisters.h"
#include "audio/engine/cSndSampleSoundCreator.h"
#include "audio/engine/cSndTrackSoundCreator.h"
#include "tests/audio/SndSampleFixture.h"
#include "util/cPXString.h"

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
constexpr Uint32 kToneId = 0x5a5a0001;

class SndSoundCreatorTest : public SndStandTest
{
protected:
    void SetUp() override
    {
        SndStandTest::SetUp();
        // The preset source answers for kToneId alone, so kToneId + 1 serves the tests as an id
        // without a source.
        mpManager->SetPresetSource(mpSource.get(), kToneId);
    }
    // A sound definition cached under its key.
    void AddDefinition(Uint32 type, Uint32 group, Uint32 id)
    {
        // The key is set first because the cache files the definition under it. The local
        // reference ends with this method, so from then on the definition lives by the cache's
        // own.
        cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
        definition->SetKey({type, group, id});
        mpResources->AddResource(static_cast<cISndResource*>(definition.get()));
    }
    // Gives a default key when the set is null or does not answer the resource interface, so a
    // failed search shows up as a key mismatch and not as a crash.
    static cKWPersistResourceKey KeyOf(cISndRegisterSet* set)
    {
        cKWRefPtr<cISndResource> resource;
        cKWPersistResourceKey key;
        if (set && set->QueryInterface(kSndResourceIID, resource.AsPPVoid()))
            resource->GetKey(key);
        return key;
    }

    cKWRefPtr<cSndMemorySource> mpSource{
        new cSndMemorySource(SndConstant16(64, 100), 16, 1, 22050)};
    cKWRefPtr<cSndOutputStandIn> mpOutput{new cSndOutputStandIn(mJournal)};
};
} // namespace

TEST_F(SndSoundCreatorTest, SampleCreatorMakesASampleOfTheSourceThatInheritsTheSampleDefaults)
{
    cKWRefPtr<cSndSampleSoundCreator> creator(new cSndSampleSoundCreator());
    cKWRefPtr<cISndRegisters> registers;
    ASSERT_TRUE(creator->CreateSound(kToneId, 0, 0, kSndRegistersIID, registers.AsPPVoid()));
    EXPECT_EQ(registers->GetRegister(21), 1024) << "volume from the sample defaults";
    EXPECT_EQ(registers->GetRegister(22), 512) << "pan from the sample defaults";
    // Register 21 is answered through the parent, not held by the sample: GetRegister follows the
    // parent register, while HasRegister reports only what was set on the object itself. That is
    // why the parent is present and 21 is not.
    EXPECT_EQ(static_cast<Uint32>(registers->GetRegister(kSndParentRegister)), 0xcb954e2cu);
    EXPECT_TRUE(registers->HasRegister(kSndParentRegister));
    EXPECT_FALSE(registers->HasRegister(21));

    // The source reaches the sample's player, made by the manager's 2D class.
    mpManager->SetSettingA(kSndPlayer2DClassID);
    cKWRefPtr<cISndSound> sound;
    ASSERT_TRUE(registers->QueryInterface(kSndSoundIID, sound.AsPPVoid()));
    EXPECT_TRUE(sound->Play(0, false, 0));
    EXPECT_THAT(mJournal, Contains("source set mode 2"));
    EXPECT_THAT(mJournal, Contains("play 1024 loop 0 mode 1"));
    cKWRefPtr<cISndSourceAttach> attach;
    ASSERT_TRUE(sound->QueryInterface(kSndSourceAttachIID, attach.AsPPVoid()));
    // The very same object comes back, so the sample works on the manager's source and not on a
    // copy.
    EXPECT_EQ(attach->GetDataSource(), mpSource.get());

    void* out = nullptr;
    EXPECT_FALSE(creator->CreateSound(kToneId + 1, 0, 0, kSndSoundIID, &out)) << "no source";
    EXPECT_FALSE(creator->CreateSound(kToneId, 0, 0, kSndRegisterSetIID, &out))
        << "an interface the sample does not answer";
    EXPECT_EQ(out, nullptr);
    // The creator has the sample made by class id through the global COM object. Without one it
    // fails, although the source for this id is still there. This step comes last because it takes
    // the factory away from everything after it.
    KWSetCOM(nullptr);
    EXPECT_FALSE(creator->CreateSound(kToneId, 0, 0, kSndSoundIID, &out)) << "no sample class";
}

TEST_F(SndSoundCreatorTest, CreatorsAnswerTheirTwoInterfacesAndAppendEverySetting)
{
    cKWRefPtr<cSndSampleSoundCreator> sample(new cSndSampleSoundCreator());
    cKWRefPtr<cSndTrackSoundCreator> track(new cSndTrackSoundCreator());
    // The casts give both creators one pointer type, so the list can hold them and the same checks
    // run on each.
    for (cISndCreator* creator :
         {static_cast<cISndCreator*>(sample.get()), static_cast<cISndCreator*>(track.get())})
    {
        cKWRefPtr<cISndCreatorConfig> config;
        ASSERT_TRUE(creator->QueryInterface(kSndCreatorConfigIID, config.AsPPVoid()));
        cKWRefPtr<cISndCreator> same;
        ASSERT_TRUE(config->QueryInterface(kSndCreatorIID, same.AsPPVoid()));
        // Going to the config interface and back has to end at the same pointer, so both belong to
        // one object.
        EXPECT_EQ(same.get(), creator);
        void* out = nullptr;
        EXPECT_FALSE(creator->QueryInterface(1, &out));
        EXPECT_TRUE(config->AddSetting(7, cPXString("ignored"), 1, 2));
        EXPECT_TRUE(config->AddSetting(3, cPXString(""), 0, 0));
        EXPECT_TRUE(config->AddSetting(7, cPXString("again"), 0, 0));
    }
    // Group 7 was added twice and appears twice: settings are appended in call order, with no
    // merging and no sorting. The name and the two numbers do not affect this list.
    EXPECT_THAT(sample->GetGroups(), ElementsAre(7u, 3u, 7u));
    EXPECT_THAT(track->GetGroups(), ElementsAre(7u, 3u, 7u));
}

TEST_F(SndSoundCreatorTest, TrackCreatorSearchesItsGroupsInOrderTextFormFirst)
{
    cKWRefPtr<cSndTrackSoundCreator> creator(new cSndTrackSoundCreator());
    // Group 1 holds the id in both forms and group 2 only as the sound type, which lets the cases
    // tell group order from form order.
    AddDefinition(kSndSoundDefinitionType, 1, kToneId);
    AddDefinition(kSndResourceTypeSound, 1, kToneId);
    AddDefinition(kSndResourceTypeSound, 2, kToneId);
    cKWRefPtr<cISndRegisterSet> found;
    EXPECT_FALSE(creator->FindDefinition(kToneId, found.AsOutParam())) << "no groups";
    void* out = nullptr;
    EXPECT_FALSE(creator->CreateSound(kToneId, 0, 0, kSndSoundIID, &out));

    // The order of groups comes before the order of forms. With {2, 1} the sound type in group 2
    // wins, although group 1 has the text form; within group 1 alone the text form wins. Group 3
    // is empty and is passed over, and {3, 4} finds nothing.
    const struct
    {
        std::vector<Uint32> groups;
        bool found;
        cKWPersistResourceKey key;
    } cases[] = {
        {{1}, true, {kSndSoundDefinitionType, 1, kToneId}},
        {{2, 1}, true, {kSndResourceTypeSound, 2, kToneId}},
        {{3, 1}, true, {kSndSoundDefinitionType, 1, kToneId}},
        {{3, 4}, false, {}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cSndTrackSoundCreator> searching(new cSndTrackSoundCreator());
        for (Uint32 group : c.groups)
            searching->AddSetting(group, cPXString(""), 0, 0);
        // The pointer is reused across the cases, so the reference from the last one is dropped
        // before it serves as an out parameter again.
        found.Reset();
        EXPECT_EQ(searching->FindDefinition(kToneId, found.AsOutParam()), c.found);
        if (c.found)
            EXPECT_EQ(KeyOf(found.get()), c.key);
    }

    // The definition found makes a track of its sound id.
    creator->AddSetting(1, cPXString(""), 0, 0);
    cKWRefPtr<cISndSound> track;
    EXPECT_TRUE(creator->CreateSound(kToneId, 0, 0, kSndSoundIID, track.AsPPVoid()));
    ASSERT_TRUE(track);
    EXPECT_EQ(track->GetSoundId(), kToneId);
}

TEST_F(SndSoundCreatorTest, TheDirectorsStartRegistersTheSampleCreatorWithTheManager)
{
    mpService->AddOutput(mpOutput.get());
    void* out = nullptr;
    // The same id and interface as below, so the only difference between this refusal and the
    // later success is PreAppInit.
    EXPECT_FALSE(mpManager->CreateSound(kToneId, 0, 0, kSndSoundIID, &out)) << "no creator yet";
    ASSERT_TRUE(GetSndEngineCOMDirector()->PreAppInit());
    cKWRefPtr<cISndSound> sound;
    ASSERT_TRUE(mpManager->CreateSound(kToneId, 0, 0, kSndSoundIID, sound.AsPPVoid()));
    EXPECT_EQ(sound->GetVolume(), 1024u);
    cKWRefPtr<cISnd3DSound> threeD;
    EXPECT_TRUE(sound->QueryInterface(kSnd3DSoundIID, threeD.AsPPVoid())) << "a sample";
    EXPECT_FALSE(mpManager->CreateSound(kToneId + 1, 0, 0, kSndSoundIID, &out));
    // Making a sound leaves no trace in the journal even with an output attached.
    EXPECT_THAT(mJournal, IsEmpty());
    mpService->RemoveOutput(mpOutput.get());
}

TEST_F(SndSoundCreatorTest, TheEngineDirectorMakesTheSampleCreatorsAndConfigurationByClassId)
{
    // Class ids that occur twice show that one object answers several interfaces. The call after
    // the loop is the opposite case: a class that can be made, asked for an interface it does not
    // have.
    const struct
    {
        Uint32 classId;
        Uint32 iid;
    } cases[] = {
        {0x3b1ea5be, kSndRegistersIID},    {0x3b1ea5be, kSnd3DSoundIID},
        {0x2b2eb869, kSndCreatorIID},      {0x2b2eb869, kSndCreatorConfigIID},
        {0xdc45dcb1, kSndCreatorIID},      {0xdc45dcb1, kSndCreatorConfigIID},
        {0x3d802d67, kSndEngineConfigIID}, {0xa3cd96cf, kSndTrackIID},
        {0xa3cd96cf, kSndUpdatableIID},
    };
    for (const auto& c : cases)
    {
        void* out = nullptr;
        ASSERT_TRUE(GetSndEngineCOMDirector()->GetClassObject(c.classId, c.iid, &out))
            << std::hex << c.classId << " " << c.iid;
        // Each object comes back with a reference for the caller. The interfaces differ from row
        // to row, so the release goes through their common base.
        static_cast<cIKWUnknown*>(out)->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(GetSndEngineCOMDirector()->GetClassObject(0x2b2eb869, kSndSoundIID, &out));
}
