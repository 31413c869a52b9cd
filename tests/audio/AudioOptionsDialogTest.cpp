// The audio options dialog built from the data set's layout under the real window manager, over
// the application's preferences, the message server and resources holding the tuning, the two
// music lists and their texts; the modal run is the test's. The volume conversion is checked on
// its own.

#include "app/VYRServiceCache.h"
#include "app/cVYRPreferences.h"
#include "audio/radio/cVYRAudioOptionsDialog.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFileSystemService.h"
#include "framework/cKWMessageServer.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/city/FakeApp.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Saving is counted instead of done, so a test can tell that Accept saves once and Cancel not at
// all. Returning true reports the save as successful.
class cAudioDialogApp final : public cFakeApp
{
public:
    bool SavePreferences() override
    {
        ++saves;
        return true;
    }
    int saves = 0;
};

// What one posted message carried.
struct sPosted
{
    Uint32 type;
    Uint32 word1;
    Uint32 word2;
    // The filter message passes a pointer to its name list in word 2, so for that type word2 holds
    // nothing worth comparing. The names are copied here and can be compared after the queue has
    // been worked.
    std::vector<std::string> filter;
};

class AudioOptionsDialogTest : public WinMgrServiceFixture
{
protected:
    // Services go into the framework first, the application is set after them, and
    // CacheAppServices comes last of these. A failed ASSERT in here keeps the test body from
    // running, but TearDown still runs.
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        // One folder for the whole program: the lists keep the folders they were made with.
        mData = fs::temp_directory_path() / ("vh_audio_options_" + std::to_string(getpid()));
        for (const char* station : {"Region", "Mayor"})
            fs::create_directories(mData / "Res/Music/Radio/Stations" / station / "Music");
        // An empty file is enough, because a row is enabled when its track's file exists. Dawn
        // gets a file and Dusk does not, so one enabled and one disabled row can be checked.
        std::ofstream(mData / "Res/Music/Radio/Stations/Region/Music/Dawn.wav") << "";
        frameWork.AddSystemService(messages.get());
        messages->Init();
        for (Uint32 type :
             {kMessageRadioEnable, kMessageRadioSetStationFilter, kMessageRadioSetPaused,
              kMessageRadioPlayFile, kMessageRadioStop, 0x231bbf91u})
            messages->AddTarget(target.get(), type);
        // Runs for the six message types registered above and appends to posts, which Posted hands
        // out and empties.
        target->onMessage = [this](cIKWMessage* m)
        {
            sPosted posted{m->GetType(), m->GetData(1), m->GetData(2), {}};
            if (m->GetType() == kMessageRadioSetStationFilter)
                for (const std::string& name :
                     *static_cast<const tPXRadioFilterList*>(m->GetDataPointer(2)))
                    posted.filter.push_back(name);
            // The path travels as an object in slot 1, not as a data word, so it is asked for as a
            // string. With no object, or one that is not a string, playFile keeps its last value.
            if (m->GetType() == kMessageRadioPlayFile)
                if (cIKWUnknown* object = m->GetObject(1))
                {
                    cKWRefPtr<cIKWString> path;
                    if (object->QueryInterface(kKWStringIID, path.AsPPVoid()))
                        playFile = path->ToChar();
                }
            posts.push_back(posted);
        };
        // The service is given the Apps folder, while the music lies beside it: the path expected
        // from the preview is Res directly under mData.
        files = cKWRefPtr<cKWFileSystemService>(
            new cKWFileSystemService(cPXString((mData / "Apps").string() + "/")));
        frameWork.AddSystemService(files.get());
        // Kept so that TearDown can put it back. The replacement is a member of this fixture and
        // must not stay installed once the fixture is destroyed.
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        frameWork.AddSystemService(layouts.get());
        ASSERT_TRUE(layouts->parser->Init());
        AddResources();
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        // Stands in for the window manager's modal loop: a frame calls onFrame, delivers the
        // posted messages and then looks for the message that ends this window's run. Five frames
        // are the limit, so a dialog that does not close returns kKWModalResultQuit instead of
        // hanging the test.
        manager->modalLoop = [this](cIKWWin* key)
        {
            manager->inputs.clear();
            Sint32 result = kKWModalResultQuit;
            for (int frame = 0; frame < 5 && result == kKWModalResultQuit; ++frame)
            {
                if (onFrame)
                    onFrame(key);
                manager->ProcessPostedMessages();
                // The inputs are cleared once before the loop, so a later frame scans the earlier
                // ones again. The comparison with key ignores an end meant for another window, and
                // of several matches the last one sets the result.
                for (const auto& input : manager->inputs)
                    if (input[0] == kKWWinMsgEndModal && input[1] == Word(key))
                        result = Sint32(Uint32(input[2]));
            }
            return result;
        };
        // The tuning is static and outlives a dialog, so values left by another test would carry
        // over. It is reset here and again in TearDown; the levels 100 and 900 then come from the
        // exemplar.
        cVYRAudioOptionsDialog::Tuning() = {};
    }
    // Clears the service cache before the services it was filled from are removed, and unsets the
    // application because app is a member that dies with the fixture. The message server is shut
    // down before it leaves the framework, and the base fixture goes last, as it was set up first.
    void TearDown() override
    {
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        frameWork.RemoveSystemService(resources.get());
        frameWork.RemoveSystemService(layouts.get());
        KWSetCOM(comBefore);
        frameWork.RemoveSystemService(files.get());
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        cVYRAudioOptionsDialog::Tuning() = {};
        WinMgrServiceFixture::TearDown();
    }
    // The tuning, two region tracks with a gap between them and one mayor track, and their
    // texts.
    void AddResources()
    {
        frameWork.AddSystemService(resources.get());
        // The records put into texts further down are raw bytes under this text type; the factory
        // is what turns them into text resources.
        ASSERT_TRUE(resources->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                                               textFactory));
        ASSERT_TRUE(resources->AddSegment(texts));
        // Makes an empty exemplar, hands it to the manager and returns its property set for
        // filling. The local reference ends with the lambda, so the returned pointer relies on the
        // manager holding the exemplar. EXPECT is used because ASSERT cannot appear in a function
        // that returns a value.
        const auto exemplar = [this](Uint32 instance)
        {
            cKWRefPtr<cKWExemplar> made(new cKWExemplar());
            const cKWPersistResourceKey key(0x6534284a, 0xca25875d, instance);
            made->SetKey(key);
            EXPECT_TRUE(resources->AddResourceWithKey(key, made));
            return made->GetPropertySet();
        };
        cIKWPropertyHolder* tuning = exemplar(0x6a359c5d);
        // The low and the high music level. The slider's 1000 steps span the 800 between them, so
        // position 500 gives 100 + 800 * 500 / 1000 = 500.
        SetPropertyUint32(tuning, 0x4a7cb3ba, 100);
        SetPropertyUint32(tuning, 0x4a7cb3bc, 900);
        cIKWPropertyHolder* region = exemplar(0x2a5e5854);
        // A track's index is its property's distance from 0x8a5e7b50. The values are the text id
        // of the title, the text id of the file name and an optional default tick, which counts as
        // on when left out, as here for Dawn.
        SetPropertyUint32Array(region, 0x8a5e7b50, {0x10, 0x11});
        // Index 1 has no property, so Dusk sits at index 2, and its third value 0 makes it
        // unticked by default.
        SetPropertyUint32Array(region, 0x8a5e7b52, {0x12, 0x13, 0});
        // One value gives a title id but no file name; the filters expected in the tests hold
        // nothing for this entry.
        SetPropertyUint32Array(region, 0x8a5e7b53, {0x14});
        cIKWPropertyHolder* mayor = exemplar(0x2a5e5855);
        SetPropertyUint32Array(mayor, 0x8a5e7b50, {0x20, 0x21, 1});
        for (const auto& [id, text] :
             std::vector<std::pair<Uint32, const char*>>{{0x10, "Dawn"},
                                                         {0x11, "Dawn.wav"},
                                                         {0x12, "Dusk"},
                                                         {0x13, "Dusk.wav"},
                                                         {0x20, "Hall"},
                                                         {0x21, "Hall.wav"}})
            texts->Put({kKWTextResourceType, kVYRMusicTrackTextGroup, id}, TextBytes(text));
    }
    std::vector<sPosted> Posted()
    {
        // Works the queue, then swaps the list out, so a call returns what arrived since the
        // previous call. Calling it without using the result discards what has piled up.
        messages->ProcessQueue(100);
        std::vector<sPosted> out;
        out.swap(posts);
        return out;
    }
    static cIKWWin* Control(cIKWWin* dialog, Uint32 id) { return dialog->FindWindowByID(id); }
    // False means either an unticked box or no such button, so it proves something about the box
    // when true is expected.
    static bool Checked(cIKWWin* dialog, Uint32 id)
    {
        cKWRefPtr<cIKWWinBtn> box;
        return dialog->FindWindowByIDAs(id, kKWWinBtnIID, box.AsPPVoid()) && box->IsChecked();
    }
    // Sends the dialog the notification a control would send. The control itself is not touched,
    // so its own tick does not follow from this call.
    void Notify(cIKWWin* dialog, Uint32 code, Uint32 id, Uint32 value)
    {
        dialog->DoWinMsg({kKWWinMsgNotify, code, id, value});
    }
    // Runs the dialog; the frame function acts on it while it is open.
    void Run(const std::function<void(cIKWWin*)>& frame)
    {
        // The frame function acts in the first frame alone; the remaining ones just deliver
        // messages, which gives the dialog the chance to close.
        bool once = false;
        onFrame = [&](cIKWWin* dialog)
        {
            if (!once)
                frame(dialog);
            once = true;
        };
        const cKWRefPtr<cVYRAudioOptionsDialog> dialog(new cVYRAudioOptionsDialog());
        ASSERT_TRUE(dialog->Open());
        ASSERT_TRUE(dialog->GetWindow());
        EXPECT_TRUE(cVYRAudioOptionsDialog::IsOpen());
        dialog->RunModal();
        EXPECT_FALSE(cVYRAudioOptionsDialog::IsOpen());
        // The stored lambda refers to locals of this call, so it must not be left behind for a
        // later modal run.
        onFrame = nullptr;
    }

    fs::path mData;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cTestTarget> target{new cTestTarget()};
    std::vector<sPosted> posts;
    std::string playFile;
    cKWRefPtr<cKWFileSystemService> files;
    cToolkitTestCOM com;
    cIKWCOM* comBefore = nullptr;
    cKWRefPtr<cDataLayoutService> layouts{
        new cDataLayoutService({{kVYRAudioOptionsLayout, "audio-options.txt"}})};
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager()};
    cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory};
    cKWRefPtr<cTestSegment> texts{new cTestSegment(1)};
    cAudioDialogApp app;
    // Empty outside Run, which is why the modal loop tests it before calling.
    std::function<void(cIKWWin*)> onFrame;
};
} // namespace

