#pragma once

#include "advisors/avatars/import/VYRFamilyFiles.h"
#include "framework/cIKWMessageTarget.h"
#include "gameui/panels/mypell/VYRMoveInOrder.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIKWMessage;
class cIKWWin;
class cIKWWinGen;
class cVYRMyPellFamilyImporter;

constexpr Uint32 kVYRMoveInLayout = 0x0a243d80;
constexpr Uint32 kVYRMoveInDialogID = 0x6a243d9e;
constexpr Uint32 kVYRMoveInNameFieldID = 0x8a243f1f;
constexpr Uint32 kVYRMoveInFreeTextFieldID = 0x8a243f6e;
constexpr Uint32 kVYRMoveInZodiacListID = 0xaa243f5e;
constexpr Uint32 kVYRMoveInGenderTextID = 0xea243f57;
constexpr Uint32 kVYRMoveInGridPictureID = 0x12340000;
constexpr Uint32 kVYRMoveInChosenPictureID = 0x12340015;
constexpr Uint32 kVYRMoveInPageRowID = 0x12345000;
constexpr Uint32 kVYRMoveInPageHighlightID = 0x12345100;
constexpr Uint32 kVYRMoveInPagesUpID = 0x2a243dfa;
constexpr Uint32 kVYRMoveInPagesDownID = 0xca243e04;
constexpr Uint32 kVYRMoveInSortGenderID = 0x0a243dda;
constexpr Uint32 kVYRMoveInSortNameID = 0x4a243df1;
constexpr Uint32 kVYRMoveInSortZodiacID = 0x4a243de9;
constexpr Uint32 kVYRMoveInReloadID = 0x2a243df9;
constexpr Uint32 kVYRMoveInNoticeID = 0x6a243d9f;
constexpr Uint32 kVYRMoveInNoticeTakenID = 0x8a9ff482;
constexpr Uint32 kVYRMoveInNoticeAddedID = 0x8a9ff484;
constexpr Uint32 kVYRMoveInNoticeCloseID = 0xea57da77;
constexpr Uint32 kVYRMoveInOkID = 0xca243e0c;
constexpr Uint32 kVYRMoveInCancelID = 0x0a243dd1;
// The click target of each grid position.
extern const Uint32 kVYRMoveInGridTargets[kVYRMoveInPerPage];

// The modal dialog in which the player picks a resident to move into an empty slot of the MyPell
// panel: the residents the family importer collects, 21 a page, sortable; OK moves the chosen
// one in through the city's MyPell agent simulator.
class cVYRMyPellMoveInDialog final : public cIKWWinGenHandler, public cIKWMessageTarget
{
public:
    explicit cVYRMyPellMoveInDialog(Uint8 slot);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Builds the dialog under `parent` and runs it modally until OK or Cancel.
    void Run(cIKWWin* parent);
    // Loads the dialog and its residents without running it (Run does this first).
    bool Open(cIKWWin* parent);
    void Close();

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }
    bool DoMessage(cIKWMessage* message) override;

    void ShowGrid(Uint32 start);
    void SelectEntry(Uint32 position);
    void RefreshPages();
    void SortByGender(bool controlUp);
    void SortByName(bool controlUp);
    void SortByZodiac(bool controlUp);
    void UpdateOkButton();
    void Confirm();
    void Cancel();

    cIKWWin* GetWindow() const;
    const tVYRMoveInOrder& GetOrder() const { return mOrder; }
    Uint32 GetPageStart() const { return mPageStart; }
    Uint32 GetSelectedEntry() const { return mSelectedEntry; }
    const std::vector<cVYRMyPellCandidate>& GetEntries() const { return mEntries; }

private:
    ~cVYRMyPellMoveInDialog() override;
    cIKWWin* _Find(Uint32 id) const;
    void _SetPicture(Uint32 id, const cVYRMyPellCandidate& entry);
    void _PostSelfTick();
    void _OnClick(Uint32 id);
    void _Reload();
    void _RunNotice(cIKWWin* notice);

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWWinGen> mpDialog;
    tVYRMoveInOrder mOrder;
    Uint32 mSelectedEntry = 0;
    bool mbGender = true;
    Uint32 mPictureId = 0;
    bool mbModal = false;
    cPXString mPictureFile;
    Uint8 mZodiac = 0;
    Uint32 mPageStart = 0;
    Uint32 mTopPage = 0;
    Uint32 mSelectedPage = 0;
    cKWRefPtr<cVYRMyPellFamilyImporter> mpImporter;
    std::vector<cVYRMyPellCandidate> mEntries;
    Uint8 mSlot = 0;
    cKWRefPtr<cIKWMessage> mpSelfTick;
};
