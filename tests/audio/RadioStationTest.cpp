// Radio stations on folders of a temporary radio tree: identity, scanning with playlists, list
// order, the choice of the next track and the welcome. A station's owner is a radio stand-in
// that writes down the files it is asked to play; the radio service itself finds its stations
// in the tree through the audio module's class table.

#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/radio/cPXRadio.h"
#include "audio/radio/cPXRadioStation.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cPXLanguageManager.h"
#include "tests/audio/RadioStandIn.h"
#include "tests/audio/SndEventFixture.h"
#include "util/PXLanguages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// The audio module's classes and nothing else.
class cRadioCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The object is a member of the fixture and lives as long as that does, so references are not
    // counted.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetAudioModuleDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

class RadioStationTest : public SndEventTest
{
protected:
    void SetUp() override
    {
        SndEventTest::SetUp();
        // Process id and test name together keep tests that run at the same time out of each
        // other's trees.
        mRoot = fs::temp_directory_path() /
                ("vh_radio_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mRoot);
        mpRadio->volume = 1024;
        KWSetCOM(&mCOM);
    }
    void TearDown() override
    {
        // The registry pointer is global and mCOM goes with the fixture, so it is cleared here
        // before it could dangle.
        KWSetCOM(nullptr);
        mStation.Reset();
        fs::remove_all(mRoot);
        SndEventTest::TearDown();
    }
    // A file below the root, its folders made as needed.
    fs::path File(const std::string& path, const std::string& text = "")
    {
        const fs::path at = mRoot / path;
        fs::create_directories(at.parent_path());
        // Binary mode keeps the playlists' line ends as given. The stream is a temporary that
        // closes at the end of this statement, so the file is complete on return and its time can
        // be changed afterwards.
        std::ofstream(at, std::ios::binary) << text;
        return at;
    }
    std::string Folder(const std::string& path) const { return (mRoot / path).string() + "/"; }
    // A station on "One/" with its four category folders, owned by the stand-in.
    cPXRadioStation& MakeStation()
    {
        // Assigning the pointer lets go of the station of an earlier call, so a test can call this
        // repeatedly for a fresh one. The cast to the concrete class gives access to Scan,
        // GetTracks and the other calls outside the interface.
        mStation = cKWRefPtr<cPXRadioStation>(static_cast<cPXRadioStation*>(
            static_cast<cIPXRadioStation*>(cPXRadioStation::Create())));
        // The position in this array is the category number used throughout: 0 music, 1 DJ, 2
        // commercials, 3 jingles. Commercials lie beside the station's folder, not in it.
        const cPXString categories[] = {cPXString(Folder("One/Music")), cPXString(Folder("One/DJ")),
                                        cPXString(Folder("Commercials")),
                                        cPXString(Folder("One/Jingle"))};
        mStation->SetFolders(cPXString(Folder("One")), categories);
        mStation->SetOwner(mpRadio.get());
        return *mStation;
    }
    // The files the stand-in was asked to play, each as its path below the root.
    tRadioJournal Played()
    {
        tRadioJournal played;
        const std::string prefix = "play file " + mRoot.string() + "/";
        // Keeps the notes that begin with the prefix and cuts it off, leaving for example
        // "One/Music/x.wav"; other notes are dropped.
        for (const std::string& note : mNotes)
            if (note.rfind(prefix, 0) == 0)
                played.push_back(note.substr(prefix.size()));
        // The whole journal is emptied, so the next call reports what was played since this one.
        mNotes.clear();
        return played;
    }

    fs::path mRoot;
    cRadioCOM mCOM;
    // Declared before mpRadio, which holds a reference to it: members are built in this order and
    // destroyed in reverse.
    tRadioJournal mNotes;
    cKWRefPtr<cRadioStandIn> mpRadio{new cRadioStandIn(mNotes)};
    cKWRefPtr<cPXRadioStation> mStation;
};

std::string Code(cIPXRadioStation& station)
{
    char code[4];
    station.GetCode(code);
    // The explicit length keeps padding zeros, so a short code compares as four bytes.
    return std::string(code, 4);
}
} // namespace

