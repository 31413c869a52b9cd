#include "audio/cISndCreator.h"
#include "audio/cISndEngineConfig.h"
#include "audio/engine/cSndEngineConfig.h"
#include "audio/engine/cSndResourceDataSourceCreator.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cIKWDBSegmentPackedFile.h"
#include "tests/audio/SndSampleFixture.h"
#include "tests/audio/WaveImages.h"
#include "tests/resdb/PackedImage.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// These numbers also stand in the configuration texts below, written out as hex, and both places
// have to agree.
constexpr Uint32 kJournalingCreatorClassID = 0x0c0ffe01;
constexpr Uint32 kPlainCreatorClassID = 0x0c0ffe02;
constexpr Uint32 kTestFactoryClassID = 0x0c0ffe03;

// A sound creator that notes its requests and, when it has the settings interface, its settings.
class cSndNotingCreator : public cKWRefCountOf<cISndCreator>, public cISndCreatorConfig
{
public:
    // The flag decides whether QueryInterface admits to the settings interface, so one class can
    // play both kinds of creator. The journal is held by reference and has to outlive the creator.
    cSndNotingCreator(tSndJournal& journal, bool config) : mJournal(journal), mbConfig(config)
    {
        mbHeap = true;
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // The object has two interface bases at different addresses. As the result is an untyped
        // pointer, it must be cast to the very base that was asked for.
        if (iid == kSndCreatorIID)
            *out = static_cast<cISndCreator*>(this);
        else if (iid == kSndCreatorConfigIID && mbConfig)
            *out = static_cast<cISndCreatorConfig*>(this);
        else
            return false;
        // The caller receives a reference of its own and must release it; a refused request leaves
        // both the count and the output pointer alone.
        AddRef();
        return true;
    }
    // Both interfaces are forwarded to the one count, so a reference taken through either keeps
    // the whole object alive.
    Uint32 AddRef() override { return cKWRefCountOf::AddRef(); }
    Uint32 Release() override { return cKWRefCountOf::Release(); }
    bool CreateSound(Uint32 id, Uint32, Uint32, Uint32, void**) override
    {
        mJournal.push_back("create " + std::to_string(id));
        // Refusing the request makes the manager go on to its next creator, which is how a test
        // can see that several are registered.
        return false;
    }
    bool AddSetting(Uint32 key, const cIKWString& value, Uint32 a, Uint32 b) override
    {
        // Numbers are noted in decimal, so a key written as 0x100 in the text appears as 256.
        mJournal.push_back("setting " + std::to_string(key) + " " + value.ToChar() + " " +
                           std::to_string(a) + " " + std::to_string(b));
        return true;
    }

private:
    tSndJournal& mJournal;
    bool mbConfig;
};

class SndEngineConfigTest : public SndStandTest
{
protected:
    void SetUp() override
    {
        SndStandTest::SetUp();
        // Process id and test name keep the folder apart from those of other tests and of test
        // runs going on at the same time.
        mFolder = std::filesystem::temp_directory_path() /
                  ("vh_sndcfg_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mFolder);
        // The trailing slash is needed because the placeholder is replaced by this text as it
        // stands: "%DataDirectory%a" becomes the folder, the slash and "a".
        mpService->SetDataDirectory(cPXString(mFolder.string() + "/"));
        // The lambdas run when the class is asked for, not here, so a creator writes to the
        // journal as it is at that moment.
        mCOM.classes[kJournalingCreatorClassID] = [this]
        { return static_cast<cISndCreator*>(new cSndNotingCreator(mJournal, true)); };
        mCOM.classes[kPlainCreatorClassID] = [this]
        { return static_cast<cISndCreator*>(new cSndNotingCreator(mJournal, false)); };
        mCOM.classes[kTestFactoryClassID] = []
        { return static_cast<cIKWPersistResourceFactory*>(new cTestFactory({0x7777})); };
    }
    void TearDown() override
    {
        // Counting down keeps the remaining indices valid while segments are removed. This comes
        // before the base TearDown, as the resource manager is still needed.
        for (Uint32 index = mpResources->GetSegmentCount(); index-- > 0;)
            if (cIKWDBSegment* segment = mpResources->GetSegmentByIndex(index))
            {
                // Keeps the segment alive past RemoveSegment, which may drop the last other
                // reference, so that Shutdown can still be called on it.
                cKWRefPtr<cIKWDBSegment> held(segment);
                mpResources->RemoveSegment(segment);
                held->Shutdown();
            }
        SndStandTest::TearDown();
        std::filesystem::remove_all(mFolder);
    }
    // A configuration over the text, as the game makes one over its resource.
    cKWRefPtr<cSndEngineConfig> Config(const std::string& text)
    {
        cKWRefPtr<cSndEngineConfig> config(new cSndEngineConfig());
        // Setting the text registers nothing; that waits for Apply.
        config->SetText(cPXString(text));
        return config;
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // Names may contain a folder, such as "loose8/00001234.wav", which has to exist before the
        // stream can open the file.
        std::filesystem::create_directories((mFolder / name).parent_path());
        std::ofstream(mFolder / name, std::ios::binary) << bytes;
    }
    std::string Data() const { return mFolder.string() + "/"; }
    std::vector<Uint32> SegmentGroups()
    {
        std::vector<Uint32> groups;
        // The ids are listed in the resource manager's own order, so a test can compare positions
        // as well as membership.
        for (Uint32 index = 0; index < mpResources->GetSegmentCount(); ++index)
            groups.push_back(mpResources->GetSegmentByIndex(index)->GetSegmentID());
        return groups;
    }

    std::filesystem::path mFolder;
    // Writes to the same journal as the creators. The journal belongs to the base fixture, which
    // is constructed before this member.
    cKWRefPtr<cSndOutputStandIn> mpOutput{new cSndOutputStandIn(mJournal)};
};
} // namespace

