/*
 * Finds the tips among the exemplars and shows them one at a time as a page in a window loaded
 * from a layout. Show makes the panel the window's message handler; the attach message then fills
 * the window, and button clicks step through the tips or close it. The flags below outlast each
 * panel and answer for the whole run, while the preferences carry the last tip from one panel to
 * the next.
 */
#include "web/dialogs/cVYRTipsPanel.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"
#include "web/dialogs/VYRModalDialogs.h"
#include "web/window/cIKWHTMLWindow.h"

#include <algorithm>
#include <iterator>

namespace
{

// For the whole run: the window was filled once, and what the search for tips found.
bool sTipsShown = false;
bool sTipsExist = false;
// Tells a search that found nothing from one not made yet, so HasTips does not load the exemplars
// again on every call.
bool sTipsProbed = false;

bool IsTip(cIKWPersistResourceManager* resources, const cKWPersistResourceKey& key)
{
    cKWRefPtr<cIKWExemplar> exemplar;
    // The key's type does not tell a tip from another exemplar, so each candidate is loaded and
    // its kind read; one that fails to load or lacks the property is no tip.
    if (!resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) || !exemplar)
        return false;
    Uint32 kind = 0;
    return GetPropertyUint32(exemplar->GetPropertySet(), kVYRTipKindProperty, kind) &&
           kind == kVYRTipKind;
}

// The tips in the order the resource manager lists them; with stopAtFirst, the first one only.
std::vector<cKWPersistResourceKey> FindTips(bool stopAtFirst)
{
    std::vector<cKWPersistResourceKey> tips;
    cKWPersistResourceManagerPtr resources;
    if (!resources)
        return tips;
    cKWRefPtr<cIKWResourceKeyList> keys;
    resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType);
    if (!keys)
        return tips;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        if (!key || !IsTip(resources.get(), *key))
            continue;
        // A key two segments hold is one tip.
        if (std::find(tips.begin(), tips.end(), *key) == tips.end())
            tips.push_back(*key);
        // Reached only once a tip is in the list, since the others continue above; HasTips thus
        // loads nothing past the first tip.
        if (stopAtFirst)
            break;
    }
    return tips;
}

cVYRPreferences* TipsPreferences()
{
    cIVYRApp* app = VYRGetCachedApp();
    return app ? app->GetPreferences() : nullptr;
}

} // namespace

bool cVYRTipsPanel::WasShown()
{
    return sTipsShown;
}

void cVYRTipsPanel::ResetForNewRun()
{
    sTipsShown = false;
    sTipsExist = false;
    sTipsProbed = false;
}

bool cVYRTipsPanel::HasTips()
{
    if (sTipsExist)
        return true;
    if (sTipsProbed)
        return false;
    sTipsProbed = true;
    sTipsExist = !FindTips(true).empty();
    return sTipsExist;
}

bool cVYRTipsPanel::Show(cVYRTipsPanel** out)
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (!main || main->FindWindowByID(kVYRTipsWindowID))
        return false;
    cKWRefPtr<cIKWWinGen> window;
    if (!LoadWindowFromLayout(cKWPersistResourceKey(0, kVYRDialogLayoutGroup, kVYRTipsLayout), main,
                              kVYRTipsWindowID, kKWWinGenIID, window.AsPPVoid()) ||
        !window || !window->GetWindow())
        return false;
    const cKWRefPtr<cVYRTipsPanel> panel(new cVYRTipsPanel());
    // Has to come before SetMsgHandler: HandleMsg refuses messages while mpWindow is empty, so the
    // attach message would be lost and the window would stay unfilled.
    panel->mpWindow = window;
    window->GetWindow()->BringToFront();
    window->GetWindow()->SetFlag(kKWWinFlagSortable, false);
    // The window tells the new handler it is attached, which fills it.
    window->SetMsgHandler(panel.get());
    if (out)
    {
        *out = panel.get();
        // The local reference ends with this function, so the caller's pointer needs a count of
        // its own.
        panel->AddRef();
    }
    return true;
}

cIKWWin* cVYRTipsPanel::GetWindow() const
{
    return mpWindow ? mpWindow->GetWindow() : nullptr;
}

bool cVYRTipsPanel::HandleMsg(cIKWWinGen* source, KWWinMsg* msg)
{
    // Refuses messages from other windows, and everything that arrives after Close has reset
    // mpWindow.
    if (!source || !msg || !mpWindow || source->GetWindow() != GetWindow())
        return false;
    if (msg->type == kKWWinGenMsgAttached)
    {
        _Fill();
        return true;
    }
    if (msg->type == kKWWinGenMsgDetached)
        return true;
    if (msg->type != kKWWinMsgNotify || Uint32(msg->word1) != kKWWinBtnMsgClicked)
        return false;
    const auto id = Uint32(msg->word2);
    if (id == kVYRTipsNextID || id == kVYRTipsPreviousID)
    {
        _Step(id == kVYRTipsNextID);
        return true;
    }
    if (std::find(std::begin(kVYRTipsCloseIDs), std::end(kVYRTipsCloseIDs), id) !=
        std::end(kVYRTipsCloseIDs))
    {
        Close();
        return true;
    }
    return false;
}

