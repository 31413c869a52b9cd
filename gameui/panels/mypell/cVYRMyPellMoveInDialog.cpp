/*
 * Runs the dialog in which a resident is picked from a paged picture grid, adjusted and added to
 * the city's MyPell slot. Open loads the layout and fills mEntries from the importer, and mOrder
 * maps display positions to those entries for the grid, the selection and the sorts. Clicks come
 * through HandleMsg to _OnClick, while a message the dialog keeps posting to itself refreshes the
 * OK button. Confirm passes the choice to the agent simulator, and both it and Cancel take the
 * window down. mOrder must be rebuilt whenever mEntries is refilled, because it holds plain
 * indexes.
 */
#include "gameui/panels/mypell/cVYRMyPellMoveInDialog.h"

#include "advisors/avatars/import/cVYRMyPellFamilyImporter.h"
#include "advisors/cIVYRMyPellAgentSimulator.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRSuspendScope.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/panels/mypell/VYRMyPellPictures.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/cIKWLanguage.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The click target for each grid cell, in the cell's order: entry i belongs to the picture control
// kVYRMoveInGridPictureID + i. These ids are not consecutive, so a click is matched by searching
// the table.
const Uint32 kVYRMoveInGridTargets[kVYRMoveInPerPage] = {
    0xaa243e23, 0xaa243e2d, 0x6a243e35, 0xea243e3d, 0x0a243e45, 0x6a243e4e, 0x2a243e56,
    0x8a243e6c, 0x2a243f85, 0xea243eb9, 0x6a243ec1, 0x8a243ec9, 0xca243ed1, 0x8a243edb,
    0xaa243ee2, 0x2a243eec, 0xca243ef3, 0x6a243efe, 0x8a243f08, 0xaa243f10, 0x6a243f17};

namespace
{
constexpr Uint32 kMoveInLayoutGroup = 0x96a006b0;
// The type of the message the dialog posts to itself; DoMessage reacts to no other.
constexpr Uint32 kMoveInSelfTick = 0xcc327b60;
constexpr Uint32 kMoveInZodiacGroup = 0x6a231eaa;
constexpr Uint32 kMoveInGenderGroup = 0xea231e96;
constexpr Uint32 kMoveInFemaleText = 0x8a579224;
constexpr Uint32 kMoveInMaleText = 0x8a57920a;
constexpr Uint32 kMoveInNameStyle = 0x80;
constexpr Uint32 kMoveInFreeTextStyle = 0x800;
constexpr Uint32 kMoveInEndModal = 15;
constexpr Uint32 kMoveInKeyControl = 0x11;

// Indexed by sign number. The list is filled in this order and its selection index is handed on as
// the sign, so moving an entry would change which sign a pick means.
constexpr Uint32 kMoveInZodiacTexts[kVYRZodiacSigns] = {
    0xea822e90, 0xca822e93, 0xca822e97, 0xaa822e9b, 0xca822ea4, 0xaa822ea8,
    0xca822eac, 0xca822eaf, 0xca822eb3, 0x6a822eb6, 0x6a822eb9, 0xea822ebd};

// Null without a language manager; callers must have a plain fallback.
cIKWLanguage* MoveInLanguage()
{
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    return languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
}

// Searches from the given root only, unlike _Find, which starts at the dialog's parent. A null
// root or a failed search gives an empty reference, so every caller tests the result.
template <typename T>
cKWRefPtr<T> MoveInFindAs(cIKWWin* root, Uint32 id, Uint32 iid)
{
    cKWRefPtr<T> found;
    if (root)
        root->FindWindowByIDAs(id, iid, found.AsPPVoid());
    return found;
}

// The list emptied selects nothing, which is the only way the list has to select nothing; its
// box then shows no sign either.
void MoveInFillSigns(cIKWWinCombo* list)
{
    list->RemoveAllItems();
    if (cIKWWinTextEdit* box = list->GetEditBox())
        box->SetText("", 0, false);
    for (Uint32 sign = 0; sign < kVYRZodiacSigns; ++sign)
    {
        cPXString name;
        VYRLoadLocalizedText(name, kMoveInZodiacGroup, kMoveInZodiacTexts[sign]);
        list->InsertItem(name, -2);
    }
}

void MoveInShow(cIKWWin* window, bool on)
{
    if (window)
        on ? window->Show() : window->Hide();
}
} // namespace

