/*
 * Records a rectangle of the city view as a run of numbered picture files. Init builds the dialog
 * and the frame that marks the rectangle; Start checks the fields, allocates bitmaps and posts a
 * tick message that the window posts to itself again while it records. Due ticks call
 * CaptureFrame, which fills the bitmaps and has WriteFrames empty them when they are full; Stop
 * offers to write the remainder. Settings are loaded at construction and saved by Shutdown while
 * the controls still exist.
 */
#include "gameui/screens/cVYRWinAnimationRecorder.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "app/cVYRWindowPositionStore.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/pictures/cVYRWinSnapshotFrame.h"
#include "gameui/screens/cVYRWinCaptureFrame.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "image/cIKWImageIO.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/cIKWFontManager.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXFileSystem.h"
#include "util/cPXIniFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace
{

const char kRecorderSection[] = "Animation Recorder";
const char kRecorderCaption[] = "Animation Recorder";
// One-line fields that take the mouse, the keys and the clipboard.
constexpr Uint32 kRecorderEditFlags =
    kKWWinTextEditEditable | kKWWinTextEditOutline | kKWWinTextEditOpaque |
    kKWWinTextEditCaretVisible | kKWWinTextEditAllowInsert | kKWWinTextEditAllowUndo |
    kKWWinTextEditSingleLine | kKWWinTextEditEnableClipboard;
constexpr Uint32 kRecorderButtonDisabledColor = 4;

struct sRecorderLabel
{
    const char* text;
    KWRect area;
};
const sRecorderLabel kRecorderLabels[] = {
    {"Name:", {3, 7, 54, 27}},
    {"Rate (ms):", {3, 27, 53, 45}},
    {"Time (s):", {105, 27, 152, 45}},
    {"Output:", {3, 48, 52, 64}},
};
constexpr KWRect kRecorderArea{4, 4, 288, 103};
constexpr KWRect kRecorderStatusArea{3, 67, 100, 98};
constexpr KWRect kRecorderNameArea{57, 6, 183, 22};
constexpr KWRect kRecorderRateArea{57, 27, 103, 44};
constexpr KWRect kRecorderTimeArea{146, 27, 183, 44};
constexpr KWRect kRecorderStartArea{96, 70, 152, 92};
constexpr KWRect kRecorderCloseArea{159, 70, 215, 92};
constexpr KWRect kRecorderSnapArea{222, 70, 278, 92};
constexpr KWRect kRecorderOutputArea{53, 44, 278, 68};
constexpr KWRect kRecorderFrameArea{100, 100, 262, 222};

struct sRecorderOption
{
    Uint32 id;
    const char* caption;
    const char* format;
};
// FormatFileName falls back on the third row, so the order matters. The formats take folder, name,
// run and index: "out/", "city", 7 and 12 with png give "out/city 007_012.png". The folder has to
// bring its own separator.
const sRecorderOption kRecorderOptions[] = {
    {kVYRRecorderOutputBMP, "bmp", "%s%s %03u_%03u.bmp"},
    {kVYRRecorderOutputPNG, "png", "%s%s %03u_%03u.png"},
    {kVYRRecorderOutputJPG, "jpg", "%s%s %03u_%03u.jpg"},
};

bool _EndsWithSeparator(const cPXString& text)
{
    const std::string& s = text.str();
    return !s.empty() && (s.back() == '/' || s.back() == '\\');
}

} // namespace

cVYRWinAnimationRecorder::cVYRWinAnimationRecorder()
{
    _Construct();
}

cVYRWinAnimationRecorder::cVYRWinAnimationRecorder(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    _Construct();
}

cVYRWinAnimationRecorder::~cVYRWinAnimationRecorder()
{
    Shutdown();
}

void cVYRWinAnimationRecorder::_Construct()
{
    // Without an application the path stays empty, and both LoadSettings and SaveSettings then do
    // nothing.
    if (cIVYRApp* app = VYRGetCachedApp())
        app->GetIniFilePath(mSettingsPath);
    LoadSettings();
}

