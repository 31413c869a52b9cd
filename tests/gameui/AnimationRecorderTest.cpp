// The animation recorder under the window manager with the real builder, controls, capture frame,
// tick manager and picture writer: its settings, its controls, stepped recordings and the files
// they leave, the full-buffer writes, the snap, the questions and reports, refused fields, and the
// city view's cheat that opens it.

#include "app/VYRServiceCache.h"
#include "app/cVYRAnimationTickManager.h"
#include "app/cVYRWindowPositionStore.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/screens/cVYRWinAnimationRecorder.h"
#include "gameui/screens/cVYRWinCaptureFrame.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "gfx/driver/cIKWGDriver.h"
#include "image/cIKWImageIO.h"
#include "image/cKWImageCOMDirector.h"
#include "tests/city/FakeApp.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/FontStandIn.h"
#include "tests/util/FakeClock.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/cPXCommandLine.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Stands in for the process-wide COM object, so that classes can be made by id without loading a
// library. It is a member of the fixture, so its counts are constants and Release deletes nothing.
class cRecorderCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // The three directors are asked in turn and the first that knows the class ends the
        // search. The result is false only when none of them does.
        return GetWinModuleDirector()->GetClassObject(classId, iid, out) ||
               KWGet2DCOMDirector()->GetClassObject(classId, iid, out) ||
               KWGetImageCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// Gives the recorder its ini file, its two folders, the picture writer and the window places. The
// fixture keeps one of these for a whole test, so a second recorder in that test meets what the
// first one left behind.
class cRecorderApp final : public cFakeAppBase
{
public:
    bool GetIniFilePath(cIKWString& out) override
    {
        out.Copy(cPXString(ini.c_str()));
        // An empty path counts as having no ini file, though out has been written by then.
        return !ini.empty();
    }
    bool GetUserFolder(cIKWString& out) override
    {
        out.Copy(cPXString(user.c_str()));
        return true;
    }
    bool GetProgramFolder(cIKWString& out) override
    {
        out.Copy(cPXString(program.c_str()));
        return true;
    }
    cIKWImageIO* GetImageIO() override { return io.get(); }
    cVYRWindowPositionStore* GetWindowPositionStore() override { return &places; }

    std::string ini, user, program;
    cKWRefPtr<cIKWImageIO> io;
    cVYRWindowPositionStore places;
};

// The option group starts only with a font.
class cRecorderFont final : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
};

// The screen as one colour; a capture can be made to fail.
class cScreenCapture final : public cIKWGDriverScreenCapture
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    cIKWBitmap* CaptureScreen(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                              cIKWBitmap* target) override
    {
        // The area is noted before the failure check, so areas counts attempts, not successes.
        // Position and size become edges: 101, 101, 160, 120 is kept as 101, 101, 261, 221.
        areas.push_back({x, y, x + width, y + height});
        if (failing || !target)
            return nullptr;
        target->Clear(0x00336699, nullptr);
        return target;
    }
    std::vector<KWRect> areas;
    bool failing = false;
};

// The real tick manager, noting the calls the recorder makes.
class cNotingTicks final : public cVYRAnimationTickManager
{
public:
    void Suspend(bool suspend) override
    {
        calls.push_back(suspend ? "suspend" : "resume");
        cVYRAnimationTickManager::Suspend(suspend);
    }
    void SetStepTime(Uint32 microseconds) override
    {
        calls.push_back("step time " + std::to_string(microseconds));
        cVYRAnimationTickManager::SetStepTime(microseconds);
    }
    void RequestStep() override
    {
        // Steps are counted apart from calls. A recording of 50 frames would otherwise bury the
        // suspend, step time and resume entries that the tests compare in order.
        ++steps;
        cVYRAnimationTickManager::RequestStep();
    }
    std::vector<std::string> calls;
    int steps = 0;
};