// The slot is only kept here; Confirm passes it on with the new resident.
cVYRMyPellMoveInDialog::cVYRMyPellMoveInDialog(Uint8 slot) : mSlot(slot) {}

cVYRMyPellMoveInDialog::~cVYRMyPellMoveInDialog() = default;

// Each interface is a separate base, so the pointer must be cast to the right one before it goes
// through void. The caller receives a reference of its own; for an unknown id the output is left
// untouched.
bool cVYRMyPellMoveInDialog::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRMyPellMoveInDialog::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

// Null before Open succeeds and again once Cancel has dropped mpDialog, so the other methods use
// it as the test for an open dialog.
cIKWWin* cVYRMyPellMoveInDialog::GetWindow() const
{
    return mpDialog ? mpDialog->GetWindow() : nullptr;
}

// The dialog's own id is answered directly. Otherwise the search starts at the parent, if there is
// one, and so takes in windows beside the dialog as well as those inside it.
cIKWWin* cVYRMyPellMoveInDialog::_Find(Uint32 id) const
{
    cIKWWin* window = GetWindow();
    if (!window)
        return nullptr;
    if (window->GetID() == id)
        return window;
    cIKWWin* parent = window->GetParent();
    return parent ? parent->FindWindowByID(id) : window->FindWindowByID(id);
}

// Builds the window and fills it, but does not make it modal; Run does that. On failure mpDialog
// is empty again and false is returned before anything else is set up.
bool cVYRMyPellMoveInDialog::Open(cIKWWin* parent)
{
    mpDialog.Reset();
    if (!LoadWindowFromLayout(cKWPersistResourceKey(0, kMoveInLayoutGroup, kVYRMoveInLayout),
                              parent, kVYRMoveInDialogID, kKWWinGenIID, mpDialog.AsPPVoid()) ||
        !mpDialog || !mpDialog->GetWindow())
    {
        mpDialog.Reset();
        return false;
    }
    mpDialog->SetMsgHandler(this);
    cIKWWin* window = mpDialog->GetWindow();
    // Centres the dialog: in a parent 800 wide, a window 600 wide goes to x = 100.
    if (parent)
        window->MoveTo((parent->GetWidth() - window->GetWidth()) / 2,
                       (parent->GetHeight() - window->GetHeight()) / 2);
    MoveInShow(_Find(kVYRMoveInNoticeID), false);
    // The notice's close button reports to the dialog window, which is how its click comes to be
    // handled in _OnClick.
    if (cIKWWin* close = _Find(kVYRMoveInNoticeCloseID))
        close->SetNotifyTarget(window);
    if (const auto name =
            MoveInFindAs<cIKWWinTextEdit>(window, kVYRMoveInNameFieldID, kKWWinTextEditIID))
        name->AddFlags(kMoveInNameStyle);
    if (const auto text =
            MoveInFindAs<cIKWWinTextEdit>(window, kVYRMoveInFreeTextFieldID, kKWWinTextEditIID))
        text->AddFlags(kMoveInFreeTextStyle);
    if (const auto zodiac =
            MoveInFindAs<cIKWWinCombo>(window, kVYRMoveInZodiacListID, kKWWinComboIID))
        MoveInFillSigns(zodiac.get());

    // The importer is kept after this first read because _Reload asks it for the candidates again.
    mpImporter = new cVYRMyPellFamilyImporter();
    mEntries.clear();
    mpImporter->GetCandidates(mEntries);
    // Must follow the candidate read, since it numbers exactly the entries just fetched.
    mOrder = VYRMoveInIdentityOrder(static_cast<Uint32>(mEntries.size()));
    if (cIKWWin* reload = _Find(kVYRMoveInReloadID))
        reload->SetFlag(kKWWinFlagEnabled, mpImporter->FindPellsteadFolder());
    // Comes before the selection because SelectEntry counts from mPageStart, which ShowGrid first
    // fits to the number of entries.
    ShowGrid(mPageStart);
    if (!mEntries.empty())
        SelectEntry(0);
    RefreshPages();
    // Starts the chain of ticks; from here on each handled tick posts the next.
    _PostSelfTick();
    return true;
}