TEST_F(SndEngineConfigTest, IsMadeByClassIdAndAnswersItsInterface)
{
    cKWRefPtr<cISndEngineConfig> config;
    ASSERT_TRUE(
        mCOM.GetClassObject(kSndEngineConfigClassID, kSndEngineConfigIID, config.AsPPVoid()));
    void* out = nullptr;
    EXPECT_TRUE(config->QueryInterface(1, &out));
    // The successful query returned a reference, released here; the refused one below leaves
    // nothing to release.
    static_cast<cIKWUnknown*>(out)->Release();
    EXPECT_FALSE(config->QueryInterface(kSndCreatorIID, &out));

    // Over a file named by its path, with the INI file's lookups.
    Write("engine.ini", "[Config]\nAllowTextAsKey = true\n[Lines]\nb=2\na=1\n");
    EXPECT_TRUE(config->SetPath(cPXString(Data() + "engine.ini")));
    cPXString value;
    // The section is written [Config] in the file and is found as "config", so section names are
    // compared without regard to case.
    EXPECT_TRUE(config->GetValue(cPXString("config"), cPXString("AllowTextAsKey"), value));
    EXPECT_STREQ(value.ToChar(), "true");
    std::vector<std::string> lines;
    // The callback captures nothing and gets its target list through the context pointer. Lines
    // arrive in file order, "b" before "a", not sorted by key.
    EXPECT_TRUE(config->EnumerateSection(
        cPXString("Lines"),
        [](const cPXString& key, const cPXString& text, void* context)
        {
            static_cast<std::vector<std::string>*>(context)->push_back(std::string(key.ToChar()) +
                                                                       text.ToChar());
        },
        &lines));
    EXPECT_THAT(lines, ElementsAre("b2", "a1"));
    // The file has no segment sections, and that counts as success. No Apply has run on this
    // configuration, yet the text key setting is known afterwards.
    EXPECT_TRUE(config->ReadDatabaseSegments());
    EXPECT_TRUE(static_cast<cSndEngineConfig*>(config.get())->GetAllowTextAsKey());

    // Over a file object, as the game reads its resource.
    cPXFile file(cPXString(Data() + "engine.ini"));
    // This one reads from a file object opened by the test, which is declared first and so
    // outlives the configuration.
    cKWRefPtr<cSndEngineConfig> overFile(new cSndEngineConfig(&file));
    EXPECT_TRUE(overFile->Apply());
    EXPECT_TRUE(overFile->GetAllowTextAsKey());
    EXPECT_EQ(overFile->GetDataDirectory(), cPXString(Data()));
}

