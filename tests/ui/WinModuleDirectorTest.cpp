/*
 * Tests the shared director through which the toolkit's window classes are made. Three of the
 * tests ask it directly: for its identity, for a table of class and interface id pairs, and for an
 * unknown class next to the input-method ones. The last one starts it through a small object
 * factory inside a local framework and looks at the services and hooks this leaves behind. The
 * director is reached through a global function and is not owned by a test, so that test takes the
 * hook and the service out again before its framework goes.
 */
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWFrameWorkHook.h"
#include "framework/cKWFrameWork.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinDragMgr.h"
#include "ui/controls/cIKWWinFlatRect.h"
#include "ui/controls/cIKWWinFolders.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/controls/cIKWWinOutline.h"
#include "ui/controls/cIKWWinPieMenu.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSkinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/cIKWWinTextTicker.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/cIKWWinTreeView.h"
#include "ui/ime/cIKWIMEProxy.h"
#include "ui/ime/cIKWWinIMECandidates.h"
#include "ui/ime/cIKWWinIMEComposition.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "ui/winmgr/cKWWinMgrW32.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

// The object factory over the toolkit's director, without the window manager's class.
class cDirectorTestCOM final : public cIKWCOM
{
public:
    // The counts are fixed and nothing is ever deleted, because the test keeps this object on its
    // stack.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    // Refuses one class id and hands the others to the director, so a start through this factory
    // meets a class that cannot be made.
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        if (classId == kKWWinMgrW32CID)
            return false;
        return GetWinModuleDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

TEST(WinModuleDirector, IsOneDirectorUnderItsId)
{
    cKWWinModuleDirector* director = GetWinModuleDirector();
    // Two calls must give the same pointer: the start test adds and removes the hook by the
    // director's address.
    EXPECT_EQ(GetWinModuleDirector(), director);
    EXPECT_EQ(director->GetDirectorID(), 0xa41740d1u);
}

TEST(WinModuleDirector, MakesEachBuiltClassInItsInterface)
{
    struct sCase
    {
        Uint32 classId;
        Uint32 iid;
    };
    // Each row pairs a class id with the interface asked of the new object. The drag manager is
    // asked for as a system service, not in an interface of its own.
    const sCase cases[] = {
        {kKWWinBuilderServiceID, kKWWinBuilderIID},
        {kKWWinGenCID, kKWWinGenIID},
        {kKWWinFlatRectCID, kKWWinFlatRectIID},
        {kKWWinTextCID, kKWWinTextIID},
        {kKWWinBtnCID, kKWWinBtnIID},
        {kKWWinBMPCID, kKWWinBMPIID},
        {kKWWinSliderCID, kKWWinSliderIID},
        {kKWWinScrollbarCID, kKWWinScrollbarIID},
        {kKWWinSpinnerCID, kKWWinSpinnerIID},
        {kKWWinOptGrpCID, kKWWinOptGrpIID},
        {kKWWinListBoxCID, kKWWinListBoxIID},
        {kKWWinMsgBoxCID, kKWWinMsgBoxIID},
        {kKWWinComboCID, kKWWinComboIID},
        {kKWWinOutlineCID, kKWWinOutlineIID},
        {kKWWinTextTickerCID, kKWWinTextTickerIID},
        {kKWWinFoldersCID, kKWWinFoldersIID},
        {kKWWinGridCID, kKWWinGridIID},
        {kKWWinTreeViewCID, kKWWinTreeViewIID},
        {kKWWinCID, kKWWinIID},
        {kPXWinKeyAcceleratorCID, kPXWinKeyAcceleratorIID},
        {kKWWinSkinScrollbarCID, kKWWinSkinScrollbarIID},
        {kKWWinPieMenuCID, kKWWinPieMenuIID},
        {kKWWinDragMgrClassID, kKWSystemServiceIID},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIKWUnknown> made;
        // A fatal check, because the lines below call through the pointer. The class id in hex
        // tells which row failed.
        ASSERT_TRUE(GetWinModuleDirector()->GetClassObject(c.classId, c.iid, made.AsPPVoid()))
            << std::hex << c.classId;
        ASSERT_TRUE(made);
        // Made with a count of 0, the factory's answer holds the only reference.
        EXPECT_EQ(made->AddRef(), 2u) << std::hex << c.classId;
        // Gives back the reference just added, so the smart pointer drops the last one at the end
        // of the pass.
        made->Release();
    }
    // The grid is made once more in its own interface, since its flags cannot be read through
    // cIKWUnknown.
    cKWRefPtr<cIKWWinGrid> grid;
    ASSERT_TRUE(
        GetWinModuleDirector()->GetClassObject(kKWWinGridCID, kKWWinGridIID, grid.AsPPVoid()));
    EXPECT_EQ(grid->GetFlags(), kKWWinGridFlagsDefault) << "the factory's grid flags";
}

TEST(WinModuleDirector, RefusesUnknownClassesAndMakesTheInputMethodOnes)
{
    void* out = &out;
    EXPECT_FALSE(GetWinModuleDirector()->GetClassObject(0x12345678u, kKWWinIID, &out));
    // The input-method windows and proxy, each in its own interface.
    const std::pair<Uint32, Uint32> made[] = {
        {kKWWinIMECompositionClassID, kKWWinIMECompositionIID},
        {kKWWinIMECandidatesClassID, kKWWinIMECandidatesIID},
        {kKWIMEProxyClassID, kKWIMEProxyIID},
    };
    for (const auto& [classId, iid] : made)
    {
        cKWRefPtr<cIKWUnknown> object;
        EXPECT_TRUE(GetWinModuleDirector()->GetClassObject(classId, iid, object.AsPPVoid()))
            << std::hex << classId;
        EXPECT_TRUE(object.get() != nullptr) << std::hex << classId;
    }
}

TEST(WinModuleDirector, StartAddsTheBuilderAsAServiceAndSkipsWhatIsMissing)
{
    cKWFrameWork frameWork;
    // The framework has to be current before the start, because the lookups below go through a
    // global function that is handed no framework.
    KWSetFrameWork(&frameWork);
    cDirectorTestCOM com;
    cKWWinModuleDirector* director = GetWinModuleDirector();
    // True even though the factory refuses the window manager's class: a service that cannot be
    // made does not fail the start.
    ASSERT_TRUE(director->OnStart(&com));
    cKWRefPtr<cIKWWinBuilder> builder;
    EXPECT_TRUE(KWGetSystemService(kKWWinBuilderServiceID, kKWWinBuilderIID, builder));
    cKWRefPtr<cIKWSystemService> manager;
    EXPECT_FALSE(KWGetSystemService(kKWWinMgrDefaultSysServiceID, kKWSystemServiceIID, manager));
    // Its hook is listed already.
    EXPECT_FALSE(frameWork.AddHook(static_cast<cIKWFrameWorkHook*>(director)));
    EXPECT_TRUE(frameWork.RemoveHook(static_cast<cIKWFrameWorkHook*>(director)));
    cKWRefPtr<cIKWSystemService> service;
    // Removal takes the service interface, so the builder is queried for it first. The smart
    // pointers are declared after the framework and therefore let go before it is destroyed.
    ASSERT_TRUE(builder->QueryInterface(kKWSystemServiceIID, service.AsPPVoid()));
    frameWork.RemoveSystemService(service.get());
    KWSetFrameWork(nullptr);
}

} // namespace