void cVYRMyPellMoveInDialog::Run(cIKWWin* parent)
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    // Leaves before anything is suspended or made modal if the window could not be built.
    if (!Open(parent))
        return;
    cIKWWin* window = GetWindow();
    cIVYRApp* app = VYRGetCachedApp();
    {
        // Lives until the closing brace, so the suspension spans the whole modal run, including
        // EndModalWindow.
        cVYRSuspendScope suspend(false, true, true, true);
        // Set before DoModal blocks, because Cancel is called from inside that loop and ends it
        // only when this flag is set.
        mbModal = true;
        if (app)
            app->BeginModalWindow(window, true);
        if (manager)
            manager->DoModal(window);
        if (app)
            app->EndModalWindow(window);
    }
}

// Goes further than Cancel: it also drops the entries, the order and the importer.
void cVYRMyPellMoveInDialog::Close()
{
    // Keeps the object alive to the end of the function, even if other references go while the
    // window is taken down; the members are still used after Cancel.
    const cKWRefPtr<cVYRMyPellMoveInDialog> self(this);
    Cancel();
    mEntries.clear();
    mpImporter.Reset();
    mOrder.clear();
}

// May be called repeatedly: the flag is cleared after the first EndModal, and without a window
// there is nothing more to do.
void cVYRMyPellMoveInDialog::Cancel()
{
    cIKWWin* window = GetWindow();
    cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr;
    if (mbModal && manager)
        manager->EndModal(window, 0);
    mbModal = false;
    if (!window)
        return;
    // mpDialog is emptied before the teardown, so anything that runs during it already finds the
    // dialog closed. The local reference keeps the window object usable for the remaining calls.
    const cKWRefPtr<cIKWWinGen> dialog = mpDialog;
    mpDialog.Reset();
    dialog->SetMsgHandler(nullptr);
    // Asks the manager first, as the window may be gone by this point.
    if (manager && manager->IsWindow(window))
        manager->DestroyWindow(window);
}

// Name, free text and sign are read from the controls, so the player's edits count. Gender and
// picture come from the members that SelectEntry last set.
void cVYRMyPellMoveInDialog::Confirm()
{
    cPXString name;
    cPXString freeText;
    Sint32 zodiac = 0;
    cIKWWin* window = GetWindow();
    if (const auto field =
            MoveInFindAs<cIKWWinTextEdit>(window, kVYRMoveInNameFieldID, kKWWinTextEditIID))
        field->GetText(name);
    if (const auto field =
            MoveInFindAs<cIKWWinTextEdit>(window, kVYRMoveInFreeTextFieldID, kKWWinTextEditIID))
        field->GetText(freeText);
    if (const auto list =
            MoveInFindAs<cIKWWinCombo>(window, kVYRMoveInZodiacListID, kKWWinComboIID))
        zodiac = list->GetSelectionIndex();
    else
        zodiac = mZodiac;
    // A list with nothing selected, or a remembered sign such as 200, falls back to sign 0, so the
    // simulator is given 0 to 11 only.
    if (zodiac < 0 || zodiac >= kVYRZodiacSigns)
        zodiac = 0;
    cIVYRCity* city = VYRGetCity();
    cKWRefPtr<cIVYRMyPellAgentSimulator> agents;
    if (cIVYRCitySubsystem* subsystem = city ? city->GetMyPellAgentSimulator() : nullptr)
        subsystem->QueryInterface(kVYRMyPellAgentSimulatorIID, agents.AsPPVoid());
    // Without a city or its simulator no resident is added, yet the dialog still closes.
    if (agents)
        agents->AddAvatar(name, mbGender, static_cast<Uint32>(zodiac), freeText, mPictureId,
                          mPictureFile, mSlot);
    Cancel();
}

// Shows one page of mOrder. The start is fitted first, so the page may begin earlier than asked;
// with 10 entries it is 0, and cells 10 to 20 are hidden together with their click targets.
void cVYRMyPellMoveInDialog::ShowGrid(Uint32 start)
{
    const auto count = static_cast<Uint32>(mOrder.size());
    start = VYRMoveInGridStart(start, count);
    mPageStart = start;
    cIKWWin* window = GetWindow();
    for (Uint32 i = 0; i < kVYRMoveInPerPage; ++i)
    {
        const Uint32 p = start + i;
        cIKWWin* picture = _Find(kVYRMoveInGridPictureID + i);
        MoveInShow(picture, p < count);
        MoveInShow(_Find(kVYRMoveInGridTargets[i]), p < count);
        // Two steps: p is a display position, mOrder turns it into an entry index, and the bound
        // check must come before both lookups.
        if (p < count)
            _SetPicture(kVYRMoveInGridPictureID + i, mEntries[mOrder[p]]);
    }
    if (window)
        RefreshPages();
}