// Puts a real recorder under a window manager whose modal loop is replaced by _Answer, so a whole
// recording runs inside one test without waiting for anybody. Ticks move only when a test calls
// ProcessPostedMessages, and files go to a temporary folder of this process.
class AnimationRecorder : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because it provides the manager, builder and frameWork used below.
        WinMgrServiceFixture::SetUp();
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        // The process id keeps test programs running side by side out of each other's files, and
        // remove_all clears what an earlier process with the same id may have left.
        root = fs::temp_directory_path() / ("vh-recorder-" + std::to_string(getpid()));
        fs::remove_all(root);
        // Only the program folder is made here. The folders "out" and "user" do not exist yet, so
        // whoever writes into them has to make them.
        fs::create_directories(root / "program");
        app.ini = (root / "Varnholt 4.ini").string();
        app.user = (root / "user").string() + "/";
        app.program = (root / "program").string() + "/";
        // This needs KWSetCOM(&com) above only for what the classes look up themselves; the lookup
        // itself goes straight to com. Without a picture writer no recording could leave files, so
        // the setup stops here if it is not made.
        ASSERT_TRUE(com.GetClassObject(kKWImageIOCID, kKWImageIOIID, app.io.AsPPVoid()));
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        frameWork.AddSystemService(graphics.get());
        frameWork.AddSystemService(ticks.get());
        // Runs after the application and both services are registered, so that the cache is filled
        // from these and not from an earlier state. TearDown clears it again before they go.
        CacheAppServices();
        builder->SetFontStyle(kKWFontStyleDefault, &font);
        // A message box returns at once with the answer the test has chosen, and its text is noted
        // on the way.
        manager->modalLoop = [this](cIKWWin* key) { return _Answer(key); };
        view = Make("view", 0, 0, 800, 600);
    }
    void TearDown() override
    {
        // A test may have taken the recorder down already, so the parent is checked first. This
        // runs while the services, the ini file and the application are still there, because going
        // down the recorder writes its settings and may have to resume the ticks.
        if (recorder && recorder->GetParent())
            recorder->GetParent()->DestroyChild(recorder.get());
        recorder.Reset();
        // Messages still queued are delivered before the services they might use are removed.
        manager->ProcessPostedMessages();
        manager->GetMainWindow()->DestroyAllChildren();
        frameWork.RemoveSystemService(ticks.get());
        frameWork.RemoveSystemService(graphics.get());
        builder->SetFontStyle(kKWFontStyleDefault, nullptr);
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        // The picture writer goes before the former COM object is put back, since it was made
        // through com. The folder is deleted last, after the settings have been written into it.
        app.io.Reset();
        KWSetCOM(comBefore);
        WinMgrServiceFixture::TearDown();
        fs::remove_all(root);
    }

    // A recorder over the view, writing into the folder "out" unless told otherwise.
    cVYRWinAnimationRecorder& Open(bool withCapture = true, const char* folder = "out")
    {
        // Assigning here lets go of the recorder held before, so a test that opens twice takes the
        // first one off the view beforehand. The returned reference lives only as long as this
        // member, or the view, holds the recorder.
        recorder = new cVYRWinAnimationRecorder(manager.get(), manager->GetKeyboardState());
        if (folder)
            recorder->SetOutputDirectory(cPXString((root / folder).string().c_str()), true);
        if (withCapture)
            recorder->SetCaptureExtension(&capture);
        // The folder and the capture are given before this call, so they are already in place when
        // the recorder joins the view and sets itself up.
        view->AddChild(recorder.get());
        return *recorder;
    }
    cIKWWinTextEdit* Edit(Uint32 id)
    {
        cKWRefPtr<cIKWWinTextEdit> edit;
        recorder->FindWindowByIDAs(id, kKWWinTextEditIID, edit.AsPPVoid());
        // The local reference ends here, and the plain pointer stays good because the recorder's
        // window tree holds the control. An id without an edit field gives null, which EditText
        // turns into an empty string.
        return edit.get();
    }
    std::string EditText(Uint32 id)
    {
        cPXString text;
        if (cIKWWinTextEdit* edit = Edit(id))
            edit->GetText(text);
        return text.c_str();
    }
    void SetEdit(Uint32 id, const std::string& text)
    {
        cIKWWinTextEdit* edit = Edit(id);
        // A failed ASSERT in a helper leaves only the helper, so the calling test carries on with
        // the old text in the field.
        ASSERT_TRUE(edit) << std::hex << id;
        edit->SetText(text.c_str(), Uint32(text.size()), false);
    }
    std::string Caption(Uint32 id)
    {
        cIKWWin* window = recorder->FindWindowByID(id);
        if (!window)
            return "(none)";
        cKWRefPtr<cIKWWinText> text;
        // A text and a button are asked for by interface first, and the window's own caption is
        // the fallback. A missing window gives "(none)", which fails a comparison readably instead
        // of crashing.
        if (window->QueryInterface(kKWWinTextIID, text.AsPPVoid()) && text)
            return window->GetCaption().ToChar();
        cKWRefPtr<cIKWWinBtn> button;
        if (window->QueryInterface(kKWWinBtnIID, button.AsPPVoid()) && button)
            return button->GetCaption().ToChar();
        return window->GetCaption().ToChar();
    }
    void Click(Uint32 id)
    {
        // Hands the recorder the notification a clicked button sends, without going through the
        // mouse. Whether the button is enabled plays no part here.
        recorder->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
    }
    // Delivers the recorder's posted ticks until it stops or the limit is reached.
    int RunTicks(int limit)
    {
        int delivered = 0;
        // The limit ends the loop if a recording never stops. One pass counts as one tick, and a
        // recorder that is idle at the start gives 0.
        while (delivered < limit && recorder->IsRecording())
        {
            manager->ProcessPostedMessages();
            ++delivered;
        }
        return delivered;
    }
    std::set<std::string> Files(const char* folder = "out")
    {
        std::set<std::string> names;
        // A folder that does not exist gives an empty set, since directory_iterator would throw on
        // it.
        if (fs::exists(root / folder))
            for (const auto& entry : fs::directory_iterator(root / folder))
                names.insert(entry.path().filename().string());
        return names;
    }
    static std::set<std::string> Numbered(const std::string& name, int run, int from, int to,
                                          const char* extension)
    {
        std::set<std::string> names;
        // The index to is left out: Numbered("Animation", 1, 0, 50, "jpg") runs from "Animation
        // 001_000.jpg" to "Animation 001_049.jpg".
        for (int i = from; i < to; ++i)
        {
            char text[64];
            std::snprintf(text, sizeof(text), " %03d_%03d.", run, i);
            names.insert(name + text + extension);
        }
        return names;
    }
    void WriteIni(const std::string& text)
    {
        // Opening the stream cuts the file to nothing, and the temporary closes at the end of the
        // statement, so the text is on disk before the next recorder reads it.
        std::ofstream(app.ini) << text;
    }
    std::string IniValue(const char* key)
    {
        // The file is read anew on each call, so a value is seen as the recorder last wrote it.
        // "(missing)" tells an absent key from an empty value.
        cPXIniFile ini(cPXString(app.ini.c_str()));
        cPXString value;
        if (!ini.GetValue(cPXString("Animation Recorder"), cPXString(key), value))
            return "(missing)";
        return value.c_str();
    }

    cRecorderFont font;
    cRecorderCOM com;
    cIKWCOM* comBefore = nullptr;
    cRecorderApp app;
    fs::path root;
    cKWRefPtr<cGraphicSystemStandIn> graphics{new cGraphicSystemStandIn};
    cKWRefPtr<cNotingTicks> ticks{new cNotingTicks};
    cScreenCapture capture;
    cHookWin* view = nullptr;
    cKWRefPtr<cVYRWinAnimationRecorder> recorder;
    // The message boxes shown, and the answer each Yes/No question gets.
    std::vector<std::string> boxes;
    Uint32 answer = kKWWinMsgBoxIDYes;