void cVYRWinAnimationRecorder::LoadSettings()
{
    if (mSettingsPath.IsEmpty())
        return;
    cPXIniFile ini(mSettingsPath);
    const cPXString section(kRecorderSection);
    cPXString value;
    // A key that is missing leaves its member at the value it had.
    if (ini.GetValue(section, cPXString("Name"), value))
        mNameText = value;
    if (ini.GetValue(section, cPXString("Rate"), value))
        mRateText = value;
    if (ini.GetValue(section, cPXString("Time"), value))
        mTimeText = value;
    if (ini.GetValue(section, cPXString("Run"), value))
    {
        // The end pointer tells a number from none: "abc" is ignored, "12abc" gives 12, and -1 or
        // 4294967296 is out of range and ignored.
        char* end = nullptr;
        const long long run = std::strtoll(value.ToChar(), &end, 10);
        if (end != value.ToChar() && run >= 0 && run <= Sint64(UINT_MAX))
            mRunNumber = Uint32(run);
    }
    if (ini.GetValue(section, cPXString("Output Directory"), value))
        mOutputFolder = value;
    Sint32 type = 0;
    // Clamped to 0 to 3: -5 becomes 0 and 9 becomes 3. 0 means no choice yet, for which Init
    // selects JPEG.
    if (ini.GetValueInt(section, cPXString("Output Type"), type))
        mOutputType = type < 0 ? 0 : type > 3 ? 3 : type;
}

void cVYRWinAnimationRecorder::SaveSettings()
{
    if (mSettingsPath.IsEmpty())
        return;
    cPXIniFile ini(mSettingsPath);
    const cPXString section(kRecorderSection);
    cPXString text;
    // The three texts come from the edit fields, not from the members, and a missing field leaves
    // its key as it was. So this runs before Shutdown resets the controls.
    if (mpNameEdit)
    {
        _EditText(mpNameEdit.get(), text);
        ini.SetValue(section, cPXString("Name"), text);
    }
    if (mpRateEdit)
    {
        _EditText(mpRateEdit.get(), text);
        ini.SetValue(section, cPXString("Rate"), text);
    }
    if (mpTimeEdit)
    {
        _EditText(mpTimeEdit.get(), text);
        ini.SetValue(section, cPXString("Time"), text);
    }
    text.Sprintf("%ld", long(mRunNumber));
    ini.SetValue(section, cPXString("Run"), text);
    ini.SetValue(section, cPXString("Output Directory"), mOutputFolder);
    if (mpOutputGroup)
        ini.SetValueInt(section, cPXString("Output Type"), Sint32(mpOutputGroup->GetSelection()));
    ini.Save();
}

void cVYRWinAnimationRecorder::SetOutputDirectory(const cPXString& path, bool keepUsable)
{
    // With keepUsable a folder already set wins if it exists or can be created; path is used only
    // otherwise. The test may thus create the folder.
    if (keepUsable && !mOutputFolder.IsEmpty() &&
        (PXDirectoryExists(mOutputFolder) || PXCreateDirectoryTree(mOutputFolder)))
        return;
    mOutputFolder = path;
    // FormatFileName joins folder and name with nothing between them.
    if (!_EndsWithSeparator(mOutputFolder))
        mOutputFolder.Append('/');
}

void cVYRWinAnimationRecorder::SetCaptureExtension(cIKWGDriverScreenCapture* capture)
{
    // A capture set before Init is kept, since Init asks the driver only when there is none.
    mpCapture = capture;
}

cIKWWin* cVYRWinAnimationRecorder::_FrameParent()
{
    // Once chosen, the parent stays the same, because the frame's coordinates and its later
    // removal depend on it.
    if (mpFrameParent)
        return mpFrameParent.get();
    if (cVYRView3DWin* view = cVYRView3DWin::GetCurrent())
        return view;
    return GetParent();
}

