/*
 * Builds, shows and tears down the windows over the city view: control bar, panels, advice, maps,
 * graphs, tip balloon and cost label. Button messages from the bar and panels reach
 * DoWinProcMessage through a message filter; tab changes go on to TogglePanel, which swaps window
 * groups with HidePanelGroup and ShowPanelGroup. mCurrentPanel holds the open group, -1 for none.
 * mPanelLists holds raw pointers that mChildWindows keeps alive; _CreateChildWindows fills both
 * and _DestroyChildWindows empties them. The rest founds a city through a modal dialog and writes
 * the date, population, funds and name.
 */
#include "gameui/cityview/cVYRView3DWin.h"

#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "app/cVYRSuspendScope.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWLanguageManager.h"
#include "gameui/VYRBudgetDialogs.h"
#include "gameui/common/IVYRWinAlertBorder.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/datamap/cVYRWinMapView.h"
#include "gameui/panels/advice/cVYRAdviceListController.h"
#include "gameui/panels/advice/cVYRAdvicePopupController.h"
#include "gameui/panels/budget/cVYRBudgetPageDialogs.h"
#include "gameui/panels/budget/cVYRBudgetPanelController.h"
#include "gameui/panels/cVYREstablishCityDialog.h"
#include "gameui/panels/cVYRGameMenuController.h"
#include "gameui/panels/cVYRRotationIndicator.h"
#include "gameui/panels/cVYRTerrainDialogs.h"
#include "gameui/panels/cVYRTractDeveloperPanel.h"
#include "gameui/panels/graphs/cVYRGraphPanel.h"
#include "gameui/panels/mypell/cVYRMyPellPanel.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/cIKWLanguage.h"
#include "util/cPXDate.h"
#include "util/cPXString.h"
#include "web/dialogs/VYRWindowPlacement.h"
#include "web/dialogs/cVYRTipsPanel.h"

#include <algorithm>
#include <set>

namespace
{
constexpr Uint32 kPanelsLayoutGroup = 0x96a006b0;
constexpr Uint32 kPanelsTextGroup = 0x6a231eaa;

constexpr Uint32 kControlBarLayout = 0xc973b411;
constexpr Uint32 kControlBarID = 0x0987b48f;
// This id is set on the button by hand in _CreateChildWindows, since the button is created from
// its class and not from a layout.
constexpr Uint32 kRestoreButtonID = 0x43;
// The tool tips' balloon: its title and text styles, its skin, and a picture kept for later.
constexpr Uint32 kToolTipTitleStyle = 0xa85f1a83;
constexpr Uint32 kToolTipTextStyle = 0xe9c86c9d;
constexpr Uint32 kToolTipPictureGroup = 0x46a006b0;
constexpr Uint32 kToolTipSkin = 0x14416190;
constexpr Uint32 kToolTipKeptPicture = 0x14416160;
constexpr Uint32 kRestoreButtonTip = 0x8a51545d;
constexpr Uint32 kRestoreButtonPicture = 0x53244588;
constexpr Uint32 kPanelsPictureGroup = 0x46a006b0;
constexpr Uint32 kEstablishLayout = 0x2a41436b;
constexpr Uint32 kCityStateLayout = 0x4bc906b5;
constexpr Uint32 kCityStateID = 0x6a64e3c0;
constexpr Uint32 kMapsLayout = 0x2bc9060f;
constexpr Uint32 kMiniMapID = 0x4203;
constexpr Uint32 kEstablishDialogID = 0x6a414973;
// The two name limits act at different moments: the dialog's text fields accept at most
// kNameFieldLimit while the player types, and kNameLengthLimit is passed to the check on the
// finished text before it is stored.
constexpr Uint32 kNameLengthLimit = 511;
constexpr Uint32 kNameFieldLimit = 128;

// These are the commands TogglePanel takes. The bar's buttons have ids of their own, which
// _OnTabToggle maps to these, so a new tab needs an entry in both switches and a row in kPanels.
constexpr Uint32 kToggleGodPanel = 0x6a935c34;
constexpr Uint32 kToggleMayorPanel = 0x6a935ca4;
constexpr Uint32 kToggleMyPellPanel = 0x6a935ca8;
constexpr Uint32 kToggleOptionsPanel = 0x6a935cab;
constexpr Uint32 kToggleUIVisibility = 0x6a935e3f;

// The God, Mayor, MyPell and Options buttons are tabs whose checked state drives TogglePanel. They
// are looked up inside the control bar by the button helpers, so a button placed elsewhere would
// not be found.
constexpr Uint32 kGodButton = 0x2988bc85;
constexpr Uint32 kMayorButton = 0xc988bc79;
constexpr Uint32 kMyPellButton = 0x4988bc6a;
constexpr Uint32 kOptionsButton = 0x8988bc94;
constexpr Uint32 kQueryButton = 0x99887766;
constexpr Uint32 kTrafficQueryButton = 0x8b96b73e;
constexpr Uint32 kZoomInButton = 0x4992046a;
constexpr Uint32 kZoomOutButton = 0xe9920494;
constexpr Uint32 kClockButton = 0xaa75ca06;

// The date and the city name are looked up inside the control bar, where the small ids 1 and 2 are
// meant; the funds and population texts are looked up from the whole view.
constexpr Uint32 kDateTextID = 1;
constexpr Uint32 kCityNameTextID = 2;
constexpr Uint32 kFundsTextID = 0x09e418fe;
constexpr Uint32 kPopulationTextID = 0xc9e41918;

// Window messages of this type are consumed unseen.
constexpr Uint32 kPanelsMsgSwallowed = 0x12;

// The values are those of the Windows virtual keys for Shift, Control and Alt. kKeyAlt equals
// kPanelsMsgSwallowed in number only: one is a key, the other a message type.
constexpr Uint32 kKeyShift = 0x10;
constexpr Uint32 kKeyControl = 0x11;
constexpr Uint32 kKeyAlt = 0x12;

constexpr Uint32 kAdviceLayout = 0x2a2aed99;
constexpr Uint32 kAdviceWindowID = 0xca2aedc0;
constexpr Uint32 kAdviceExpandedID = 0xaa231508;

// One row for each panel group. The row's position is the group index used by mPanelLists,
// mPanelGens, mCurrentPanel, ShowPanelGroup and HidePanelGroup, so rows cannot be reordered
// without changing the literal indices in those methods. Rows 0 and 4 share the God button;
// TogglePanel picks between them by whether the city is founded.
struct sPanel
{
    Uint32 layout;
    Uint32 window;
    Uint32 button;
    // A window elsewhere in the view that shows and hides with the panel, 0 for none.
    Uint32 companion;
};

// God (not founded), Mayor, MyPell, Options, God (founded).
constexpr sPanel kPanels[5] = {
    {0x69e3d347, 0xc991eda8, kGodButton, 0},
    {0x2bc90671, 0x69e40a1f, kMayorButton, 0xe9889775},
    {0xaa1f1f57, 0xca1f1d9c, kMyPellButton, 0xabb26b0e},
    {0x49889894, 0xc98f49f1, kOptionsButton, 0},
    {0xaa53e3ea, 0x0a78827a, kGodButton, 0},
};

// The panel layouts share one group, so a layout constant alone is enough to name one.
cKWPersistResourceKey PanelsLayoutKey(Uint32 instance)
{
    return cKWPersistResourceKey(0, kPanelsLayoutGroup, instance);
}

// Calls visit on the window first and then on its descendants, depth first. A null window ends the
// call at once.
void PanelsForTree(cIKWWin* window, void (*visit)(cIKWWin*))
{
    if (!window)
        return;
    visit(window);
    // The children are copied out before any is visited, so the visitor and the recursion run
    // outside the enumeration.
    std::vector<cIKWWin*> children;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            // The callback captures nothing and receives its list through the context pointer;
            // returning true asks for the next child.
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    for (cIKWWin* child : children)
        PanelsForTree(child, visit);
}

// The panels are clicked, never typed into: the view keeps the keyboard, and its Escape is the
// view's, so no panel takes itself down behind the view's back with its default keys.
void PanelsRefuseFocus(cIKWWin* window)
{
    PanelsForTree(window,
                  [](cIKWWin* w)
                  {
                      w->SetFlag(kKWWinFlagAcceptFocus, false);
                      cKWRefPtr<cIKWWinGen> gen;
                      if (w->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) && gen)
                          gen->SetGenFlag(kKWWinGenFlagDefaultKeys, false);
                  });
}

