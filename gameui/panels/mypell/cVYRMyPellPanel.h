#pragma once

#include "framework/cIKWMessageTarget.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <array>
#include <vector>

class cIKWExemplar;
class cIKWMessage;
class cIKWWin;
class cIKWWinGen;
class cIVYRAdvice;
class cIVYRAdvisor;
class cIVYRMyPell;
class cIVYRMyPellAgentSimulator;
class IVYRWinAdviceList;

constexpr Uint32 kVYRMyPellSlotCount = 5;
constexpr Uint32 kVYRMyPellSlotStripID = 0x698894d3;
constexpr Uint32 kVYRMyPellOverviewPageID = 0xca1f1d9c;
constexpr Uint32 kVYRMyPellFirstAdvicePageID = 0xea1f1e4d;
constexpr Uint32 kVYRMyPellSecondAdvicePageID = 0xaa1f1ec5;
constexpr Uint32 kVYRMyPellThirdPageID = 0xea1f1e5e;
constexpr Uint32 kVYRMyPellInformationPageID = 0x6a61e29f;
constexpr Uint32 kVYRMyPellFourthPageID = 0xabbaa2d3;
// The advice list of each advice page.
constexpr Uint32 kVYRMyPellFirstAdviceListID = 0xaa1f1eb5;
constexpr Uint32 kVYRMyPellSecondAdviceListID = 0x6a1f1f4a;
constexpr Uint32 kVYRMyPellDetailFrameID = 0xea1f1e4e;
constexpr Uint32 kVYRMyPellAddControlID = 0xea1f1dba;
constexpr Uint32 kVYRMyPellSlotPictureID = 0x22220000;
constexpr Uint32 kVYRMyPellPortraitID = 0x22220055;
// The car and pedestrian choice: the panel's buttons and look pictures, and the dialog.
constexpr Uint32 kVYRMyPellCarButtonID = 0x2bbaaa68;
constexpr Uint32 kVYRMyPellCarPictureID = 0x2bbaaa69;
constexpr Uint32 kVYRMyPellPedestrianButtonID = 0xebbaaa70;
constexpr Uint32 kVYRMyPellPedestrianPictureID = 0x2bbaaa71;
constexpr Uint32 kVYRChoiceCarLayout = 0x4bf325e8;
constexpr Uint32 kVYRChoicePedestrianLayout = 0xabfaef15;
constexpr Uint32 kVYRChoiceDialogID = 0xcbf32603;
constexpr Uint32 kVYRChoiceNameCaptionID = 0xabf32693;
constexpr Uint32 kVYRChoiceItemButtonID = 0x34560000;
constexpr Uint32 kVYRChoiceItemPictureID = 0x23450000;
constexpr Uint32 kVYRChoiceFirstTabID = 0x2c201cb0;
constexpr Uint32 kVYRChoiceFirstPageButtonID = 0xcc07ea2d;
constexpr Uint32 kVYRChoicePreviousPageID = 0x6bfafa68;
constexpr Uint32 kVYRChoiceNextPageID = 0x6bfafa6e;
constexpr Uint32 kVYRChoiceOkID = 0x6bf326d1;
constexpr Uint32 kVYRChoiceCancelID = 0x2bf3269b;
constexpr Uint32 kVYRChoiceCloseID = 0xabf326da;
// The attached object of an item button: its automaton template.
constexpr Uint32 kVYRChoiceTemplateKey = 0x8c0855d4;
// The group of the look pictures, by the templates' picture instance.
constexpr Uint32 kVYRChoicePictureGroup = 0x4c06f888;

// Per-slot controls.
extern const Uint32 kVYRMyPellOccupiedFrames[kVYRMyPellSlotCount];
extern const Uint32 kVYRMyPellSelectButtons[kVYRMyPellSlotCount];
extern const Uint32 kVYRMyPellEmptyButtons[kVYRMyPellSlotCount];
extern const Uint32 kVYRMyPellSecondSelectButtons[kVYRMyPellSlotCount];
extern const Uint32 kVYRMyPellNameCaptions[kVYRMyPellSlotCount];