bool cVYRWinAnimationRecorder::Init()
{
    if (mbInitialised)
        return true;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    // Stays empty if the font service is missing; the controls then keep the font they were made
    // with.
    cKWRefPtr<cIKWFont> font;
    {
        cKWRefPtr<cIKWFontManager> fonts;
        if (KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
            font.Attach(fonts->CreateFont(cPXString("Arial MT"), 0, 10, 0, true));
    }
    // The city view gives the recorder its own id to find it by; that one is kept.
    if (GetID() == 0)
        SetID(kVYRRecorderWindowID);
    SetFlag(kKWWinFlagPixelBuffer, true);
    SetAreaRect(kRecorderArea);
    SetFillColor(140, 154, 174);
    mTextColor = 0;
    // Set before the base Init, so a call of Init from here on returns at once and builds nothing
    // twice.
    mbInitialised = true;
    KWWin::Init();

    const Uint32 black = 0xff000000;
    const auto label = [&](const cPXString& text, const KWRect& area, Uint32 id)
    {
        cKWRefPtr<cIKWWinText> made;
        if (builder)
            made.Attach(builder->CreateText(id, text));
        if (!made)
            return made;
        cIKWWin* window = made->GetWindow();
        window->SetAreaRect(area);
        if (font)
            made->SetFontStyle(font.get());
        made->SetColor(0, black);
        made->SetOpaque(false);
        window->SetFlag(kKWWinFlagIgnoreMouse, true);
        AddChild(window);
        return made;
    };
    for (const sRecorderLabel& entry : kRecorderLabels)
        if (cKWRefPtr<cIKWWinText> made = label(cPXString(entry.text), entry.area, 0))
            mLabels.emplace_back(made->GetWindow());
    mpStatus = label(cPXString(), kRecorderStatusArea, kVYRRecorderStatusID);
    if (mpStatus)
        mpStatus->SetFlag(kKWWinTextFlagWrapped, true);
    UpdateStatus();

    const auto edit = [&](const cPXString& text, const KWRect& area, Uint32 id)
    {
        auto* made = new KWWinTextEdit(kRecorderEditFlags);
        cKWRefPtr<cIKWWinTextEdit> held(static_cast<cIKWWinTextEdit*>(made));
        made->SetID(id);
        made->SetAreaRect(area);
        if (font)
            made->SetFontStyle(font.get());
        made->SetMaxText(kMaxFieldText);
        made->SetFillColor(255, 255, 255);
        made->SetText(text.ToChar(), text.Strlen(), false);
        made->SetNotifyTarget(this);
        AddChild(made);
        return held;
    };
    mpNameEdit = edit(mNameText, kRecorderNameArea, kVYRRecorderNameEditID);
    mpRateEdit = edit(mRateText, kRecorderRateArea, kVYRRecorderRateEditID);
    mpTimeEdit = edit(mTimeText, kRecorderTimeArea, kVYRRecorderTimeEditID);

    const auto button = [&](Uint32 id, const char* caption, const KWRect& area)
    {
        cKWRefPtr<cIKWWinBtn> made;
        if (builder)
            made.Attach(builder->CreateStandardButton(id, cPXString(caption), nullptr, nullptr, 0));
        if (!made)
            return made;
        cIKWWin* window = made->GetWindow();
        window->SetID(id);
        window->SetAreaRect(area);
        window->SetNotifyTarget(this);
        if (font)
            made->SetFont(font.get());
        // The buttons keep the dialog's sizes, not their captions'.
        made->SetBtnFlag(kKWWinBtnFlagAutoSize, false);
        AddChild(window);
        // Set again after AddChild, so that the dialog's size holds even if adding the button
        // changed it.
        window->SetAreaRect(area);
        return made;
    };
    mpStartButton = button(kVYRRecorderStartButtonID, "Start", kRecorderStartArea);
    mpCloseButton = button(kVYRRecorderCloseButtonID, "Close", kRecorderCloseArea);
    mpSnapButton = button(kVYRRecorderSnapButtonID, "Snap", kRecorderSnapArea);
    if (mpSnapButton)
    {
        // Snap works only during a recording; _SetRecordingLook enables it.
        mpSnapButton->GetWindow()->SetFlag(kKWWinFlagEnabled, false);
        mpSnapButton->SetColorRGB(kRecorderButtonDisabledColor, 0x808080);
    }

    if (builder)
        mpOutputGroup.Attach(
            builder->CreateOptGrp(kVYRRecorderOutputGroupID, cPXString(), &kRecorderOutputArea));
    if (mpOutputGroup)
    {
        cIKWWin* window = mpOutputGroup->GetWindow();
        window->SetID(kVYRRecorderOutputGroupID);
        window->SetAreaRect(kRecorderOutputArea);
        window->SetNotifyTarget(this);
        if (font)
        {
            mpOutputGroup->SetLabelFontStyle(font.get());
            mpOutputGroup->SetButtonFontStyle(font.get());
        }
        // One row of options under no title: the "Output:" label names the group.
        mpOutputGroup->SetStyleFlag(kKWWinOptGrpFlagMainCaption, false);
        mpOutputGroup->SetStyleFlag(kKWWinOptGrpFlagOutline, false);
        // The group lays its options out from the last added.
        for (size_t i = std::size(kRecorderOptions); i-- > 0;)
            mpOutputGroup->AddOption(kRecorderOptions[i].id, cPXString(kRecorderOptions[i].caption),
                                     0, nullptr, nullptr);
        // The stored choice comes back; without one the pictures are JPEG.
        const Uint32 stored = mOutputType >= 1 && mOutputType <= 3 ? Uint32(mOutputType)
                                                                  : kVYRRecorderOutputJPG;
        mpOutputGroup->SetSelection(stored);
        AddChild(window);
        // Started, the group fits itself to its options; it keeps the dialog's row.
        window->SetAreaRect(kRecorderOutputArea);
    }

    cIKWWin* frameParent = _FrameParent();
    if (!mpCaptureFrame && frameParent)
    {
        // CaptureFrame converts coordinates through this window and Shutdown removes the frame
        // from it.
        mpFrameParent = frameParent;
        mpCaptureFrame = new cVYRWinCaptureFrame(GetWinMgr(), GetWinMgrContext());
        mpCaptureFrame->SetID(kVYRCaptureFrameWindowID);
        mpCaptureFrame->SetFlag(kKWWinFlagPixelBuffer, true);
        mpCaptureFrame->SetAreaRect(kRecorderFrameArea);
        const Uint8 colours[9] = {140, 154, 174, 190, 204, 224, 190, 90, 90};
        mpCaptureFrame->SetColors(colours);
        mpCaptureFrame->SetInteraction(true, true);
        frameParent->AddChild(mpCaptureFrame.get());
    }

    if (!mpCapture)
    {
        const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost();
        cIKWGDriver* driver = host ? host->GetDriver() : nullptr;
        if (driver)
            driver->QueryInterface(kKWGDriverScreenCaptureIID, mpCapture.AsPPVoid());
    }

    cIVYRApp* app = VYRGetCachedApp();
    if (cVYRWindowPositionStore* store = app ? app->GetWindowPositionStore() : nullptr)
    {
        // The size comes first, so that the position is restored for a frame of its final size.
        _RestoreFrameSize();
        if (mpCaptureFrame)
            store->RestorePosition(mpCaptureFrame.get(), true);
        store->RestorePosition(this, true);
    }
    if (mpCaptureFrame)
    {
        mpCaptureFrame->BringToFront();
        mpCaptureFrame->SetFlag(kKWWinFlagSortable, false);
    }
    BringToFront();
    SetFlag(kKWWinFlagSortable, false);
    return true;
}

// Saves the size as the position of a temporary window whose ID is one above the frame's. A frame
// of 162 by 122 is stored as a window at (162, 122), and _RestoreFrameSize reads it back as left
// and top.
void cVYRWinAnimationRecorder::_StoreFrameSize()
{
    cIVYRApp* app = VYRGetCachedApp();
    cVYRWindowPositionStore* store = app ? app->GetWindowPositionStore() : nullptr;
    if (!store || !mpCaptureFrame)
        return;
    const cKWRefPtr<KWWin> size(new KWWin(nullptr, nullptr));
    size->SetID(kVYRCaptureFrameWindowID + 1);
    size->MoveTo(mpCaptureFrame->GetWidth(), mpCaptureFrame->GetHeight());
    store->SavePosition(size.get());
}

void cVYRWinAnimationRecorder::_RestoreFrameSize()
{
    cIVYRApp* app = VYRGetCachedApp();
    cVYRWindowPositionStore* store = app ? app->GetWindowPositionStore() : nullptr;
    if (!store || !mpCaptureFrame)
        return;
    const cKWRefPtr<KWWin> size(new KWWin(nullptr, nullptr));
    size->SetID(kVYRCaptureFrameWindowID + 1);
    // A stored pair with a zero or negative part is ignored and the frame keeps the size from
    // Init.
    if (store->RestorePosition(size.get(), false) && size->GetLeft() > 0 && size->GetTop() > 0)
        mpCaptureFrame->SetSize(size->GetLeft(), size->GetTop());
}

// Takes Init apart in the order that the data needs: the recording ends while the buffers exist,
// then positions and settings are saved while the windows and fields exist, and only then are the
// references dropped. Init may run again afterwards.
bool cVYRWinAnimationRecorder::Shutdown()
{
    if (!mbInitialised)
        return KWWin::Shutdown();
    const cKWRefPtr<cVYRWinAnimationRecorder> self(this);
    if (IsRecording())
        Stop();
    cIVYRApp* app = VYRGetCachedApp();
    if (cVYRWindowPositionStore* store = app ? app->GetWindowPositionStore() : nullptr)
    {
        if (mpCaptureFrame)
            store->SavePosition(mpCaptureFrame.get());
        _StoreFrameSize();
        store->SavePosition(this);
    }
    ClearFrameBuffers();
    SaveSettings();
    mpCapture.Reset();
    if (mpCaptureFrame)
    {
        if (mpFrameParent && mpFrameParent->IsChild(mpCaptureFrame.get()))
            mpFrameParent->RemoveChild(mpCaptureFrame.get());
        mpCaptureFrame.Reset();
    }
    mpFrameParent.Reset();
    mpStatus.Reset();
    mpNameEdit.Reset();
    mpRateEdit.Reset();
    mpTimeEdit.Reset();
    mpStartButton.Reset();
    mpCloseButton.Reset();
    mpSnapButton.Reset();
    mpOutputGroup.Reset();
    mLabels.clear();
    mbInitialised = false;
    return KWWin::Shutdown();
}

void cVYRWinAnimationRecorder::_EditText(cIKWWinTextEdit* edit, cPXString& out) const
{
    // Cleared first, so a missing field reads as empty and not as the text of the field read
    // before.
    out.Clear();
    if (edit)
        edit->GetText(out);
}

// Cuts to kMaxNameLength first and filters after, so dropped characters shorten the name further.
// "Trip #1/a" becomes "Trip 1a".
void cVYRWinAnimationRecorder::SanitizeName(const cPXString& text, cPXString& out)
{
    std::string cut = text.str().substr(0, kMaxNameLength);
    std::string kept;
    for (char c : cut)
    {
        // The character functions need a non-negative value, and a plain char above 0x7f may be
        // negative. The test against 0x80 keeps the result to ASCII in any locale.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && (std::isalnum(u) || std::isspace(u)))
            kept.push_back(c);
    }
    out = cPXString(kept.c_str());
}

void cVYRWinAnimationRecorder::FormatFileName(const cPXString& folder, const cPXString& name,
                                              Uint32 run, Uint32 index, Sint32 outputType,
                                              cPXString& out)
{
    const sRecorderOption* option = &kRecorderOptions[2];
    for (const sRecorderOption& candidate : kRecorderOptions)
        if (Sint32(candidate.id) == outputType)
            option = &candidate;
    out.Sprintf(option->format, folder.ToChar(), name.ToChar(), run, index);
}

KWRect cVYRWinAnimationRecorder::GetCaptureRect()
{
    KWRect area{};
    if (mpCaptureFrame)
        mpCaptureFrame->GetArea(area);
    // Steps one pixel in on each side to leave out the frame's border. The first frame {100, 100,
    // 262, 222} gives {101, 101, 261, 221}, which is 160 by 120. With no frame the result is one
    // pixel at (1, 1), as width and height are raised to at least 1.
    KWRect inside{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
    if (inside.right <= inside.left)
        inside.right = inside.left + 1;
    if (inside.bottom <= inside.top)
        inside.bottom = inside.top + 1;
    return inside;
}

Sint32 cVYRWinAnimationRecorder::_MessageBox(const char* text, Uint32 style)
{
    cIKWWinMgr* manager = GetWinMgr();
    if (!manager)
        return -1;
    return manager->MessageBox(cPXString(text), cPXString(kRecorderCaption), style);
}

cIVYRAnimationTickManager* cVYRWinAnimationRecorder::_TickManager()
{
    cKWRefPtr<cIVYRAnimationTickManager> ticks;
    KWGetSystemService(kVYRAnimationTickManagerSysServiceId, kVYRAnimationTickManagerIID, ticks);
    // The framework holds the service for as long as the program runs.
    return ticks.get();
}

// Reports the first field that fails and returns false; the outputs may then be partly set and are
// not for use.
bool cVYRWinAnimationRecorder::_ReadFields(Sint32& rate, Float32& time, Sint32& frames)
{
    cPXString text;
    _EditText(mpRateEdit.get(), text);
    // An empty or unreadable text gives 0 and is refused below; "40ms" is read as 40.
    const double rateValue = std::strtod(text.ToChar(), nullptr);
    // A Rate of 0 would divide by zero and one above the limit would wrap the step time.
    if (!std::isfinite(rateValue) || rateValue != std::trunc(rateValue) || rateValue < 1.0 ||
        rateValue > double(kMaxRate))
    {
        _MessageBox("Rate (ms) must be a whole number from 1 to 4294967.", kKWWinMsgBoxOK);
        return false;
    }
    rate = Sint32(rateValue);
    _EditText(mpTimeEdit.get(), text);
    time = Float32(std::strtod(text.ToChar(), nullptr));
    if (!std::isfinite(time) || !(time > 0.0f))
    {
        _MessageBox("Time (s) must be a number above 0.", kKWWinMsgBoxOK);
        return false;
    }
    // Rate 40 and time 2.5 give 25 x 2.5 = 62.5, cut to 62 frames. Rate 100 and time 0.05 give
    // 0.5, cut to 0 and refused. The upper limit keeps the cast to Sint32 in range.
    const double count = std::trunc((1000.0 / rate) * double(time));
    if (!(count >= 1.0) || count > double(INT_MAX))
    {
        _MessageBox("Rate (ms) and Time (s) must give from 1 to 2147483647 frames.",
                    kKWWinMsgBoxOK);
        return false;
    }
    frames = Sint32(count);
    return true;
}

void cVYRWinAnimationRecorder::_SetRecordingLook(bool recording)
{
    if (mpStartButton)
    {
        mpStartButton->SetCaption(cPXString(recording ? "Stop" : "Start"));
        mpStartButton->GetWindow()->Invalidate();
    }
    if (mpSnapButton)
    {
        mpSnapButton->GetWindow()->SetFlag(kKWWinFlagEnabled, recording);
        mpSnapButton->GetWindow()->Invalidate();
    }
    // UpdateStatus asks IsRecording, not the argument, so the recording state has to be settled
    // before this method is called.
    UpdateStatus();
    if (mpCaptureFrame)
    {
        // The buffers have the size the frame had at Start. The frame is locked during the
        // recording so that the rectangle CaptureFrame reads again still fits them.
        mpCaptureFrame->SetInteraction(!recording, true);
        mpCaptureFrame->SetFlag(kKWWinFlagIgnoreMouse, recording);
        mpCaptureFrame->Invalidate();
    }
}

bool cVYRWinAnimationRecorder::Start()
{
    if (IsRecording())
        return false;
    if (!mpCapture)
    {
        _MessageBox("Screencapture cIKWGDriver extension not present.", kKWWinMsgBoxOK);
        return false;
    }
    Sint32 rate = 0, frames = 0;
    Float32 time = 0.0f;
    if (!_ReadFields(rate, time, frames))
        return false;
    // Falls back step by step: create the folder, else use the program folder, else an empty
    // folder, which leaves file names relative to the current directory.
    if (!mOutputFolder.IsEmpty() && !PXDirectoryExists(mOutputFolder))
    {
        PXCreateDirectoryTree(mOutputFolder);
        if (!PXDirectoryExists(mOutputFolder))
        {
            cIVYRApp* app = VYRGetCachedApp();
            cPXString installation;
            if (app && app->GetProgramFolder(installation))
                mOutputFolder = installation;
            else
                mOutputFolder.Clear();
        }
    }
    cPXString name;
    _EditText(mpNameEdit.get(), name);
    SanitizeName(name, mRecordingName);
    // Becomes part of the file names, which keeps apart the files of two recordings made under one
    // name.
    ++mRunNumber;
    mBufferedCount = 0;
    mRate = rate;
    mTime = time;
    mTotalFrames = frames;
    mFramesRemaining = mTotalFrames;
    // AllocateFrameBuffers takes its size from this rectangle and its count from mTotalFrames, so
    // both are set before it.
    mCaptureRect = GetCaptureRect();
    if (!AllocateFrameBuffers())
        return false;
    mRecordingWatch.Reset();
    mRecordingWatch.Start();
    // Starts the chain of ticks; while recording, DoWinMsg posts the following one.
    PostWinMsgFields(this, kVYRRecorderTickMessage, 0, 0, 0);
    _SetRecordingLook(true);
    if (cIVYRAnimationTickManager* ticks = _TickManager())
    {
        // The animation is held and then moved one step per timed capture by RequestStep, so the
        // pace of the pictures does not depend on how fast they are taken.
        ticks->Suspend(true);
        // Rate 40 gives a step of 40000. The limit of 4294967 in _ReadFields keeps the product
        // within 32 bits: 4294967000 fits below 4294967296.
        ticks->SetStepTime(Uint32(mRate) * 1000u);
        mTickCountdown = kTicksPerCapture;
    }
    mFileIndexBase = 0;
    return true;
}

bool cVYRWinAnimationRecorder::Stop()
{
    if (!IsRecording())
        return false;
    // Other messages may run while the boxes below are open, so the dialog holds itself until the
    // method ends.
    const cKWRefPtr<cVYRWinAnimationRecorder> self(this);
    mRecordingWatch.Stop();
    mRecordingWatch.Reset();
    mFramesRemaining = 0;
    // Asks only about frames still in the buffers. Those that CaptureFrame wrote when the buffers
    // ran full are already on disk, whatever the answer.
    if (mBufferedCount > 0 &&
        Uint32(_MessageBox("Would you like to write out the animation frames?",
                           kKWWinMsgBoxYesNo)) == kKWWinMsgBoxIDYes)
        WriteFramesAndReport();
    ClearFrameBuffers();
    mBufferedCount = 0;
    _SetRecordingLook(false);
    if (cIVYRAnimationTickManager* ticks = _TickManager())
        ticks->Suspend(false);
    return true;
}

bool cVYRWinAnimationRecorder::AllocateFrameBuffers()
{
    ClearFrameBuffers();
    const Uint64 width = Uint64(std::max<Sint64>(Sint64(mCaptureRect.right) - mCaptureRect.left, 0));
    const Uint64 height =
        Uint64(std::max<Sint64>(Sint64(mCaptureRect.bottom) - mCaptureRect.top, 0));
    // One buffer per frame up to kMaxBufferedFrames; a longer recording reuses them after writing
    // them out.
    Uint64 count = std::min<Uint64>(Uint64(std::max(mTotalFrames, 0)), kMaxBufferedFrames);
    // In 64 bits: a large rectangle times many buffers passes 32 bits.
    const Uint64 pixels = width * height;
    // Fewer, not smaller, buffers: at 160 by 120 a buffer takes 19200 pixels, and the count
    // becomes kPixelBudget / 19200 if the wanted number does not fit.
    if (pixels > 0 && count * pixels > kPixelBudget)
        count = kPixelBudget / pixels;
    cKWRefPtr<cIKWGraphicSystem> graphics;
    if (!KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, graphics) ||
        !graphics)
        return false;
    for (Uint64 i = 0; i < count; ++i)
    {
        cKWRefPtr<cIKWBitmap> bitmap;
        if (!graphics->CreateBitmap(bitmap.AsOutParam()) || !bitmap ||
            !bitmap->Create(Uint32(width), Uint32(height),
                            cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
        {
            // All or none: buffers made before the failure are given up.
            ClearFrameBuffers();
            return false;
        }
        mFrameBuffers.push_back(bitmap);
    }
    return true;
}

// Leaves mBufferedCount as it is; Start and Stop set that to 0 themselves.
void cVYRWinAnimationRecorder::ClearFrameBuffers()
{
    mFrameBuffers.clear();
}

bool cVYRWinAnimationRecorder::CaptureFrame()
{
    if (!mpCapture)
        return false;
    // With three buffers the fourth capture first writes frames 0 to 2, then starts again at
    // buffer 0. WriteFrames has raised mFileIndexBase by 3, so that picture later gets index 3.
    if (mBufferedCount >= mFrameBuffers.size())
    {
        WriteFrames();
        mBufferedCount = 0;
    }
    if (mBufferedCount >= mFrameBuffers.size() || !mFrameBuffers[mBufferedCount])
        return false;
    cIKWBitmap* buffer = mFrameBuffers[mBufferedCount].get();
    mCaptureRect = GetCaptureRect();
    // The rectangle is the city view's; the screen's corner may lie elsewhere.
    Sint32 x = mCaptureRect.left, y = mCaptureRect.top;
    if (mpFrameParent)
        mpFrameParent->WindowToScreen(x, y);
    // A failed capture leaves mBufferedCount alone, and the next one uses the same buffer.
    if (!mpCapture->CaptureScreen(x, y, mCaptureRect.right - mCaptureRect.left,
                                  mCaptureRect.bottom - mCaptureRect.top, buffer))
        return false;
    // The screen's alpha means nothing: a PNG of it would come out see-through.
    VYRMakeImageOpaque(buffer);
    ++mBufferedCount;
    UpdateStatus();
    return true;
}

bool cVYRWinAnimationRecorder::WriteFrames()
{
    cIVYRApp* app = VYRGetCachedApp();
    cIKWImageIO* writer = app ? app->GetImageIO() : nullptr;
    if (!writer)
        return false;
    bool written = true;
    for (Uint32 i = 0; i < mBufferedCount && written; ++i)
    {
        cIKWBitmap* buffer = i < mFrameBuffers.size() ? mFrameBuffers[i].get() : nullptr;
        if (!buffer)
        {
            written = false;
            break;
        }
        // Read again for each picture, so a change of the option applies from the next file
        // written.
        if (mpOutputGroup)
            mOutputType = Sint32(mpOutputGroup->GetSelection());
        cPXString path;
        FormatFileName(mOutputFolder, mRecordingName, mRunNumber, mFileIndexBase + i,
                       mOutputType, path);
        if (PXFileExists(path))
            PXDeleteFile(path);
        written = writer->WriteToPath(path, buffer, 100);
    }
    // Moves on by the whole batch, even after a failure, so that the next batch does not reuse its
    // indexes. mBufferedCount is the caller's to reset.
    mFileIndexBase += mBufferedCount;
    return written;
}

bool cVYRWinAnimationRecorder::WriteFramesAndReport()
{
    const bool written = WriteFrames();
    // ReportWritten shows the success box and so runs only after a complete write; an output type
    // outside 1 to 3 also ends in the failure message.
    if (!written || !ReportWritten())
    {
        _MessageBox("Animation write failed.", kKWWinMsgBoxOK);
        return false;
    }
    return true;
}

bool cVYRWinAnimationRecorder::ReportWritten()
{
    if (mpOutputGroup)
        mOutputType = Sint32(mpOutputGroup->GetSelection());
    if (mOutputType < 1 || mOutputType > 3)
        return false;
    cPXString text;
    text.Sprintf("AnimationFrames written OK.\n\n Output is in %s", mOutputFolder.ToChar());
    _MessageBox(text.ToChar(), kKWWinMsgBoxOK);
    return true;
}

void cVYRWinAnimationRecorder::UpdateStatus()
{
    if (!mpStatus)
        return;
    cPXString text;
    // The number is that of frames waiting in the buffers: it starts again at 1 after a full set
    // was written.
    if (IsRecording())
        text.Sprintf("Status: Recording.\nFrame count: %d", Sint32(mBufferedCount));
    else
        text = cPXString("Status: Stopped.\nFrame count: 0");
    mpStatus->SetCaption(text);
    mpStatus->GetWindow()->Invalidate();
}

bool cVYRWinAnimationRecorder::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgNotify)
        return OnCommand(msg);
    if (msg.type != kVYRRecorderTickMessage)
        return KWWin::DoWinMsg(msg);
    // A tick still queued after Stop ends here without posting another, which breaks the chain.
    if (!IsRecording())
        return true;
    const cKWRefPtr<cVYRWinAnimationRecorder> self(this);
    if (cIVYRAnimationTickManager* ticks = _TickManager())
    {
        // Counts kTicksPerCapture ticks between captures, which gives the requested step that many
        // ticks to take effect before the next picture.
        if (--mTickCountdown <= 0)
        {
            CaptureFrame();
            ticks->RequestStep();
            // Counted down even when the capture failed, so the recording ends after the planned
            // number of attempts.
            if (--mFramesRemaining <= 0)
                Stop();
            else
                mTickCountdown = kTicksPerCapture;
        }
    }
    else if (mRecordingWatch.GetElapsed() >= Uint64(mRate))
    {
        // Without a tick manager real time decides; the watch restarts after the capture, so the
        // time spent capturing adds to the interval.
        CaptureFrame();
        mRecordingWatch.Reset();
        mRecordingWatch.Start();
        if (--mFramesRemaining <= 0)
            Stop();
    }
    // Posted after the last frame too; the IsRecording test above swallows that one.
    PostWinMsgFields(this, kVYRRecorderTickMessage, 0, 0, 0);
    return true;
}

bool cVYRWinAnimationRecorder::OnCommand(const KWWinMsg& msg)
{
    // Other notifications, such as those of the edit fields, are taken as handled.
    if (Uint32(msg.word1) != kKWWinBtnMsgClicked)
        return true;
    const cKWRefPtr<cVYRWinAnimationRecorder> self(this);
    switch (Uint32(msg.word2))
    {
        case kVYRRecorderStartButtonID:
            IsRecording() ? Stop() : Start();
            break;
        case kVYRRecorderCloseButtonID:
            // Stop comes first, so that buffered frames can still be offered for writing.
            if (IsRecording())
                Stop();
            // The notify target has the window manager destroy the dialog.
            PostWinMsg(GetNotifyTarget(),
                       {kKWWinMsgDestroyWindow,
                        reinterpret_cast<std::uintptr_t>(static_cast<cIKWWin*>(this)), 0, 0});
            break;
        case kVYRRecorderSnapButtonID:
            // Takes an extra frame without lowering mFramesRemaining, so a recording with snaps
            // can yield more files than planned.
            if (IsRecording())
                CaptureFrame();
            break;
        default:
            break;
    }
    return true;
}

bool cVYRWinAnimationRecorder::OnMouseDownL(Sint32 x, Sint32 y, Uint32)
{
    CaptureMouse();
    mbDragging = true;
    mDragX = x;
    mDragY = y;
    return true;
}

bool cVYRWinAnimationRecorder::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    // The press point stays fixed: pressed at x 10 and moved to 14, the window shifts by 4, and
    // the pointer is again at 10 within it.
    if (mbDragging && HasMouseCapture())
        MoveBy(x - mDragX, y - mDragY);
    return true;
}

bool cVYRWinAnimationRecorder::OnMouseUpL(Sint32, Sint32, Uint32)
{
    mbDragging = false;
    if (HasMouseCapture())
        ReleaseMouseCapture();
    return true;
}

bool cVYRWinAnimationRecorder::OnDraw()
{
    cIKW2DDrawContext* context = GetDrawContext();
    const KWRect r = GetDrawRect();
    const Sint32 width = Sint32(Sint64(r.right) - r.left);
    const Sint32 height = Sint32(Sint64(r.bottom) - r.top);
    if (!context || width <= 0 || height <= 0)
        return true;
    context->SetColor(0xff000000 | GetFillColorWord());
    context->FillRect({0, 0, width, height});
    context->SetColor(0xff000000 | mTextColor);
    context->FillRect({0, 0, width, 1});
    context->FillRect({0, 0, 1, height});
    // Right and bottom edges are exclusive: at 284 by 99 this fills the column x = 283.
    context->FillRect({width - 1, 0, width, height});
    context->FillRect({0, height - 1, width, height});
    return true;
}
