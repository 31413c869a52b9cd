/*
 * Registers the window toolkit's classes under their ids and brings the shared window services up
 * and down. The constructor fills the registry, from the table and from the window manager's own
 * director, before GetWinModuleDirector hands out the single instance. OnStart then hooks the
 * director into the framework and offers the window manager and the builder as system services.
 * PostFrameWorkInit and PreFrameWorkShutdown bracket the life of the tooltip manager, which
 * mToolTips holds between them.
 */
#include "ui/window/cKWWinModuleDirector.h"

#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWSystemService.h"
#include "framework/cKWFrameWork.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinBMP.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinCombo.h"
#include "ui/controls/filebrowser/KWWinFileBrowser.h"
#include "ui/controls/KWWinDragMgr.h"
#include "ui/controls/KWWinFlatRect.h"
#include "ui/controls/KWWinFolders.h"
#include "ui/controls/KWWinLineInput.h"
#include "ui/controls/KWWinListBox.h"
#include "ui/controls/KWWinMsgBox.h"
#include "ui/controls/KWWinOptGrp.h"
#include "ui/controls/KWWinOutline.h"
#include "ui/controls/KWWinPieMenu.h"
#include "ui/controls/KWWinScrollbar.h"
#include "ui/controls/KWWinSkinScrollbar.h"
#include "ui/controls/KWWinSlider.h"
#include "ui/controls/KWWinSpinner.h"
#include "ui/controls/KWWinText.h"
#include "ui/controls/KWWinTextTicker.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/controls/cIKWWinLineInput.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "resdb/cIKWCursorResource.h"
#include "ui/services/cKWCursor.h"
#include "ui/controls/treeview/KWWinTreeView.h"
#include "ui/services/cPXWinKeyAccelerator.h"
#include "ui/ime/KWWinIMECandidates.h"
#include "ui/ime/KWWinIMEComposition.h"
#include "ui/ime/cKWIMEProxy.h"
#include "ui/window/KWWin.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWToolTipManager.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "ui/winmgr/cKWToolTipManager.h"
#include "ui/winmgr/cKWWinMgrDirector.h"
#include "ui/winmgr/cKWWinMgrW32.h"
#include "util/cKWRefPtr.h"

namespace
{

cIKWUnknown* WinModuleCreateWin()
{
    // The cast fixes which interface the returned cIKWUnknown pointer belongs to. No reference is
    // added here.
    return static_cast<cIKWWin*>(new KWWin());
}

struct sWinModuleClass
{
    Uint32 classId;
    KWClassCreateFunc create;
};

// The toolkit's classes in registration order; a class not built yet has no function.
const sWinModuleClass kWinModuleClasses[] = {
    {kKWWinBuilderServiceID, cKWWinBuilder::Create},
    {kKWWinDragMgrClassID, KWWinDragMgr::Create},
    {kKWToolTipManagerCID, cKWToolTipManager::Create},
    {kKWWinGenCID, KWWinGen::Create},
    {kKWWinFlatRectCID, KWWinFlatRect::Create},
    {kKWWinTextCID, KWWinText::Create},
    {kKWWinTextEditCID, KWWinTextEdit::Create},
    {kKWWinMsgBoxCID, KWWinMsgBox::Create},
    {kKWWinListBoxCID, KWWinListBox::Create},
    {kKWWinComboCID, KWWinCombo::Create},
    {kKWWinFileBrowserCID, KWWinFileBrowser::Create},
    {kKWWinTreeViewCID, KWWinTreeView::Create},
    {kKWWinPieMenuCID, KWWinPieMenu::Create},
    {kKWWinBtnCID, KWWinBtn::Create},
    {kKWWinBMPCID, KWWinBMP::Create},
    {kKWWinSliderCID, KWWinSlider::Create},
    {kKWWinScrollbarCID, KWWinScrollbar::Create},
    {kKWWinSkinScrollbarCID, KWWinSkinScrollbar::Create},
    {kKWWinLineInputCID, KWWinLineInput::Create},
    {kKWWinOptGrpCID, KWWinOptGrp::Create},
    {kKWWinSpinnerCID, KWWinSpinner::Create},
    {kKWWinOutlineCID, KWWinOutline::Create},
    {kKWWinTextTickerCID, KWWinTextTicker::Create},
    {kKWWinFoldersCID, KWWinFolders::Create},
    {kKWWinGridCID, KWWinGrid::Create},
    {kKWWinCID, WinModuleCreateWin},
    {kKWIMEProxyClassID, cKWIMEProxy::Create},
    {kKWWinIMECompositionClassID, KWWinIMEComposition::Create},
    {kKWWinIMECandidatesClassID, KWWinIMECandidates::Create},
    {kPXWinKeyAcceleratorCID, cPXWinKeyAccelerator::Create},
    // The cursor object that the resource database's cursor resources hold.
    {kKWCursorObjectCID, cKWFileCursor::Create},
};

} // namespace

