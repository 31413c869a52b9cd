/*
 * Runs the MyPell panel: five resident slots, the pages about the chosen resident, and the dialog
 * for picking its car or pedestrian look. Button clicks arrive in HandleMsg and game or script
 * messages in DoMessage; both work on the slot numbered mCurrent. RefreshSlots rebuilds the slots
 * from the agent simulator, and the page methods read what it left in mSlots. Init must come
 * before Show, and Shutdown drops the references and the message registration. The move-in and
 * choice dialogs run modally, so messages can change the slots before they return.
 */
#include "gameui/panels/mypell/cVYRMyPellPanel.h"

#include "advisors/avatars/tools/VYRMyPellTools.h"
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRMyPell.h"
#include "advisors/cIVYRMyPellAgentSimulator.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRSuspendScope.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/managers/sVYRAutomatonTemplateRecord.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLuaExtensionRegistry.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWMessage.h"
#include "gameui/common/IVYRWinAdviceList.h"
#include "gameui/panels/mypell/VYRAdviceStyles.h"
#include "gameui/panels/mypell/VYRChoiceList.h"
#include "gameui/panels/mypell/VYRMyPellPictures.h"
#include "gameui/panels/mypell/cVYRMyPellMoveInDialog.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "script/VYRLuaExtensionObjects.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <iterator>

// This table and the four after it are parallel: entry i of each belongs to slot i, so a change of
// order has to be made in all of them together.
const Uint32 kVYRMyPellOccupiedFrames[kVYRMyPellSlotCount] = {0x8a1f1df3, 0x8a1f1e09, 0xea22edcc,
                                                              0x2a22eddb, 0x8a22edec};
const Uint32 kVYRMyPellSelectButtons[kVYRMyPellSlotCount] = {0x8a1f1dc3, 0x8a1f1dcc, 0xaa1f1dd6,
                                                             0x6a1f1de0, 0x4a1f1dea};
const Uint32 kVYRMyPellEmptyButtons[kVYRMyPellSlotCount] = {0x8a8f410c, 0x8a8f410d, 0x8a8f410e,
                                                            0x8a8f410f, 0x8a8f4120};
const Uint32 kVYRMyPellSecondSelectButtons[kVYRMyPellSlotCount] = {
    0xca9df384, 0xca9df383, 0xca9df382, 0xca9df381, 0xca9df380};
const Uint32 kVYRMyPellNameCaptions[kVYRMyPellSlotCount] = {0x2a1f1dfe, 0x0a1f1e12, 0x6a22edd3,
                                                            0x0a22ede4, 0xea22edf5};

namespace
{
constexpr Uint32 kPellMessageMyPellsChanged = 0xaa25827c;
constexpr Uint32 kPellMessageAdviceAdded = 0x8a09fa64;
constexpr Uint32 kPellMessageAdviceRemoved = 0x8a09fa65;
constexpr Uint32 kPellMessageRemoveCommand = 0xca09fa6c;
constexpr Uint32 kPellMessageSelectCar = 0xac08746e;
constexpr Uint32 kPellMessageSelectPedestrian = 0xac08746f;
// _Register adds and removes exactly the types in this list. A new message type needs an entry
// here as well as a case in DoMessage, or it never reaches the panel.
constexpr Uint32 kPellMessages[] = {kPellMessageMyPellsChanged, kPellMessageAdviceRemoved,
                                    kPellMessageAdviceAdded,    kPellMessageRemoveCommand,
                                    kPellMessageSelectCar,      kPellMessageSelectPedestrian};
constexpr Uint32 kPellAdviceIID = 0x8a09f5f5;
constexpr Uint32 kPellAdviceActive = 0x2;
constexpr Uint32 kPellAdviceHighlight = 0x20;
// The last id is also kPellInformationName, so _SetNameCaptions fills the name field of the
// information page too.
constexpr Uint32 kPellOverviewCaptions[] = {0xaa1f1e6a, 0xaa1f1e7b, 0x8a1f1efa, 0x8a1f1eff};
// The order matches the texts array in ShowInformationPage: home, job, job detail, education,
// health.
constexpr Uint32 kPellInformationCaptions[] = {0x8a1f1f03, 0x8a1f1f04, 0x8a1f1f05, 0x8a1f1f06,
                                               0x8a1f1f07};
constexpr Uint32 kPellInformationName = 0x8a1f1eff;
constexpr Uint32 kPellInformationWealth = 0x8a1f1f00;
constexpr Uint32 kPellInformationZodiac = 0x8a1f1f01;
constexpr Uint32 kPellInformationAge = 0x8a1f1f02;
constexpr Uint32 kPellInformationFreeText = 0x8a243f6e;
constexpr Uint32 kPellFourthPageCaption = 0x3a1f1efb;
constexpr Uint32 kPellZodiacGroup = 0x6a231eaa;
// Indexed by the resident's zodiac value, 0 to 11; the caller checks the range before it looks
// here.
constexpr Uint32 kPellZodiacTexts[12] = {0xea822e90, 0xca822e93, 0xca822e97, 0xaa822e9b,
                                         0xca822ea4, 0xaa822ea8, 0xca822eac, 0xca822eaf,
                                         0xca822eb3, 0x6a822eb6, 0x6a822eb9, 0xea822ebd};
constexpr Uint32 kPellOverviewCommand = 0xaa1f1e96;
constexpr Uint32 kPellFirstAdviceCommands[] = {0xaa90b2ca, 0xaa1d9734};
constexpr Uint32 kPellSecondAdviceCommands[] = {0xaa90b2c9, 0x8a1f1e93};
constexpr Uint32 kPellLastAdviceCommands[] = {0xea628abd, 0xea628abe};
constexpr Uint32 kPellInformationCommands[] = {0x0aa1f2ea, 0x0aa1f2eb, 0x6a57da68, 0xea628abc};
constexpr Uint32 kPellSlotPageCommands[] = {0x2a1f1f24, 0xaa1f1e85};
constexpr Uint32 kPellMoveOutCommand = 0xea57da69;
constexpr Uint32 kPellThirdPageCommand = 0xaa1f1ea3;
constexpr Uint32 kPellFourthPageCommand = 0x4bba8aa1;
constexpr Uint32 kPellHomePickerCommand = 0x8bbaaa80;
constexpr Uint32 kPellJobPickerCommand = 0x2bbaaa79;
constexpr Uint32 kPellGuideToolCommand = 0x4bbaaa50;
constexpr Uint32 kPellLayoutGroup = 0x96a006b0;
constexpr Uint32 kPellChoiceTabs = 3;
constexpr Uint32 kPellChoiceCaptionProperty = 0x899afbad;
constexpr Uint32 kPellChoiceTextProperty = 0x8a416a99;
constexpr Uint32 kPellChoiceNameProperty = 0x20;
constexpr Uint32 kPellChoiceCurrentPageColour = 0xffffffff;
constexpr Uint32 kPellChoiceOtherPageColour = 0xff0000ff;
// The detail frame is in this list so that Init, Show and Hide reach it, but it surrounds the
// other pages. Loops that only switch from one page to another therefore skip it by id.
constexpr Uint32 kPellPages[] = {kVYRMyPellOverviewPageID, kVYRMyPellSecondAdvicePageID,
                                 kVYRMyPellThirdPageID,    kVYRMyPellFirstAdvicePageID,
                                 kVYRMyPellFourthPageID,   kVYRMyPellInformationPageID,
                                 kVYRMyPellDetailFrameID};

// Makes `target` the notify target of every window below `window`, depth first, so that a click on
// a deeply nested button is reported to one window and its handler.
void PellNotifyTree(cIKWWin* window, cIKWWin* target)
{
    if (!window)
        return;
    // The tree can contain the target itself: the overview page is the panel window, and the
    // choice dialog passes its own window twice. Without the test that window would be told to
    // notify itself.
    if (window != target)
        window->SetNotifyTarget(target);
    // The children are gathered first and visited afterwards, so the recursion does not run inside
    // the enumeration callback.
    std::vector<cIKWWin*> children;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    for (cIKWWin* child : children)
        PellNotifyTree(child, target);
}

// The script functions post the panel's message, so the dialog opens from the message queue
// as if its button had been pressed.
bool PellScriptPost(cIKWUnknown* context, cKWCommandParameters& output, Uint32 type)
{
    if (context)
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
        {
            const cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
            server->Post(message.get(), false);
        }
    // The script gets true when a context was given. The value says nothing about the dialog,
    // which opens later, when DoMessage receives the posted message, and only if the current slot
    // holds a resident.
    output.AppendValue(cKWVariant(context != nullptr));
    return true;
}

bool PellScriptSelectCar(cIKWUnknown* context, cKWCommandParameters&, cKWCommandParameters& output)
{
    return PellScriptPost(context, output, kPellMessageSelectCar);
}

bool PellScriptSelectPedestrian(cIKWUnknown* context, cKWCommandParameters&,
                                cKWCommandParameters& output)
{
    return PellScriptPost(context, output, kPellMessageSelectPedestrian);
}

// Turns a missing string object or a null character pointer into an empty text, so the advice rows
// can be built without further tests.
const char* PellText(const cIKWString* text)
{
    return text && text->ToChar() ? text->ToChar() : "";
}

// Takes the advice out of object field 2 of the message. The result is null when the field holds
// no object or the object does not answer to the advice interface, so callers test it before use.
cKWRefPtr<cIVYRAdvice> PellAdviceOf(cIKWMessage* message)
{
    cKWRefPtr<cIVYRAdvice> advice;
    if (message && message->HasObject(2))
        message->GetObject(2, kPellAdviceIID, advice.AsPPVoid());
    return advice;
}
} // namespace

