#pragma once

// The layout world in which the button, the text, the generic window, the line input, the
// option group, the outline, the ticker, the folder tabs, the grid, the tree view and the file
// browser are the toolkit's own classes, made through the class registry as the game makes
// them; the other controls stay the recording stand-ins.
#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "tests/ui/LayoutListControls.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinFolders.h"
#include "ui/controls/KWWinLineInput.h"
#include "ui/controls/KWWinOptGrp.h"
#include "ui/controls/KWWinOutline.h"
#include "ui/controls/KWWinText.h"
#include "ui/controls/KWWinTextTicker.h"
#include "ui/controls/filebrowser/KWWinFileBrowser.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/controls/treeview/KWWinTreeView.h"
#include "ui/window/KWWinGen.h"

// The registry of the real classes.
inline cKWCOMDirector& RealControlDirector()
{
    static cKWCOMDirector director;
    static const bool registered =
        director.RegisterClass(kKWWinTextCID, KWWinText::Create) &&
        director.RegisterClass(kKWWinBtnCID, KWWinBtn::Create) &&
        director.RegisterClass(kKWWinGenCID, KWWinGen::Create) &&
        director.RegisterClass(kKWWinLineInputCID, KWWinLineInput::Create) &&
        director.RegisterClass(kKWWinOptGrpCID, KWWinOptGrp::Create) &&
        director.RegisterClass(kKWWinOutlineCID, KWWinOutline::Create) &&
        director.RegisterClass(kKWWinTextTickerCID, KWWinTextTicker::Create) &&
        director.RegisterClass(kKWWinFoldersCID, KWWinFolders::Create) &&
        director.RegisterClass(kKWWinGridCID, KWWinGrid::Create) &&
        director.RegisterClass(kKWWinTreeViewCID, KWWinTreeView::Create) &&
        director.RegisterClass(kKWWinFileBrowserCID, KWWinFileBrowser::Create);
    static_cast<void>(registered);
    return director;
}

// The class factory that asks the real classes' registry first. The stand-ins are adopted by the
// framework's registry for the whole program, so the real ones cannot simply join them there.
class cRealControlCOM final : public cKWCOM
{
public:
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return RealControlDirector().GetClassObject(classId, iid, out) ||
               cKWCOM::GetClassObject(classId, iid, out);
    }
};

class cRealControlWorld : public cListControlWorld
{
public:
    cRealControlWorld() { KWSetCOM(&realCom); }
    ~cRealControlWorld() { KWSetCOM(&com); }
    cRealControlWorld(const cRealControlWorld&) = delete;
    cRealControlWorld& operator=(const cRealControlWorld&) = delete;

    cRealControlCOM realCom;
};
