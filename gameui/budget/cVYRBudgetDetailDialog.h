#pragma once

#include "simulation/cIVYRNeighborDeal.h"
#include "ui/window/cKWWinGenHandlerBase.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <array>
#include <vector>

class cIKWPropertyHolder;
class cIVYRNeighborDeal;
class cIKWWin;
class cIKWWinGen;
class cVYRDepartmentBudget;
class cVYRLineItem;

// Kinds of detail dialog; any other kind is the id of a budget group.
constexpr Uint32 kBudgetDetailOrdinances = 1;
constexpr Uint32 kBudgetDetailNeighborDeals = 2;

constexpr Uint32 kBudgetDetailDialogID = 0x423278f;
constexpr Uint32 kBudgetDetailContentPaneID = 0x423278e;
constexpr Uint32 kBudgetDetailNoticeID = 0x423278d;
constexpr Uint32 kBudgetDetailNoticePaneID = 0x423278f;
// The result a closing command ends the modal run with.
constexpr Uint32 kDialogResultClose = 0x42b7c353;
// The text group of the dialogs' own texts.
constexpr Uint32 kBudgetDetailTextGroup = 0x6a3ff01c;

// Controls of the department tables.
constexpr Uint32 kBudgetDetailTitleID = 0xabcde00;
constexpr Uint32 kBudgetDetailSliderID = 0xabcdf00;
constexpr Uint32 kBudgetDetailTickID = 0xabce200;
constexpr Uint32 kBudgetDetailBuildingSliderID = 0xabce400;
constexpr Uint32 kBudgetDetailSecondSliderID = 0xabce500;
constexpr Uint32 kBudgetDetailButtonID = 0xabce600;
constexpr Uint32 kBudgetDetailBuildingNameID = 0xabcde06;
constexpr Uint32 kBudgetDetailOkID = 0x67;
constexpr Uint32 kBudgetDetailCancelID = 0x6d;
constexpr Uint32 kBudgetDetailFirstUpID = 0x451;
constexpr Uint32 kBudgetDetailFirstDownID = 0x452;
constexpr Uint32 kBudgetDetailSecondUpID = 0x453;
constexpr Uint32 kBudgetDetailSecondDownID = 0x454;
constexpr Uint32 kBudgetDetailNoticeButtonID = 0x385;
constexpr Uint32 kBudgetDetailNoticeCloseID = 0xcc;
// The neighbour deals: the quantity combo boxes, the bitmaps before them, and the button that
// applies the chosen quantities.
constexpr Uint32 kBudgetDetailDealComboID = 0xabce100;
constexpr Uint32 kBudgetDetailDealBitmapID = 0xabce200;
constexpr Uint32 kBudgetDetailDealCommitID = 0xcf;

// Rows of a section visible at a time.
constexpr Uint32 kBudgetDetailVisibleRows = 9;

// The controller behind the budget window's detail dialogs: the department tables of a budget
// group and the nested table of one department's buildings. It is the generic window's handler,
// builds the content when the window initialises, turns the player's slider moves and clicks
// into funding changes, and forgets everything when the window shuts down.
class cVYRBudgetDetailDialog final : public cKWWinGenHandlerBase
{
public:
    cVYRBudgetDetailDialog();
    cVYRBudgetDetailDialog(const cVYRBudgetDetailDialog&) = delete;
    cVYRBudgetDetailDialog& operator=(const cVYRBudgetDetailDialog&) = delete;

    // At a count of 1 or less destroys the object.
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    // Makes the dialog window, with a reference for the caller; false without the window class.
    bool Create(cIKWWin** window, Uint32 kind, Uint32 annual, Uint32 subject);
    // Shows the made window over the parent, runs it modally and finishes the dialog, as the
    // budget window and the nested detail open one.
    static void RunDialog(cIKWWin* parent, Uint32 kind, Uint32 annual, Uint32 subject);
    // The shown dialog's frame: no title bar, and no fill or outline over its background.
    void _DropFrameFill(cIKWWin* window) const;
    // Lifts the hidden pause taken at opening and closes the window when there is one.
    bool _Finish();

    bool _OnWindowInit(cIKWWin* window);
    bool _OnWindowShutdown(cIKWWin* window);
    void _RestoreValues(cIKWWin* window);
    void _ShowNotice(cIKWWin* dialog, const cIKWString& title, const cIKWString& message);
    // The ordinance's name and description over its row, for its information button.
    void _ShowOrdinanceInfo(cIKWWin* window, Uint32 id);
    bool _OnCommand(cIKWWin* window, Uint32 id);
    void _OnSliderChanged(cIKWWin* window, Uint32 id);
    // True when the key closed the dialog.
    bool _OnKey(cIKWWin* window, Uint32 key, Uint32 modifiers);

