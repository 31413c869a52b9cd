/*
 * Runs a modal text line that gets its input by two routes. Init makes the line, names the dialog
 * as its notify target, which brings Enter to DoWinMsg, and adds the dialog as its message filter,
 * which brings the history, help and closing keys and the right click to FilterWinMsg. Accepted
 * lines go into one list shared by the dialogs, while each dialog keeps its own cursor into it.
 * Shutdown takes the filter off before it lets go of the line.
 */
#include "gameui/common/cVYRWinCheatCodeDialog.h"

#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinKeys.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/cPXString.h"

#include <algorithm>

namespace
{

constexpr Uint32 kCheatDialogPanelIID = 1;
constexpr Uint32 kCheatDialogEditStyle = 0x17c1;
constexpr Uint32 kCheatDialogFontStyle = 0x68963c4c;
constexpr Uint32 kCheatDialogKeyF1 = 0x70;
constexpr Uint32 kCheatDialogKeyF4 = 0x73;
constexpr Uint32 kCheatDialogKeyShift = 0x10;
constexpr Uint32 kCheatDialogKeyControl = 0x11;
constexpr Uint32 kCheatDialogCaretAtEnd = 0xffffffff;
constexpr KWRect kCheatDialogDefaultArea{8, 8, 248, 28};
constexpr KWRect kCheatDialogLineArea{4, 6, 308, 26};

} // namespace

// The cursor starts one past the newest line, so that the first Up shows that line.
cVYRWinCheatCodeDialog::cVYRWinCheatCodeDialog()
    : KWWinDialogFrame(kKWDialogFrameModePlain), mHistoryCursor(Uint32(History().size()))
{
}

cVYRWinCheatCodeDialog::cVYRWinCheatCodeDialog(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWinDialogFrame(kKWDialogFrameModePlain, manager, context),
      mHistoryCursor(Uint32(History().size()))
{
}

cVYRWinCheatCodeDialog::~cVYRWinCheatCodeDialog() = default;

std::vector<cPXString>& cVYRWinCheatCodeDialog::History()
{
    // Made at the first call and shared by every dialog, so a new dialog finds the lines accepted
    // in earlier ones.
    static std::vector<cPXString> history;
    return history;
}

bool cVYRWinCheatCodeDialog::QueryInterface(Uint32 iid, void** out)
{
    // The filter is a second base class, so the cast is needed to hand out the pointer to that
    // part of the object.
    if (iid == kKWWinMsgFilterIID)
    {
        *out = static_cast<cIKWWinMsgFilter*>(this);
        AddRef();
        return true;
    }
    if (iid == kCheatDialogPanelIID)
        return KWWinDialogFrame::QueryInterface(kKWWinDialogFrameIID, out);
    return KWWinDialogFrame::QueryInterface(iid, out);
}

bool cVYRWinCheatCodeDialog::Init()
{
    if (IsInitialized())
        return true;
    // An area of 16 pixels or less either way counts as not set and becomes 240 by 20. The size
    // changes again below once the line exists.
    if (GetWidth() <= 16 || GetHeight() <= 16)
        SetAreaRect(kCheatDialogDefaultArea);
    // Plainly filled: under the framed look's frame image the line does not show.
    KWWinDialogFrame::Init();
    // The plain window's Init steps in when the frame's leaves the dialog uninitialized.
    if (!IsInitialized())
        KWWin::Init();
    EnablePixelBuffer(true);
    ClearPixelBuffer();
    SetPixelBufferColorKey(true);

    cIKWWin* line = GetDialogInterface()->AddTextEdit(kCheatDialogLineArea, cPXString(""));
    // Without the text-edit interface mInputLine stays empty. The dialog still opens, and the
    // handlers test for the line before using it.
    if (line)
        line->QueryInterface(kKWWinTextEditIID, mInputLine.AsPPVoid());
    if (mInputLine)
    {
        mInputLine->SetFlags(kCheatDialogEditStyle);
        cIKWWinBuilder* fonts = KWGetCachedWindowBuilder();
        // A style the builder does not know is not set, and the line keeps the font it has.
        if (fonts && fonts->GetFontStyle(kCheatDialogFontStyle))
            mInputLine->SetFont(kCheatDialogFontStyle);
        mInputLine->SetColor(kKWWinTextEditColorText, 0xff000000);
        line->SetFillColor(255, 255, 255);
        line->SetNotifyTarget(this);
        // The result is remembered so that Shutdown removes the filter only if it was really
        // added.
        mFilterInstalled = line->AddMsgFilter(this);
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->SetFocus(line);
        // A margin of 8 pixels in all each way: a line of 304 by 20 gives a dialog of 312 by 28.
        SetSize(line->GetWidth() + 8, line->GetHeight() + 8);
    }
    // Magenta, meant as the pixel buffer's transparent key, shows as it is over the city view,
    // whose picture is not under the buffer: the frame takes the control bar's grey instead.
    SetFillColor(206, 212, 196);
    return true;
}

bool cVYRWinCheatCodeDialog::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (mInputLine)
    {
        // The filter goes first, while the line can still be reached through mInputLine; the line
        // would otherwise keep a pointer to this dialog.
        if (mFilterInstalled)
            if (cIKWWin* line = mInputLine->GetWindow())
                line->RemoveMsgFilter(this);
        mFilterInstalled = false;
        mInputLine.Reset();
    }
    return KWWinDialogFrame::Shutdown();
}