TEST_F(RadioStationTest, TheIdentityFilesNameTheStationAndAShortCodeIsPadded)
{
    // The id file's name gives the code, cut or zero-padded to four bytes: KRGNX.ID becomes KRGN.
    // The text file's name is the display name, and without one the uncut id name serves. With no
    // id file the code is four question marks.
    const struct
    {
        std::vector<std::string> files;
        std::string code;
        std::string name;
    } cases[] = {
        {{"kmay.id", "Mayor Radio.txt"}, "kmay", "Mayor Radio"},
        {{"KRGNX.ID"}, "KRGN", "KRGNX"},
        {{"ab.id"}, std::string("ab\0\0", 4), "ab"},
        {{"notes.txt"}, "????", "notes"},
    };
    for (const auto& c : cases)
    {
        // Files of the previous case must go, or its id file would still name the station.
        fs::remove_all(mRoot / "One");
        for (const std::string& file : c.files)
            File("One/" + file);
        cPXRadioStation& station = MakeStation();
        station.ReadIdentity();
        EXPECT_EQ(Code(station), c.code) << c.files.front();
        cPXString name;
        station.GetDisplayName(name);
        EXPECT_EQ(std::string(name.ToChar()), c.name) << c.files.front();
    }
}

TEST_F(RadioStationTest, AScanGroupsFilesByPatternAndReadsEachPlaylistOnce)
{
    // The tree holds a pattern in capitals, a file type that is no track and a subfolder. The
    // expected list has b.WAV but neither notes.doc nor old/c.mp3.
    File("One/Music/b.WAV");
    File("One/Music/a.mp3");
    File("One/Music/notes.doc");
    File("One/Music/old/c.mp3");
    // Two playlists that name themselves and each other.
    File("One/Music/list.m3u", "one.mp3\r\nlist.m3u\r\nmore.pls\r\n");
    File("One/Music/more.pls", "[playlist]\nFile1=two.mp3\nFile2=list.m3u\nNumberOfEntries=2\n");
    File("One/DJ/talk.xa");
    File("Commercials/ad.wav");
    cPXRadioStation& station = MakeStation();
    ASSERT_TRUE(station.Scan());
    // Files found in the folder are listed by bare name, while playlist entries carry the folder's
    // path with backslashes. The files one.mp3 and two.mp3 are not created, so an entry is listed
    // without its file being there.
    std::string music = Folder("One/Music");
    std::replace(music.begin(), music.end(), '/', '\\');
    EXPECT_EQ(station.GetTracks(0),
              (std::vector<std::string>{"a.mp3", "b.WAV", music + "one.mp3", music + "two.mp3"}));
    EXPECT_EQ(station.GetTracks(1), std::vector<std::string>{"talk.xa"});
    EXPECT_EQ(station.GetTracks(2), std::vector<std::string>{"ad.wav"});
    // The jingle folder does not exist; that gives an empty list and does not make the scan fail.
    EXPECT_TRUE(station.GetTracks(3).empty());
}

TEST_F(RadioStationTest, ListsByTimeAreNewestFirstAndTheLastTrackNeverStartsTheNewOrder)
{
    const char* names[] = {"old.wav", "mid.wav", "new.wav"};
    // The files are dated 10, 9 and 8 hours back, so new.wav is the youngest. Explicit times are
    // needed because files written one after another could get the same one.
    for (int i = 0; i < 3; ++i)
        fs::last_write_time(File(std::string("One/Music/") + names[i]),
                            fs::file_time_type::clock::now() - std::chrono::hours(10 - i));
    cPXRadioStation& station = MakeStation();
    station.Scan();
    // Read before the reordering, since the rule compares the new first track with the old last
    // one.
    const std::string last = station.GetTracks(0).back();
    station.OrderLists(1);
    // By time alone the order is new, mid, old. If new.wav ended the scanned order it may not
    // start this one, and the first and last change places: old, mid, new.
    std::vector<std::string> expected{"new.wav", "mid.wav", "old.wav"};
    if (last == "new.wav")
        std::swap(expected.front(), expected.back());
    EXPECT_EQ(station.GetTracks(0), expected);

    // Shuffled many times over, the track that ended an order never begins the next.
    for (int round = 0; round < 100; ++round)
    {
        // A free shuffle of three tracks would put the ended one first about one time in three, so
        // a hundred rounds would show a missing rule. The sorted copy below shows that no track is
        // lost or doubled.
        const std::string ended = station.GetTracks(0).back();
        station.OrderLists(0);
        EXPECT_NE(station.GetTracks(0).front(), ended);
        std::vector<std::string> sorted = station.GetTracks(0);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string>{"mid.wav", "new.wav", "old.wav"}));
    }
}

TEST_F(RadioStationTest, OneTrackRepeatsAndTwoAlternateFromTheSecond)
{
    File("One/kmay.id");
    File("One/Music/x.wav");
    cPXRadioStation& station = MakeStation();
    station.Start();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(station.PlayCategory(0));
    EXPECT_EQ(Played(), (tRadioJournal{"One/Music/x.wav", "One/Music/x.wav", "One/Music/x.wav"}));

    File("One/Music/y.wav");
    // Starting again reads the folder anew, which brings y.wav into the list.
    station.Start();
    // The order is asked of the station, not assumed. The cursor moves on before a track is
    // chosen, so play begins with order[1], wraps to order[0] and returns to order[1].
    const std::vector<std::string> order = station.GetTracks(0);
    for (int i = 0; i < 3; ++i)
        station.PlayCategory(0);
    EXPECT_EQ(Played(), (tRadioJournal{"One/Music/" + order[1], "One/Music/" + order[0],
                                       "One/Music/" + order[1]}));
}