private:
    // Notes the text of the box shown and returns the chosen answer, for plain reports as well as
    // for questions. "(no box)" is noted when the modal window is something else, so an unexpected
    // modal loop still shows up in boxes.
    Sint32 _Answer(cIKWWin* key)
    {
        cKWRefPtr<cIKWWinMsgBox> box;
        if (key && key->QueryInterface(kKWWinMsgBoxIID, box.AsPPVoid()) && box &&
            box->GetMessageText())
            boxes.push_back(box->GetMessageText()->GetWindow()->GetCaption().ToChar());
        else
            boxes.push_back("(no box)");
        return Sint32(answer);
    }
};

// Gives the edges as "left,top,right,bottom", not as a width and height, so the recorder's
// "4,4,288,103" is 284 x 99.
std::string AreaText(cIKWWin* window)
{
    if (!window)
        return "(none)";
    KWRect r;
    window->GetArea(r);
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

} // namespace

TEST_F(AnimationRecorder, LaysOutItsControlsAndItsFrameOverTheView)
{
    cVYRWinAnimationRecorder& r = Open();
    EXPECT_EQ(r.GetID(), kVYRRecorderWindowID);
    EXPECT_EQ(AreaText(&r), "4,4,288,103");
    const struct
    {
        Uint32 id;
        const char* area;
        const char* caption;
    } controls[] = {
        {kVYRRecorderNameEditID, "57,6,183,22", nullptr},
        {kVYRRecorderRateEditID, "57,27,103,44", nullptr},
        {kVYRRecorderTimeEditID, "146,27,183,44", nullptr},
        {kVYRRecorderStatusID, "3,67,100,98", "Status: Stopped.\nFrame count: 0"},
        {kVYRRecorderStartButtonID, "96,70,152,92", "Start"},
        {kVYRRecorderCloseButtonID, "159,70,215,92", "Close"},
        {kVYRRecorderSnapButtonID, "222,70,278,92", "Snap"},
        {kVYRRecorderOutputGroupID, "53,44,278,68", nullptr},
    };
    for (const auto& c : controls)
    {
        EXPECT_EQ(AreaText(r.FindWindowByID(c.id)), c.area) << std::hex << c.id;
        if (c.caption)
            EXPECT_EQ(Caption(c.id), c.caption) << std::hex << c.id;
    }
    // Snap has nothing to add to while no recording runs, so it starts disabled; Start enables it
    // and the end of the recording disables it again.
    EXPECT_FALSE(r.FindWindowByID(kVYRRecorderSnapButtonID)->IsEnabled());
    EXPECT_TRUE(r.FindWindowByID(kVYRRecorderStartButtonID)->IsEnabled());
    // The defaults in the fields; JPEG chosen.
    EXPECT_EQ(EditText(kVYRRecorderNameEditID), "Animation");
    EXPECT_EQ(EditText(kVYRRecorderRateEditID), "100");
    EXPECT_EQ(EditText(kVYRRecorderTimeEditID), "5");
    cKWRefPtr<cIKWWinOptGrp> group;
    ASSERT_TRUE(r.FindWindowByIDAs(kVYRRecorderOutputGroupID, kKWWinOptGrpIID, group.AsPPVoid()));
    EXPECT_EQ(group->GetSelection(), kVYRRecorderOutputJPG);

    // The frame lies on the view, not in the dialog, and the dialog's labels take no clicks.
    cVYRWinCaptureFrame* frame = r.GetCaptureFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetParent(), view);
    EXPECT_EQ(frame->GetID(), kVYRCaptureFrameWindowID);
    // The frame's outside is 162 x 122. One pixel off each side leaves the capture area of 160 x
    // 120, starting at 101, 101.
    EXPECT_EQ(AreaText(frame), "100,100,262,222");
    const KWRect inside = r.GetCaptureRect();
    EXPECT_EQ(inside.right - inside.left, 160);
    EXPECT_EQ(inside.bottom - inside.top, 120);
    EXPECT_EQ(inside.left, 101);
    EXPECT_EQ(inside.top, 101);

    // Taken down, the dialog takes its frame off the view.
    cKWRefPtr<cVYRWinCaptureFrame> keep(frame);
    view->DestroyChild(recorder.get());
    EXPECT_EQ(keep->GetParent(), nullptr);
    EXPECT_FALSE(view->IsChild(keep.get()));
}