    void _BuildOrdinancePanel(cIKWWin* window);
    void _RefreshOrdinancePanel(cIKWWin* window);
    // OK of the ordinances: only the ordinances whose box changed since opening.
    void _ApplyOrdinances();
    void _BuildDepartmentPanel(cIKWWin* window);
    bool _RefreshDepartmentPanel(cIKWWin* window);
    void _OpenDepartmentDetail(Uint32 departmentId);
    bool _BuildDepartmentDetailPanel(cIKWWin* window);
    void _RefreshDepartmentDetailPanel(cIKWWin* window, bool build);
    // The building's funding of the dialog's building kind, the second value of its second kind.
    bool _ApplyBuildingFunding(cIKWUnknown* building, bool second, Float32 percent);
    void _BuildNeighborDealPanel(cIKWWin* window);
    void _RefreshNeighborDealPanel(cIKWWin* window);
    // Applies the chosen quantities of the listed deals.
    void _CommitNeighborDeals();
    // A quantity chosen in the combo box: changes its row's deal and re-lays the panel.
    void _OnDealChoice(cIKWWin* window, Uint32 id);
    // Fills the combo box with the quantities the deal may take and selects its own; status 0
    // inactive, 1 active, 2 blocked by an active deal of the opposite type with the neighbour.
    static void _FillDealQuantityCombo(cIKWWin* window, Uint32 id, Uint32 type,
                                       cIVYRNeighborDeal* deal, Uint32 commodity, Uint32 status);
    // True when the text holds exactly one integer placeholder, of a short width at most, and
    // nothing else a format reads: a quantity text from the data is used as a format only then.
    static bool IsQuantityFormat(const char* text);
    // Stacks the background slices for the visible rows of both sections and sizes the dialog.
    void _SetPanelRows(cIKWWin* window, Uint32 firstRows, Uint32 secondRows);

    // The building kind a department's buildings are listed by, 0 for none.
    static Uint32 BuildingKindOf(Uint32 departmentId);
    // The tick's x for a maximum funding fraction; false when the fraction gives no tick.
    static bool TickX(Float32 maximum, Sint32& x);
    // The slider's upper end and value for the fractions, truncated, finite only.
    static Sint32 SliderPercent(Float64 fraction, Sint32 highest);

    cIKWWin* GetWindow() const { return mpWindow.get(); }
    cIKWWin* GetNoticeWindow() const { return mpNotice.get(); }
    cVYRBudgetDetailDialog* GetNestedDialog() const { return mpNested.get(); }
    Uint32 GetKind() const { return mKind; }
    Uint32 GetSubject() const { return mSubject; }
    bool IsBuilt() const { return mbBuilt; }
    bool HoldsPause() const { return mbPauseHeld; }
    Sint64 GetMultiplier() const { return mMultiplier; }
    Uint32 GetSectionCount(Uint32 section) const { return mSectionCount[section]; }
    Uint32 GetSectionOffset(Uint32 section) const { return mSectionOffset[section]; }
    Sint32 GetPanelWidth() const { return mPanelWidth; }
    Sint32 GetPanelHeight() const { return mPanelHeight; }
    Sint32 GetRowHeight() const { return mRowHeight; }
    size_t GetSliderTargetCount() const { return mSliderTargets.size(); }
    size_t GetRestoreCount() const { return mDepartments.size() + mBuildingValues.size(); }
    const cPXString& GetCaption(Uint32 index) const { return mCaptions[index]; }
    // The ordinance a check box 300 + n stands for, or kNoOrdinanceRow for a blank row.
    Uint32 GetOrdinanceRow(Uint32 n) const
    {
        return n < mRowIndices.size() ? mRowIndices[n] : kNoOrdinanceRow;
    }
    static constexpr Uint32 kNoOrdinanceRow = 0xffffffff;
    // The deal the combo box's row stands for, without a reference; null for another id.
    cIVYRNeighborDeal* GetDealOfRow(Uint32 comboId) const;
    size_t GetListedDealCount() const { return mListedDeals.size(); }

private:
    struct sSliderTarget
    {
        Uint32 sliderId;
        cKWRefPtr<cVYRDepartmentBudget> department;
    };
    struct sDepartmentFunding
    {
        Float32 funding;
        cKWRefPtr<cVYRDepartmentBudget> department;
    };
    struct sBuildingValue
    {
        cKWRefPtr<cIKWPropertyHolder> building;
        Float32 first;
        Float32 second;
    };