cKWWinModuleDirector::cKWWinModuleDirector()
{
    // The table has no row for kKWWinMgrW32CID, which OnStart asks for, so that class has to come
    // from another director.
    AddDirector(KWGetWinMgrDirector());
    for (const sWinModuleClass& entry : kWinModuleClasses)
    {
        // Without this test a row with no function would register a null pointer under its id.
        if (entry.create)
            RegisterClass(entry.classId, entry.create);
    }
}

// Answers true on every path, so a missing framework, COM object or service class does not fail
// the start.
bool cKWWinModuleDirector::OnStart(cIKWCOM* com)
{
    cKWFrameWork* frameWork = KWFrameWork();
    // Comes before the test of com, so the hook is in place even when no services can be fetched.
    if (frameWork)
        frameWork->AddHook(static_cast<cIKWFrameWorkHook*>(this));
    if (!com || !frameWork)
        return true;
    // A class not registered is skipped.
    for (Uint32 classId : {kKWWinMgrW32CID, kKWWinBuilderServiceID})
    {
        // Declared inside the loop so that each class starts with an empty pointer. The window
        // manager is added before the builder.
        cKWRefPtr<cIKWSystemService> service;
        if (com->GetClassObject(classId, kKWSystemServiceIID, service.AsPPVoid()) && service)
            frameWork->AddSystemService(service.get());
    }
    return true;
}

// Nothing in the toolkit's Parts says who makes the tooltip manager: the window module does,
// once every service runs and the window manager has its main window, with the builder's default
// font and margins of 3 and 2, and shuts it down before any service stops.
bool cKWWinModuleDirector::PostFrameWorkInit()
{
    // A manager made while there was no main window tries again.
    if (!mToolTips &&
        !GetClassObject(kKWToolTipManagerCID, kKWToolTipManagerIID, mToolTips.AsPPVoid()))
        return true;
    // The builder may be absent; the tooltip manager is then given a null font.
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    // Init also answers true when there is no main window yet, so the manager is kept and a later
    // call tries again. Only a real failure drops it, and the next call then fetches a new one.
    // After a successful Init, another call changes nothing.
    if (mToolTips &&
        !mToolTips->Init(builder ? builder->GetFontStyle(kKWFontStyleDefault) : nullptr, 3, 2))
        mToolTips = nullptr;
    return true;
}

bool cKWWinModuleDirector::PreFrameWorkShutdown()
{
    // Called outright rather than left to the last release, because another holder's reference
    // could keep the manager alive and still registered for messages.
    if (mToolTips)
        mToolTips->Shutdown();
    // The director is a static that lives until exit, so the reference is given up here instead of
    // lasting until then.
    mToolTips = nullptr;
    return true;
}

cKWWinModuleDirector* GetWinModuleDirector()
{
    // A function-local static: built once under the language's guard, destroyed at exit.
    static cKWWinModuleDirector director;
    // Every call answers the same address; callers must not delete it.
    return &director;
}