TEST_F(AnimationRecorder, AnIdGivenBeforeInitIsKept)
{
    recorder = new cVYRWinAnimationRecorder(manager.get(), manager->GetKeyboardState());
    // The id is set before the recorder has a parent and must survive AddChild, which would
    // otherwise leave it with kVYRRecorderWindowID. The city view's recorder is found by this same
    // id further down.
    recorder->SetID(0xa802b4eb);
    view->AddChild(recorder.get());
    EXPECT_EQ(view->GetChildByID(0xa802b4eb), recorder.get());
}

TEST_F(AnimationRecorder, ReadsItsSectionAndWritesItBackAtShutdown)
{
    const struct
    {
        const char* ini;
        const char* name;
        const char* rate;
        const char* time;
        Uint32 run;
        Uint32 selected;
    } cases[] = {
        {"", "Animation", "100", "5", 0, kVYRRecorderOutputJPG},
        {"[Animation Recorder]\nName=Harbour\nRate=40\nTime=2.5\nRun=7\nOutput Type=2\n",
         "Harbour", "40", "2.5", 7, kVYRRecorderOutputPNG},
        {"[Animation Recorder]\nOutput Type=1\nRun=x\n", "Animation", "100", "5", 0,
         kVYRRecorderOutputBMP},
        // Clamped to 0..3; 0 names no option, so the pictures stay JPEG.
        {"[Animation Recorder]\nOutput Type=9\n", "Animation", "100", "5", 0,
         kVYRRecorderOutputJPG},
        {"[Animation Recorder]\nOutput Type=-4\n", "Animation", "100", "5", 0,
         kVYRRecorderOutputJPG},
        {"[Other]\nName=Elsewhere\n", "Animation", "100", "5", 0, kVYRRecorderOutputJPG},
    };
    for (const auto& c : cases)
    {
        // Each recorder writes its section back when it is destroyed, so the file is replaced for
        // every case; otherwise one case would read the values of the one before. A Run that is
        // not a number counts as 0.
        WriteIni(c.ini);
        cVYRWinAnimationRecorder& r = Open();
        EXPECT_EQ(EditText(kVYRRecorderNameEditID), c.name) << c.ini;
        EXPECT_EQ(EditText(kVYRRecorderRateEditID), c.rate) << c.ini;
        EXPECT_EQ(EditText(kVYRRecorderTimeEditID), c.time) << c.ini;
        EXPECT_EQ(r.GetRunNumber(), c.run) << c.ini;
        cKWRefPtr<cIKWWinOptGrp> group;
        ASSERT_TRUE(
            r.FindWindowByIDAs(kVYRRecorderOutputGroupID, kKWWinOptGrpIID, group.AsPPVoid()));
        EXPECT_EQ(group->GetSelection(), c.selected) << c.ini;
        view->DestroyChild(recorder.get());
        recorder.Reset();
    }

    // What the fields hold at shutdown is written, the folder as it stands.
    WriteIni("");
    Open();
    SetEdit(kVYRRecorderNameEditID, "Dusk");
    SetEdit(kVYRRecorderRateEditID, "250");
    SetEdit(kVYRRecorderTimeEditID, "1");
    cKWRefPtr<cIKWWinOptGrp> group;
    ASSERT_TRUE(
        recorder->FindWindowByIDAs(kVYRRecorderOutputGroupID, kKWWinOptGrpIID, group.AsPPVoid()));
    group->SetSelection(kVYRRecorderOutputBMP);
    // The folder is read before the dialog goes, to be compared with what the shutdown writes. Run
    // stays 0 because nothing was started.
    const std::string folder = recorder->GetOutputDirectory().c_str();
    view->DestroyChild(recorder.get());
    const struct
    {
        const char* key;
        std::string value;
    } written[] = {{"Name", "Dusk"}, {"Rate", "250"},          {"Time", "1"},
                   {"Run", "0"},     {"Output Directory", folder}, {"Output Type", "1"}};
    for (const auto& w : written)
        EXPECT_EQ(IniValue(w.key), w.value) << w.key;
    // The folder was given without a closing slash and comes back with one, which file names are
    // then simply appended to.
    EXPECT_EQ(folder, (root / "out").string() + "/");
}