cVYRMyPellPanel::cVYRMyPellPanel(cIKWWinGen* panel) : mpPanel(panel) {}

cVYRMyPellPanel::~cVYRMyPellPanel() = default;

bool cVYRMyPellPanel::QueryInterface(Uint32 iid, void** out)
{
    // The panel has two interface bases, so the unknown interface has to be answered through one
    // fixed base. Init and Shutdown use the same base towards the script registry. An unknown iid
    // leaves `out` untouched and adds no reference.
    if (iid == kKWUnknownIID || iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRMyPellPanel::Release()
{
    // Counts of 1 and 0 both lead to the delete, so the count is never taken below zero. After the
    // last Release no member may be touched, which is why the handlers hold a `self` reference
    // while they work.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

cIVYRMyPell* cVYRMyPellPanel::GetSlot(Uint32 index) const
{
    // Gives null for an empty slot and for an index out of range alike, so callers need just one
    // test.
    return index < kVYRMyPellSlotCount ? mSlots[index].get() : nullptr;
}

cIKWWin* cVYRMyPellPanel::_Find(Uint32 id) const
{
    cIKWWin* panel = mpPanel ? mpPanel->GetWindow() : nullptr;
    // The search starts at the panel's parent, so windows beside the panel are found as well as
    // those within it. Without a parent the panel window alone can match, by its own id; its
    // children are not searched.
    cIKWWin* root = panel ? panel->GetParent() : nullptr;
    if (!root)
        return panel && panel->GetID() == id ? panel : nullptr;
    return root->FindWindowByID(id);
}

void cVYRMyPellPanel::_ShowWindow(Uint32 id, bool on) const
{
    cIKWWin* window = _Find(id);
    if (!window)
        return;
    if (on)
        window->Show();
    // The overview page is the panel window itself, in which the other pages lie: hidden, it
    // took the page being opened with it. The city view shows and hides the panel window.
    else if (!mpPanel || window != mpPanel->GetWindow())
        window->Hide();
}

void cVYRMyPellPanel::_Register(bool on)
{
    // A repeated call with the same state does nothing, which keeps the targets from being added
    // twice. The flag changes only after the server was reached, so a call made while there is no
    // server can be repeated later.
    if (mbRegistered == on)
        return;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (Uint32 type : kPellMessages)
        on ? server->AddTarget(static_cast<cIKWMessageTarget*>(this), type)
           : server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
    mbRegistered = on;
}

// Brings the panel into its hidden, empty state and connects it to clicks, messages and scripts.
// The residents are not read here: Show does that through RefreshSlots.
void cVYRMyPellPanel::Init()
{
    mCount = 0;
    _ShowWindow(kVYRMyPellSlotStripID, false);
    for (Uint32 id : kPellPages)
        _ShowWindow(id, false);
    cIKWWin* panel = mpPanel ? mpPanel->GetWindow() : nullptr;
    // Clicks inside the pages have to be reported to the panel window, because HandleMsg accepts
    // them only from mpPanel or from the open choice dialog.
    for (Uint32 id : kPellPages)
        PellNotifyTree(_Find(id), panel);
    for (Uint32 i = 0; i < kVYRMyPellSlotCount; ++i)
        _ClearSlot(i);
    _Register(true);
    if (const cKWRefPtr<cIKWLuaExtensionRegistry> registry = VYRGetLuaExtensionRegistry())
    {
        auto* self = static_cast<cIKWWinGenHandler*>(this);
        // The two script functions are bound only once their object is registered. Both get the
        // panel as context, and PellScriptPost posts nothing without one.
        if (RegisterLuaExtensionObject(self, "mypells_ui", nullptr, registry.get()))
        {
            _ScriptBindWithFlag(&PellScriptSelectCar, "pop_select_car_dialog", self, 0, self,
                                registry.get());
            _ScriptBindWithFlag(&PellScriptSelectPedestrian, "pop_select_pedestrian_dialog", self,
                                0, self, registry.get());
        }
    }
}

void cVYRMyPellPanel::Shutdown()
{
    // Giving up the handler and the message targets can drop the last outside references. This one
    // keeps the panel alive until the end of the method.
    const cKWRefPtr<cVYRMyPellPanel> self(this);
    mAdviceEntries.clear();
    if (const cKWRefPtr<cIKWLuaExtensionRegistry> registry = VYRGetLuaExtensionRegistry())
        VYRHandOverUnknown(static_cast<cIKWWinGenHandler*>(this), registry.get());
    _Register(false);
    if (mpPanel)
        mpPanel->SetMsgHandler(nullptr);
    // With mpPanel gone, _Find returns null, so any later window call does nothing.
    mpPanel.Reset();
    for (cKWRefPtr<cIVYRMyPell>& slot : mSlots)
        slot.Reset();
    mAdviceItems.clear();
    mAdviceSet.clear();
    // The list window may outlive the panel: it lets the advice go with it.
    if (mpAdviceList)
        mpAdviceList->Clear();
    mpAdviceList.Reset();
    mpAgents.Reset();
    mbShown = false;
}

// Puts the windows of slot i into the empty state. It leaves mSlots and mCount alone, so the
// caller resets those, and it does not check i, which must be below the slot count.
void cVYRMyPellPanel::_ClearSlot(Uint32 i)
{
    _ShowWindow(kVYRMyPellOccupiedFrames[i], false);
    _ShowWindow(kVYRMyPellSelectButtons[i], false);
    _ShowWindow(kVYRMyPellSecondSelectButtons[i], false);
    _ShowWindow(kVYRMyPellEmptyButtons[i], true);
    cIKWWin* panel = mpPanel ? mpPanel->GetWindow() : nullptr;
    const cKWRefPtr<cIKWBitmap> empty =
        VYRLoadPicture(kVYRInterfacePictureGroup, kVYRMyPellEmptySlotPicture);
    VYRSetPicture(panel && panel->GetParent() ? panel->GetParent() : panel,
                  kVYRMyPellSlotPictureID + i, empty.get());
}

cIVYRMyPellAgentSimulator* cVYRMyPellPanel::_Agents()
{
    // The simulator is looked up on first use and kept until Shutdown. While there is no city the
    // result is null and the next call tries again, so each caller has to test it.
    if (!mpAgents)
        if (cIVYRCity* city = VYRGetCity())
            if (cIVYRCitySubsystem* subsystem = city->GetMyPellAgentSimulator())
                subsystem->QueryInterface(kVYRMyPellAgentSimulatorIID, mpAgents.AsPPVoid());
    return mpAgents.get();
}

// Shows the resident's portrait in the picture window `id`; `pell` must not be null. Without a
// portrait bitmap the window keeps its picture, which during RefreshSlots is the empty-slot
// picture that _ClearSlot has just set.
void cVYRMyPellPanel::_SlotPicture(Uint32 id, cIVYRMyPell* pell)
{
    cIKWWin* panel = mpPanel ? mpPanel->GetWindow() : nullptr;
    cKWRefPtr<cIKWUnknown> portrait;
    cKWRefPtr<cIKWBitmap> bitmap;
    if (pell->GetPortrait(portrait.AsOutParam()) && portrait)
        portrait->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid());
    if (bitmap)
        VYRSetPicture(panel && panel->GetParent() ? panel->GetParent() : panel, id, bitmap.get());
}

// Rebuilds mSlots, mCount and the slot strip from the simulator's list. All slots are emptied
// first, so a resident that is no longer listed disappears. mCurrent is left as it is and may
// point to an empty slot afterwards.
void cVYRMyPellPanel::RefreshSlots()
{
    for (Uint32 i = 0; i < kVYRMyPellSlotCount; ++i)
    {
        mSlots[i].Reset();
        _ClearSlot(i);
    }
    mCount = 0;
    cIVYRMyPellAgentSimulator* agents = _Agents();
    cVYRMyPellList pells;
    if (agents)
        agents->GetActiveAvatars(pells);
    for (const cKWRefPtr<cIVYRMyPell>& pell : pells)
    {
        if (!pell)
            continue;
        // A saved slot number of 5 or more belongs to no slot.
        const Uint32 s = pell->GetStatusByte();
        if (s >= kVYRMyPellSlotCount)
            continue;
        // The status byte is the slot number, so the order of the list does not matter. A resident
        // with status 2 lands in mSlots[2] and uses entry 2 of each id table; one with status 7
        // was skipped above and is not counted.
        mSlots[s] = pell;
        if (cIKWWin* caption = _Find(kVYRMyPellNameCaptions[s]))
        {
            cIVYRAdvisor* subject = pell->GetAdviceSubject();
            caption->SetCaption(cPXString(subject ? subject->GetNameText() : ""));
        }
        _ShowWindow(kVYRMyPellOccupiedFrames[s], true);
        _ShowWindow(kVYRMyPellSelectButtons[s], true);
        _ShowWindow(kVYRMyPellSecondSelectButtons[s], true);
        _ShowWindow(kVYRMyPellEmptyButtons[s], false);
        _SlotPicture(kVYRMyPellSlotPictureID + s, pell.get());
        ++mCount;
    }
    // Moving in is offered while a slot is free: with 4 residents the control is enabled, with 5
    // it is disabled.
    if (cIKWWin* add = _Find(kVYRMyPellAddControlID))
        add->SetFlag(kKWWinFlagEnabled, mCount < kVYRMyPellSlotCount);
    // The refresh leaves the simulator with no resident selected. A caller that wants one selected
    // has to call SelectSlot afterwards, never before.
    if (agents)
        agents->SelectAvatar(nullptr);
}

// Reads the residents anew before showing anything, since change messages are ignored while the
// panel is hidden. The panel opens on the overview, whatever page was open before.
void cVYRMyPellPanel::Show()
{
    RefreshSlots();
    _ShowWindow(kVYRMyPellSlotStripID, true);
    for (Uint32 id : kPellPages)
        _ShowWindow(id, id == kVYRMyPellOverviewPageID);
    if (cIVYRMyPellAgentSimulator* agents = _Agents())
        agents->SelectAvatar(nullptr);
    mbShown = true;
}

void cVYRMyPellPanel::Hide()
{
    _ShowWindow(kVYRMyPellSlotStripID, false);
    for (Uint32 id : kPellPages)
        _ShowWindow(id, false);
    if (cIVYRMyPellAgentSimulator* agents = _Agents())
    {
        // A resident's selection and a running avatar tool both belong to the open panel, so they
        // end with it. mSlots and mCurrent are kept.
        agents->DeselectAll();
        agents->EndAvatarTool();
    }
    mbShown = false;
}

void cVYRMyPellPanel::ShowOverview()
{
    for (Uint32 id : kPellPages)
        if (id != kVYRMyPellDetailFrameID)
            _ShowWindow(id, id == kVYRMyPellOverviewPageID);
    // The count is noted before the refresh so that an arrival can be recognised: 2 before and 3
    // after means that someone moved in, and the page of the current slot is opened. With an
    // unchanged or smaller count the overview stays.
    const Uint32 previous = mCurrent;
    const Uint32 count = mCount;
    RefreshSlots();
    cIVYRMyPell* pell = GetSlot(mCurrent);
    if (pell && pell->IsActive())
    {
        _SetNameCaptions(pell);
        if (mCount > count)
            SelectSlot(static_cast<Sint32>(previous), true, false);
    }
}

// Makes `index` the current slot and brings the page, the simulator's selection and the look
// pictures in line with it. An index outside 0 to 4 changes nothing. Only a click on a slot button
// passes offerMoveIn as true, so a refresh never opens the move-in dialog by itself.
void cVYRMyPellPanel::SelectSlot(Sint32 index, bool openPage, bool offerMoveIn)
{
    if (index < 0 || index >= static_cast<Sint32>(kVYRMyPellSlotCount))
        return;
    mCurrent = static_cast<Uint32>(index);
    const bool occupied = mSlots[mCurrent] != nullptr;
    if (openPage && occupied)
        ShowSlotPage(mCurrent);
    else if (offerMoveIn && !occupied)
        _OpenMoveIn(mCurrent);
    // mSlots is read again here instead of using `occupied`: the move-in dialog is modal, and a
    // message handled while it ran can have refilled the slots. 0xFF stands for an empty slot, as
    // it is outside the slot numbers 0 to 4.
    if (cIVYRMyPellAgentSimulator* agents = _Agents())
        agents->SelectByStatus(mSlots[mCurrent] ? static_cast<Uint8>(mCurrent) : 0xFF);
    if (cIVYRMyPell* pell = mSlots[mCurrent].get())
    {
        // The two flags run opposite ways: GetModelValue(false) gives the pedestrian picture and
        // GetModelValue(true) the car picture.
        SetLookPicture(pell->GetModelValue(false), true);
        SetLookPicture(pell->GetModelValue(true), false);
    }
}

void cVYRMyPellPanel::_OpenMoveIn(Uint32 index)
{
    _ShowWindow(kVYRMyPellFirstAdvicePageID, false);
    _ShowWindow(kVYRMyPellSecondAdvicePageID, false);
    cIKWWin* panel = mpPanel ? mpPanel->GetWindow() : nullptr;
    // The dialog's count starts at 0, so this pointer holds the reference that keeps it alive
    // through the modal run. Its destructor is private, and releasing the pointer is what ends it.
    const cKWRefPtr<cVYRMyPellMoveInDialog> dialog(
        new cVYRMyPellMoveInDialog(static_cast<Uint8>(index)));
    dialog->Run(panel && panel->GetParent() ? panel->GetParent() : panel);
    dialog->Close();
}

void cVYRMyPellPanel::_SetCaption(Uint32 id, const cIKWString& text) const
{
    if (cIKWWin* caption = _Find(id))
        caption->SetCaption(text);
}

void cVYRMyPellPanel::_SetNameCaptions(cIVYRMyPell* pell) const
{
    cIVYRAdvisor* subject = pell ? pell->GetAdviceSubject() : nullptr;
    const cPXString name(subject ? subject->GetNameText() : "");
    for (Uint32 id : kPellOverviewCaptions)
        _SetCaption(id, name);
}

// Shows the kind of page that was last open, now for this resident: mPage is 0 for the frame
// alone, 1 for advice and 2 for information. After reading the information of slot 1, a click on
// slot 3 shows the information of slot 3. The page methods read mCurrent rather than `index`, so
// both must name the same slot.
void cVYRMyPellPanel::ShowSlotPage(Uint32 index)
{
    if (index >= kVYRMyPellSlotCount || !mSlots[index])
        return;
    _ShowWindow(kVYRMyPellDetailFrameID, true);
    _SetNameCaptions(mSlots[index].get());
    if (mPage == 1)
        ShowAdvicePage(mAdvicePage);
    else if (mPage == 2)
        ShowInformationPage();
    else
        for (Uint32 id : kPellPages)
            if (id != kVYRMyPellDetailFrameID)
                _ShowWindow(id, false);
    _SlotPicture(kVYRMyPellPortraitID, mSlots[index].get());
}

void cVYRMyPellPanel::ShowInformationPage()
{
    for (Uint32 id : kPellPages)
        if (id != kVYRMyPellDetailFrameID)
            _ShowWindow(id, id == kVYRMyPellInformationPageID);
    cIVYRMyPell* pell = GetSlot(mCurrent);
    if (pell && pell->IsActive())
    {
        cIVYRAdvisor* subject = pell->GetAdviceSubject();
        _SetCaption(kPellInformationName, cPXString(subject ? subject->GetNameText() : ""));
        cPXString wealth;
        const Uint32 level = pell->GetWealth();
        // One sign is added per wealth level, so level 2 gives two of them. A level outside 1 to 3
        // gives an empty text. The two bytes are a single character in UTF-8 and must stay
        // together.
        for (Uint32 i = 0; level >= 1 && level <= 3 && i < level; ++i)
            wealth.Append("\xC2\xA7");
        _SetCaption(kPellInformationWealth, wealth);
        // A sign above 11 from a save gives an empty text.
        cPXString zodiac;
        if (const Uint8 sign = pell->GetZodiac(); sign < 12)
            VYRLoadLocalizedText(zodiac, kPellZodiacGroup, kPellZodiacTexts[sign]);
        _SetCaption(kPellInformationZodiac, zodiac);
        cPXString age;
        age.Sprintf("%d", static_cast<int>(pell->GetAge()));
        _SetCaption(kPellInformationAge, age);
        // The texts start out empty, and all five are written to their captions below. A label
        // that is null therefore clears its caption instead of leaving the text of the resident
        // shown before.
        cPXString texts[5];
        if (const cIKWString* home = pell->GetHomeLabel())
            texts[0] = cPXString(*home);
        if (const cIKWString* job = pell->GetJobLabel())
            texts[1] = cPXString(*job);
        if (const cIKWString* detail = pell->GetJobDetailLabel())
            texts[2] = cPXString(*detail);
        pell->FormatEducation(texts[3]);
        pell->GetHealthText(texts[4]);
        for (Uint32 i = 0; i < 5; ++i)
            _SetCaption(kPellInformationCaptions[i], texts[i]);
        cKWRefPtr<cIKWWinTextEdit> freeText;
        if (cIKWWin* field = _Find(kPellInformationFreeText))
            field->QueryInterface(kKWWinTextEditIID, freeText.AsPPVoid());
        if (freeText)
        {
            // The edit field gets an empty text when the resident has none, for the same reason as
            // the captions.
            const cIKWString* text = pell->GetSecondNameText();
            freeText->SetTextString(text ? cPXString(*text) : cPXString(), false);
        }
    }
    mPage = 2;
}

void cVYRMyPellPanel::MoveOut()
{
    if (cIKWWin* add = _Find(kVYRMyPellAddControlID))
        add->SetFlag(kKWWinFlagEnabled, true);
    if (cIVYRMyPell* pell = GetSlot(mCurrent))
        pell->ResetAvatar();
    // ShowOverview refreshes the slots, which empties the slot given up and sets the add control
    // from the new count. As the count has not grown, no resident page is opened.
    ShowOverview();
}

// Opens the first (0) or second (1) advice page for the current resident. The order counts: the
// list window is found first, then LoadAdvice fills mAdviceItems, then RebuildAdviceHtml writes
// those items into the list.
void cVYRMyPellPanel::ShowAdvicePage(Uint32 which)
{
    _ShowWindow(kVYRMyPellFirstAdvicePageID, which == 0);
    _ShowWindow(kVYRMyPellSecondAdvicePageID, which == 1);
    for (Uint32 id : {kVYRMyPellOverviewPageID, kVYRMyPellThirdPageID, kVYRMyPellInformationPageID,
                      kVYRMyPellFourthPageID})
        _ShowWindow(id, false);
    // Each page has a list window of its own, so the old reference is dropped before the search.
    // If the page or its list is not found, the pointer stays null and only mAdviceEntries is
    // built.
    mpAdviceList.Reset();
    if (cIKWWin* page = _Find(which == 0 ? kVYRMyPellFirstAdvicePageID
                                         : kVYRMyPellSecondAdvicePageID))
        page->FindWindowByIDAs(which == 0 ? kVYRMyPellFirstAdviceListID
                                          : kVYRMyPellSecondAdviceListID,
                               kVYRWinAdviceListIID, mpAdviceList.AsPPVoid());
    cIVYRMyPell* pell = GetSlot(mCurrent);
    LoadAdvice(pell ? pell->GetAdviceSubject() : nullptr);
    RebuildAdviceHtml();
    // Remembered for the buttons that return to the last advice page and for ShowSlotPage.
    mAdvicePage = which;
    mPage = 1;
}

void cVYRMyPellPanel::AppendAdvice(cIVYRAdvice* advice)
{
    if (!advice)
        return;
    mAdviceItems.emplace_back(advice);
    advice->SetFlags(kPellAdviceHighlight, false);
}

// Items are compared by address, and at most one is taken out; an advice that is not listed
// changes nothing. The list on screen follows at the next RebuildAdviceHtml.
void cVYRMyPellPanel::RemoveAdvice(cIVYRAdvice* advice)
{
    const auto it =
        std::find_if(mAdviceItems.begin(), mAdviceItems.end(),
                     [advice](const cKWRefPtr<cIVYRAdvice>& item) { return item.get() == advice; });
    if (it != mAdviceItems.end())
        mAdviceItems.erase(it);
}

// Replaces the listed advice with the active advice of `subject`; a null subject leaves the list
// empty. The references are copied into mAdviceSet first, so that AppendAdvice changes flags
// outside the walk over the advisor's own container.
void cVYRMyPellPanel::LoadAdvice(cIVYRAdvisor* subject)
{
    // Holds the advisor while the old items are released and its advice is read.
    const cKWRefPtr<cIVYRAdvisor> held(subject);
    for (const cKWRefPtr<cIVYRAdvice>& item : mAdviceItems)
        if (!item->HasFlags(kPellAdviceActive))
            item->SetFlags(kPellAdviceHighlight, false);
    mAdviceSet.clear();
    if (subject)
        for (const auto& [advice, index] : subject->GetActiveAdvice())
            mAdviceSet.push_back(advice);
    mAdviceItems.clear();
    for (const cKWRefPtr<cIVYRAdvice>& advice : mAdviceSet)
        AppendAdvice(advice.get());
}

// Builds mAdviceEntries and the rows of the list window from mAdviceItems, from scratch each time.
// It does not ask the advisor for its advice, so LoadAdvice, AppendAdvice or RemoveAdvice has to
// come first for a change to show.
void cVYRMyPellPanel::RebuildAdviceHtml()
{
    mAdviceEntries.clear();
    const cKWRefPtr<IVYRWinAdviceList> list(mpAdviceList);
    if (list)
    {
        list->Clear();
        list->SetBackgroundImage(kVYRAdviceListStyle);
    }
    cIVYRMyPell* pell = GetSlot(mCurrent);
    if (!pell || !pell->IsActive())
    {
        // The emptied list is shown empty, not with the rows of the resident before.
        if (list)
            list->Rebuild(true);
        return;
    }
    for (const cKWRefPtr<cIVYRAdvice>& held : mAdviceItems)
    {
        const cKWRefPtr<cIVYRAdvice> a(held);
        const auto mood = static_cast<Uint32>(a->GetMood());
        const sVYRAdviceLook look = VYRAdviceLookFor(mood, a->HasFlags(kPellAdviceActive));
        const cPXString title = VYRAdviceTitleHtml(look, PellText(a->GetTitle()));
        sAdviceEntry entry;
        entry.advice = a.get();
        entry.pictureC = look.pictures[3];
        // A title-only advice uses the same picture and text for both states of its row. Others
        // get the body text with picture 2 as state A, and the title with picture 1 as state B.
        if (mood == kVYRAdviceMoodTitleOnly)
        {
            entry.pictureA = entry.pictureB = look.pictures[0];
            entry.textA = entry.textB = title;
        }
        else
        {
            entry.pictureA = look.pictures[2];
            entry.pictureB = look.pictures[1];
            entry.textA = VYRAdviceBodyHtml(look, PellText(a->GetMessage()));
            entry.textB = title;
            entry.highlighted = a->HasFlags(kPellAdviceHighlight);
        }
        mAdviceEntries.push_back(entry);
        if (list)
            list->AddItem(VYRAdvicePictureText(entry.pictureA),
                          VYRAdvicePictureText(entry.pictureB), entry.textA, entry.textB,
                          entry.highlighted, entry.advice, VYRAdvicePictureText(entry.pictureC),
                          false, kVYRAdviceListStyle);
    }
    if (list)
        list->Rebuild(true);
}

bool cVYRMyPellPanel::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    // The panel is also the handler of the choice dialog, so the sender decides where a click
    // goes. This test comes first because the next one turns away everything not sent by the panel
    // window.
    if (msg && window && window == mpChoiceDialog.get())
        return msg->type == kKWWinMsgNotify && msg->word1 == kKWWinBtnMsgClicked &&
               _OnChoiceCommand(window->GetWindow(), static_cast<Uint32>(msg->word2));
    if (!msg || !window || window != mpPanel.get() || msg->type != kKWWinMsgNotify ||
        msg->word1 != kKWWinBtnMsgClicked)
        return false;
    const auto id = static_cast<Uint32>(msg->word2);
    // A command can run a modal dialog, in which the panel may be shut down; the reference keeps
    // it alive until the command returns.
    const cKWRefPtr<cVYRMyPellPanel> self(this);
    const auto among = [id](const auto& ids)
    { return std::find(std::begin(ids), std::end(ids), id) != std::end(ids); };
    // A click ends the running avatar tool before its own command is carried out. Done afterwards,
    // it would also end a tool that the command had just started.
    if (cIVYRMyPellAgentSimulator* agents = _Agents())
        agents->EndAvatarTool();
    for (Uint32 i = 0; i < kVYRMyPellSlotCount; ++i)
        if (id == kVYRMyPellSelectButtons[i] || id == kVYRMyPellSecondSelectButtons[i] ||
            id == kVYRMyPellEmptyButtons[i])
        {
            SelectSlot(static_cast<Sint32>(i), true, true);
            return false;
        }
    if (id == kPellOverviewCommand)
        ShowOverview();
    else if (among(kPellFirstAdviceCommands))
        ShowAdvicePage(0);
    else if (among(kPellSecondAdviceCommands))
        ShowAdvicePage(1);
    else if (among(kPellLastAdviceCommands))
        ShowAdvicePage(mAdvicePage);
    else if (among(kPellInformationCommands))
        ShowInformationPage();
    else if (among(kPellSlotPageCommands))
    {
        // Clearing the page kind first makes ShowSlotPage close the inner pages and show only the
        // detail frame with the name and portrait.
        mPage = 0;
        ShowSlotPage(mCurrent);
    }
    else if (id == kPellThirdPageCommand || id == kPellFourthPageCommand)
    {
        // These two pages do not change mPage, so choosing a slot afterwards leads back to the
        // page kind that was open before them.
        for (Uint32 page : kPellPages)
            if (page != kVYRMyPellDetailFrameID)
                _ShowWindow(page, false);
        _ShowWindow(kVYRMyPellThirdPageID, id == kPellThirdPageCommand);
        _ShowWindow(kVYRMyPellFourthPageID, id == kPellFourthPageCommand);
        if (id == kPellFourthPageCommand)
        {
            cIVYRMyPell* pell = GetSlot(mCurrent);
            cIVYRAdvisor* subject = pell ? pell->GetAdviceSubject() : nullptr;
            _SetCaption(kPellFourthPageCaption, cPXString(subject ? subject->GetNameText() : ""));
        }
    }
    else if (id == kPellMoveOutCommand)
        MoveOut();
    // An empty slot's picker still runs: it offers no home and no job.
    else if (id == kPellHomePickerCommand)
        VYRStartMyPellHomePicker(GetSlot(mCurrent));
    else if (id == kPellJobPickerCommand)
        VYRStartMyPellJobPicker(GetSlot(mCurrent));
    else if (id == kPellGuideToolCommand)
    {
        if (cIVYRMyPell* pell = GetSlot(mCurrent))
            pell->StartGuideTool();
    }
    else if (id == kVYRMyPellCarButtonID || id == kVYRMyPellPedestrianButtonID)
        OpenChoiceDialog(id == kVYRMyPellPedestrianButtonID);
    return false;
}

bool cVYRMyPellPanel::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    const cKWRefPtr<cVYRMyPellPanel> self(this);
    switch (message->GetType())
    {
        case kPellMessageMyPellsChanged:
        {
            // A hidden panel need not follow the changes: Show reads all residents again.
            if (!mbShown)
                return true;
            const Uint32 previous = mCurrent;
            const Uint32 count = mCount;
            RefreshSlots();
            if (mCount > count)
                SelectSlot(static_cast<Sint32>(previous), true, false);
            // The current resident may be the one that left. ShowOverview refreshes once more but
            // now finds the same count, so it does not select a slot a second time.
            if (!mSlots[mCurrent])
                ShowOverview();
            return true;
        }
        case kPellMessageAdviceAdded:
        {
            const cKWRefPtr<cIVYRAdvice> advice = PellAdviceOf(message);
            cIVYRMyPell* pell = GetSlot(mCurrent);
            cIVYRAdvisor* subject = pell ? pell->GetAdviceSubject() : nullptr;
            // Only advice for the resident on view joins the list. The rows are rebuilt in either
            // case, because they also depend on the flags of the items already listed.
            if (advice && subject && advice->GetAdvisorID() == subject->GetAdvisorID())
                AppendAdvice(advice.get());
            RebuildAdviceHtml();
            return true;
        }
        // The item stays in mAdviceItems and is only drawn again, with the look for its present
        // active flag. It is the remove command below that takes an item out of the list.
        case kPellMessageAdviceRemoved:
            RebuildAdviceHtml();
            return true;
        case kPellMessageRemoveCommand:
        {
            cIVYRMyPell* pell = GetSlot(mCurrent);
            if (!pell)
                return true;
            const cKWRefPtr<cIVYRAdvice> advice = PellAdviceOf(message);
            cIVYRAdvisor* subject = pell->GetAdviceSubject();
            if (advice && subject && advice->GetAdvisorID() == subject->GetAdvisorID())
                RemoveAdvice(advice.get());
            RebuildAdviceHtml();
            return true;
        }
        case kPellMessageSelectCar:
        case kPellMessageSelectPedestrian:
            OpenChoiceDialog(message->GetType() == kPellMessageSelectPedestrian);
            return true;
        default:
            return true;
    }
}