// The city view's MyPell panel: five slots of resident avatars with their names and portraits,
// the pages of the selected one and the move-in dialog for an empty one. The controller has no
// window of its own: every page and control is looked up under the panel window's parent.
class cVYRMyPellPanel final : public cIKWWinGenHandler, public cIKWMessageTarget
{
public:
    // One advice as the list window is to show it.
    struct sAdviceEntry
    {
        Uint32 pictureA = 0;
        Uint32 pictureB = 0;
        cPXString textA;
        cPXString textB;
        bool highlighted = false;
        cIVYRAdvice* advice = nullptr;
        Uint32 pictureC = 0;
    };

    explicit cVYRMyPellPanel(cIKWWinGen* panel);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    void Init();
    void Shutdown();
    void Show();
    void Hide();
    bool IsShown() const { return mbShown; }

    void RefreshSlots();
    void SelectSlot(Sint32 index, bool openPage, bool offerMoveIn);
    void ShowOverview();
    void ShowSlotPage(Uint32 index);
    void ShowAdvicePage(Uint32 which);
    void ShowInformationPage();
    void MoveOut();

    // Runs the car (or pedestrian) choice for the resident of the current slot.
    void OpenChoiceDialog(bool pedestrian);
    void FillChoiceList(cIKWWin* dialog);
    void SetLookPicture(Uint32 instance, bool pedestrian);
    Uint32 GetChoiceCount() const { return mItemCount; }
    Uint32 GetChoicePerPage() const { return mPerPage; }
    Sint32 GetChoicePage() const { return mPageIndex; }
    Uint32 GetChoiceFirstPageButton() const { return mFirstPageButton; }
    Uint32 GetChoiceSelected() const { return mSelectedItem; }
    Uint32 GetChoiceCategory() const { return mCategory; }
    cIKWExemplar* GetChosen() const { return mpChosen.get(); }

    void AppendAdvice(cIVYRAdvice* advice);
    void RemoveAdvice(cIVYRAdvice* advice);
    void LoadAdvice(cIVYRAdvisor* subject);
    void RebuildAdviceHtml();

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }
    bool DoMessage(cIKWMessage* message) override;

    cIVYRMyPell* GetSlot(Uint32 index) const;
    Uint32 GetCount() const { return mCount; }
    Uint32 GetCurrent() const { return mCurrent; }
    const std::vector<sAdviceEntry>& GetAdviceEntries() const { return mAdviceEntries; }
    IVYRWinAdviceList* GetAdviceList() const { return mpAdviceList.get(); }

private:
    ~cVYRMyPellPanel() override;
    cIKWWin* _Find(Uint32 id) const;
    void _ShowWindow(Uint32 id, bool on) const;
    void _ClearSlot(Uint32 index);
    void _OpenMoveIn(Uint32 index);
    void _SlotPicture(Uint32 id, cIVYRMyPell* pell);
    cIVYRMyPellAgentSimulator* _Agents();
    void _Register(bool on);
    void _SetCaption(Uint32 id, const cIKWString& text) const;
    void _SetNameCaptions(cIVYRMyPell* pell) const;
    bool _OnChoiceCommand(cIKWWin* dialog, Uint32 id);
    void _SwitchChoiceButtons(cIKWWin* dialog, Uint32 first, Uint32 count, Uint32 on) const;

    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWWinGen> mpPanel;
    std::array<cKWRefPtr<cIVYRMyPell>, kVYRMyPellSlotCount> mSlots;
    cKWRefPtr<cIVYRMyPellAgentSimulator> mpAgents;
    // The list window of the open advice page.
    cKWRefPtr<IVYRWinAdviceList> mpAdviceList;
    std::vector<cKWRefPtr<cIVYRAdvice>> mAdviceItems;
    std::vector<cKWRefPtr<cIVYRAdvice>> mAdviceSet;
    std::vector<sAdviceEntry> mAdviceEntries;
    Uint32 mCurrent = 0;
    Uint32 mCount = 0;
    Uint32 mPage = 1;
    Uint32 mAdvicePage = 0;
    bool mbShown = false;
    bool mbRegistered = false;
    // The choice dialog's state; the category and the last choice outlive a run.
    Uint32 mItemCount = 0;
    Uint32 mPerPage = 0;
    Sint32 mPageIndex = 0;
    Uint32 mFirstPageButton = 0;
    Uint32 mSelectedItem = 0;
    Uint32 mCategory = 0;
    bool mbPedestrianMode = false;
    cKWRefPtr<cIKWExemplar> mpChosen;
    cKWRefPtr<cIKWWinGen> mpChoiceDialog;
};