TEST_F(SndEngineConfigTest, PlayerClassesAndExtensionsComeFromNumbersInAscendingOrder)
{
    // Numbers may be hex or decimal: 12648419 is 0xc0ffe3. A leading 0 doesn't mean octal, so the
    // keys 10 and 010 are both ten and "ccc" replaces "aaa", while 0x10 is sixteen and keeps
    // "bbb".
    ASSERT_TRUE(Config("[Config]\n"
                       "DefaultSndDataSourcePlayer2DClassId=0xc0ffe2\n"
                       "DefaultSndDataSourcePlayer3DClassId=12648419\n"
                       "[SndFileDefaultDataSourceClassIds]\n"
                       "10=0x11,aaa\n"
                       "0x10=22,bbb\n"
                       "010=0x33,ccc\n"
                       "1f=0x44\n")
                    ->Apply());
    Uint32 value = 0;
    mpManager->GetSettingA(&value);
    EXPECT_EQ(value, kSndPlayer2DClassID);
    mpManager->GetSettingB(&value);
    EXPECT_EQ(value, kSndPlayer3DClassID);
    const struct
    {
        const char* extension;
        bool known;
        Uint32 classId;
    } cases[] = {
        {"aaa", false, 0}, // 010 is 10 again, and the later line wins
        {"ccc", true, 0x33},
        {"bbb", true, 22},
    };
    for (const auto& c : cases)
    {
        Uint32 classId = 0;
        EXPECT_EQ(mpService->GetDataSourceClassForExtension(cPXString(c.extension), classId),
                  c.known)
            << c.extension;
        if (c.known)
            EXPECT_EQ(classId, c.classId) << c.extension;
    }
    // The three are "ccc", "bbb" and "0x44", the last from the line that has no comma.
    EXPECT_EQ(mpService->GetExtensionCount(), 3u) << "a value without \",\" names itself whole";
}

TEST_F(SndEngineConfigTest, PathsGetTheDataFolderOnlyForALeadingPlaceholder)
{
    const cKWRefPtr<cSndEngineConfig> config = Config("");
    const std::string data = Data();
    const struct
    {
        const char* text;
        std::string path;
        std::string trackPath;
    } cases[] = {
        {"%DataDirectory%Sounds\\ui.dat", data + "Sounds/ui.dat",
         data + "%DataDirectory%Sounds/ui.dat"},
        {"  %DataDirectory%a ", data + "a", data + "  %DataDirectory%a "},
        {"x%DataDirectory%", "x%DataDirectory%", data + "x%DataDirectory%"},
        {"%datadirectory%b", "%datadirectory%b", data + "%datadirectory%b"},
        {"C:\\Game\\tracks.dat", "C:/Game/tracks.dat", data + "C:/Game/tracks.dat"},
        {"", "", data},
    };
    // MakePath trims the text and replaces the placeholder if it then comes first, in exactly this
    // spelling: "  %DataDirectory%a " gives the data folder and "a". MakeTrackDataPath puts the
    // data folder in front of any of these texts and neither trims nor replaces, so a placeholder
    // stays in the result. Both turn backslashes into slashes.
    for (const auto& c : cases)
    {
        EXPECT_EQ(config->MakePath(c.text), c.path) << c.text;
        EXPECT_EQ(config->MakeTrackDataPath(c.text), c.trackPath) << c.text;
    }

    // The configuration is made anew after the change, so the result doesn't depend on when a
    // configuration reads the directory. The placeholder then simply disappears.
    mpService->SetDataDirectory(cPXString(""));
    EXPECT_EQ(Config("")->MakePath("%DataDirectory%x"), "x");
}

