/*
 * Builds a dialog from layout script text and checks that the parser produces the toolkit's own
 * window, button and text classes with the right parents and captions. The test assembles a small
 * framework on the stack: it installs the global framework and COM pointers, adds the window
 * manager and layout service, then starts the module director so that the builder can be found. A
 * click on a built button must arrive at the dialog as one posted message. Everything registered
 * is taken off again before the globals are cleared.
 */
#include "tests/ui/LayoutTestSupport.h"

#include "framework/cIKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinText.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

namespace
{

// The buttons and the text stand inside the children block, which is what makes the window 0x100
// their parent in the checks below.
constexpr const char* kRegistryDialogScript =
    R"(<LEGACY clsid=KWWinGen id=0x100 area=(0,0,300,200) caption="Settings">
<children>
  <LEGACY clsid=KWWinBtn id=0x101 area=(10,150,90,175) caption="OK">
  <LEGACY clsid=KWWinBtn id=0x102 area=(100,150,180,175) caption="Cancel">
  <LEGACY clsid=KWWinText id=0x103 area=(10,10,200,30) caption="Name">
</children>
)";

TEST(RegistryLayout, ADialogScriptBuildsTheToolkitsOwnControls)
{
    // Declared before the reference pointers, so that both objects outlive them: locals are
    // destroyed in reverse order.
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cToolkitTestCOM com;
    KWSetCOM(&com);
    const cKWRefPtr<cTestWinMgr> windows(new cTestWinMgr());
    const cKWRefPtr<cKWWinLayoutService> layout(new cKWWinLayoutService());
    frameWork.AddSystemService(windows.get());
    frameWork.AddSystemService(layout.get());
    ASSERT_TRUE(layout->Init());
    // The toolkit's director adds the builder when it starts.
    ASSERT_TRUE(GetWinModuleDirector()->OnStart(&com));
    cKWRefPtr<cIKWWinBuilder> builder;
    ASSERT_TRUE(GetWindowBuilderService(builder));
    {
        // The inner scope releases the document, and with it this test's hold on the windows,
        // while the services are still registered.
        cKWRefPtr<cIKWWinLayoutDocument> document;
        document.Attach(layout->ParseLayoutText(cPXString(kRegistryDialogScript)));
        ASSERT_TRUE(document);
        cIKWWin* dialog = document->GetWindowByWindowId(0x100);
        ASSERT_TRUE(dialog);
        cKWRefPtr<cIKWWinGen> gen;
        EXPECT_TRUE(dialog->QueryInterface(kKWWinGenIID, gen.AsPPVoid()));
        EXPECT_TRUE(dynamic_cast<KWWinGen*>(dialog));
        for (Uint32 id : {0x101u, 0x102u})
        {
            cIKWWin* button = document->GetWindowByWindowId(id);
            ASSERT_TRUE(button) << id;
            EXPECT_TRUE(dynamic_cast<KWWinBtn*>(button)) << id;
            EXPECT_EQ(button->GetParent(), dialog);
        }
        cIKWWin* label = document->GetWindowByWindowId(0x103);
        ASSERT_TRUE(label);
        EXPECT_TRUE(dynamic_cast<KWWinText*>(label));
        EXPECT_STREQ(label->GetCaption().ToChar(), "Name");
        EXPECT_STREQ(document->GetWindowByWindowId(0x102)->GetCaption().ToChar(), "Cancel");

        // A click of the real button names it to the dialog.
        windows->posted.clear();
        // The list was emptied just before, so the one expected entry can only come from this
        // click. Its second word carries the button's id, 0x101, which tells the dialog which
        // child was clicked.
        static_cast<KWWinBtn*>(document->GetWindowByWindowId(0x101))->NotifyClick();
        ASSERT_EQ(windows->posted.size(), 1u);
        EXPECT_EQ(windows->posted.front().first, dialog);
        EXPECT_EQ(windows->posted.front().second.type, kKWWinMsgNotify);
        EXPECT_EQ(windows->posted.front().second.word1, kKWWinBtnMsgClicked);
        EXPECT_EQ(windows->posted.front().second.word2, 0x101u);
    }
    // The framework removes services by their service interface, so the builder is queried for it.
    // This second reference keeps the builder alive through the reset and the removal.
    cKWRefPtr<cIKWSystemService> service;
    ASSERT_TRUE(builder->QueryInterface(kKWSystemServiceIID, service.AsPPVoid()));
    builder.Reset();
    frameWork.RemoveSystemService(service.get());
    frameWork.RemoveHook(static_cast<cIKWFrameWorkHook*>(GetWinModuleDirector()));
    layout->Shutdown();
    frameWork.RemoveSystemService(layout.get());
    frameWork.RemoveSystemService(windows.get());
    // Both globals point at locals of this test and must not outlast them.
    KWSetCOM(nullptr);
    KWSetFrameWork(nullptr);
}

} // namespace