void cVYRWinCheatCodeDialog::EndDialog(Sint32 result)
{
    cIKWWinMgr* manager = GetWinMgr();
    if (!manager)
        return;
    manager->EndModal(this, result);
    // The focus moves only after the modal run has ended, and stays as it is when there is no city
    // view.
    if (cVYRView3DWin* view = cVYRView3DWin::GetCurrent())
        manager->SetFocus(view);
}

bool cVYRWinCheatCodeDialog::DoWinMsg(const KWWinMsg& msg)
{
    // Focus given to the dialog itself is passed on to the line, so that typing works at once; the
    // base still gets the message.
    if (msg.type == kKWWinMsgSetFocus && mInputLine)
    {
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->SetFocus(mInputLine->GetWindow());
    }
    else if (msg.type == kKWMsgTextEditKey && msg.word2 == kKWWinKeyReturn)
    {
        _OnReturn();
        return true;
    }
    return KWWinDialogFrame::DoWinMsg(msg);
}

// An empty line closes the dialog with 0. Otherwise the text is tried as a code word, and only a
// text that yields no code id is run as a command.
void cVYRWinCheatCodeDialog::_OnReturn()
{
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    if (!cheats || !mInputLine)
    {
        EndDialog(0);
        return;
    }
    cPXString text;
    mInputLine->GetText(text);
    if (text.IsEmpty())
    {
        EndDialog(0);
        return;
    }
    Uint32 codeId = 0;
    cheats->ProcessCheatText(text, codeId);
    if (codeId == 0)
    {
        cIKWCommandServer* commands = KWGetCachedCommandServer();
        // What is neither a code word nor a command stays in the line to be corrected.
        if (!commands || commands->ExecuteCommandText(text.ToChar(), Sint32(text.Strlen()),
                                                      nullptr) == kKWCommandStatusFailed)
            return;
    }
    // Repeated lines are stored again, not merged. The cursor returns to the end, so the next Up
    // shows the line just accepted.
    History().push_back(text);
    mHistoryCursor = Uint32(History().size());
    // With Ctrl or Shift held, the dialog stays open with an emptied line, ready for another
    // entry.
    cKWKeyboardState* keys = GetWinMgrContext();
    if (keys && (keys->IsKeyDown(kCheatDialogKeyControl) || keys->IsKeyDown(kCheatDialogKeyShift)))
        mInputLine->SetText("", 0, false);
    else
        EndDialog(1);
}

void cVYRWinCheatCodeDialog::_ShowLine(const cPXString& text)
{
    // The callers check that mInputLine is set. The caret goes behind the text so that typing
    // carries on from there.
    mInputLine->SetText(text.ToChar(), text.Strlen(), false);
    mInputLine->SetInsertIndex(kCheatDialogCaretAtEnd);
}

bool cVYRWinCheatCodeDialog::OnKeyDown(Uint32 key, Uint32 modifiers)
{
    const std::vector<cPXString>& history = History();
    switch (key)
    {
        case kCheatDialogKeyF1:
            _ListCodeWords();
            return true;
        case kKWWinKeyUp:
            if (mInputLine && !history.empty() && mHistoryCursor > 0)
                _ShowLine(history[std::min<size_t>(--mHistoryCursor, history.size() - 1)]);
            return true;
        case kKWWinKeyDown:
            if (mInputLine && !history.empty() && mHistoryCursor < history.size())
            {
                if (++mHistoryCursor >= history.size())
                    mInputLine->SetText("", 0, false);
                else
                    _ShowLine(history[mHistoryCursor]);
            }
            return true;
        case kKWWinKeyEscape:
            EndDialog(0);
            return true;
        // F4 closes the dialog only together with Alt; alone it is reported as not handled.
        case kCheatDialogKeyF4:
            if (modifiers & kKWWinModAlt)
            {
                EndDialog(0);
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool cVYRWinCheatCodeDialog::OnMouseDownR(Sint32, Sint32, Uint32)
{
    _ListCodeWords();
    return true;
}

bool cVYRWinCheatCodeDialog::FilterWinMsg(cIKWWin*, const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgKeyDown)
        return OnKeyDown(Uint32(msg.word1), Uint32(msg.word2));
    // The handler ignores the position and flags, so zeros will do.
    if (msg.type == kKWWinMsgRButtonDown)
        return OnMouseDownR(0, 0, 0);
    return false;
}

void cVYRWinCheatCodeDialog::_ListCodeWords()
{
    const cIVYRApp* app = VYRGetCachedApp();
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    // The list opens only when the application's developer flag is set; otherwise the key or click
    // does nothing.
    if (!app || !app->GetDeveloperFlag() || !cheats || !mInputLine)
        return;
    Uint32 count = 0;
    // The first call, without a buffer, gets the count and the second fills the array. The resize
    // then follows the count reported last.
    cheats->GetCodeWords(nullptr, count);
    std::vector<cPXString> words(count);
    if (count > 0)
        cheats->GetCodeWords(words.data(), count);
    words.resize(count);
    std::sort(words.begin(), words.end(),
              [](const cPXString& a, const cPXString& b) { return a.Compare(b, false) < 0; });
    cPXString chosen;
    const Sint32 index = VYRDoModalListChoice(GetParent(), GetLeft(), GetBottom(), words, chosen);
    // An index outside the list leaves the line alone. A picked word is only put into the line,
    // and Enter is still needed to run it.
    if (index >= 0 && size_t(index) < words.size())
        _ShowLine(words[size_t(index)]);
}