TEST_F(AnimationRecorder, SteppedRecordingWritesNumberedFramesAfterTheQuestion)
{
    cVYRWinAnimationRecorder& r = Open();
    Click(kVYRRecorderStartButtonID);
    ASSERT_TRUE(r.IsRecording());
    // 5 seconds at one frame per 100 ms makes 50 frames, and the step time is the same 100 ms in
    // microseconds, 100000. The ticks are suspended before the step time is set.
    EXPECT_EQ(r.GetTotalFrames(), 50);
    EXPECT_EQ(r.GetRunNumber(), 1u);
    EXPECT_EQ(ticks->calls, (std::vector<std::string>{"suspend", "step time 100000"}));
    EXPECT_EQ(Caption(kVYRRecorderStartButtonID), "Stop");
    EXPECT_TRUE(r.FindWindowByID(kVYRRecorderSnapButtonID)->IsEnabled());
    EXPECT_EQ(Caption(kVYRRecorderStatusID), "Status: Recording.\nFrame count: 0");
    // Locked while recording.
    EXPECT_TRUE(r.GetCaptureFrame()->GetFlag(kKWWinFlagIgnoreMouse));
    Uint32 zone = 0, cursor = 0;
    EXPECT_FALSE(r.GetCaptureFrame()->HitTestEdge(0, 0, zone, cursor));

    // The first frame on the fourth tick, before any step; each later one four ticks on.
    for (int tick = 1; tick <= 3; ++tick)
        manager->ProcessPostedMessages();
    EXPECT_EQ(capture.areas.size(), 0u);
    manager->ProcessPostedMessages();
    ASSERT_EQ(capture.areas.size(), 1u);
    // The step is asked for after the capture, so the first picture shows the city as it stood at
    // Start.
    EXPECT_EQ(ticks->steps, 1);
    EXPECT_EQ(r.GetFramesRemaining(), 49);
    EXPECT_EQ(Caption(kVYRRecorderStatusID), "Status: Recording.\nFrame count: 1");
    for (int tick = 1; tick <= 4; ++tick)
        manager->ProcessPostedMessages();
    EXPECT_EQ(capture.areas.size(), 2u);
    const KWRect& area = capture.areas[0];
    EXPECT_EQ(area.left, 101);
    EXPECT_EQ(area.top, 101);
    EXPECT_EQ(area.right - area.left, 160);
    EXPECT_EQ(area.bottom - area.top, 120);

    // 50 frames at four ticks each need 200 ticks, 8 of which have gone by, so the limit is far
    // from being reached.
    RunTicks(1000);
    EXPECT_FALSE(r.IsRecording());
    EXPECT_EQ(capture.areas.size(), 50u);
    // Each capture is followed by one step, the last one included.
    EXPECT_EQ(ticks->steps, 50);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Would you like to write out the animation frames?");
    EXPECT_EQ(boxes[1], "AnimationFrames written OK.\n\n Output is in " + (root / "out").string() +
                            "/");
    EXPECT_EQ(Files(), Numbered("Animation", 1, 0, 50, "jpg"));
    EXPECT_EQ(ticks->calls.back(), "resume");
    EXPECT_EQ(Caption(kVYRRecorderStartButtonID), "Start");
    EXPECT_FALSE(r.FindWindowByID(kVYRRecorderSnapButtonID)->IsEnabled());
    EXPECT_FALSE(r.GetCaptureFrame()->GetFlag(kKWWinFlagIgnoreMouse));
    EXPECT_TRUE(r.GetCaptureFrame()->HitTestEdge(0, 0, zone, cursor));
    // The buffers are given back once the frames are written, not kept for the next run.
    EXPECT_EQ(r.GetBufferCount(), 0u);
    // The loop of ticks ends with the recording.
    manager->ProcessPostedMessages();
    manager->ProcessPostedMessages();
    EXPECT_EQ(capture.areas.size(), 50u);
}

TEST_F(AnimationRecorder, LongRecordingsWriteFullBuffersOnAndNoKeepsWhatWasWritten)
{
    cVYRWinAnimationRecorder& r = Open();
    SetEdit(kVYRRecorderNameEditID, "My City! #2");
    SetEdit(kVYRRecorderRateEditID, "10");
    SetEdit(kVYRRecorderTimeEditID, "1.5");
    cKWRefPtr<cIKWWinOptGrp> group;
    ASSERT_TRUE(r.FindWindowByIDAs(kVYRRecorderOutputGroupID, kKWWinOptGrpIID, group.AsPPVoid()));
    group->SetSelection(kVYRRecorderOutputBMP);
    // An older picture of the same name is replaced.
    fs::create_directories(root / "out");
    std::ofstream(root / "out" / "My City 2 001_000.bmp") << "old";
    answer = kKWWinMsgBoxIDNo;
    ASSERT_TRUE(r.Start());
    EXPECT_EQ(r.GetRecordingName().c_str(), std::string("My City 2"));
    // 1.5 seconds at 10 ms makes 150 frames, but the buffers stop at 128, so this recording has to
    // write once while it is still running.
    EXPECT_EQ(r.GetTotalFrames(), 150);
    EXPECT_EQ(r.GetBufferCount(), 128u);
    // The snap adds a frame at once, without a step and without counting down.
    for (int tick = 0; tick < 4 * 10; ++tick)
        manager->ProcessPostedMessages();
    EXPECT_EQ(r.GetBufferedCount(), 10u);
    Click(kVYRRecorderSnapButtonID);
    EXPECT_EQ(r.GetBufferedCount(), 11u);
    // Ten frames in 40 ticks leave 140 of the 150. The snap fills a buffer without using up one of
    // these, so the run ends with 151 pictures.
    EXPECT_EQ(r.GetFramesRemaining(), 140);
    EXPECT_EQ(ticks->steps, 10);
    RunTicks(5000);
    EXPECT_FALSE(r.IsRecording());
    // 151 frames: the first 128 went out when the buffers were full; No drops the other 23.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Would you like to write out the animation frames?"}));
    EXPECT_EQ(Files(), Numbered("My City 2", 1, 0, 128, "bmp"));
    // The old file held three bytes, so a larger one shows that it was replaced.
    EXPECT_GT(fs::file_size(root / "out" / "My City 2 001_000.bmp"), 3u);
    // The base moves on by what was written, 128, and not by the 23 frames that were dropped.
    EXPECT_EQ(r.GetFileIndexBase(), 128u);

    // A second run numbers from 0 again under the next run number; Yes writes the rest.
    answer = kKWWinMsgBoxIDYes;
    boxes.clear();
    // 0.05 seconds at 10 ms gives 5 frames. Run 2 is stopped before its first frame and leaves no
    // files, yet it keeps its number, so these five are numbered under run 3.
    SetEdit(kVYRRecorderTimeEditID, "0.05");
    ASSERT_TRUE(r.Start());
    EXPECT_EQ(r.GetRunNumber(), 2u);
    Click(kVYRRecorderStartButtonID);
    EXPECT_FALSE(r.IsRecording()) << "Start while recording stops";
    EXPECT_EQ(boxes, (std::vector<std::string>{})) << "nothing buffered, nothing asked";
    ASSERT_TRUE(r.Start());
    RunTicks(100);
    std::set<std::string> expected = Numbered("My City 2", 1, 0, 128, "bmp");
    const std::set<std::string> second = Numbered("My City 2", 3, 0, 5, "bmp");
    expected.insert(second.begin(), second.end());
    EXPECT_EQ(Files(), expected);
}