TEST_F(SndEngineConfigTest, PackedFilesGoInFrontAndSupersedeTheLooseGroupsTheyName)
{
    // One record in group 7 with instance 0x99, looked up again below. The loose files instead
    // take their instance from the file name, read as hex: 00001234.wav is 0x1234.
    Write("sounds.dat", MakePackedImage({{kSndResourceType, 7, 0x99, "packed"}}).Text());
    Write("loose8/00001234.wav", "eight");
    Write("loose21/00001234.wav", "twenty-one");
    Write("loose21/00005678.txt", "text");
    Write("loose20/00001234.wav", "twenty");
    // The loose entries come first in the file; the packed one still wins their groups.
    const std::string text = "[Config]\n"
                             "AllowTextAsKey=True\n"
                             "[DBSegments]\n"
                             "0x20=0xa079ce1b;%DataDirectory%loose20\n"
                             "0x21=0xa079ce1b; %DataDirectory%loose21 \n"
                             "8=0xa079ce1b;%DataDirectory%loose8\n"
                             "9=0xbad;%DataDirectory%loose8\n"
                             "0xa=0xa079ce1b;%DataDirectory%nowhere\n"
                             "[DBSegmentDirectoryFiles]\n"
                             "0x20=0x2026960b:wav\n"
                             "0x21=0x2026960b:wav,0x0b8d821a:txt\n"
                             "8=0x2026960b:wav\n"
                             "0x30=0x2026960b:wav\n"
                             "[PackedDbSegments]\n"
                             "7=0x086d4a89;Superseded;%DataDirectory%sounds.dat\n"
                             "8=0x086d4a89;Superseded8;%DataDirectory%missing.dat\n"
                             "[Superseded]\n"
                             "0x20=ignored\n"
                             "[Superseded8]\n"
                             "8=ignored\n";
    const cKWRefPtr<cSndEngineConfig> config = Config(text);
    ASSERT_TRUE(config->Apply());
    EXPECT_FALSE(config->GetAllowTextAsKey()) << "only \"true\" itself";
    // sounds.dat could be opened, so the group named in its section, 0x20, is skipped. missing.dat
    // could not, so the section naming group 8 has no effect.
    EXPECT_EQ(config->GetSkippedGroups(), std::set<Uint32>({0x20}));
    // Group 7 comes from the packed file, 8 and 0x21 from folders. 0x20 is superseded, 9 names an
    // unknown class and 0xa a folder that doesn't exist, so none of these three is in the list.
    EXPECT_THAT(SegmentGroups(), ElementsAre(7u, 8u, 0x21u))
        << "packed in front, loose behind in group order";

    for (Uint32 group : {7u, 8u, 0x21u})
    {
        cKWRefPtr<cIKWDBSegment> segment;
        EXPECT_TRUE(mpEngine->GetSegment(group, kKWDBSegmentIID, segment.AsPPVoid())) << group;
    }
    void* out = nullptr;
    EXPECT_FALSE(mpEngine->GetSegment(0x20, kKWDBSegmentIID, &out)) << "superseded";
    EXPECT_FALSE(mpEngine->GetSegment(9, kKWDBSegmentIID, &out)) << "no such class";
    EXPECT_TRUE(mpEngine->GetSegment(0xa, kKWDBSegmentIID, &out)) << "made, but not opened";
    // The two refused requests returned no reference, so there is one to release, that of group
    // 0xa.
    static_cast<cIKWUnknown*>(out)->Release();

    EXPECT_TRUE(mpResources->DoesRecordExist({kSndResourceType, 7, 0x99}));
    EXPECT_TRUE(mpResources->DoesRecordExist({kSndResourceType, 0x21, 0x1234}));
    // The extension decides the record's type: the directory entry for 0x21 pairs txt with a type
    // of its own, so this file is found as a sound definition and not as a sound.
    EXPECT_TRUE(mpResources->DoesRecordExist({kSndSoundDefinitionType, 0x21, 0x5678}));
    EXPECT_TRUE(mpResources->DoesRecordExist({kSndResourceType, 8, 0x1234}))
        << "a missing packed file leaves its groups to the loose segments";
    EXPECT_FALSE(mpResources->DoesRecordExist({kSndResourceType, 0x20, 0x1234}));
    // 0x20 is missing because it was skipped, and 0x30 because it has a directory entry but no
    // segment. Group 7 has no directory entry at all.
    EXPECT_THAT(mpEngine->GetTypeGroups(kSndResourceType), ElementsAre(8u, 0x21u))
        << "in the order of the directory entries";
    EXPECT_THAT(mpEngine->GetTypeGroups(kSndSoundDefinitionType), ElementsAre(0x21u));
}

TEST_F(SndEngineConfigTest, GroupListsStopAtAnEmptyElementAndReadTheRestAsTheLast)
{
    ASSERT_TRUE(Config("[HitManTypeGroups]\n"
                       "1=5,,6,7\n"
                       "2=\n"
                       "3=8,\n"
                       "4=0x10,9\n"
                       "5=,4\n")
                    ->Apply());
    const struct
    {
        Uint32 type;
        std::vector<Uint32> groups;
    } cases[] = {
        {1, {5, 6}}, {2, {0}}, {3, {8, 0}}, {4, {16, 9}}, {5, {4}},
    };
    // Elements are split off at commas until one is empty; what follows is then read as a single
    // number. "5,,6,7" gives 5 and then 6, as reading "6,7" stops at the comma and the 7 is lost.
    // With nothing left the number is 0, so "8," gives 8 and 0, and an empty value gives one 0.
    for (const auto& c : cases)
        EXPECT_EQ(mpEngine->GetTypeGroups(c.type), c.groups) << c.type;
}