    struct sListedDeal
    {
        Uint32 type;
        cKWRefPtr<cIVYRNeighborDeal> deal;
    };
    struct sDealRow
    {
        Uint32 comboId;
        cKWRefPtr<cIVYRNeighborDeal> deal;
    };
    struct sActiveDeal
    {
        Uint32 cityId;
        Uint32 type;
    };

    ~cVYRBudgetDetailDialog() override;
    // Walks the listed deals in panel order, building the rows or rewriting them.
    void _WalkDeals(cIKWWin* window, bool build);
    Uint32 _DealStatus(Uint32 type, cIVYRNeighborDeal* deal) const;

    // Writes the visible rows, their sliders and the totals over every department.
    void _WalkDepartmentTable(cIKWWin* window);
    // A notice box in the dialog over the area, with its whole-box and close buttons.
    bool _OpenNotice(cIKWWin* dialog, const KWRect& area, const cIKWString& title,
                     const cIKWString& message, Uint32 wholeId, Uint32 closeId);
    void _RemoveNotice();
    bool _Close();
    void _Scroll(cIKWWin* window, Uint32 section, bool down);
    void _JumpToBuilding(cIKWWin* window, Uint32 id);
    void _AddBottomButtons(cIKWWin* window, Uint32 okId, Uint32 rightId = kBudgetDetailCancelID);
    void _AddScrollButtons(cIKWWin* window, bool first, bool second);
    void _SetText(cIKWWin* window, Uint32 id, const cIKWString& text, Uint32 fontStyle);
    void _SetMoney(cIKWWin* window, Uint32 id, Sint64 amount);
    static void _Show(cIKWWin* window, Uint32 id, bool shown);
    cIKWWin* _Pane() const;

    bool mbBuilt = false;
    bool mbPauseHeld = false;
    bool mbRefreshing = false;
    bool mbBackground = false;
    cKWRefPtr<cIKWWin> mpWindow;
    cKWRefPtr<cIKWWin> mpContentPane;
    cKWRefPtr<cIKWWin> mpNotice;
    cKWRefPtr<cIKWWin> mpNoticePane;
    cKWRefPtr<cVYRBudgetDetailDialog> mpNested;
    Uint32 mKind = 0;
    Uint32 mSubject = 0;
    Uint32 mAnnual = 0;
    std::vector<sSliderTarget> mSliderTargets;
    std::vector<sDepartmentFunding> mDepartments;
    std::vector<sBuildingValue> mBuildingValues;
    Sint32 mPanelHeight = 0;
    Sint32 mPanelWidth = 0;
    Sint32 mRowHeight = 0;
    std::array<Sint32, 2> mSectionRow{};
    Sint64 mMultiplier = 1;
    std::array<cPXString, 5> mCaptions;
    std::array<Uint32, 2> mSectionOffset{};
    std::array<Uint32, 2> mSectionCount{};
    Uint32 mBuildingKind = 0;
    Uint32 mSecondBuildingKind = 0;
    // The first text id of each visible row slot (name, amount, count follow), and the total
    // amount of each section, as the build made them for the refresh to rewrite.
    std::array<std::array<Uint32, kBudgetDetailVisibleRows>, 2> mSlotText{};
    std::array<Uint32, 2> mTotalText{};
    // The listed ordinances, their states {at opening, now} and whether each brings money in;
    // one row index per check box, blank rows included.
    std::vector<Uint32> mOrdinanceIds;
    std::vector<std::array<Uint8, 2>> mOrdinanceStates;
    std::vector<bool> mOrdinanceIncome;
    std::vector<Uint32> mRowIndices;
    // Row slots of each section made at opening.
    std::array<Uint32, 2> mSlots{};
    Uint32 mNextText = 0;
    std::vector<sListedDeal> mListedDeals;
    std::vector<sDealRow> mDealRows;
    std::vector<sActiveDeal> mActiveDeals;
    std::vector<cKWRefPtr<cIVYRNeighborDeal>> mDealBuffer;
    // The monthly amount of each deal type's active deals, by type less the first type.
    std::array<Sint64, 6> mGroupTotals{};
    Sint64 mRunningTotal = 0;
};