TEST_F(RadioStationTest, AfterThePauseOneCategoryIsTriedAFrameUntilMusicPlays)
{
    File("One/kmay.id");
    File("One/Music/x.wav");
    File("One/DJ/talk.wav");
    File("Commercials/ad.wav");
    cPXRadioStation& station = MakeStation();
    station.Start();
    // The DJ and commercial flags are off: only music can play.
    for (int round = 0; round < 20; ++round)
    {
        station.Update();
        ASSERT_TRUE(station.IsPauseRunning());
        // 3999 ms and then 1 ms meet the four-second limit from both sides.
        mClock.AdvanceMilliseconds(3999);
        station.Update();
        EXPECT_EQ(Played(), tRadioJournal{}) << "the pause is four seconds";
        mClock.AdvanceMilliseconds(1);
        tRadioJournal played;
        int frames = 0;
        // The bound keeps a station that finds no music from looping for ever.
        while (played.empty() && frames < 8)
        {
            // A frame may leave the index alone or move it one place, with 3 followed by 0.
            const Uint32 before = station.GetOrderIndex();
            station.Update();
            const Uint32 after = station.GetOrderIndex();
            EXPECT_TRUE(after == before || after == (before + 1) % 4) << "one step a frame";
            played = Played();
            ++frames;
        }
        EXPECT_EQ(played, tRadioJournal{"One/Music/x.wav"}) << "round " << round;
        // The longest wait comes when music was first in one order and is last in the next: three
        // categories remain, then three more fail before music, which makes seven frames.
        EXPECT_LE(frames, 7) << "without a further pause";
        EXPECT_FALSE(station.IsPauseRunning());
    }

    // Nothing new while muted or while a track plays.
    mpRadio->volume = 0;
    station.Update();
    // Longer than the pause, so a pause begun while muted would have run out by now.
    mClock.AdvanceMilliseconds(5000);
    for (int i = 0; i < 5; ++i)
        station.Update();
    mpRadio->volume = 1024;
    mpRadio->playing = true;
    for (int i = 0; i < 5; ++i)
        station.Update();
    EXPECT_EQ(Played(), tRadioJournal{});
    EXPECT_FALSE(station.IsPauseRunning());
}

TEST_F(RadioStationTest, TheOrderOfCategoriesIsReshuffledWithoutALastNonMusicOneFirst)
{
    cPXRadioStation& station = MakeStation();
    for (int round = 0; round < 200; ++round)
    {
        // Taken before the reshuffle, which replaces the order. Music, category 0, is exempt and
        // may end one order and begin the next.
        const Uint32 last = station.GetCategoryOrder().back();
        station.ReshuffleCategories();
        std::vector<Uint32> order = station.GetCategoryOrder();
        if (last != 0)
            EXPECT_NE(order.front(), last) << "round " << round;
        // Sorts a copy; the station's own order must stay as it is for the next round's last
        // entry.
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, (std::vector<Uint32>{0, 1, 2, 3}));
    }
}

TEST_F(RadioStationTest, TheMusicFilterPlaysOnlyTheListedOrTheUnlistedTracks)
{
    File("One/Music/a.wav");
    File("One/Music/b.wav");
    File("One/Music/c.wav");
    cPXRadioStation& station = MakeStation();
    station.Start();
    const tPXRadioFilterList onlyB{"b.wav"};
    station.SetFilterList(&onlyB);
    // Mode 2 admits the listed tracks, mode 1 further down the unlisted ones.
    station.SetFilterMode(2);
    // The walk starts after the cursor and ends with it: the one allowed track plays each time.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(station.PlayCategory(0));
    // Parentheses make this four copies of the one path. Reading the journal also empties it, so
    // the check for mode 1 sees its own plays alone.
    EXPECT_EQ(Played(), tRadioJournal(4, "One/Music/b.wav"));
    station.SetFilterMode(1);
    for (int i = 0; i < 6; ++i)
        station.PlayCategory(0);
    for (const std::string& played : Played())
        EXPECT_NE(played, "One/Music/b.wav");
    // No track qualifies: nothing plays, and that is no failure.
    const tPXRadioFilterList none{"z.wav"};
    station.SetFilterList(&none);
    station.SetFilterMode(2);
    EXPECT_TRUE(station.PlayCategory(0));
    EXPECT_EQ(Played(), tRadioJournal{});
    // Excluding nothing is no filter.
    station.SetFilterList(nullptr);
    station.SetFilterMode(1);
    station.PlayCategory(0);
    EXPECT_EQ(Played().size(), 1u);
}

