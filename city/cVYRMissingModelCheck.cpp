/*
 * Checks a freshly loaded city for occupants whose model resource is missing and shows the player
 * their ids in a modal dialog. Init registers for the message that ends city initialisation and
 * sets up a filter with its own key selector; DoMessage then starts the check. The check points
 * the filter at the current view, gathers the ids of the accepted occupants into a set, and opens
 * the dialog if there are some and popups are enabled. A small message filter on the dialog turns
 * the OK click into the modal result. Shutdown undoes Init, and the destructor calls it too.
 */
#include "city/cVYRMissingModelCheck.h"

#include "app/VYRAppMessages.h"
#include "app/VYRGameHelpers.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRMissingModelFilter.h"
#include "city/cVYROccupantModelManager.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstdio>

namespace
{

const cKWPersistResourceKey kMissingModelLayout{0, 0x96a006b0, 0xea89b6c3};
constexpr Uint32 kMissingModelDialogID = 0x2a5cfb2c;
constexpr Uint32 kMissingModelListID = 0x6a89fb3a;
constexpr Uint32 kMissingModelOkID = 0xaa89faf5;
constexpr Uint32 kMissingModelTextGroup = 0x6a231eaa;
constexpr Uint32 kMissingModelTextInstance = 0x6a89c0d9;

// Takes the dialog's button clicks: its OK button ends the modal run with its id.
class cMissingModelHook final : public cIKWWinMsgFilter
{
public:
    // Answers to its own interface and to the unknown one with the same pointer, adding a
    // reference that the caller has to release.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWWinMsgFilterIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWWinMsgFilter*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    // The count starts at 0, so the first holder brings it to 1. A release at 1 or below deletes
    // the hook.
    Uint32 Release() override
    {
        if (mRefCount > 1)
            return --mRefCount;
        delete this;
        return 0;
    }
    // Messages from other windows, and anything but a button click, are passed on by returning
    // false. Every click in the dialog is consumed, but a button other than OK leaves the modal
    // run going.
    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override
    {
        if (!window || window->GetID() != kMissingModelDialogID || msg.type != kKWWinMsgNotify ||
            msg.word1 != kKWWinBtnMsgClicked)
            return false;
        if (msg.word2 == kMissingModelOkID)
            if (cIKWWinMgr* manager = KWGetCachedWinManager())
                manager->EndModal(window, static_cast<Sint32>(kMissingModelOkID));
        return true;
    }

private:
    Uint32 mRefCount = 0;
};

} // namespace

cVYRMissingModelCheck::cVYRMissingModelCheck() = default;

// An object destroyed without an explicit Shutdown still unregisters from the message server here;
// after one, the call does nothing.
cVYRMissingModelCheck::~cVYRMissingModelCheck()
{
    Shutdown();
}

bool cVYRMissingModelCheck::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWMessageTargetIID)
        return cKWRefCount::QueryInterface(iid, out);
    *out = static_cast<cIKWMessageTarget*>(this);
    AddRef();
    return true;
}

// A second call returns at once, so neither the registration nor the filter is doubled.
bool cVYRMissingModelCheck::Init()
{
    if (mbInitialized)
        return true;
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        messages->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessagePostCityInitComplete);
    mpFilter = new cVYRMissingModelFilter();
    // A manager that is never started selects as the city's does: the selection reads only
    // the occupant and the program-wide detail level.
    mpFilter->SetKeySelector(new cVYROccupantModelManager());
    mbInitialized = true;
    return true;
}

// The flag drops first, so repeated calls, including the destructor's, end at the test above it.
// Dropping the filter makes later collections return false until Init runs again.
bool cVYRMissingModelCheck::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    mpFilter.Reset();
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        messages->RemoveTarget(static_cast<cIKWMessageTarget*>(this),
                               kVYRMessagePostCityInitComplete);
    return true;
}

// Returns true for every message, including null and other types, which are ignored.
bool cVYRMissingModelCheck::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kVYRMessagePostCityInitComplete)
        CheckMissingModels();
    return true;
}