// ---- Car and pedestrian choice

void cVYRMyPellPanel::SetLookPicture(Uint32 instance, bool pedestrian)
{
    cIKWWin* panel = mpPanel ? mpPanel->GetWindow() : nullptr;
    const cKWRefPtr<cIKWBitmap> picture = VYRLoadPicture(kVYRChoicePictureGroup, instance);
    VYRSetPicture(panel && panel->GetParent() ? panel->GetParent() : panel,
                  pedestrian ? kVYRMyPellPedestrianPictureID : kVYRMyPellCarPictureID,
                  picture.get());
}

// Checks the button with the id `on` and unchecks the others of the `count` buttons from `first`,
// so that a row acts as a single choice. Ids that are missing or are not buttons are passed over.
void cVYRMyPellPanel::_SwitchChoiceButtons(cIKWWin* dialog, Uint32 first, Uint32 count,
                                           Uint32 on) const
{
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWRefPtr<cIKWWinBtn> button;
        if (dialog && dialog->FindWindowByIDAs(first + i, kKWWinBtnIID, button.AsPPVoid()) &&
            button)
            button->SetChecked(first + i == on);
    }
}

// Lets the player choose a car or pedestrian template for the current resident and applies it
// after OK. The call returns only when the dialog is closed; for an empty slot it returns at once
// without opening anything.
void cVYRMyPellPanel::OpenChoiceDialog(bool pedestrian)
{
    const cKWRefPtr<cVYRMyPellPanel> self(this);
    mpChosen.Reset();
    mbPedestrianMode = pedestrian;
    // Holds its own reference, because a message handled during the modal run can refresh the
    // slots and drop the one in mSlots.
    const cKWRefPtr<cIVYRMyPell> pell(GetSlot(mCurrent));
    if (!pell)
        return;
    // The suspension lasts until the method returns, on each path. It begins after the test for a
    // resident, so an empty slot suspends nothing.
    cVYRSuspendScope suspend(false, true, true, true);
    cIKWWin* panel = mpPanel ? mpPanel->GetWindow() : nullptr;
    cIKWWin* parent = panel && panel->GetParent() ? panel->GetParent() : panel;
    cKWRefPtr<cIKWWinGen> dialog;
    if (!LoadWindowFromLayout(
            cKWPersistResourceKey(0, kPellLayoutGroup,
                                  pedestrian ? kVYRChoicePedestrianLayout : kVYRChoiceCarLayout),
            parent, kVYRChoiceDialogID, kKWWinGenIID, dialog.AsPPVoid()) ||
        !dialog || !dialog->GetWindow())
        return;
    cIKWWin* window = dialog->GetWindow();
    // Centres the dialog: in a parent 1024 wide, a dialog 400 wide is placed at x = (1024 - 400) /
    // 2 = 312.
    if (parent)
        window->MoveTo((parent->GetWidth() - window->GetWidth()) / 2,
                       (parent->GetHeight() - window->GetHeight()) / 2);
    // Must be set before clicks arrive, since HandleMsg knows the dialog by this pointer.
    mpChoiceDialog = dialog;
    dialog->SetMsgHandler(this);
    cIVYRAdvisor* subject = pell->GetAdviceSubject();
    if (cIKWWin* caption = window->FindWindowByID(kVYRChoiceNameCaptionID))
        caption->SetCaption(cPXString(subject ? subject->GetNameText() : ""));

    // The tabs are set up only if the loaded layout has them. mCategory survives from the last
    // opening, so it is first passed through VYRChoiceCategory with this resident's wealth.
    if (window->FindWindowByID(kVYRChoiceFirstTabID))
    {
        const Uint32 wealth = pell->GetWealth();
        for (Uint32 c = 0; c < kPellChoiceTabs; ++c)
            if (cIKWWin* tab = window->FindWindowByID(kVYRChoiceFirstTabID + c))
                tab->SetFlag(kKWWinFlagEnabled, VYRChoiceTabOpen(c, wealth));
        mCategory = VYRChoiceCategory(mCategory, wealth);
        _SwitchChoiceButtons(window, kVYRChoiceFirstTabID, kPellChoiceTabs,
                             kVYRChoiceFirstTabID + mCategory);
    }
    PellNotifyTree(window, window);

    // Page, page size and category must be set before FillChoiceList, which reads all three.
    mPageIndex = 0;
    mPerPage = pedestrian ? kVYRChoicePedestriansPerPage : kVYRChoiceCarsPerPage;
    FillChoiceList(window);
    // The first button is chosen from the start, so OK without a click takes the first entry.
    // mSelectedItem names a button, not a template: after a page change, OK takes the template
    // that the button carries by then.
    mSelectedItem = kVYRChoiceItemButtonID;
    _SwitchChoiceButtons(window, kVYRChoiceItemButtonID, mPerPage, mSelectedItem);

    cIKWWinMgr* manager = window->GetWinMgr();
    cIVYRApp* app = VYRGetCachedApp();
    if (app)
        app->BeginModalWindow(window, true);
    // Blocks until _OnChoiceCommand ends the run with 1 for OK or 0 for cancel or close. Without a
    // window manager the result is 0, which chooses nothing.
    const Sint32 result = manager ? manager->DoModal(window) : 0;
    if (app)
        app->EndModalWindow(window);

    // A run that failed, or that the frame ended itself (Escape), chose nothing.
    if (result != 0 && result != kKWModalResultFailed &&
        result != static_cast<Sint32>(kKWWinGenCloseID))
    {
        // The template is read from the button, so this has to happen before the window is
        // destroyed below.
        cKWRefPtr<cIKWUnknown> attached;
        if (cIKWWin* button = window->FindWindowByID(mSelectedItem))
            button->GetAttachedObject(kVYRChoiceTemplateKey, attached.AsOutParam());
        if (attached)
            attached->QueryInterface(kKWExemplarIID, mpChosen.AsPPVoid());
        // Without a template behind the button, the resident keeps what it has.
        if (mpChosen)
        {
            // The resident may have become inactive while the dialog was open, so this is tested
            // again before the model is set.
            if (pell->IsActive())
                pedestrian ? pell->SetPedestrianModel(mpChosen.get())
                           : pell->SetCarModel(mpChosen.get());
            Uint32 picture = 0;
            if (GetPropertyUint32(mpChosen->GetPropertySet(), kVYRChoicePictureProperty, picture))
                SetLookPicture(picture, mbPedestrianMode);
        }
    }
    // The handler and mpChoiceDialog are cleared before the window is destroyed, so messages sent
    // during its destruction are not taken for choices.
    dialog->SetMsgHandler(nullptr);
    mpChoiceDialog.Reset();
    if (manager && manager->IsWindow(window))
        manager->DestroyWindow(window);
    else if (cIKWWin* owner = window->GetParent())
        owner->DestroyChild(window);
}