// A portrait id of 0 means the picture is a file in the MyPell folder; any other id is a picture
// resource. If loading fails, the null picture is still passed to the control.
void cVYRMyPellMoveInDialog::_SetPicture(Uint32 id, const cVYRMyPellCandidate& entry)
{
    cIKWWin* window = GetWindow();
    if (!window)
        return;
    const cKWRefPtr<cIKWBitmap> picture =
        entry.portraitId != 0 ? VYRLoadPicture(kVYRInterfacePictureGroup, entry.portraitId)
                              : VYRLoadMyPellPictureFile(entry.pictureFile);
    // The same starting window as in _Find, so the control is looked for where the rest of the
    // dialog looks.
    VYRSetPicture(window->GetParent() ? window->GetParent() : window, id, picture.get());
}

// Takes a cell of the current page, not an entry index: with mPageStart 21, cell 3 is display
// position 24. Positions past the end are ignored, which also covers an empty list.
void cVYRMyPellMoveInDialog::SelectEntry(Uint32 position)
{
    const Uint32 p = mPageStart + position;
    if (p >= mOrder.size())
        return;
    const cVYRMyPellCandidate& entry = mEntries[mOrder[p]];
    _SetPicture(kVYRMoveInChosenPictureID, entry);
    mPictureId = entry.portraitId;
    // Cleared for a portrait, so that a file name from an earlier selection is not passed on
    // together with a portrait id.
    mPictureFile = entry.portraitId == 0 ? entry.pictureFile : cPXString();
    cIKWWin* window = GetWindow();
    if (const auto name =
            MoveInFindAs<cIKWWinTextEdit>(window, kVYRMoveInNameFieldID, kKWWinTextEditIID))
        name->SetTextString(entry.displayName, false);
    if (cIKWWin* gender = _Find(kVYRMoveInGenderTextID))
    {
        cPXString text;
        VYRLoadLocalizedText(text, kMoveInGenderGroup,
                             entry.gender == 0 ? kMoveInFemaleText : kMoveInMaleText);
        gender->SetCaption(text);
    }
    // Gender is shown only as a caption, so this member is what Confirm uses.
    mbGender = entry.gender != 0;
    mZodiac = entry.zodiac;
    // A sign out of range selects nothing.
    if (const auto zodiac =
            MoveInFindAs<cIKWWinCombo>(window, kVYRMoveInZodiacListID, kKWWinComboIID))
    {
        if (entry.zodiac < kVYRZodiacSigns)
            zodiac->SetSelection(entry.zodiac, false);
        else
            MoveInFillSigns(zodiac.get());
    }
    // A display position in mOrder, not an index into mEntries.
    mSelectedEntry = p;
}

// Brings the page rows and arrows in line with mTopPage, mSelectedPage and the entry count; call
// it after changing one of these.
void cVYRMyPellMoveInDialog::RefreshPages()
{
    const auto count = static_cast<Uint32>(mOrder.size());
    const Uint32 rows = VYRMoveInVisiblePageRows(count);
    for (Uint32 k = 0; k < kVYRMoveInPageRows; ++k)
    {
        cIKWWin* row = _Find(kVYRMoveInPageRowID + k);
        if (row)
        {
            cPXString caption;
            // Pages are counted from 0 but shown from 1: with mTopPage 2 the first row reads "3".
            caption.Sprintf("%u", mTopPage + k + 1);
            row->SetCaption(caption);
        }
        MoveInShow(row, k < rows);
        // The highlight belongs to a page, not a row, so it moves or vanishes as the rows scroll.
        MoveInShow(_Find(kVYRMoveInPageHighlightID + k), k < rows && mTopPage + k == mSelectedPage);
    }
    MoveInShow(_Find(kVYRMoveInPagesUpID), mTopPage > 0);
    MoveInShow(_Find(kVYRMoveInPagesDownID), mTopPage * kVYRMoveInPerPage < count);
}

