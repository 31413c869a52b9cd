#pragma once

#include "ui/window/cIKWWinMsgFilter.h"

#include <functional>
#include <initializer_list>
#include <vector>

class cIKWWin;

// A small modal dialog loaded from a layout under the main window and shown centred above
// everything. The object filters its dialog's messages while it runs: every click is the
// dialog's, and the buttons that end it end the run with their id.
class cVYRLayoutDialog : public cIKWWinMsgFilter
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override;

protected:
    enum class eRun
    {
        kNoMainWindow,
        kNoLayout,
        kEnded,
    };
    // What a run is told about its dialog: before it is shown, and once it has ended with the
    // button's id (before it is destroyed).
    struct sRunHooks
    {
        std::function<void(cIKWWin&)> before;
        std::function<void(cIKWWin&, Sint32)> after;
    };

    cVYRLayoutDialog(Uint32 windowId, std::initializer_list<Uint32> endingButtons);
    virtual ~cVYRLayoutDialog() = default;

    // Shows the layout's dialog and runs it; ended is the id that ended the run. With
    // restoreFocus the window that had the focus before gets it back afterwards.
    eRun _RunLayout(Uint32 layoutGroup, Uint32 layoutInstance, bool restoreFocus,
                    const sRunHooks& hooks, Sint32& ended);

private:
    Uint32 mRefCount = 0;
    Uint32 mWindowId;
    std::vector<Uint32> mEndingButtons;
};