TEST_F(SndEngineConfigTest, CreatorsAreRegisteredWithTheirSettingsAndFactoriesByType)
{
    const std::string text = "[SndDataSourceCreators]\n"
                             "ResourceGroups=0xdc1f73d6,0x77\n"
                             "Nowhere=0xbad,0x78\n"
                             "[ResourceGroups]\n"
                             "0=0x1c\n"
                             "0=5\n"
                             "[SndCreators]\n"
                             "0x0c0ffe01=CreatorSettings,more\n"
                             "0x0c0ffe02=CreatorSettings\n"
                             "0xbad=CreatorSettings\n"
                             "[CreatorSettings]\n"
                             "0x100=first\n"
                             "2=second\n"
                             "[ResourceFactories]\n"
                             "0x7777=0x0c0ffe03\n";
    ASSERT_TRUE(Config(text)->Apply());
    // The table is static and outlives the configuration that filled it; the last part of this
    // test depends on that.
    EXPECT_EQ(cSndEngineConfig::CreatorSections()[0x77], "ResourceGroups");
    EXPECT_EQ(cSndEngineConfig::CreatorSections()[0x78], "Nowhere")
        << "recorded though its class is missing";
    cKWRefPtr<cISndDataSourceCreator> creator;
    ASSERT_TRUE(
        mpManager->GetDataSourceCreator(0x77, kSndDataSourceCreatorIID, creator.AsPPVoid()));
    // Both lines have the key 0 and both are kept, in file order and not sorted.
    EXPECT_THAT(static_cast<cSndResourceDataSourceCreator*>(creator.get())->GetGroups(),
                ElementsAre(0x1cu, 5u));
    // Settings keep the order of their lines, 0x100 before 2. Of the value "CreatorSettings,more",
    // the part before the comma names the section.
    EXPECT_THAT(mJournal, ElementsAre("setting 256 first 0 0", "setting 2 second 0 0"))
        << "only the creator with the settings interface gets them";

    mpService->AddOutput(mpOutput.get());
    // Cleared after the output is added, so that what follows in the journal comes from
    // CreateSound alone.
    mJournal.clear();
    void* out = nullptr;
    // Fails because both creators refuse, but not before each has been asked.
    EXPECT_FALSE(mpManager->CreateSound(42, 0, 0, kSndSoundIID, &out));
    EXPECT_THAT(mJournal, ElementsAre("create 42", "create 42")) << "both are registered";
    cKWRefPtr<cIKWPersistResourceFactory> factory;
    EXPECT_TRUE(mpResources->GetFactoryByType(0x7777, factory.AsOutParam()));

    // A later apply of another text keeps the sections of the earlier one.
    EXPECT_TRUE(Config("[ResourceGroups]\n0=0x2a\n")->Apply());
    // The second text doesn't mention creator 0x77. Its section name was remembered from the
    // first, so 0x2a is added behind the groups already there.
    EXPECT_THAT(static_cast<cSndResourceDataSourceCreator*>(creator.get())->GetGroups(),
                ElementsAre(0x1cu, 5u, 0x2au));
    mpService->RemoveOutput(mpOutput.get());
}

TEST_F(SndEngineConfigTest, WithoutTheServicesEveryStepIsSkippedAndApplyStillAnswersTrue)
{
    const std::string text = "[Config]\nDefaultSndDataSourcePlayer2DClassId=5\n"
                             "[SndCreators]\n0x0c0ffe01=CreatorSettings\n"
                             "[CreatorSettings]\n1=x\n"
                             "[HitManTypeGroups]\n1=2\n"
                             "[DBSegments]\n3=0xa079ce1b;%DataDirectory%\n";
    // Each service is shut down before it is removed, which leaves the configuration to find
    // neither the manager nor the engine.
    mpManager->Shutdown();
    mFrameWork.RemoveSystemService(mpManager.get());
    mpEngine->Shutdown();
    mFrameWork.RemoveSystemService(mpEngine.get());
    // The return value therefore doesn't show whether anything was registered; the checks below
    // look at the effects instead.
    EXPECT_TRUE(Config(text)->Apply());
    EXPECT_THAT(mJournal, IsEmpty()) << "a creator without the manager gets no settings";
    // The segment's folder is the data directory itself, which exists, so it is the absent engine
    // and not a bad path that leaves the list empty.
    EXPECT_EQ(mpResources->GetSegmentCount(), 0u);
    // Registered again before the fixture's TearDown runs.
    ASSERT_TRUE(mFrameWork.AddSystemService(mpManager.get()));
    ASSERT_TRUE(mFrameWork.AddSystemService(mpEngine.get()));
}