// With Ctrl up, entries whose gender flag is 0 come first; with Ctrl held, the others do.
void cVYRMyPellMoveInDialog::SortByGender(bool controlUp)
{
    mOrder = VYRMoveInSortByGender(mEntries, controlUp);
    ShowGrid(mPageStart);
}

void cVYRMyPellMoveInDialog::SortByZodiac(bool controlUp)
{
    // Built afresh from the entries, so an earlier sort is lost, as with gender.
    mOrder = VYRMoveInSortByZodiac(mEntries, controlUp);
    ShowGrid(mPageStart);
}

void cVYRMyPellMoveInDialog::SortByName(bool controlUp)
{
    cIKWLanguage* language = MoveInLanguage();
    // Works on the present mOrder, so a sort by gender or sign survives among equal names.
    VYRMoveInSortByName(mOrder, mEntries, controlUp,
                        [language](const cIKWString& a, const cIKWString& b)
                        {
                            if (language)
                                return language->CompareText(a, b, false);
                            // Without language settings the names are compared byte by byte, which
                            // puts capitals before small letters.
                            return static_cast<Sint32>(std::strcmp(a.ToChar(), b.ToChar()));
                        });
    ShowGrid(mPageStart);
}

// OK needs at least one character above the space: "  " leaves it disabled, " A" enables it.
void cVYRMyPellMoveInDialog::UpdateOkButton()
{
    cIKWWin* ok = _Find(kVYRMoveInOkID);
    const auto field =
        MoveInFindAs<cIKWWinTextEdit>(GetWindow(), kVYRMoveInNameFieldID, kKWWinTextEditIID);
    if (!ok || !field)
        return;
    cPXString name;
    field->GetText(name);
    bool filled = false;
    for (const char* c = name.c_str(); *c; ++c)
        if (static_cast<unsigned char>(*c) > 0x20)
            filled = true;
    ok->SetFlag(kKWWinFlagEnabled, filled);
}

// Creates the message once and posts the same one every time. Without a message server no tick
// runs, and the button follows only the text change notices.
void cVYRMyPellMoveInDialog::_PostSelfTick()
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    if (!mpSelfTick)
        mpSelfTick = cKWRefPtr<cIKWMessage>(KWCreateMessage(kMoveInSelfTick).get());
    server->PostToTarget(mpSelfTick.get(), static_cast<cIKWMessageTarget*>(this));
}

bool cVYRMyPellMoveInDialog::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kMoveInSelfTick)
    {
        // Once the dialog is gone nothing is left to update, so the tick ends with it.
        if (!GetWindow())
            return true;
        // Update first, then post again: the next post is what keeps the chain going.
        UpdateOkButton();
        _PostSelfTick();
    }
    return true;
}

// Accepts messages only from the dialog's own window object, so after Cancel has emptied mpDialog
// everything is refused. True is returned only for OK and Cancel, which close the dialog.
bool cVYRMyPellMoveInDialog::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (!msg || !window || window != mpDialog.get())
        return false;
    if (msg->type == kKWWinMsgNotify && msg->word1 == kKWMsgTextEditChanged)
    {
        UpdateOkButton();
        return false;
    }
    if (msg->type != kKWWinMsgNotify || msg->word1 != kKWWinBtnMsgClicked)
        return false;
    const auto id = static_cast<Uint32>(msg->word2);
    // Cancel and Confirm detach this handler from the window, so a reference is held until the
    // call is over.
    const cKWRefPtr<cVYRMyPellMoveInDialog> self(this);
    if (id == kVYRMoveInCancelID)
    {
        Cancel();
        return true;
    }
    if (id == kVYRMoveInOkID)
    {
        Confirm();
        return true;
    }
    _OnClick(id);
    return false;
}