TEST(AudioOptionsVolumes, SliderPositionsAndStoredVolumesConvertWithinTheTunedRange)
{
    // As the checks below show, the first and third numbers are the low and high music level and
    // the fourth is the top of the effects' range.
    cVYRAudioOptionsDialog::Tuning() = {100, 0, 900, 1024, 4000};
    // The volume is 100 + 800 * position / 1000 in whole numbers, and a result no higher than the
    // low level is silence. Position 1 gives 100 and so 0, position 2 gives 101, position 999
    // gives 899. Positions past 1000 count as 1000.
    const struct
    {
        Sint32 position;
        Uint32 volume;
    } toVolume[] = {{0, 0}, {1, 0}, {2, 101}, {500, 500}, {999, 899}, {1000, 900}, {5000, 900}};
    for (const auto& c : toVolume)
        EXPECT_EQ(cVYRAudioOptionsDialog::VolumeFromSlider(c.position, true), c.volume)
            << c.position;
    EXPECT_EQ(cVYRAudioOptionsDialog::VolumeFromSlider(1000, false), 1024u) << "the effects' range";
    // The reverse is (volume - 100) * 1000 / 800, held within 0 to 1000. The 77 marks a saved
    // value that was not written: 50 overwrites it with 0, while 100, exactly at the low level,
    // leaves it alone although both show position 0.
    const struct
    {
        Uint32 volume;
        Sint32 position;
        Uint32 saved;
    } toPosition[] = {{50, 0, 0}, {100, 0, 77}, {500, 500, 77}, {900, 1000, 77}, {4000, 1000, 77}};
    for (const auto& c : toPosition)
    {
        Uint32 saved = 77;
        EXPECT_EQ(cVYRAudioOptionsDialog::SliderFromVolume(c.volume, true, &saved), c.position)
            << c.volume;
        EXPECT_EQ(saved, c.saved) << "a volume below the low level is saved as 0: " << c.volume;
    }
    // A high level at or below the low one: every position is silence and nothing divides by 0.
    cVYRAudioOptionsDialog::Tuning() = {500, 0, 300, 1024, 4000};
    EXPECT_EQ(cVYRAudioOptionsDialog::VolumeFromSlider(700, true), 0u);
    // 400 is below the low level 500, the very case in which the saved value is written, so this
    // also shows that a null pointer is accepted.
    EXPECT_EQ(cVYRAudioOptionsDialog::SliderFromVolume(400, true, nullptr), 0);
    cVYRAudioOptionsDialog::Tuning() = {};
}