// True means that the check ran, not that all models were found: an empty set, disabled popups and
// a dialog that failed to open all give true.
bool cVYRMissingModelCheck::CheckMissingModels()
{
    std::unordered_set<Uint32> ids;
    if (!CollectMissingModels(
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager), ids))
        return false;
    if (!ids.empty() && IsPopupModalDialogsEnabled())
        RunMissingModelDialog(ids);
    return true;
}

// The order matters: the hook is attached and the list filled before DoModal, which returns only
// when the run ends, and the hook comes off before the window is destroyed.
bool cVYRMissingModelCheck::RunMissingModelDialog(const std::unordered_set<Uint32>& ids)
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cKWRefPtr<cIKWWin> window;
    // Attach takes over the reference that comes with the new window instead of adding another.
    window.Attach(CreateWindowFromLayout(kMissingModelLayout,
                                         manager ? manager->GetMainWindow() : nullptr,
                                         kMissingModelDialogID));
    if (!window)
        return false;
    cKWRefPtr<cMissingModelHook> hook(new cMissingModelHook());
    window->AddMsgFilter(hook.get());
    cKWRefPtr<cIKWWinGen> generic;
    if (window->QueryInterface(kKWWinGenIID, generic.AsPPVoid()))
        generic->SetMsgHandler(nullptr);
    cKWRefPtr<cIKWWinListBox> list;
    // A layout without the list control still gets its dialog, just without lines.
    if (window->FindWindowByIDAs(kMissingModelListID, kKWWinListBoxIID, list.AsPPVoid()) && list)
    {
        cPXString label;
        cVYRLocalizedString::Load(label, kMissingModelTextGroup, kMissingModelTextInstance, nullptr);
        // Lines follow the set's iteration order, which is unspecified, so the ids are not sorted.
        for (Uint32 id : ids)
        {
            char line[512];
            // The id is shown as a signed decimal: 0x1000 reads 4096, and an id of 0x80000000 or
            // more reads as a negative number. A label too long for the buffer is cut off.
            std::snprintf(line, sizeof(line), "%s %d", label.ToChar(), static_cast<int>(id));
            list->InsertLine(cPXString(line), -2, 0);
        }
    }
    // Without a window manager nothing can run modally, so the failure result stands in and the
    // method returns false.
    const Sint32 result = manager ? manager->DoModal(window.get()) : kKWModalResultFailed;
    window->RemoveMsgFilter(hook.get());
    if (manager)
        manager->DestroyWindow(window.get());
    return result == static_cast<Sint32>(kMissingModelOkID);
}

// The set is emptied before the tests, so a false return never leaves ids from an earlier check in
// it.
bool cVYRMissingModelCheck::CollectMissingModels(cIVYROccupantManager* occupants,
                                                 std::unordered_set<Uint32>& ids)
{
    ids.clear();
    if (!occupants || !mpFilter)
        return false;
    // Zoom is clamped to 0 to 4 and rotation wrapped to 0 to 3, so a rotation of 5 becomes 1.
    // Without a view the filter keeps the zoom and rotation it last had.
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform())
        mpFilter->SetZoomAndRotation(static_cast<Uint32>(std::clamp(view->zoomIndex, 0, 4)),
                                     static_cast<Uint32>(view->rotation & 3));
    cVYROccupantRefList list;
    occupants->GetOccupantsInBuckets(list, nullptr, nullptr, mpFilter, 0xFFFFFFFF);
    for (const cKWRefPtr<cIVYROccupant>& occupant : list)
    {
        Uint32 id = 0;
        // Occupants that share a model collapse into one entry: three with the same missing id add
        // one line to the dialog.
        if (GetPropertyUint32(occupant->GetPropertyHolder(),
                              cVYRMissingModelFilter::kModelIdProperty, id))
            ids.insert(id);
    }
    occupants->ReleaseOccupantList(list);
    return true;
}

// Takes effect only between Init and Shutdown, while the filter exists. Init installs its own
// selector, so a replacement has to be set after it.
void cVYRMissingModelCheck::SetKeySelector(cIVYRModelKeySelector* selector)
{
    if (mpFilter)
        mpFilter->SetKeySelector(selector);
}