TEST_F(AnimationRecorder, NamesAreCutThenFiltered)
{
    // The 128th character is the "!". Cutting to 128 first and filtering afterwards leaves 127
    // letters; filtering first would let the "b" move up into the name.
    const std::string longName = std::string(127, 'a') + "!b" + std::string(10, 'c');
    const struct
    {
        std::string text;
        std::string name;
    } cases[] = {
        {"My City! #2", "My City 2"},
        {"Tab\there", "Tab\there"},
        {"Caf\xc3\xa9 1", "Caf 1"},
        {"../../etc", "etc"},
        {longName, std::string(127, 'a')},
        {std::string(200, 'z'), std::string(128, 'z')},
        {"", ""},
    };
    // Letters, digits, spaces and tabs come through in these cases, while both bytes of the
    // accented letter are dropped. Without its dots and slashes "../../etc" becomes "etc", so a
    // name cannot lead out of the output folder.
    for (const auto& c : cases)
    {
        cPXString out;
        cVYRWinAnimationRecorder::SanitizeName(cPXString(c.text.c_str()), out);
        EXPECT_EQ(std::string(out.c_str()), c.name) << c.text;
    }
    const struct
    {
        Sint32 type;
        Uint32 run, index;
        const char* file;
    } files[] = {
        {1, 1, 0, "f/A 001_000.bmp"},   {2, 12, 7, "f/A 012_007.png"},
        {3, 1, 49, "f/A 001_049.jpg"},  {0, 1, 1, "f/A 001_001.jpg"},
        {3, 1234, 1000, "f/A 1234_1000.jpg"},
    };
    // Type 1 is bmp, 2 is png, and both 3 and 0 give jpg. Three digits are a least width, not a
    // limit: run 1234 is written in full.
    for (const auto& f : files)
    {
        cPXString out;
        cVYRWinAnimationRecorder::FormatFileName(cPXString("f/"), cPXString("A"), f.run, f.index,
                                                 f.type, out);
        EXPECT_EQ(std::string(out.c_str()), f.file);
    }
}

TEST_F(AnimationRecorder, UnusableFieldsAreRefusedByName)
{
    const struct
    {
        const char* rate;
        const char* time;
        const char* message;
    } cases[] = {
        {"0", "5", "Rate (ms) must be a whole number from 1 to 4294967."},
        {"", "5", "Rate (ms) must be a whole number from 1 to 4294967."},
        {"fast", "5", "Rate (ms) must be a whole number from 1 to 4294967."},
        {"-20", "5", "Rate (ms) must be a whole number from 1 to 4294967."},
        {"12.5", "5", "Rate (ms) must be a whole number from 1 to 4294967."},
        {"4294968", "5", "Rate (ms) must be a whole number from 1 to 4294967."},
        {"nan", "5", "Rate (ms) must be a whole number from 1 to 4294967."},
        {"100", "0", "Time (s) must be a number above 0."},
        {"100", "-1", "Time (s) must be a number above 0."},
        {"100", "inf", "Time (s) must be a number above 0."},
        {"100", "nan", "Time (s) must be a number above 0."},
        {"1000", "0.5", "Rate (ms) and Time (s) must give from 1 to 2147483647 frames."},
        {"1", "3000000", "Rate (ms) and Time (s) must give from 1 to 2147483647 frames."},
    };
    cVYRWinAnimationRecorder& r = Open();
    // Each case shows exactly one message, for the first thing that is wrong. 4294967 ms is the
    // last rate whose microseconds fit 32 bits. 0.5 seconds at 1000 ms gives half a frame, and
    // 3000000 seconds at 1 ms gives 3000000000, above 2147483647.
    for (const auto& c : cases)
    {
        boxes.clear();
        SetEdit(kVYRRecorderRateEditID, c.rate);
        SetEdit(kVYRRecorderTimeEditID, c.time);
        EXPECT_FALSE(r.Start()) << c.rate << " " << c.time;
        EXPECT_FALSE(r.IsRecording());
        EXPECT_EQ(boxes, (std::vector<std::string>{c.message})) << c.rate << " " << c.time;
    }
    // A refused Start uses up no run number and leaves the tick manager alone.
    EXPECT_EQ(r.GetRunNumber(), 0u);
    EXPECT_TRUE(ticks->calls.empty());
    // The largest rate steps by a time that still fits.
    SetEdit(kVYRRecorderRateEditID, "4294967");
    // 5000 seconds is 5000000 ms, just enough for one frame at this rate; a shorter time could be
    // refused for giving none.
    SetEdit(kVYRRecorderTimeEditID, "5000");
    ASSERT_TRUE(r.Start());
    EXPECT_EQ(ticks->calls.back(), "step time 4294967000");
}