// A window that opens over the others when shown: brought to the front once (only a sortable
// window moves there), then hidden, and never taking the focus.
void PanelsFrontAndHidden(cIKWWin* window)
{
    window->SetFlag(kKWWinFlagSortable, true);
    window->BringToFront();
    window->SetFlag(kKWWinFlagSortable, false);
    window->Hide();
    PanelsRefuseFocus(window);
}

// Taken before and after a layout is loaded, two of these sets tell which windows the load added.
// The pointers hold no reference, so the set is only for immediate use.
std::set<cIKWWin*> PanelsChildrenOf(cIKWWin* window)
{
    std::set<cIKWWin*> children;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::set<cIKWWin*>*>(context)->insert(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    return children;
}

// Gives null when there is no language manager. The status texts then fall back to plain Sprintf
// formatting, so callers must test the result.
cIKWLanguage* PanelsLanguage()
{
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    return languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
}

// Having no city counts as not founded: the God button then leads to panel 0, and a press of the
// Mayor button runs the founding dialog.
bool PanelsCityEstablished()
{
    const cIVYRCity* city = VYRGetCity();
    return city && city->IsEstablished();
}

// Takes the reference by address and leaves it null, so a second call on the same variable does
// nothing. A caller that passes a temporary reference must still reset its own member.
void PanelsTakeDown(cKWRefPtr<cIKWWin>& window)
{
    if (!window)
        return;
    // A window the manager still knows is destroyed through it; one it does not know is only
    // unhooked from its parent. Shutdown follows in both cases, while the reference still keeps
    // the object alive.
    if (cIKWWinMgr* manager = window->GetWinMgr(); manager && manager->IsWindow(window.get()))
        manager->DestroyWindow(window.get());
    else if (cIKWWin* parent = window->GetParent())
        parent->RemoveChild(window.get());
    window->Shutdown();
    window.Reset();
}
} // namespace

// Building

void cVYRView3DWin::_KeepKeysInView(cIKWWin* panel)
{
    // Refusing the focus from now on does not move a focus the panel already holds, so the second
    // step hands it back to the view. A focus outside the panel is left where it is.
    PanelsRefuseFocus(panel);
    // The panel took the keys as it was built.
    cIKWWinMgr* manager = GetWinMgr();
    cIKWWin* focus = manager ? manager->GetFocus() : nullptr;
    if (focus && (focus == panel || focus->IsDescendantOf(panel)))
        manager->SetFocus(this);
}

// Loads a layout under the view and returns the window with the given id, or null. A layout may
// bring more windows than the one returned; comparing the children before and after the load finds
// them, so that only the new ones are aligned and the windows already placed stay put.
cKWRefPtr<cIKWWin> cVYRView3DWin::_LoadChildWindow(Uint32 layout, Uint32 windowId)
{
    tVYRWindowSet before;
    CollectChildWindows(this, before);
    cKWRefPtr<cIKWWin> window;
    // Attach takes over the reference the loader returns without adding another.
    window.Attach(CreateWindowFromLayout(PanelsLayoutKey(layout), this, windowId));
    // The windows the layout added go where their locators say.
    tVYRWindowSet added;
    CollectChildWindowsExcept(this, before, added);
    AlignWindowsByTags(added, nullptr);
    return window;
}

// Returns the group's first window, which is the panel itself because it is pushed before its
// companion and the advice window. An index outside 0 to 4 or an empty group gives null. The
// pointer is not counted and ends with _DestroyChildWindows.
cIKWWin* cVYRView3DWin::GetPanelWindow(Sint32 index) const
{
    if (index < 0 || index >= 5 || mPanelLists[index].empty())
        return nullptr;
    return mPanelLists[index].front();
}

