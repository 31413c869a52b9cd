#pragma once

#include "ui/controls/KWWinDialogFrame.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWWinTextEdit;
class cPXString;

// The one-line dialog in which the player types a cheat code or a command line. Enter gives the
// line to the cheat-code manager first, then to the command server; the lines accepted are kept
// for as long as the program runs and come back with Up and Down. The modal run ends with 1 for
// an accepted line and 0 for none.
class cVYRWinCheatCodeDialog : public KWWinDialogFrame, public cIKWWinMsgFilter
{
public:
    cVYRWinCheatCodeDialog();
    cVYRWinCheatCodeDialog(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWinDialogFrame::AddRef(); }
    Uint32 Release() override { return KWWinDialogFrame::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool OnKeyDown(Uint32 key, Uint32 modifiers) override;
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    // The input line's key presses and right clicks come here before the line sees them.
    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override;

    // Ends the modal run with the result and gives the keys back to the city view.
    void EndDialog(Sint32 result);
    cIKWWinTextEdit* GetInputLine() const { return mInputLine.get(); }
    Uint32 GetHistoryCursor() const { return mHistoryCursor; }
    // The lines accepted in this run of the program, oldest first.
    static std::vector<cPXString>& History();

protected:
    ~cVYRWinCheatCodeDialog() override;

private:
    void _OnReturn();
    // Lists the code words for picking, when cheats are allowed.
    void _ListCodeWords();
    void _ShowLine(const cPXString& text);

    cKWRefPtr<cIKWWinTextEdit> mInputLine;
    Uint32 mHistoryCursor = 0;
    bool mFilterInstalled = false;
};