TEST_F(AnimationRecorder, FailuresLeaveTheDialogIdleOrTheFrameUncounted)
{
    // No screen capture: said, and nothing starts.
    Open(false);
    EXPECT_FALSE(recorder->Start());
    EXPECT_EQ(boxes, (std::vector<std::string>{"Screencapture cIKWGDriver extension not present."}));
    EXPECT_EQ(recorder->GetRunNumber(), 0u);
    view->DestroyChild(recorder.get());

    // Buffers that cannot be made end Start silently, the run counted.
    boxes.clear();
    graphics->makesBitmaps = false;
    cVYRWinAnimationRecorder& r = Open();
    EXPECT_FALSE(r.Start());
    EXPECT_TRUE(boxes.empty());
    // The number is taken before the buffers are made. With the failed captures below as run 2,
    // the last recording of this test becomes run 3, which is why its files start with "Animation
    // 003".
    EXPECT_EQ(r.GetRunNumber(), 1u);
    EXPECT_TRUE(ticks->calls.empty());
    graphics->makesBitmaps = true;

    // A failed capture is not counted, but the recording still runs down.
    SetEdit(kVYRRecorderTimeEditID, "0.3");
    capture.failing = true;
    ASSERT_TRUE(r.Start());
    RunTicks(100);
    EXPECT_FALSE(r.IsRecording());
    // 0.3 seconds at 100 ms gives three frames. All three are tried, and the failures do not
    // lengthen the recording.
    EXPECT_EQ(capture.areas.size(), 3u);
    EXPECT_TRUE(boxes.empty()) << "nothing buffered, nothing asked";
    capture.failing = false;

    // A picture that cannot be written is reported; those before it stay.
    cKWRefPtr<cIKWWinOptGrp> group;
    ASSERT_TRUE(r.FindWindowByIDAs(kVYRRecorderOutputGroupID, kKWWinOptGrpIID, group.AsPPVoid()));
    group->SetSelection(kVYRRecorderOutputBMP);
    // A folder with something in it stands where the second picture should go, so that picture can
    // neither be written nor replace it. The write ends there, and the third picture is not tried.
    fs::create_directories(root / "out" / "Animation 003_001.bmp" / "blocked");
    ASSERT_TRUE(r.Start());
    RunTicks(100);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Would you like to write out the animation frames?",
                                               "Animation write failed."}));
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "Animation 003_000.bmp"));
    EXPECT_FALSE(fs::exists(root / "out" / "Animation 003_002.bmp"));
}

TEST_F(AnimationRecorder, AFolderThatCannotBeMadeGivesWayToTheInstallationFolder)
{
    // "plain" is an ordinary file, so no folder can be made beneath it.
    std::ofstream(root / "plain") << "a file";
    Open(true, "plain/sub");
    cKWRefPtr<cIKWWinOptGrp> group;
    ASSERT_TRUE(
        recorder->FindWindowByIDAs(kVYRRecorderOutputGroupID, kKWWinOptGrpIID, group.AsPPVoid()));
    group->SetSelection(kVYRRecorderOutputPNG);
    SetEdit(kVYRRecorderTimeEditID, "0.1");
    ASSERT_TRUE(recorder->Start());
    // The change of folder shows after Start, which tries the folder before it records. One frame,
    // 0.1 seconds at 100 ms, then lands in the program folder.
    EXPECT_EQ(recorder->GetOutputDirectory().c_str(), app.program);
    RunTicks(100);
    EXPECT_EQ(Files("program"), Numbered("Animation", 1, 0, 1, "png"));

    // A folder kept from before stays when it can be made; another is taken otherwise.
    const struct
    {
        const char* before;
        const char* given;
        std::string result;
    } cases[] = {
        {"kept", "given", (root / "kept").string() + "/"},
        {"plain/x", "given", (root / "given").string() + "/"},
        {nullptr, "given", (root / "given").string() + "/"},
    };
    for (const auto& c : cases)
    {
        // Only the choice of folder is tried here, so the recorder needs no manager and joins no
        // view. The folder given with true gives way to an earlier one that can be made, so "kept"
        // wins over "given" but "plain/x" does not.
        cKWRefPtr<cVYRWinAnimationRecorder> other(new cVYRWinAnimationRecorder(nullptr, nullptr));
        if (c.before)
            other->SetOutputDirectory(cPXString((root / c.before).string().c_str()), false);
        other->SetOutputDirectory(cPXString((root / c.given).string().c_str()), true);
        EXPECT_EQ(other->GetOutputDirectory().c_str(), c.result);
    }
}