TEST_F(RadioStationTest, TheWelcomeIsPlayedAtTheFirstStartOnly)
{
    File("One/kmay.id");
    File("One/WELCOME.WAV");
    cPXRadioStation& station = MakeStation();
    // Starts a pause first, so that the check after Start can show the welcome ending it.
    station.Update();
    ASSERT_TRUE(station.IsPauseRunning());
    station.Start();
    EXPECT_EQ(Played(), tRadioJournal{"One/WELCOME.WAV"});
    EXPECT_FALSE(station.IsPauseRunning()) << "the welcome ends the pause";
    // The tree has no tracks, so the welcome is the one file that could be played here; an empty
    // journal means it was not repeated.
    station.Start();
    EXPECT_EQ(Played(), tRadioJournal{});
}

TEST_F(RadioStationTest, TheRadioFindsItsStationsAndTheirLanguageFolders)
{
    // First has DJ talk in French, Second in English alone. Empty has a text file but no id file
    // and is not counted, which leaves three stations.
    File("Radio/Stations/First/kmay.id");
    File("Radio/Stations/First/DJ/French/talk.wav");
    File("Radio/Stations/Second/kmayor.id");
    File("Radio/Stations/Second/DJ/English/talk.wav");
    File("Radio/Stations/Third/ab.id");
    File("Radio/Stations/Empty/readme.txt");
    File("Radio/commercials/English/ad.wav");
    ASSERT_TRUE(mFrameWork.AddSystemService(static_cast<cIKWSystemService*>(mpService.get())));
    StartService();
    cKWRefPtr<cPXLanguageManager> languages(new cPXLanguageManager());
    ASSERT_TRUE(languages->SetCurrentLanguage(3));
    ASSERT_TRUE(mFrameWork.AddSystemService(languages.get()));
    cKWRefPtr<cPXRadio> radio(new cPXRadio());
    // Language manager and folder are both set before the scan, since the scan settles which
    // language folders the stations use.
    radio->SetLanguageManager(languages.get());
    radio->SetFolder(cPXString(Folder("Radio")));
    ASSERT_TRUE(radio->ScanStations());
    ASSERT_EQ(radio->GetStationCount(), 3u) << "a folder without an identity is no station";

    // Codes compare on four bytes: of two "kmay" stations the first in station order answers.
    cIPXRadioStation* first = nullptr;
    // Both kmay and kmayor are cut to the code "kmay". The loop takes whichever comes first in the
    // radio's own order, so the test does not depend on how folders are listed.
    for (Uint32 i = 0; i < 3 && !first; ++i)
        if (Code(*radio->GetStation(i)) == "kmay")
            first = radio->GetStation(i);
    EXPECT_EQ(radio->FindStation(kPXRadioMayorStation), first);
    const char shortCode[4] = {'a', 'b', '\0', '\0'};
    ASSERT_NE(radio->FindStation(shortCode), nullptr);

    // French DJ talk where there is some; else the default language's folder.
    const auto folderOf = [&](const char* station, Uint32 category)
    {
        // Looks stations up by display name because two of them share a code. Each station visited
        // is scanned first, as its track lists are filled by that.
        for (Uint32 i = 0; i < 3; ++i)
        {
            auto* own = dynamic_cast<cPXRadioStation*>(radio->GetStation(i));
            own->Scan();
            cPXString name;
            own->GetDisplayName(name);
            if (std::string(name.ToChar()) == station)
                return own->GetTracks(category);
        }
        return std::vector<std::string>{};
    };
    EXPECT_EQ(folderOf("kmay", 1), std::vector<std::string>{"talk.wav"});
    EXPECT_EQ(folderOf("kmayor", 1), std::vector<std::string>{"talk.wav"}) << "English fallback";
    EXPECT_EQ(folderOf("kmayor", 2), std::vector<std::string>{"ad.wav"})
        << "the shared commercials, whatever the folder's letter case";
    // Clears flag 3, which allows the fallback to the default language. The stations are scanned
    // again because those already found keep the folders chosen earlier.
    radio->SetEnableFlag(false, 3);
    ASSERT_TRUE(radio->ScanStations());
    EXPECT_EQ(folderOf("kmayor", 1), std::vector<std::string>{}) << "no fallback";

    // The radio is shut down while the services it was given are still registered; these are then
    // removed in the reverse of the order they were added.
    radio->Shutdown();
    mFrameWork.RemoveSystemService(languages.get());
    mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
}