// The order matters here. The control bar comes first because the panels, advice window, minimap
// and data map are placed against its edges; the menu controller must exist before the panels take
// it as handler; and the funds and population texts are searched for once the layouts are loaded.
// A layout that fails to load is skipped and the rest is still built.
void cVYRView3DWin::_CreateChildWindows()
{
    const Sint32 width = GetWidth();
    const Sint32 height = GetHeight();

    mUIRoot = _LoadChildWindow(kControlBarLayout, kControlBarID);
    if (mUIRoot)
    {
        mUIRoot->QueryInterface(kKWWinGenIID, mUIRootGen.AsPPVoid());
        // With the view as its filter, the bar's button notifications arrive in DoWinProcMessage.
        // _DestroyChildWindows removes the filter before the bar is taken down.
        mUIRoot->AddMsgFilter(this);
        if (mUIRootGen)
        {
            mUIRootGen->SetMsgHandler(nullptr);
            mUIRootGen->SetGutters(0, 0);
        }
        // Its lower 11 pixels lie below the view's edge; on a wide screen it starts a third in.
        const Sint32 x = width > 3 * height ? width / 3 : 0;
        // In a view of 1024 by 768, 1024 is not above 2304, so a bar 100 high goes to (5, 679) and
        // ends at 779, 11 below the edge. In a view of 2560 by 800, 2560 exceeds 2400, x is 853
        // and the bar starts at 858.
        mUIRoot->MoveTo(x + 5, height - mUIRoot->GetHeight() + 11);
        mUIRoot->Show();
        mUIRoot->SetFlag(kKWWinFlagSortable, false);
        PanelsRefuseFocus(mUIRoot.get());
    }

    cKWRefPtr<cIKWWin> restore;
    if (cIKWCOM* com = KWGetCOM())
    {
        void* raw = nullptr;
        if (com->GetClassObject(kKWWinBtnCID, kKWWinIID, &raw) && raw)
            restore.Attach(static_cast<cIKWWin*>(raw));
    }
    cKWRefPtr<cIKWWinBtn> restoreButton;
    if (restore && restore->QueryInterface(kKWWinBtnIID, restoreButton.AsPPVoid()))
    {
        cKWRefPtr<cIKWBitmap> picture;
        picture.Attach(LoadLayoutImage(kPanelsPictureGroup, kRestoreButtonPicture));
        if (picture)
        {
            // Pure magenta marks the picture's see-through pixels, so the key must be set before
            // the picture is handed to the button.
            picture->SetColorKey(picture->MakeColor(255, 0, 255));
            restoreButton->SetImage(picture.get());
        }
        restoreButton->SetBtnFlag(0x20, true);
        restore->SetFlag(kKWWinFlagAlphaBlend, true);
        cPXString tip;
        VYRLoadLocalizedText(tip, kPanelsTextGroup, kRestoreButtonTip);
        // An empty localized text falls back to a fixed caption, so the button is not left without
        // one.
        restore->SetCaption(tip.Strlen() ? tip : cPXString("Show"));
        // The bar hears the click, so the view sees it through the bar's filter.
        restore->SetNotifyTarget(mUIRoot.get());
        restore->SetID(kRestoreButtonID);
        // The four numbers are edges, not a size: the button is 48 wide and 20 high. In a view 768
        // high it runs from 740 to 760, leaving 8 pixels below it.
        restore->SetArea(12, height - 28, 12 + 48, height - 28 + 20);
        AddChild(restore.get());
        restore->Hide();
        PanelsRefuseFocus(restore.get());
        mRestoreButton = restore;
    }

    mGameMenuController = new cVYRGameMenuController();
    mPanelHost = new cVYRAdviceListController();

    for (Sint32 i = 0; i < 5; ++i)
    {
        // This snapshot must be taken before the load, since the placement at the end of the loop
        // body moves the panel only if it is new among the view's children.
        const std::set<cIKWWin*> before = PanelsChildrenOf(this);
        const cKWRefPtr<cIKWWin> panel = _LoadChildWindow(kPanels[i].layout, kPanels[i].window);
        if (!panel)
            continue;
        // mChildWindows owns the reference and mPanelLists gets the bare pointer. A window added
        // to a group list must also be added here, or nothing in this class keeps it alive.
        mChildWindows.push_back(panel);
        mPanelLists[i].push_back(panel.get());
        panel->QueryInterface(kKWWinGenIID, mPanelGens[i].AsPPVoid());
        panel->AddMsgFilter(this);
        if (mPanelGens[i])
        {
            mPanelGens[i]->SetMsgHandler(mGameMenuController.get());
            mPanelGens[i]->SetGutters(0, 0);
        }
        PanelsRefuseFocus(panel.get());
        if (i == 2 && mPanelGens[i])
        {
            // MyPell has a controller of its own, which replaces the shared menu controller set
            // just above as the panel's message handler. Its companion window still gets the
            // shared one.
            mMyPellPanel = new cVYRMyPellPanel(mPanelGens[i].get());
            mMyPellPanel->Init();
            mPanelGens[i]->SetMsgHandler(mMyPellPanel.get());
        }
        if (kPanels[i].companion != 0)
        {
            cKWRefPtr<cIKWWinGen> companion;
            if (FindWindowByIDAs(kPanels[i].companion, kKWWinGenIID, companion.AsPPVoid()) &&
                companion)
                if (cIKWWin* window = companion->GetWindow())
                {
                    mChildWindows.emplace_back(window);
                    mPanelLists[i].push_back(window);
                    companion->SetMsgHandler(mGameMenuController.get());
                    window->AddMsgFilter(this);
                    // A window moves in the stacking order only while it is sortable, so the flag
                    // is raised just for the move and dropped again to keep the order fixed
                    // afterwards.
                    window->SetFlag(kKWWinFlagSortable, true);
                    window->SendToBack();
                    window->SetFlag(kKWWinFlagSortable, false);
                    PanelsRefuseFocus(window);
                }
        }
        // Each panel stands where its layout put it, along the control bar's top edge.
        const std::set<cIKWWin*> after = PanelsChildrenOf(this);
        for (cIKWWin* added : after)
            if (!before.count(added) && added == panel.get() && mUIRoot)
                added->MoveTo(mUIRoot->GetLeft(), mUIRoot->GetTop() - added->GetHeight());
        // Every group starts hidden; ShowPanelGroup is what brings one up.
        panel->Hide();
    }

    // The advice window shows with the Mayor and MyPell panels; its expanded list stays hidden
    // until its button opens it.
    {
        const cKWRefPtr<cIKWWin> advice = _LoadChildWindow(kAdviceLayout, kAdviceWindowID);
        cKWRefPtr<cIKWWinGen> adviceGen;
        if (advice && advice->QueryInterface(kKWWinGenIID, adviceGen.AsPPVoid()) && adviceGen)
        {
            // It rests on the taller of the two panels it shows with, at the bar's left end,
            // and its expanded list above it.
            if (mUIRoot)
            {
                // The smaller top is the higher edge. With the bar's top at 679, a Mayor panel 200
                // high at 479 and a MyPell panel 150 high at 529, top becomes 479, and an advice
                // window 60 high is placed at 419. A panel that did not load is left out of the
                // comparison.
                Sint32 top = mUIRoot->GetTop();
                for (Sint32 i : {1, 2})
                    if (cIKWWin* panel = GetPanelWindow(i))
                        top = std::min(top, panel->GetTop());
                advice->MoveTo(mUIRoot->GetLeft(), top - advice->GetHeight());
            }
            mPanelHost->Attach(adviceGen.get());
            advice->Hide();
            mChildWindows.push_back(advice);
            // The advice window belongs to both groups, so switching between Mayor and MyPell
            // hides and then shows it. That works only because TogglePanel hides the old group
            // before showing the new one; the other way round it would end up hidden.
            mPanelLists[1].push_back(advice.get());
            mPanelLists[2].push_back(advice.get());
            if (cIKWWin* parent = advice->GetParent())
                if (cIKWWin* expanded = parent->FindWindowByID(kAdviceExpandedID))
                {
                    // The lower bound of 0 keeps the list's top inside the view when there is too
                    // little room above the advice window.
                    expanded->MoveTo(advice->GetLeft(),
                                     std::max(0, advice->GetTop() - expanded->GetHeight()));
                    expanded->Hide();
                    PanelsRefuseFocus(expanded);
                    mChildWindows.emplace_back(expanded);
                }
        }
    }

    // The city-state window with the trend bars: in front and hidden.
    if (const cKWRefPtr<cIKWWin> state = _LoadChildWindow(kCityStateLayout, kCityStateID))
    {
        mChildWindows.push_back(state);
        PanelsFrontAndHidden(state.get());
    }
    // The maps' layout: the minimap stays shown, resting on the control bar's right end.
    if (const cKWRefPtr<cIKWWin> minimap = _LoadChildWindow(kMapsLayout, kMiniMapID))
    {
        mChildWindows.push_back(minimap);
        if (mUIRoot)
            minimap->MoveTo(mUIRoot->GetRight() - minimap->GetWidth(),
                            mUIRoot->GetTop() - minimap->GetHeight());
        PanelsRefuseFocus(minimap.get());
    }
    // The same layout's data map window: in front, its panel over the control bar's left end,
    // hidden until its button opens it.
    if (cIKWWin* dataMap = FindWindowByID(kVYRWinMapViewWindowID))
    {
        // The data map came with the maps' layout and is found by id, so it gets a reference of
        // its own here and is taken down separately from the minimap.
        mChildWindows.emplace_back(dataMap);
        if (cIKWWin* panel = FindWindowByID(kVYRMapPanelID))
        {
            if (mUIRoot)
                panel->MoveTo(mUIRoot->GetLeft(), mUIRoot->GetTop() - panel->GetHeight());
            PanelsRefuseFocus(panel);
        }
        PanelsFrontAndHidden(dataMap);
    }

    // The graph window with its two pages, in front and hidden; the pages stand at the view's
    // top right, clear of the panels and the advice window on the bar, the window with the
    // graph buttons to their left.
    if (const cKWRefPtr<cIKWWin> graphs = _LoadChildWindow(kVYRGraphPanelLayout, kVYRGraphWindowID))
    {
        mChildWindows.push_back(graphs);
        // The graph window stands left of the leftmost page. In a view 1024 wide with a 600 wide
        // page, the page starts at 414, and a 200 wide graph window at 214. If no page is found,
        // left stays 10 pixels in from the right edge. In a narrow view the window stops at 0.
        Sint32 left = width - 10;
        for (Uint32 id : {kVYRGraphPageID, kVYRGraphListPageID})
            if (cIKWWin* page = graphs->GetParent() ? graphs->GetParent()->GetChildByID(id)
                                                    : nullptr)
            {
                page->MoveTo(width - 10 - page->GetWidth(), 8);
                left = std::min(left, page->GetLeft());
                PanelsFrontAndHidden(page);
                mChildWindows.emplace_back(page);
            }
        graphs->MoveTo(std::max(0, left - graphs->GetWidth()), 8);
        PanelsFrontAndHidden(graphs.get());
        mGraphController = new cVYRGraphPanel(graphs.get());
        mGraphController->Init();
    }
    // The tract developer's panel, in front and hidden.
    if (const cKWRefPtr<cIKWWin> tract =
            _LoadChildWindow(kVYRTractPanelLayout, kVYRTractPanelWindowID))
    {
        mChildWindows.push_back(tract);
        PanelsFrontAndHidden(tract.get());
        mTractController = new cVYRTractDeveloperPanel(tract.get());
        mTractController->Init();
    }

    // The budget window loads its own windows under the view.
    mFundingController = new cVYRBudgetPanelController(this);
    mFundingController->Init();
    // The slot is a global function pointer that outlives this view. _DestroyChildWindows clears
    // it only if it still holds this same function, so a maker installed by someone else in the
    // meantime is kept.
    VYRBudgetDialogMakerSlot() = &VYRMakeBudgetPageDialog;
    VYRInstallTerrainDialogs(true);

    // The tool tips' balloon waits hidden until a tool has a tip to show.
    mCommonWindow = new cVYRWinCommonWindow(GetWinMgr(), GetWinMgrContext());
    mCommonWindow->SetTitleFont(kToolTipTitleStyle);
    mCommonWindow->SetTextFont(kToolTipTextStyle);
    mCommonWindow->Hide();
    {
        cKWRefPtr<cIKWBitmap> skin;
        skin.Attach(LoadLayoutImage(kToolTipPictureGroup, kToolTipSkin));
        if (skin)
            mCommonWindow->SetSkin(skin.get(), -1, -1);
    }
    mCommonWindowPicture.Attach(LoadLayoutImage(kToolTipPictureGroup, kToolTipKeptPicture));
    AddChild(mCommonWindow.get());

    mTipController = new cVYRAdvicePopupController();
    // Register is paired with the Unregister call in _DestroyChildWindows, which must come before
    // the reference is dropped.
    mTipController->Register();

    // The cost label's picture over the view: drawn into a surface of its own, let through by
    // the mouse, shown while a tool has a price to tell.
    if (cIKWCOM* com = KWGetCOM())
    {
        void* raw = nullptr;
        cKWRefPtr<cIKWWinBMP> overlay;
        if (com->GetClassObject(kKWWinBMPCID, kKWWinBMPIID, &raw) && raw)
            overlay.Attach(static_cast<cIKWWinBMP*>(raw));
        if (cIKWWin* window = overlay ? overlay->GetWindow() : nullptr)
        {
            overlay->SetFlag(kKWWinBMPFlagTransparentBackground | kKWWinBMPFlagMouseTransparent,
                             true);
            window->SetFlag(kKWWinFlagIgnoreMouse, true);
            window->SetFlag(kKWWinFlagAlphaBlend, true);
            window->Hide();
            cKWRefPtr<cIKWGraphicSystem> graphics;
            KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, graphics);
            cKWRefPtr<cIKWBitmap> surface;
            if (graphics && graphics->CreateBitmap(surface.AsOutParam()) && surface &&
                surface->Create(128, 32, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
            {
                overlay->SetImage(surface.get());
                overlay->SetImageRect({0, 0, 128, 32});
                // The surface is remembered only if both its creation and its 128 by 32 allocation
                // worked. The overlay window is added even without it, so mOverlayPicture can be
                // set while mOverlaySurface is null.
                mOverlaySurface = surface;
            }
            AddChild(window);
            mOverlayPicture = overlay;
        }
    }

    // The alert border lines the whole view and lets the mouse through.
    if (cIKWCOM* com = KWGetCOM())
    {
        void* raw = nullptr;
        cKWRefPtr<IVYRWinAlertBorder> border;
        if (com->GetClassObject(kVYRWinAlertBorderClassID, kVYRWinAlertBorderIID, &raw) && raw)
            border.Attach(static_cast<IVYRWinAlertBorder*>(raw));
        if (KWWin* window = border ? border->GetWindow() : nullptr)
        {
            // The size is that of the view at the moment of building; nothing in this method
            // follows a later resize.
            window->SetArea(0, 0, width, height);
            window->SetID(kVYRWinAlertBorderWindowID);
            window->SetFlag(kKWWinFlagPixelBuffer, false);
            window->SetFlag(kKWWinFlagIgnoreMouse, true);
            window->SetFlag(kKWWinFlagAlphaBlend, true);
            AddChild(window);
        }
    }

    // Slot 0 is the date, 1 the funds and 2 the population. A text that is not found leaves its
    // slot null, and the matching update method then returns without doing anything.
    mStatusWindows = {};
    if (mUIRoot)
        mUIRoot->FindWindowByIDAs(kDateTextID, kKWWinTextIID, mStatusWindows[0].AsPPVoid());
    FindWindowByIDAs(kFundsTextID, kKWWinTextIID, mStatusWindows[1].AsPPVoid());
    FindWindowByIDAs(kPopulationTextID, kKWWinTextIID, mStatusWindows[2].AsPPVoid());

    for (const std::vector<cIKWWin*>& list : mPanelLists)
        if (!list.empty())
        {
            // Windows created after the panels lie above them, so each group's first window is
            // raised once more at the end. The loop runs from group 0 to 4, which leaves the last
            // group's window on top.
            list.front()->SetFlag(kKWWinFlagSortable, true);
            list.front()->BringToFront();
            list.front()->SetFlag(kKWWinFlagSortable, false);
        }

    cKWRefPtr<cIKWWinGen> indicator;
    if (FindWindowByIDAs(kVYRRotationIndicatorWindowID, kKWWinGenIID, indicator.AsPPVoid()) &&
        indicator)
        indicator->SetMsgHandler(new cVYRRotationIndicator());

    // A city not yet founded opens with the God panel. mCurrentPanel is set along with it so that
    // a later TogglePanel knows which group to hide. The query buttons stay off until
    // _OnCityEstablished turns them on.
    if (!PanelsCityEstablished())
    {
        mCurrentPanel = 0;
        ShowPanelGroup(0);
        _EnableButton(kQueryButton, false);
        _EnableButton(kTrafficQueryButton, false);
    }
}

void cVYRView3DWin::_DestroyChildWindows()
{
    // Dialogs, tips and the timer go first, while the windows they work with still exist. Message
    // filters are removed before each window is taken down, so closing it sends nothing back into
    // this view. At the end the state returns to its starting values, which lets
    // _CreateChildWindows run again.
    CloseModalPanel();
    CloseSecondModalPanel();
    // The tips came with the city and go with it; closed as their own button closes them.
    if (mpTips)
        mpTips->Close();
    mpTips.Reset();
    RemoveSituationTimer();
    // The advice controller was attached to the advice window, so it is shut down before the loop
    // below destroys that window.
    if (mPanelHost)
        mPanelHost->Shutdown();
    mPanelHost.Reset();
    if (mTipController)
        mTipController->Unregister();
    mTipController.Reset();
    if (mUIRoot)
        mUIRoot->RemoveMsgFilter(this);
    PanelsTakeDown(mUIRoot);
    mUIRootGen.Reset();
    PanelsTakeDown(mRestoreButton);
    CloseDrivingAid();
    for (cKWRefPtr<cIKWWin>& window : mChildWindows)
    {
        window->RemoveMsgFilter(this);
        PanelsTakeDown(window);
    }
    mChildWindows.clear();
    // These are bare pointers to windows that have just been released, so the lists must be
    // emptied before anything can call GetPanelWindow or ShowPanelGroup again.
    for (std::vector<cIKWWin*>& list : mPanelLists)
        list.clear();
    for (cKWRefPtr<cIKWWinGen>& gen : mPanelGens)
        gen.Reset();
    mGameMenuController.Reset();
    if (mOverlayPicture)
    {
        // PanelsTakeDown needs a window reference it can null, so the overlay lends a temporary
        // one; the member keeps the object alive until its own Reset. The balloon below is handled
        // the same way.
        cKWRefPtr<cIKWWin> overlay(mOverlayPicture->GetWindow());
        PanelsTakeDown(overlay);
    }
    mOverlayPicture.Reset();
    mOverlaySurface.Reset();
    mCostMode = 0;
    if (mCommonWindow)
    {
        cKWRefPtr<cIKWWin> balloon(mCommonWindow.get());
        PanelsTakeDown(balloon);
    }
    mCommonWindow.Reset();
    mToolTips.clear();
    mCommonWindowPicture.Reset();
    if (mMyPellPanel)
        mMyPellPanel->Shutdown();
    mMyPellPanel.Reset();
    if (VYRBudgetDialogMakerSlot() == &VYRMakeBudgetPageDialog)
        VYRBudgetDialogMakerSlot() = nullptr;
    VYRInstallTerrainDialogs(false);
    if (mFundingController)
        mFundingController->Shutdown();
    mFundingController.Reset();
    if (mGraphController)
        mGraphController->Shutdown();
    mGraphController.Reset();
    if (mTractController)
        mTractController->Shutdown();
    mTractController.Reset();
    mStatusWindows = {};
    mCurrentPanel = -1;
    mPanelFlags = {};
    mControlPanelHidden = false;
}

// Panels

void cVYRView3DWin::ShowPanelGroup(Sint32 index)
{
    // Shows a group's windows and then its extras: the Mayor group reopens the exclusive panel
    // last chosen, and MyPell closes the advisor panel and shows its controller. mPanelFlags 0, 1
    // and 2 record groups 1, 2 and 4, and TogglePanel shows the advice controller if any is set.
    // mCurrentPanel is left to the caller.
    if (index < 0 || index >= 5)
        return;
    for (cIKWWin* window : mPanelLists[index])
        window->Show();
    if (index == 1)
        ShowExclusivePanel(mExclusivePanelId);
    if (index == 2)
        if (cIVYRAdvisorSystem* advisors = VYRGetAdvisorSystem();
            advisors && advisors->IsAdvisorPanelShown())
            advisors->HideAdvisorPanel();
    if (index == 2 && mMyPellPanel)
        mMyPellPanel->Show();
    if (index == 1)
        mPanelFlags[0] = true;
    else if (index == 2)
        mPanelFlags[1] = true;
    else if (index == 4)
        mPanelFlags[2] = true;
    if (index == 0 || index == 4)
        mPanelFlags[1] = false;
}

void cVYRView3DWin::HidePanelGroup(Sint32 index)
{
    // The counterpart of ShowPanelGroup; it does not change mCurrentPanel, which lets
    // SetControlPanelHidden bring the same group back later. Calling it on a group already hidden
    // is harmless to the flags, which just become false again.
    if (index < 0 || index >= 5)
        return;
    for (cIKWWin* window : mPanelLists[index])
        if (!window->GetFlag(kKWWinFlagModal))
            window->Hide();
    // The Mayor panel's exclusive panels close with it, and it opens again on its own page: a
    // data map left open would colour the city again at the next press of the Mayor button.
    if (index == 1)
    {
        // Passing 0 closes whatever is open but does not touch mExclusivePanelId, so the id needs
        // its own reset on the next line. Without it ShowPanelGroup(1) would reopen the panel just
        // closed.
        ShowExclusivePanel(0);
        mExclusivePanelId = 0;
    }
    if (index == 2 && mMyPellPanel)
        mMyPellPanel->Hide();
    if (index == 1)
        mPanelFlags[0] = false;
    else if (index == 2)
        mPanelFlags[1] = false;
    else if (index == 4)
        mPanelFlags[2] = false;
}

// The window is looked up afresh on each call. The result is null when the view has no data map
// window or the window lacks the interface, and it must not be kept past _DestroyChildWindows.
cIVYRWinMapView* cVYRView3DWin::GetDataMapWindow()
{
    cIKWWin* window = FindWindowByID(kVYRWinMapViewWindowID);
    cKWRefPtr<cIVYRWinMapView> map;
    if (!window || !window->QueryInterface(kVYRWinMapViewIID, map.AsPPVoid()) || !map)
        return nullptr;
    // The window keeps the map alive; the caller holds no reference.
    return map.get();
}

// Lets at most one of the advisor, budget, data map and graph panels be open: each is shown if id
// names it and hidden otherwise. An id of 0 matches none, so it closes them all. A nonzero id is
// remembered in mExclusivePanelId for the next time the Mayor group is shown.
void cVYRView3DWin::ShowExclusivePanel(Uint32 id)
{
    bool closed = false;
    if (!mNoExclusivePanel)
    {
        if (cIVYRAdvisorSystem* advisors = VYRGetAdvisorSystem())
        {
            if (id == kVYRExclusiveAdvisorsPanel)
            {
                advisors->ShowAdvisorPanel();
                // Flag 0 is the Mayor group's. Setting it here lets the advice controller be shown
                // even if the advisors were opened without going through ShowPanelGroup.
                mPanelFlags[0] = true;
            }
            else if (advisors->IsAdvisorPanelShown())
            {
                advisors->HideAdvisorPanel();
                closed = true;
            }
        }
        if (mFundingController)
        {
            if (id == kVYRExclusiveBudgetPanel)
                mFundingController->Show();
            else if (mFundingController->IsShown())
            {
                mFundingController->Hide();
                closed = true;
            }
        }
        if (cIKWWin* dataMap = FindWindowByID(kVYRWinMapViewWindowID))
        {
            if (id == kVYRExclusiveDataMap)
                dataMap->Show();
            else
            {
                // Hiding the map counts as a close, shown or not.
                dataMap->Hide();
                closed = true;
            }
        }
        if (mGraphController)
        {
            if (id == kVYRExclusiveGraphPanel)
                mGraphController->Show();
            else if (mGraphController->IsShown())
            {
                mGraphController->Hide();
                closed = true;
            }
        }
        // The two further exclusive panels (0x15200003, 0xabc54125) have no window here.
    }
    if (id != 0)
    {
        mExclusivePanelId = id;
        mNoExclusivePanel = false;
    }
    else if (!closed)
        mNoExclusivePanel = true;
}

void cVYRView3DWin::_SetButtonChecked(Uint32 id, bool on)
{
    cKWRefPtr<cIKWWinBtn> button;
    if (mUIRoot && mUIRoot->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button)
        button->SetChecked(on);
}

// A missing bar or button reads as unchecked, so TogglePanel then takes its closing branch and
// opens nothing.
bool cVYRView3DWin::_IsButtonChecked(Uint32 id) const
{
    cKWRefPtr<cIKWWinBtn> button;
    return mUIRoot && mUIRoot->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button &&
           button->IsChecked();
}

void cVYRView3DWin::_EnableButton(Uint32 id, bool on)
{
    if (cIKWWin* button = mUIRoot ? mUIRoot->FindWindowByID(id) : nullptr)
        button->SetFlag(kKWWinFlagEnabled, on);
}

// Acts on the state the button already has: checked opens the group, unchecked closes it. If an
// unchecked button's group is not the open one, as when another tab has taken over, no group
// changes. Unknown commands return before anything is closed.
void cVYRView3DWin::TogglePanel(Uint32 commandId)
{
    Sint32 index = -1;
    Uint32 button = 0;
    switch (commandId)
    {
        case kToggleGodPanel:
        {
            button = kGodButton;
            index = PanelsCityEstablished() ? 4 : 0;
            // The not-founded God panel on request, for testing a founded city's land.
            if (cKWKeyboardState* keys = GetWinMgrContext();
                mPanelsEnabled && keys && keys->IsKeyDown(kKeyShift) &&
                keys->IsKeyDown(kKeyControl) && keys->IsKeyDown(kKeyAlt))
                index = 0;
            break;
        }
        case kToggleMayorPanel:
            button = kMayorButton;
            index = 1;
            // The dialog runs only when the button has just been checked and the city is not
            // founded. It comes before any group is hidden, so cancelling leaves the open panel
            // and mCurrentPanel as they were and merely releases the Mayor button.
            if (_IsButtonChecked(button) && !PanelsCityEstablished() && !_RunEstablishCityDialog())
            {
                _SetButtonChecked(button, false);
                return;
            }
            break;
        case kToggleMyPellPanel:
            button = kMyPellButton;
            index = 2;
            break;
        case kToggleOptionsPanel:
            button = kOptionsButton;
            index = 3;
            break;
        default:
            return;
    }
    // An item menu opened from the panel that goes goes with it, also without a first panel.
    CloseModalPanel();
    CloseSecondModalPanel();
    if (_IsButtonChecked(button))
    {
        if (mCurrentPanel >= 0)
        {
            HidePanelGroup(mCurrentPanel);
            // Groups 0 and 4 share a button. Going from one to the other must not uncheck the God
            // button, so only a different button is released.
            if (kPanels[mCurrentPanel].button != button)
                _SetButtonChecked(kPanels[mCurrentPanel].button, false);
        }
        mCurrentPanel = index;
        ShowPanelGroup(index);
    }
    else if (index == mCurrentPanel)
    {
        mCurrentPanel = -1;
        HidePanelGroup(index);
    }
    if (mPanelHost && (mPanelFlags[0] || mPanelFlags[1] || mPanelFlags[2]))
        mPanelHost->Show();
}

// Repeating the current state does nothing. mCurrentPanel survives the hiding, and that is how the
// same group returns with the bar. If it was the Mayor group, HidePanelGroup has forgotten its
// exclusive panel, so it returns on its own page.
void cVYRView3DWin::SetControlPanelHidden(bool hidden)
{
    if (hidden == mControlPanelHidden)
        return;
    mControlPanelHidden = hidden;
    // The first modal panel opens from the control panel and stands over the view's bottom,
    // where the driving panel and the flight dashboard go: it closes with the control panel.
    if (hidden && mModalPanel)
        CloseModalPanel();
    if (mUIRoot)
        hidden ? mUIRoot->Hide() : mUIRoot->Show();
    if (mCurrentPanel >= 0)
    {
        if (hidden)
            HidePanelGroup(mCurrentPanel);
        else
            ShowPanelGroup(mCurrentPanel);
    }
    if (mRestoreButton)
    {
        if (hidden)
        {
            mRestoreButton->Show();
            mRestoreButton->SetFlag(kKWWinFlagSortable, true);
            // The button was created early and lies under later windows, so it is raised each time
            // it appears, again with the sortable flag set only for the move.
            mRestoreButton->BringToFront();
            mRestoreButton->SetFlag(kKWWinFlagSortable, false);
        }
        else
            mRestoreButton->Hide();
    }
}

// Only one driving aid exists at a time, so an earlier one is closed first. The id 0 passed to the
// loader is not relied on: the windows the load added are what is kept. If the load adds none, the
// list stays empty, and updating or closing the aid does nothing.
void cVYRView3DWin::OpenDrivingAid(Uint32 layout)
{
    CloseDrivingAid();
    tVYRWindowSet before;
    CollectChildWindows(this, before);
    // The aid is the layout's own top window, whatever its id: the windows the load added.
    cKWRefPtr<cIKWWin> named;
    named.Attach(CreateWindowFromLayout(PanelsLayoutKey(layout), this, 0));
    tVYRWindowSet added;
    CollectChildWindowsExcept(this, before, added);
    AlignWindowsByTags(added, nullptr);
    for (cIKWWin* window : added)
    {
        PanelsRefuseFocus(window);
        mDrivingAid.emplace_back(window);
    }
}

void cVYRView3DWin::CloseDrivingAid()
{
    for (cKWRefPtr<cIKWWin>& window : mDrivingAid)
        PanelsTakeDown(window);
    mDrivingAid.clear();
}

// Asks for a redraw only; the windows are neither moved nor rebuilt.
void cVYRView3DWin::UpdateDrivingAid()
{
    for (const cKWRefPtr<cIKWWin>& window : mDrivingAid)
        window->Invalidate();
}

// Returns true when the message is used up and false to let it go on. Messages from a modal window
// are left alone, so dialogs handle their own buttons. For a notification, word1 is the kind and
// word2 the button's id: a check change goes to _OnTabToggle, a click to _OnButtonClick.
bool cVYRView3DWin::DoWinProcMessage(cIKWWin* source, const KWWinMsg& msg)
{
    if (source && source->GetFlag(kKWWinFlagModal))
        return false;
    if (msg.type == kPanelsMsgSwallowed)
        return true;
    if (msg.type != kKWWinMsgNotify)
        return false;
    // The pointer over the bar's clock never reaches the view's own mouse messages: the button's
    // highlight, which follows the pointer, brings the hour tip up and takes it down.
    if (msg.word1 == kKWWinBtnMsgHiliteChanged && static_cast<Uint32>(msg.word2) == kClockButton)
        _UpdateTimeTip();
    // A running tutorial hears every press and swallows those it does not allow yet.
    const Uint32 command[4] = {msg.type, static_cast<Uint32>(msg.word1),
                               static_cast<Uint32>(msg.word2), static_cast<Uint32>(msg.word3)};
    // The test stands before both dispatches, so a press the tutorial refuses reaches neither the
    // tabs nor the button commands.
    if (!VYRTutorialAllows(command))
        return true;
    const auto id = static_cast<Uint32>(msg.word2);
    if (msg.word1 == kKWWinBtnMsgCheckChanged)
    {
        _OnTabToggle(id);
        return true;
    }
    if (msg.word1 != kKWWinBtnMsgClicked)
        return false;
    // Held: a button's command may close the city screen.
    const cKWRefPtr<cVYRView3DWin> self(this);
    _OnButtonClick(source, id);
    return true;
}

// Translates a tab button's id into its panel command. Check changes of other buttons fall
// through, though DoWinProcMessage still reports them as handled.
void cVYRView3DWin::_OnTabToggle(Uint32 button)
{
    switch (button)
    {
        case kGodButton:
            TogglePanel(kToggleGodPanel);
            break;
        case kMayorButton:
            TogglePanel(kToggleMayorPanel);
            break;
        case kMyPellButton:
            TogglePanel(kToggleMyPellPanel);
            break;
        case kOptionsButton:
            TogglePanel(kToggleOptionsPanel);
            break;
        default:
            break;
    }
}

// Founding the city

bool cVYRView3DWin::_RunEstablishCityDialog()
{
    // Runs the founding dialog to its end and returns true only if the player confirmed and there
    // is a city to found. A failed load returns false, which TogglePanel treats like a cancel.
    // Application, preferences and window manager may each be missing; the steps that need them
    // are then skipped.
    cIVYRApp* app = VYRGetCachedApp();
    cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    cIVYRCity* city = VYRGetCity();
    const Uint32 choice = preferences ? preferences->GetEstablishChoice() : 0;

    cKWRefPtr<cIKWWinGen> dialog;
    if (!LoadWindowFromLayout(PanelsLayoutKey(kEstablishLayout), this, kEstablishDialogID,
                              kKWWinGenIID, dialog.AsPPVoid()) ||
        !dialog || !dialog->GetWindow())
        return false;
    const cKWRefPtr<cIKWWin> window(dialog->GetWindow());
    window->SetFlag(kKWWinFlagSortable, true);
    window->BringToFront();
    // Centred across, and a third of the free height from the top: a dialog of 400 by 300 in a
    // view of 1024 by 768 goes to (312, 156).
    window->MoveTo((GetWidth() - window->GetWidth()) / 2, (GetHeight() - window->GetHeight()) / 3);

    const cKWRefPtr<cVYREstablishCityDialog> controller(
        new cVYREstablishCityDialog(dialog.get(), choice));
    // The handler must be in place before the modal loop starts, and before the hand-sent change
    // message below, which is addressed to the dialog.
    dialog->SetMsgHandler(controller.get());

    cKWRefPtr<cIKWWinTextEdit> cityField;
    cKWRefPtr<cIKWWinTextEdit> mayorField;
    window->FindWindowByIDAs(kVYREstablishCityNameFieldID, kKWWinTextEditIID, cityField.AsPPVoid());
    window->FindWindowByIDAs(kVYREstablishMayorNameFieldID, kKWWinTextEditIID,
                             mayorField.AsPPVoid());
    cIKWWinMgr* manager = GetWinMgr();
    std::vector<cKWRefPtr<cVYRDialogKeyForwarder>> forwarders;
    for (cIKWWinTextEdit* field : {cityField.get(), mayorField.get()})
        if (field && field->GetWindow())
        {
            field->AddFlags(kKWWinTextEditNotifyOnChange);
            field->SetMaxText(kNameFieldLimit);
            forwarders.emplace_back(new cVYRDialogKeyForwarder(window.get()));
            field->GetWindow()->AddMsgFilter(forwarders.back().get());
        }
    if (cityField && cityField->GetWindow())
    {
        // The whole suggested city name is selected, so the player's first keystroke replaces it.
        cityField->SetSelection(0, cityField->GetTextLength());
        if (manager)
            manager->SetFocus(cityField->GetWindow());
    }
    if (mayorField && mayorField->GetWindow())
    {
        if (preferences && preferences->GetMayorNameText().Strlen() > 0)
            mayorField->SetTextString(preferences->GetMayorNameText(), false);
        // The dialog is told by hand that the mayor's field has changed, so it takes the filled-in
        // name into account as it would typed text.
        window->SendWinMsgFields(window.get(), kKWMsgTextEditChanged,
                                 mayorField->GetWindow()->GetID(), 0, 0);
    }

    // Starts as a failure, so that without a window manager the dialog counts as not confirmed.
    // Only a modal result of 0 founds the city.
    Sint32 result = kKWModalResultFailed;
    {
        // The suspension lasts exactly as long as this block. It ends after EndModalWindow and
        // before the names are stored, so the city is changed outside it.
        cVYRSuspendScope suspend(false, false, true, true);
        if (app)
            app->BeginModalWindow(window.get(), true);
        if (manager)
            result = manager->DoModal(window.get());
        if (app)
            app->EndModalWindow(window.get());
    }
    const bool confirmed = result == 0;
    if (confirmed && city)
    {
        // The choice and both names are read while the dialog still exists; closing the controller
        // and destroying the window come after.
        const Uint32 chosen = controller->GetChoice();
        cPXString cityName;
        cPXString mayorName;
        if (cityField)
            cityField->GetText(cityName);
        if (mayorField)
            mayorField->GetText(mayorName);
        // The names are checked before they are copied anywhere, so the preferences and the city
        // receive the same checked text.
        VYRCheckNameText(cityName, kNameLengthLimit);
        VYRCheckNameText(mayorName, kNameLengthLimit);
        if (preferences)
        {
            preferences->SetEstablishChoice(chosen);
            preferences->SetCityNameText(cityName);
            preferences->SetMayorNameText(mayorName);
        }
        city->SetCityName(cityName);
        city->SetCityNameChosen(true);
        city->SetMayorName(mayorName);
        if (app)
            app->SavePreferences();
        // Set last, when names and preferences are complete, so that whatever reacts to the
        // founding finds the final names.
        city->SetEstablished(true);
    }
    controller->Close(false);
    for (const cKWRefPtr<cVYRDialogKeyForwarder>& forwarder : forwarders)
        if (cityField && cityField->GetWindow())
            cityField->GetWindow()->RemoveMsgFilter(forwarder.get());
    if (manager)
    {
        if (manager->IsWindow(window.get()))
            manager->DestroyWindow(window.get());
        // The modal loop may have outlasted the view's place in the manager, so the focus returns
        // to the view only if the manager still knows it.
        if (manager->IsWindow(this))
            manager->SetFocus(this);
    }
    return confirmed && city;
}

// Opens up what an unfounded city keeps disabled, including the query buttons _CreateChildWindows
// turned off. An input control still in use is popped, and the funds and name are rewritten at
// once instead of waiting for their next change.
void cVYRView3DWin::_OnCityEstablished()
{
    _EnableButton(kQueryButton, true);
    _EnableButton(kTrafficQueryButton, true);
    _EnableButton(kMyPellButton, true);
    if (GetCurrentInputControl())
        PopInputControl(false);
    _UpdateFundsText();
    _UpdateCityNameText();
}

// Disables MyPell again, which _OnCityEstablished will re-enable when a city is next founded, and
// releases the God button.
void cVYRView3DWin::_ResetAfterObliterate()
{
    _EnableButton(kMyPellButton, false);
    _SetButtonChecked(kGodButton, false);
}

// Status texts

void cVYRView3DWin::_UpdateDateText()
{
    const cIVYRSimulator* simulator =
        VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    if (!mStatusWindows[0] || !simulator)
        return;
    const cIPXDate& today = simulator->GetDate();
    cPXDate start;
    simulator->GetDefaultStartDate(start);
    // The year shown counts from the city's default start year: a start in 2000 and a date in 2005
    // give 5. Both years are widened to signed 64 bits first, so a date before the start gives a
    // negative number instead of wrapping.
    Sint64 year = static_cast<Sint64>(today.GetYear()) - static_cast<Sint64>(start.GetYear());
    if (year > 10000)
        year = ((year - 1) % 10000) + 1;
    cPXString text;
    const cIKWLanguage* language = PanelsLanguage();
    // The fallback runs when there is no language or when its formatter fails; it writes month,
    // day and year in that fixed order.
    if (!language ||
        !language->FormatDate(today.GetMonth(), today.GetDay(), static_cast<Sint32>(year), text))
        text.Sprintf("%u/%u/%lld", today.GetMonth(), today.GetDay(), static_cast<long long>(year));
    mStatusWindows[0]->SetCaption(text);
}

void cVYRView3DWin::_UpdatePopulationText()
{
    if (!mStatusWindows[2])
        return;
    const auto* residential =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    // Without a residential simulator the text shows 0, unlike the date and funds, which keep
    // their old text when their simulator is missing.
    const Sint64 population = residential ? residential->GetPopulation() : 0;
    cPXString text;
    const cIKWLanguage* language = PanelsLanguage();
    if (!language || !language->FormatInteger(population, text))
        text.Sprintf("%lld", static_cast<long long>(population));
    mStatusWindows[2]->SetCaption(text);
}

void cVYRView3DWin::_UpdateFundsText()
{
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    if (!mStatusWindows[1] || !budget)
        return;
    const Sint64 funds = budget->GetTotalFunds();
    cPXString text;
    const cIKWLanguage* language = PanelsLanguage();
    // The section sign stands as the currency symbol, both in the language's own money format and
    // in the fallback.
    if (!language || !language->FormatMoney(funds, text, cPXString("\u00a7")))
        text.Sprintf("\u00a7%lld", static_cast<long long>(funds));
    mStatusWindows[1]->SetCaption(text);
    // Colours are opaque ARGB. Only a debt turns the text dark red; funds of exactly 0 keep the
    // normal colour.
    mStatusWindows[1]->SetColor(0, funds < 0 ? 0xff770000 : 0xff445566);
    // A price shown red turns yellow as soon as the city can pay it.
    if (mCostMode == 1 && mCostColourState == 1)
        ShowCostLabel(mCostAmount, mCost);
    // An open budget window shows figures that depend on the same funds, so it is asked to
    // refresh; a closed one is left alone.
    if (mFundingController && mFundingController->IsShown())
        mFundingController->RequestRefresh();
}

void cVYRView3DWin::_UpdateCityNameText()
{
    // Needs both a city and the bar's name text; if either is missing the old caption stays.
    const cIVYRCity* city = VYRGetCity();
    cIKWWin* name = mUIRoot ? mUIRoot->FindWindowByID(kCityNameTextID) : nullptr;
    if (!city || !name)
        return;
    cPXString text;
    city->GetCityName(text);
    name->SetCaption(text);
}

// Disables the zoom button whose direction has reached its limit, so it should be called after
// each change of zoom.
void cVYRView3DWin::_UpdateZoomButtons()
{
    _EnableButton(kZoomInButton, CanZoomIn());
    _EnableButton(kZoomOutButton, CanZoomOut());
}