TEST_F(AudioOptionsDialogTest, TheDialogShowsTheSettingsActsAtOnceAndCancelPutsThemBack)
{
    cVYRPreferences& p = app.preferences;
    p.SetMusicOn(1);
    // Under the exemplar's low level of 100, so the slider opens at 0 and the level kept for
    // Cancel becomes 0.
    p.SetMusicLevel(50);
    p.SetEffectSoundsOn(true);
    p.SetEffectSoundLevel(512);
    // These start with values that fail the checks after Run, so a frame function that was not
    // called cannot pass unnoticed.
    Sint32 musicSlider = -1;
    bool regionBox = false, gapBox = true, listed = false;
    Run(
        [&](cIKWWin* dialog)
        {
            EXPECT_TRUE(Checked(dialog, kVYRAudioMusicOnID));
            cKWRefPtr<cIKWWinSlider> slider;
            ASSERT_TRUE(dialog->FindWindowByIDAs(kVYRAudioMusicVolumeID, kKWWinSliderIID,
                                                 slider.AsPPVoid()));
            musicSlider = slider->GetValue();
            // The rows: Dawn, Dusk (its property two on), then Hall.
            regionBox = Control(dialog, kVYRAudioRegionTrackBase) != nullptr;
            gapBox = Control(dialog, kVYRAudioRegionTrackBase + 1) != nullptr;
            listed = Control(dialog, kVYRAudioRegionTrackBase + 2) != nullptr &&
                     Control(dialog, kVYRAudioMayorTrackBase) != nullptr;
            EXPECT_TRUE(Control(dialog, kVYRAudioRegionTrackBase)->GetFlag(kKWWinFlagEnabled))
                << "its file is there";
            EXPECT_FALSE(Control(dialog, kVYRAudioRegionTrackBase + 2)->GetFlag(kKWWinFlagEnabled));
            // No row has been chosen yet; the next test shows a selection enabling the button.
            EXPECT_FALSE(Control(dialog, kVYRAudioPreviewID)->GetFlag(kKWWinFlagEnabled));
            // The switches and the rows are tick boxes, and a row clicks as the buttons do.
            const auto button = [dialog](Uint32 id)
            {
                cKWRefPtr<cIKWWinBtn> found;
                dialog->FindWindowByIDAs(id, kKWWinBtnIID, found.AsPPVoid());
                return found;
            };
            for (Uint32 id : {kVYRAudioMusicOnID, kVYRAudioEffectsOnID, kVYRAudioOwnMusicID,
                              kVYRAudioRegionTrackBase, kVYRAudioMayorTrackBase})
            {
                const cKWRefPtr<cIKWWinBtn> box = button(id);
                ASSERT_TRUE(box) << std::hex << id;
                EXPECT_EQ(box->GetStyle(), kKWWinBtnStyleRadioCheck) << std::hex << id;
            }
            const Uint32 click = button(kVYRAudioAcceptID)->GetSound(kKWWinBtnSoundPress);
            EXPECT_EQ(click, 0x4a5c31d7u) << "the layout's click";
            EXPECT_EQ(button(kVYRAudioRegionTrackBase)->GetSound(kKWWinBtnSoundPress), click);
            // Drops the messages sent while opening, so the last one read below belongs to the
            // slider.
            Posted();
            // The music slider moved to the middle acts at once.
            slider->SetValue(500);
            // Moving the slider writes the preference straight away, without Accept; with the
            // levels 100 and 900 the middle position is volume 500.
            EXPECT_EQ(p.GetMusicLevel(), 500u);
            const std::vector<sPosted> enable = Posted();
            ASSERT_FALSE(enable.empty());
            EXPECT_EQ(enable.back().type, kMessageRadioEnable);
            EXPECT_EQ(enable.back().word2, 500u);
            // Escape cancels.
            dialog->DoWinMsg({kKWWinMsgKeyDown, 0x1b, 0, 0});
        });
    EXPECT_EQ(musicSlider, 0) << "a level below the low one shows the bottom";
    EXPECT_TRUE(regionBox);
    EXPECT_FALSE(gapBox) << "no property, no track";
    EXPECT_TRUE(listed);
    // The slider had stored 500 by then, so 0 shows that Cancel writes a level back. It is 0 and
    // not the original 50 because the kept level was already reduced when the dialog opened.
    EXPECT_EQ(p.GetMusicLevel(), 0u) << "cancel stores the level below the low one as 0";
    EXPECT_TRUE(p.GetEffectSoundsOn());
    EXPECT_EQ(p.GetEffectSoundLevel(), 512u);
    EXPECT_EQ(app.saves, 0);
    const std::vector<sPosted> after = Posted();
    // Guards the index two from the end. The radio message must come before the notice that the
    // preferences changed.
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[after.size() - 2].type, kMessageRadioEnable);
    EXPECT_EQ(after.back().type, 0x231bbf91u) << "the preferences changed";
}