// Fills the dialog's buttons with one page of the templates on offer and updates the page buttons.
// It is called on opening and after each change of page or tab. Without a city or an automata
// manager the list is empty and all item buttons are hidden.
void cVYRMyPellPanel::FillChoiceList(cIKWWin* dialog)
{
    if (!dialog)
        return;
    cIVYRCity* city = VYRGetCity();
    cIVYRCitySubsystem* subsystem =
        city ? (mbPedestrianMode ? city->GetPedestrianManager() : city->GetVehicleManager())
             : nullptr;
    cKWRefPtr<cIVYRAutomataManager> automata;
    if (subsystem)
        subsystem->QueryInterface(kVYRAutomataManagerIID, automata.AsPPVoid());
    std::vector<const cIKWPropertyHolder*> sets;
    std::vector<cIKWExemplar*> exemplars;
    if (automata)
        for (const sVYRAutomatonTemplateRecord& record : automata->GetTemplates())
        {
            // The two vectors run in parallel, and the numbers in `offered` index both. A record
            // without an exemplar still adds a null to each, otherwise all later numbers would
            // point to the wrong template.
            exemplars.push_back(record.mExemplar.get());
            sets.push_back(record.mExemplar ? record.mExemplar->GetPropertySet() : nullptr);
        }
    const cIVYRMyPell* pell = GetSlot(mCurrent);
    const bool male = pell && pell->IsMale();
    const std::vector<Uint32> offered = VYRChoiceOffered(sets, mbPedestrianMode, mCategory, male);

    mItemCount = static_cast<Uint32>(offered.size());
    const sVYRChoicePage page = VYRChoicePaging(mItemCount, mPerPage, mPageIndex);
    // _OnChoiceCommand steps the index without checking it, so it can arrive here as -1. The value
    // that VYRChoicePaging returns replaces it and is the one used from here on.
    mPageIndex = page.pageIndex;
    Uint32 i = 0;
    // With 8 buttons to a page, 20 items and a start of 16, this loop fills buttons 0 to 3, and
    // the next one carries on with the same i to hide 4 to 7.
    for (; i < mPerPage && page.start + i < mItemCount; ++i)
    {
        const Uint32 index = offered[page.start + i];
        const cIKWPropertyHolder* set = sets[index];
        if (cIKWWin* button = dialog->FindWindowByID(kVYRChoiceItemButtonID + i))
        {
            button->Show();
            cPXString caption;
            // The caption is the first text found: a plain string property, then a localized text,
            // then the name property. The fixed text is used only when all three fail.
            if (!GetPropertyString(set, kPellChoiceCaptionProperty, caption) &&
                !VYRLoadLocalizedTextFromProperty(caption, set, kPellChoiceTextProperty) &&
                !GetPropertyString(set, kPellChoiceNameProperty, caption))
                caption = "(Automata needs a name!)";
            button->SetCaption(caption);
            button->SetAttachedObject(kVYRChoiceTemplateKey, exemplars[index]);
        }
        if (cIKWWin* picture = dialog->FindWindowByID(kVYRChoiceItemPictureID + i))
        {
            picture->Show();
            Uint32 instance = 0;
            if (GetPropertyUint32(set, kVYRChoicePictureProperty, instance))
            {
                const cKWRefPtr<cIKWBitmap> image =
                    VYRLoadPicture(kVYRChoicePictureGroup, instance);
                VYRSetPicture(dialog, kVYRChoiceItemPictureID + i, image.get());
            }
        }
    }
    for (; i < mPerPage; ++i)
    {
        if (cIKWWin* button = dialog->FindWindowByID(kVYRChoiceItemButtonID + i))
        {
            button->Hide();
            // A hidden button keeps no template of an earlier page to be chosen by.
            button->SetAttachedObject(kVYRChoiceTemplateKey, nullptr);
        }
        if (cIKWWin* picture = dialog->FindWindowByID(kVYRChoiceItemPictureID + i))
            picture->Hide();
    }

    // Kept so that a click on a page button can be turned back into a page index. With a first
    // page of 5, button 1 stands for index 6 and shows "7", as the captions count from 1.
    mFirstPageButton = page.firstPageButton;
    for (Uint32 k = 0; k < kVYRChoicePageButtons; ++k)
    {
        const Uint32 number = mFirstPageButton + k;
        cKWRefPtr<cIKWWinBtn> button;
        if (!dialog->FindWindowByIDAs(kVYRChoiceFirstPageButtonID + k, kKWWinBtnIID,
                                      button.AsPPVoid()) ||
            !button)
            continue;
        cPXString caption;
        caption.Sprintf("%d", static_cast<int>(number + 1));
        button->SetCaption(caption);
        button->GetWindow()->SetFlag(kKWWinFlagEnabled, number < page.pages);
        button->SetColorRGB(0, static_cast<Sint32>(number) == mPageIndex
                                   ? kPellChoiceCurrentPageColour
                                   : kPellChoiceOtherPageColour);
    }
}