void cVYRTipsPanel::_Fill()
{
    // Set even when no page or tip turns up below: it records the filling, not a tip on view.
    sTipsShown = true;
    cIKWWin* window = GetWindow();
    cIKWWin* place = nullptr;
    // The callback captures nothing, so the child it finds travels out through the context
    // pointer, the address of place. place stays null when no child has the id.
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            auto* found = static_cast<cIKWWin**>(context);
            if (static_cast<cIKWWin*>(child)->GetID() != kVYRTipsPagePlaceID)
                return true;
            *found = static_cast<cIKWWin*>(child);
            return false;
        },
        &place);
    cIKWCOM* com = KWGetCOM();
    // The page is made once and kept if the window is filled again. Without a place for it mpPage
    // stays empty, and _ShowTip returns early.
    if (place && !mpPage && com &&
        com->GetClassObject(kKWHTMLWindowCID, kKWHTMLWindowIID, mpPage.AsPPVoid()) && mpPage)
    {
        cIKWWin* page = mpPage->GetWindow();
        page->SetArea(place->GetLeft(), place->GetTop(), place->GetRight(), place->GetBottom());
        mpPage->ClearOption(kKWHTMLOptionFrame | kKWHTMLOptionHorizontalBar |
                            kKWHTMLOptionVerticalBar);
        window->AddChild(page);
    }
    _CollectTips();
    if (mTips.empty())
        return;
    const cVYRPreferences* preferences = TipsPreferences();
    const Uint32 last = preferences ? preferences->GetLastTipInstance() : 0;
    // Only the instance of the last tip is stored, so only that is compared. The index is put on
    // this tip and the step below moves on from it: with five tips and the last one at index 1,
    // the tip at index 2 is shown; from index 4 it goes round to 0.
    const auto shown =
        std::find_if(mTips.begin(), mTips.end(),
                     [last](const cKWPersistResourceKey& key) { return key.instance == last; });
    if (shown != mTips.end())
        mIndex = Uint32(shown - mTips.begin());
    _Step(true);
}

void cVYRTipsPanel::_CollectTips()
{
    mTips = FindTips(false);
    // Spares HasTips its own search from now on; an empty result leaves the flag as it was.
    if (!mTips.empty())
        sTipsExist = true;
    // A new list can be shorter than the one the index was chosen in.
    if (mIndex >= mTips.size())
        mIndex = 0;
}

void cVYRTipsPanel::_Step(bool forward)
{
    if (mTips.empty())
        return;
    const auto count = Uint32(mTips.size());
    // Adding count first keeps the unsigned index from wrapping: with five tips, back from 0 gives
    // (0 + 5 - 1) % 5 = 4, while 0 - 1 would become 4294967295, whose remainder is 0. The empty
    // list is refused above, as it would divide by zero.
    mIndex = forward ? (mIndex + 1) % count : (mIndex + count - 1) % count;
    _ShowTip();
}

void cVYRTipsPanel::_ShowTip()
{
    cKWPersistResourceManagerPtr resources;
    if (!resources || !mpPage || mIndex >= mTips.size())
        return;
    const cKWPersistResourceKey& key = mTips[mIndex];
    cKWRefPtr<cIKWExemplar> exemplar;
    cKWPersistResourceKey textKey;
    // If the exemplar or its text key is missing, no text is loaded and the page keeps what it
    // had.
    if (!resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) || !exemplar ||
        !GetPropertyResourceKey(exemplar->GetPropertySet(), kVYRTipTextProperty, textKey))
        return;
    const cVYRLocalizedString text(textKey, false);
    cPXString address;
    // Built from the tip's own key, not from the text's, with each part as eight hex digits: an
    // instance of 0x1f reads 0x0000001f.
    address.Sprintf("vyr://0x%08x_0x%08x_0x%08x.html", key.type, key.group, key.instance);
    mpPage->LoadText(text, address);
}

void cVYRTipsPanel::Close()
{
    // Taking the handler off and the window down can drop the other references to this panel;
    // without this one the resets at the end could touch a deleted object.
    const cKWRefPtr<cVYRTipsPanel> self(this);
    cIKWWin* window = GetWindow();
    if (!window)
        return;
    cIVYRApp* app = VYRGetCachedApp();
    if (cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr)
    {
        {
            // Covers the writes alone; the block ends before SavePreferences is called.
            cPXCriticalSectionLock lock(app->GetPreferencesLock());
            cKWRefPtr<cIKWWinBtn> check;
            if (window->FindWindowByIDAs(kVYRTipsCheckButtonID, kKWWinBtnIID, check.AsPPVoid()) &&
                check)
                preferences->SetTipsCheckButton(check->IsChecked());
            // Fails only when there are no tips, and the tip stored before then stays.
            if (mIndex < mTips.size())
                preferences->SetLastTipInstance(mTips[mIndex].instance);
        }
        // Kept at once: a game ended from the city saves no preferences of its own.
        app->SavePreferences();
    }
    const cKWRefPtr<cIKWWinGen> held(mpWindow);
    // Comes before the window is taken down, so that messages sent meanwhile no longer reach this
    // panel.
    held->SetMsgHandler(nullptr);
    if (cIKWWinMgr* manager = window->GetWinMgr())
    {
        if (window->GetFlag(kKWWinFlagModal))
            manager->EndModal(window, 1);
        else
            manager->DestroyWindow(window);
    }
    mpWindow.Reset();
    mpPage.Reset();
}