TEST_F(AudioOptionsDialogTest, AcceptKeepsTheTicksAndTheFiltersNameTheChosenTracks)
{
    cVYRPreferences& p = app.preferences;
    p.SetMusicOn(1);
    // Takes the default ticks from the lists: Dawn has no third value and is on, Dusk has 0 and is
    // off, Hall has 1 and is on.
    cVYRAudioOptionsDialog::ResetTrackFlags();
    EXPECT_EQ(p.GetRegionTrackFlags()[0], 1);
    EXPECT_EQ(p.GetRegionTrackFlags()[2], 0) << "Dusk is off by default, at its own index";
    EXPECT_EQ(p.GetMayorTrackFlags()[0], 1);
    Run(
        [&](cIKWWin* dialog)
        {
            // Dawn off, Dusk on; then a preview of the chosen row pauses the radio.
            Notify(dialog, kKWWinBtnMsgCheckChanged, kVYRAudioRegionTrackBase, 0);
            Notify(dialog, kKWWinBtnMsgCheckChanged, kVYRAudioRegionTrackBase + 2, 1);
            cKWRefPtr<cIKWWinGrid> grid;
            ASSERT_TRUE(Control(dialog, kVYRAudioTrackListID)
                            ->QueryInterface(kKWWinGridIID, grid.AsPPVoid()));
            // Row 0 is Dawn, the one track whose file exists. The selection message is then sent
            // by hand, and that is what enables the preview button.
            grid->SelectOnly(0, 0);
            dialog->DoWinMsg({kKWWinGridNotifySelChange, 0, 0, 0});
            EXPECT_TRUE(Control(dialog, kVYRAudioPreviewID)->GetFlag(kKWWinFlagEnabled));
            // Clears out the messages caused by the tick changes, so the preview's two can be
            // counted exactly.
            Posted();
            Notify(dialog, kKWWinBtnMsgClicked, kVYRAudioPreviewID, 0);
            const std::vector<sPosted> preview = Posted();
            ASSERT_EQ(preview.size(), 2u);
            // The pause has to arrive before the file, so that the radio is already silent when
            // the preview begins.
            EXPECT_EQ(preview[0].type, kMessageRadioSetPaused);
            EXPECT_EQ(preview[0].word1, 1u);
            EXPECT_EQ(preview[1].type, kMessageRadioPlayFile);
            EXPECT_EQ(playFile,
                      (mData / "Res/Music/Radio/Stations/Region/Music/Dawn.wav").string());
            Notify(dialog, kKWWinBtnMsgClicked, kVYRAudioAcceptID, 0);
        });
    // The flags are stored by track index, not by visible row: Dusk is the second row but changes
    // flag 2.
    EXPECT_EQ(p.GetRegionTrackFlags()[0], 0);
    EXPECT_EQ(p.GetRegionTrackFlags()[2], 1);
    EXPECT_EQ(app.saves, 1);
    std::vector<std::vector<std::string>> filters;
    bool resumed = false;
    // Filters are collected in the order they were posted, while the resume may come anywhere
    // among the messages.
    for (const sPosted& posted : Posted())
    {
        if (posted.type == kMessageRadioSetStationFilter)
            filters.push_back(posted.filter);
        resumed = resumed || (posted.type == kMessageRadioSetPaused && posted.word1 == 0);
    }
    EXPECT_EQ(filters, (std::vector<std::vector<std::string>>{{"Dusk.wav"}, {"Hall.wav"}}))
        << "the region's ticked tracks, then the mayor's";
    EXPECT_TRUE(resumed) << "closing after a preview lets the radio choose again";

    // With own music the filters name the unticked tracks instead.
    p.SetOwnMusic(true);
    // Static, so it works with no dialog open and uses the flags that Accept stored.
    cVYRAudioOptionsDialog::PostStationFilters();
    filters.clear();
    for (const sPosted& posted : Posted())
        if (posted.type == kMessageRadioSetStationFilter)
            filters.push_back(posted.filter);
    // Dawn is the region's unticked track. The mayor's list has none, yet its filter is still
    // posted, empty, so there are always two to compare.
    EXPECT_EQ(filters, (std::vector<std::vector<std::string>>{{"Dawn.wav"}, {}}));
    // The folder and the letter case are ignored: DAWN.WAV matches the unticked Dawn.wav.
    EXPECT_FALSE(cVYRAudioOptionsDialog::IsTrackEnabled("/any/where/DAWN.WAV"));
    EXPECT_TRUE(cVYRAudioOptionsDialog::IsTrackEnabled("/any/where/Dusk.wav"));
    EXPECT_TRUE(cVYRAudioOptionsDialog::IsTrackEnabled("/my/own.mp3")) << "in neither list";
}