// Carries out a click in the choice dialog. Item clicks only move the mark; page and tab clicks
// refill the list; OK, cancel and close end the modal run. Nothing is applied to the resident
// here.
bool cVYRMyPellPanel::_OnChoiceCommand(cIKWWin* dialog, Uint32 id)
{
    const cKWRefPtr<cVYRMyPellPanel> self(this);
    cIKWWinMgr* manager = dialog ? dialog->GetWinMgr() : nullptr;
    if (id >= kVYRChoiceItemButtonID && id < kVYRChoiceItemButtonID + kVYRChoiceCarsPerPage)
    {
        mSelectedItem = id;
        _SwitchChoiceButtons(dialog, kVYRChoiceItemButtonID, mPerPage, id);
        return true;
    }
    if (id >= kVYRChoiceFirstPageButtonID &&
        id < kVYRChoiceFirstPageButtonID + kVYRChoicePageButtons)
    {
        mPageIndex = static_cast<Sint32>(mFirstPageButton + (id - kVYRChoiceFirstPageButtonID));
        FillChoiceList(dialog);
        return true;
    }
    if (id == kVYRChoicePreviousPageID || id == kVYRChoiceNextPageID)
    {
        // No bounds are tested here: FillChoiceList takes over the index that VYRChoicePaging
        // returns.
        mPageIndex += id == kVYRChoiceNextPageID ? 1 : -1;
        FillChoiceList(dialog);
        return true;
    }
    if (id >= kVYRChoiceFirstTabID && id < kVYRChoiceFirstTabID + kPellChoiceTabs)
    {
        mCategory = id - kVYRChoiceFirstTabID;
        _SwitchChoiceButtons(dialog, kVYRChoiceFirstTabID, kPellChoiceTabs, id);
        FillChoiceList(dialog);
        return false;
    }
    if (id == kVYRChoiceOkID || id == kVYRChoiceCancelID || id == kVYRChoiceCloseID)
    {
        // Only the modal run ends here. The window must outlive this call, because
        // OpenChoiceDialog still reads the chosen button and then destroys the window itself.
        if (manager)
            manager->EndModal(dialog, id == kVYRChoiceOkID ? 1 : 0);
        return true;
    }
    return false;
}