TEST_F(AnimationRecorder, DraggedAndClosedAndReopenedWhereItWas)
{
    cVYRWinAnimationRecorder& r = Open();
    r.OnMouseDownL(10, 10, 0);
    r.OnMouseMove(30, 15, 0);
    r.OnMouseMove(35, 20, 0);
    r.OnMouseUpL(35, 20, 0);
    // Mouse positions are relative to the window, which moves along. The first move is 20, 5 from
    // the press and puts the corner at 24, 9; the second is 25, 10 from it and puts the corner at
    // 49, 19.
    EXPECT_EQ(AreaText(&r), "49,19,333,118");
    r.OnMouseMove(90, 90, 0);
    EXPECT_EQ(AreaText(&r), "49,19,333,118") << "no drag without the button";
    // The frame gets a place of its own, so the reopened one shows that both places are remembered
    // separately.
    r.GetCaptureFrame()->SetArea(200, 150, 520, 390);

    // Close while recording stops first, then the view takes the dialog down.
    ASSERT_TRUE(r.Start());
    answer = kKWWinMsgBoxIDNo;
    Click(kVYRRecorderCloseButtonID);
    EXPECT_FALSE(r.IsRecording());
    // The recording ends within the click, but the dialog is checked for only after the posted
    // messages have been delivered.
    manager->ProcessPostedMessages();
    EXPECT_EQ(view->GetChildByID(kVYRRecorderWindowID), nullptr);
    EXPECT_EQ(view->GetChildByID(kVYRCaptureFrameWindowID), nullptr);
    EXPECT_EQ(IniValue("Run"), "1");
    recorder.Reset();

    cVYRWinAnimationRecorder& again = Open();
    EXPECT_EQ(AreaText(&again), "49,19,333,118");
    EXPECT_EQ(AreaText(again.GetCaptureFrame()), "200,150,520,390");
}

TEST_F(AnimationRecorder, TheCityViewsCheatOpensOneRecorderIntoTheUserFolder)
{
    cKWRefPtr<cVYRView3DWin> city(
        new cVYRView3DWin(manager.get(), manager->GetKeyboardState()));
    const cPXCommandLine words("Capturer");
    EXPECT_TRUE(city->DoCheatCode(0x6976afa0, words));
    // Saying the cheat again is accepted but must not open a second recorder, as the child count
    // below shows.
    EXPECT_TRUE(city->DoCheatCode(0x6976afa0, words));
    auto* shown = dynamic_cast<cVYRWinAnimationRecorder*>(city->GetChildByID(0xa802b4eb));
    ASSERT_TRUE(shown);
    EXPECT_EQ(city->GetChildCount(), 2u) << "one recorder and its frame";
    EXPECT_EQ(shown->GetOutputDirectory().c_str(), app.user + "RecordedAnimations/");
    EXPECT_EQ(shown->GetCaptureFrame()->GetParent(), city.get());
    EXPECT_TRUE(city->_ShowAnimationWindow(false));
    EXPECT_EQ(city->GetChildCount(), 0u);
    // Hiding with no recorder open also succeeds, so callers need not check first.
    EXPECT_TRUE(city->_ShowAnimationWindow(false));
}

TEST_F(AnimationRecorder, WithoutTheTickManagerFramesFollowTheClock)
{
    // Taken out before the recorder opens, so it runs without stepping. The last line of the test
    // puts it back, because TearDown removes it again.
    frameWork.RemoveSystemService(ticks.get());
    cFakeClock clock;
    cVYRWinAnimationRecorder& r = Open();
    SetEdit(kVYRRecorderRateEditID, "50");
    SetEdit(kVYRRecorderTimeEditID, "0.2");
    ASSERT_TRUE(r.Start());
    EXPECT_EQ(r.GetTotalFrames(), 4);
    // Ticks before Rate milliseconds have gone take nothing; the first after them a frame.
    const struct
    {
        Uint64 advance;
        size_t captures;
    } steps[] = {{10, 0}, {39, 0}, {1, 1}, {49, 1}, {1, 2}, {100, 3}, {100, 4}, {100, 4}};
    // The waits add up to 10, 49, 50, 99, 100, 200, 300 and 400 ms. A frame is due at 50 and the
    // next at 100. The 100 ms after that give one frame, not two, since a tick takes at most one.
    // The fourth, at 300, ends the recording.
    for (const auto& step : steps)
    {
        clock.AdvanceMilliseconds(step.advance);
        manager->ProcessPostedMessages();
        EXPECT_EQ(capture.areas.size(), step.captures) << step.advance;
    }
    EXPECT_FALSE(r.IsRecording());
    EXPECT_TRUE(ticks->calls.empty());
    frameWork.AddSystemService(ticks.get());
}

TEST_F(AnimationRecorder, ReleasedWhileRecordingItStopsAndShutsDownOnce)
{
    cVYRWinAnimationRecorder& r = Open();
    ASSERT_TRUE(r.Start());
    manager->ProcessPostedMessages();
    // Keeps the frame alive past the recorder, to see that it has left the view.
    cKWRefPtr<cVYRWinCaptureFrame> frame(r.GetCaptureFrame());
    // This takes the recorder off the view without ending it, because the fixture still holds a
    // reference. The frame stays on the view until that reference goes too.
    view->RemoveChild(recorder.get());
    // The last reference goes: the recorder stops, writes its settings and takes its frame off.
    recorder.Reset();
    EXPECT_EQ(ticks->calls.back(), "resume");
    EXPECT_EQ(IniValue("Run"), "1");
    EXPECT_FALSE(view->IsChild(frame.get()));
    // The queue is run once more with the recorder gone, so a tick still waiting for it would come
    // to light here.
    manager->ProcessPostedMessages();
}