void cVYRMyPellMoveInDialog::_OnClick(Uint32 id)
{
    cIKWWin* window = GetWindow();
    cKWKeyboardState* keys = window ? window->GetWinMgrContext() : nullptr;
    // Without a window or keyboard state, Ctrl counts as not held.
    const bool controlUp = !(keys && keys->IsKeyDown(kMoveInKeyControl));
    if (id >= kVYRMoveInPageRowID && id < kVYRMoveInPageRowID + kVYRMoveInPageRows)
    {
        // The row is relative to the first page listed: with mTopPage 2 the third row is page 4,
        // which asks for position 84. ShowGrid may move that back to fill the last page.
        mSelectedPage = mTopPage + (id - kVYRMoveInPageRowID);
        ShowGrid(mSelectedPage * kVYRMoveInPerPage);
    }
    else if (id == kVYRMoveInSortGenderID)
        SortByGender(controlUp);
    else if (id == kVYRMoveInSortNameID)
        SortByName(controlUp);
    else if (id == kVYRMoveInSortZodiacID)
        SortByZodiac(controlUp);
    else if (id == kVYRMoveInReloadID)
        _Reload();
    else if (id == kVYRMoveInNoticeCloseID)
    {
        cIKWWin* notice = _Find(kVYRMoveInNoticeID);
        // Ends the modal loop that _RunNotice is waiting in; hiding the notice alone would leave
        // that loop running.
        cIKWWinMgr* manager = notice ? notice->GetWinMgr() : nullptr;
        if (manager)
            manager->EndModal(notice, 0);
        MoveInShow(notice, false);
    }
    else if (id == kVYRMoveInPagesUpID)
    {
        if (mTopPage > 0)
            --mTopPage;
        RefreshPages();
    }
    else if (id == kVYRMoveInPagesDownID)
    {
        ++mTopPage;
        RefreshPages();
    }
    // Turns the id of a clicked cell into its place on the page, as SelectEntry expects.
    for (Uint32 i = 0; i < kVYRMoveInPerPage; ++i)
        if (id == kVYRMoveInGridTargets[i])
            SelectEntry(i);
}

// Reads the candidates, imports, and reads them again, so that the difference gives the number
// added. The notice appears only if the import succeeds.
void cVYRMyPellMoveInDialog::_Reload()
{
    if (!mpImporter)
        return;
    mEntries.clear();
    mpImporter->GetCandidates(mEntries);
    const auto before = static_cast<Uint32>(mEntries.size());
    Uint32 taken = 0;
    if (mpImporter->ImportPellsteadFamilies(taken))
    {
        mEntries.clear();
        mpImporter->GetCandidates(mEntries);
        cIKWLanguage* language = MoveInLanguage();
        const auto number = [language](Uint32 value)
        {
            cPXString text;
            // Falls back to plain digits when there is no language or it cannot format the number.
            if (!language || !language->FormatInteger(value, text))
                text.Sprintf("%u", value);
            return text;
        };
        // The smaller count is subtracted so the unsigned result cannot wrap: 30 before and 28
        // after give 0.
        const auto added =
            static_cast<Uint32>(mEntries.size()) - std::min<Uint32>(before, mEntries.size());
        for (const auto& [id, value] :
             {std::pair{kVYRMoveInNoticeTakenID, taken}, std::pair{kVYRMoveInNoticeAddedID, added}})
            if (cIKWWin* caption = _Find(id))
            {
                cPXString text(caption->GetCaption());
                if (VYRMoveInReplaceHash(text, number(value)))
                    caption->SetCaption(text);
            }
        _RunNotice(_Find(kVYRMoveInNoticeID));
    }
    // Needed whether or not the import succeeded, because mEntries was refilled either way; any
    // sort is dropped.
    mOrder = VYRMoveInIdentityOrder(static_cast<Uint32>(mEntries.size()));
    RefreshPages();
}

// Runs the notice as a second modal window inside the dialog's own loop, and returns once its
// close button has ended it.
void cVYRMyPellMoveInDialog::_RunNotice(cIKWWin* notice)
{
    if (!notice)
        return;
    notice->Show();
    cIKWWinMgr* manager = notice->GetWinMgr();
    // Held by reference across the modal run, so the pointer is still good for the IsWindow test
    // afterwards.
    cKWRefPtr<cIKWWin> focus(manager ? manager->GetFocus() : nullptr);
    cIVYRApp* app = VYRGetCachedApp();
    if (app)
        app->BeginModalWindow(notice, true);
    if (manager)
        manager->DoModal(notice);
    if (app)
        app->EndModalWindow(notice);
    if (focus && manager && manager->IsWindow(focus.get()))
        manager->SetFocus(focus.get());
}
