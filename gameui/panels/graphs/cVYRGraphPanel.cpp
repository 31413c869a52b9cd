/*
 * Shows the city's recorded history as charts on a panel with two pages, one listing the graphs
 * and one holding the chart. Init finds the pages and must run first, because LoadGraph does
 * nothing without a graph page. LoadGraph reads a definition, builds the matching chart window and
 * its series, and ends in Refresh, which takes the values from the history warehouse and scales
 * the value axis. Refresh runs again on each new month, change of time range or check box click.
 * Hiding the panel drops the chart, and showing it builds the chart anew.
 */
#include "gameui/panels/graphs/cVYRGraphPanel.h"

#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/panels/graphs/cVYRGraphLineWindow.h"
#include "gameui/panels/mypell/VYRMyPellPictures.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/charts/KWChartSupport.h"
#include "ui/charts/KWWinBarGraph.h"
#include "ui/charts/KWWinXYGraph.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "util/cPXDate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>

namespace
{
constexpr Uint32 kGraphTextGroup = 0x6a231eaa;
constexpr Uint32 kGraphEndLabelText = 0x8a5d420d;

constexpr Uint32 kGraphKindProperty = 0xaa4c0d1b;
constexpr Uint32 kGraphTitleProperty = 0x8a416a99;
constexpr Uint32 kGraphNameProperty = 0x20;
constexpr Uint32 kGraphHistoryProperty = 0x6a4aee40;
constexpr Uint32 kGraphSecondHistoryProperty = 0x6a4aee5f;
constexpr Uint32 kGraphOperationProperty = 0x6a4aee68;
constexpr Uint32 kGraphSeriesNameProperty = 0x6a4aeedc;
constexpr Uint32 kGraphColourProperty = 0x6a4aeedf;
constexpr Uint32 kGraphScaleProperty = 0x6a4aeee2;
constexpr Uint32 kGraphGroupProperty = 0x6a4aeee3;
constexpr Uint32 kGraphGroupFirstColourProperty = 0x6a4aeee4;
constexpr Uint32 kGraphGroupSecondColourProperty = 0x6a4aeee5;
constexpr Uint32 kGraphFixedMaxProperty = 0x6a4aeded;
constexpr Uint32 kGraphFixedMinProperty = 0xea4aedc6;
constexpr Uint32 kGraphFixedStepProperty = 0x6a4aedef;

constexpr Uint32 kGraphLineKind = 1;
constexpr Uint32 kGraphBarKind = 2;
constexpr Uint32 kGraphThirdKind = 3;
// Groups are the bar chart's series. A bar whose group number is 16 or more is not drawn.
constexpr Uint32 kGraphMaxGroups = 16;
// Both the creation of check boxes and the click handler use this limit of 32 ids, so it has to
// stay the same for both.
constexpr Uint32 kGraphCheckBoxLimit = 0x20;
// This operation belongs to bar graphs. GraphCombine does not know it and would return the first
// value unchanged.
constexpr Uint32 kGraphLogBars = 5;

constexpr Uint32 kGraphTitleStyle = 0xe9c86b5f;
constexpr Uint32 kGraphAxisStyle = 0xe9c86b6e;
constexpr Uint32 kGraphLegendStyle = 0xe9c86b5e;
constexpr Uint32 kGraphTextColour = 0x3f4967;
constexpr Uint32 kGraphCheckBoxPictureGroup = 0x46a006b0;
constexpr Uint32 kGraphCheckBoxPicture = 0x14416245;
constexpr Uint32 kGraphFirstGroupColour = 0xaabbc3;
constexpr Uint32 kGraphSecondGroupColour = 0x677176;

// Three bytes of the array from the index on, when all three are there.
bool GraphColour(const std::vector<Uint8>& bytes, size_t index, Uint32& out)
{
    // The first test keeps the subtraction from wrapping below zero. With 5 bytes and index 3 only
    // 2 are left, so the result is false and the caller's default colour stays.
    if (index > bytes.size() || bytes.size() - index < 3)
        return false;
    // The bytes 0x12, 0x34, 0x56 become 0x123456.
    out = Uint32(bytes[index]) << 16 | Uint32(bytes[index + 1]) << 8 | bytes[index + 2];
    return true;
}

cIKWFont* GraphStyle(Uint32 id)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    return builder ? builder->GetFontStyle(id) : nullptr;
}

cPXString GraphText(Uint32 instance)
{
    cPXString text;
    VYRLoadLocalizedText(text, kGraphTextGroup, instance);
    return text;
}

// The combination of a line series' two values.
float GraphCombine(Uint32 operation, float first, float second)
{
    switch (operation)
    {
        case 1:
            return first + second;
        case 2:
            return first - second;
        case 3:
            return first * second;
        case 4:
            // A divisor at or near zero gives 0, so no infinite value reaches the chart.
            return std::fabs(second) > 1e-7f ? first / second : 0.0f;
        default:
            return first;
    }
}

// A definition's arrays may be shorter than its list of histories; the missing entries take the
// fallback.
template <typename T>
T GraphAt(const std::vector<T>& values, size_t index, T fallback)
{
    return index < values.size() ? values[index] : fallback;
}

// The largest negative float marks a maximum that was never set, and the largest positive one does
// the same for a minimum. An empty chart reports the same two values as its extremes.
bool GraphMaxSet(float value)
{
    return value != -FLT_MAX;
}

bool GraphMinSet(float value)
{
    return value != FLT_MAX;
}
} // namespace

// Each row gives the number of points, the days per point and the text of the range. The first row
// spans 12 x 30 = 360 days, the last 100 x 1825 = 182500 days.
const cVYRGraphPanel::sTimeRange cVYRGraphPanel::kTimeRanges[kTimeRangeCount] = {
    {12, 30, 0x2a5d4165},   {60, 30, 0xca5d417f},   {120, 30, 0xca5d4184},
    {100, 182, 0x8a5d4189}, {100, 365, 0x8a5d418e}, {100, 1825, 0x2a5d4194},
};

cVYRGraphPanel::cVYRGraphPanel(cIKWWin* panel)
    : mPanel(panel), mFixedMax(-FLT_MAX), mFixedMin(FLT_MAX)
{
}

cVYRGraphPanel::~cVYRGraphPanel()
{
    Shutdown();
    mSeries.clear();
    mSeriesVisible.clear();
    mChart.Reset();
    mPanel.Reset();
}

bool cVYRGraphPanel::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The class has two interface bases at different addresses, so each id needs the cast to its
    // own base. Storing plain this would hand out a wrong pointer.
    if (iid == kKWUnknownIID || iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(this);
    else
        return false;
    // The caller receives a counted reference and has to release it.
    AddRef();
    return true;
}

// Giving up the last reference deletes the object, so that path returns a constant and touches no
// member afterwards.
Uint32 cVYRGraphPanel::Release()
{
    if (mRefCount <= 1)
    {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVYRGraphPanel::_ShowWindow(cIKWWin* window, bool on) const
{
    if (window)
        on ? window->Show() : window->Hide();
}

void cVYRGraphPanel::_SetListener(cIKWWin* window, bool on)
{
    cKWRefPtr<cIKWWinGen> gen;
    if (window && window->QueryInterface(kKWWinGenIID, gen.AsPPVoid()) && gen)
    {
        // Switching off clears the handler only while it is still this panel, so a handler
        // installed by someone else is left in place.
        if (on)
            gen->SetMsgHandler(this);
        else if (gen->GetMsgHandler() == this)
            gen->SetMsgHandler(nullptr);
    }
}

// Lookup, listeners and message registration happen once. The notify targets below the guarded
// block are set again on every call.
bool cVYRGraphPanel::Init()
{
    cIKWWin* panel = mPanel.get();
    if (!mInitialised)
    {
        // The two pages are siblings of the panel, so they are looked for in its parent.
        if (cIKWWin* parent = panel ? panel->GetParent() : nullptr)
        {
            cIKWWin* list = parent->GetChildByID(kVYRGraphListPageID);
            if (list != mListPage.get())
                mListPage = list;
            cIKWWin* page = parent->GetChildByID(kVYRGraphPageID);
            if (page != mGraphPage.get())
                mGraphPage = page;
        }
        // Comes after the page lookup, because it writes the range label on the graph page. There
        // is no chart to refresh yet.
        SetTimeRange(0);
        _ShowWindow(mListPage.get(), false);
        _ShowWindow(mGraphPage.get(), false);
        for (cIKWWin* window : {panel, mListPage.get(), mGraphPage.get()})
            _SetListener(window, true);
        for (cIKWWin* window : {panel, mListPage.get(), mGraphPage.get()})
            if (window)
                window->SetFlag(kKWWinFlagSortable, false);
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
            server->AddTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageZurNewMonth);
        mInitialised = true;
    }
    // Buttons on the pages report to the panel window, where this object is the handler. HandleMsg
    // then sees every click in one place.
    const auto notify = [panel](cIKWWin* page, Uint32 id)
    {
        if (cIKWWin* button = page ? page->FindWindowByID(id) : nullptr)
            button->SetNotifyTarget(panel);
    };
    notify(mListPage.get(), kVYRGraphToGraphPageButtonID);
    notify(mGraphPage.get(), kVYRGraphToListPageButtonID);
    notify(mListPage.get(), kVYRGraphSwapPageButtonID);
    notify(mGraphPage.get(), kVYRGraphSwapPageButtonID);
    // The callback captures nothing and gets the panel through the user pointer. Asking for
    // kKWWinIID is what makes the cast of the child valid.
    if (cIKWWin* group = panel ? panel->GetChildByID(kVYRGraphControlGroupID) : nullptr)
        group->EnumChildren(
            kKWWinIID,
            [](cIKWWin*, Uint32, void* child, void* target)
            {
                static_cast<cIKWWin*>(child)->SetNotifyTarget(static_cast<cIKWWin*>(target));
                return true;
            },
            panel);
    return true;
}

bool cVYRGraphPanel::Shutdown()
{
    if (!mInitialised)
        return true;
    const cKWRefPtr<cVYRGraphPanel> self(this);
    mInitialised = false;
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->RemoveTarget(static_cast<cIKWMessageTarget*>(this), kVYRMessageZurNewMonth);
    // Must run while the graph page is still held, since the page destroys the chart as its child.
    _DropChart();
    for (cIKWWin* window : {mPanel.get(), mListPage.get(), mGraphPage.get()})
        _SetListener(window, false);
    mListPage.Reset();
    mGraphPage.Reset();
    return true;
}

// Clears the buttons of mGraphId before checking the new ones. Callers must therefore call it
// before they change mGraphId, or the old buttons stay lit. If both ids are equal, the order
// leaves the buttons checked.
void cVYRGraphPanel::HighlightGraph(Uint32 newId)
{
    const auto set = [this](Uint32 id, bool on)
    {
        cKWRefPtr<cIKWWinBtn> button;
        if (mPanel && mPanel->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()) && button)
            button->SetChecked(on);
    };
    set(kVYRGraphButtonID + mGraphId, false);
    set(kVYRGraphSecondButtonID + mGraphId, false);
    set(kVYRGraphButtonID + newId, true);
    set(kVYRGraphSecondButtonID + newId, true);
}

void cVYRGraphPanel::Show()
{
    LoadGraph(mGraphId);
    HighlightGraph(mGraphId);
    mShown = true;
    _ShowWindow(mPanel.get(), true);
    // Brings back the page that was in use last, as recorded by ShowPage.
    _ShowWindow(mOnGraphPage ? mGraphPage.get() : mListPage.get(), true);
}

void cVYRGraphPanel::Hide()
{
    if (!mPanel)
        return;
    // Drops the chart but leaves mGraphId alone, so the next Show loads the same graph. The suffix
    // u picks the overload for ids; a plain 0 could also be a null definition pointer.
    LoadGraph(0u);
    mPanel->Hide();
    mShown = false;
    _ShowWindow(mGraphPage.get(), false);
    _ShowWindow(mListPage.get(), false);
}

void cVYRGraphPanel::ShowGraph(Uint32 graphId)
{
    if (graphId != mGraphId)
    {
        // Has to come before mGraphId changes below, because it uses the old id to clear the old
        // buttons.
        HighlightGraph(graphId);
        LoadGraph(graphId);
        mGraphId = graphId;
    }
    Show();
    ShowPage(true);
}

void cVYRGraphPanel::ShowPage(bool graph)
{
    _ShowWindow(graph ? mListPage.get() : mGraphPage.get(), false);
    _ShowWindow(graph ? mGraphPage.get() : mListPage.get(), true);
    mOnGraphPage = graph;
}

void cVYRGraphPanel::SetTimeRange(Uint32 index)
{
    // The slider's range is the layout's: anything past the table is its last row.
    mTimeRange = std::min(index, kTimeRangeCount - 1);
    if (mGraphPage)
        if (cIKWWin* label = mGraphPage->FindWindowByID(kVYRGraphRangeLabelID))
            label->SetCaption(GraphText(kTimeRanges[mTimeRange].text));
    // A new range changes both the days sampled and the labels, so the chart is refilled and not
    // merely redrawn.
    if (mChart)
    {
        Refresh();
        mChart->Invalidate();
    }
}

bool cVYRGraphPanel::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kVYRMessageZurNewMonth)
        return false;
    // A hidden panel has dropped its chart, so a new month costs nothing until it is shown again.
    if (mChart)
    {
        Refresh();
        mChart->Invalidate();
    }
    return true;
}

bool cVYRGraphPanel::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (!msg || !mPanel || !mPanel->IsVisible())
        return false;
    if (msg->type != kKWWinMsgNotify)
        return false;
    const Uint32 command[4] = {msg->type, Uint32(msg->word1), Uint32(msg->word2),
                               Uint32(msg->word3)};
    // A click the tutorial forbids is consumed here and reaches no action below.
    if (!VYRTutorialAllows(command))
        return true;
    if (msg->word1 == kKWWinBtnMsgClicked)
        _OnClick(Uint32(msg->word2));
    else if (msg->word1 == kKWSliderChanged && msg->word2 == kVYRGraphRangeSliderID)
    {
        cIKWWin* source = window ? window->GetWindow() : nullptr;
        cKWRefPtr<cIKWWinSlider> slider;
        if (source &&
            source->FindWindowByIDAs(kVYRGraphRangeSliderID, kKWWinSliderIID, slider.AsPPVoid()) &&
            slider)
        {
            const Sint32 value = std::clamp<Sint32>(slider->GetValue(), 0, kTimeRangeCount - 1);
            // Slider messages that stay on the same row are ignored, which avoids reading the
            // whole history again.
            if (Uint32(value) != mTimeRange)
                SetTimeRange(Uint32(value));
        }
    }
    // Handled clicks and slider moves also return false; the only true result is the one for a
    // command the tutorial blocks.
    return false;
}

void cVYRGraphPanel::_OnClick(Uint32 id)
{
    if (id == kVYRGraphToListPageButtonID)
        ShowPage(false);
    else if (id == kVYRGraphToGraphPageButtonID)
        ShowPage(true);
    else if (id == kVYRGraphSwapPageButtonID)
        ShowPage(!mOnGraphPage);
    else if (id >= kVYRGraphButtonID && id <= 0x4fff)
    {
        // The low byte of the button's id is the graph's id, so an id ending in 0x12 selects graph
        // 0x12 whichever set of buttons it comes from.
        const Uint32 graph = id & 0xff;
        ShowPage(true);
        HighlightGraph(graph);
        // Clicking the current graph again only turns to its page, without rebuilding the chart.
        if (graph != mGraphId)
        {
            LoadGraph(graph);
            mGraphId = graph;
        }
    }
    else if (id >= kVYRGraphCheckBoxID && id < kVYRGraphCheckBoxID + kGraphCheckBoxLimit)
    {
        // The new state is not passed on: the refresh reads it from the check boxes themselves.
        Refresh();
        if (mChart)
            mChart->Invalidate();
    }
}

// Definitions

void cVYRGraphPanel::_DropChart()
{
    if (!mChart)
        return;
    // Keeps the chart alive through its own removal, while the member is already empty and the
    // panel no longer offers it to other code.
    const cKWRefPtr<KWWin> chart = mChart;
    mChart.Reset();
    // A chart on the page is destroyed through its parent; one that was never added is only shut
    // down.
    if (mGraphPage && mGraphPage->IsChild(chart.get()))
        mGraphPage->DestroyChild(chart.get());
    else
        chart->Shutdown();
}

void cVYRGraphPanel::LoadGraph(Uint32 graphId)
{
    if (!mGraphPage)
        return;
    // The old chart goes before the lookup, so a missing definition leaves an empty page and not
    // the previous graph. Id 0 uses this to clear the page.
    _DropChart();
    if (graphId == 0)
        return;
    cKWRefPtr<cIKWExemplar> definition;
    const cKWPersistResourceKey key(kVYRGraphDefinitionType, kVYRGraphDefinitionGroup, graphId);
    cKWPersistResourceManagerPtr resources;
    if (!resources || !resources->GetResource(key, kKWExemplarIID, definition.AsPPVoid(), 0, 0) ||
        !definition)
        return;
    LoadGraph(definition.get());
}

void cVYRGraphPanel::LoadGraph(cIKWExemplar* definition)
{
    if (!mGraphPage)
        return;
    _DropChart();
    const cIKWPropertyHolder* set = definition ? definition->GetPropertySet() : nullptr;
    if (!set)
        return;
    Uint32 kind = 0;
    GetPropertyUint32(set, kGraphKindProperty, kind);
    cPXString title;
    // The plain name in the definition stands in when there is no localized title.
    if (!VYRLoadLocalizedTextFromProperty(title, set, kGraphTitleProperty))
        GetPropertyString(set, kGraphNameProperty, title);
    // The bar and line loaders fill different fields of a series. Clearing on a change of kind
    // keeps values of one from remaining in the other.
    if (kind != mKind)
        mSeries.clear();
    mKind = kind;

    cIKWWinMgr* manager = mGraphPage->GetWinMgr();
    cKWKeyboardState* context = mGraphPage->GetWinMgrContext();
    cKWRefPtr<KWWin> chart;
    if (kind == kGraphLineKind)
        chart = new (std::nothrow) cVYRGraphLineWindow(manager, context);
    else if (kind == kGraphBarKind)
        chart = new (std::nothrow) KWWinBarGraph(manager, context);
    else if (kind == kGraphThirdKind)
        chart = new (std::nothrow) KWWinXYGraph(manager, context);
    // An unknown kind and a failed allocation both end here, with no chart on the page.
    if (!chart)
        return;
    // Only line graphs use the time range, so its slider and labels are hidden for the other
    // kinds.
    for (Uint32 id : {kVYRGraphRangeSliderID, kVYRGraphRangeLabelID, kVYRGraphRangeControlID})
        if (cIKWWin* control = mGraphPage->FindWindowByID(id))
        {
            _ShowWindow(control, kind == kGraphLineKind);
            control->Invalidate();
        }
    // The placeholder in the layout decides where the chart goes. Without it the chart has no
    // area.
    KWRect area{0, 0, 0, 0};
    if (cIKWWin* placeholder = mGraphPage->FindWindowByID(kVYRGraphPlaceholderID))
        placeholder->GetArea(area);
    chart->SetArea(area.left, area.top, area.right, area.bottom);
    mGraphPage->AddChild(chart.get());
    // The loaders and Refresh work on mChart, so it must be set before they run.
    mChart = chart;

    cKWRefPtr<cIKWWinChart> face;
    if (!chart->QueryInterface(kKWWinChartIID, face.AsPPVoid()) || !face)
        return;
    _ApplyLooks(face.get(), title);
    const Sint32 width = area.right - area.left;
    const Sint32 height = area.bottom - area.top;
    if (kind == kGraphBarKind)
        _LoadBars(definition, width, height);
    else if (kind == kGraphLineKind)
        _LoadLines(definition, width, height);

    // Bounds and step are reset first, so that a definition without them does not inherit those of
    // the graph shown before.
    mFixedMax = -FLT_MAX;
    mFixedMin = FLT_MAX;
    mFixedStep = 0.0f;
    GetPropertyFloat32(set, kGraphFixedMinProperty, mFixedMin);
    GetPropertyFloat32(set, kGraphFixedMaxProperty, mFixedMax);
    GetPropertyFloat32(set, kGraphFixedStepProperty, mFixedStep);
    // A bound that is no number would make every later comparison false; it counts as unset.
    if (!std::isfinite(mFixedMax))
        mFixedMax = -FLT_MAX;
    if (!std::isfinite(mFixedMin))
        mFixedMin = FLT_MAX;
    // A step of 0 means that _ScaleValueAxis chooses one; negative and non-finite steps are
    // treated the same way.
    if (!std::isfinite(mFixedStep) || mFixedStep < 0.0f)
        mFixedStep = 0.0f;
    // Comes after the bounds are read, because each refresh ends by scaling the axis with them.
    Refresh();
    chart->Show();
}

void cVYRGraphPanel::_ApplyLooks(cIKWWinChart* chart, const cPXString& title) const
{
    chart->SetTitleFont(GraphStyle(kGraphTitleStyle), kGraphTextColour);
    // Axis 0 runs along the time or the categories, axis 1 carries the values. Without a window
    // builder the font pointers are null.
    cIKWFont* axisFont = GraphStyle(kGraphAxisStyle);
    chart->SetTickLabelFont(0, axisFont, kGraphTextColour);
    chart->SetTickLabelFont(1, axisFont, kGraphTextColour);
    chart->SetAxisTitleFont(0, axisFont, kGraphTextColour);
    chart->SetAxisTitleFont(1, axisFont, kGraphTextColour);
    chart->SetFrameBackground(false);
    chart->SetBackgroundColor(0xdae0e5);
    chart->SetPlotFrame(true, true);
    chart->SetPlotFrameColor(0xaebfc0);
    chart->SetPlotColor(0xeff3f7);
    chart->SetGridColor(0xaabbc3);
    chart->SetAxisLineColor(0xaabbc3);
    chart->SetShowTickLabels(0, true);
    chart->SetTitle(title, false);
}

void cVYRGraphPanel::_LoadBars(cIKWExemplar* definition, Sint32 width, Sint32 height)
{
    const cIKWPropertyHolder* set = definition->GetPropertySet();
    // The cast holds because LoadGraph calls this only for the bar kind, having just created that
    // chart.
    auto* chart = static_cast<KWWinBarGraph*>(mChart.get());
    chart->SetPlotRect({45, 20, width - 2, height - 20});
    chart->SetSeriesCount(1);
    std::vector<Uint32> ids, names, groups, operations;
    std::vector<Float32> scales;
    GetPropertyUint32Array(set, kGraphHistoryProperty, ids);
    GetPropertyUint32Array(set, kGraphSeriesNameProperty, names);
    GetPropertyFloat32Array(set, kGraphScaleProperty, scales);
    GetPropertyUint32Array(set, kGraphGroupProperty, groups);
    GetPropertyUint32Array(set, kGraphOperationProperty, operations);
    // The list of histories sets the number of bars; the other arrays only add to its entries.
    mSeriesCount = Uint32(ids.size());
    mSeries.resize(mSeriesCount);
    mGroupCount = 1;
    for (size_t i = 0; i < mSeries.size(); ++i)
    {
        sSeries& series = mSeries[i];
        series.historyId1 = ids[i];
        series.name = i < names.size() ? GraphText(names[i]) : cPXString();
        chart->SetCategoryLabel(series.name, Sint32(i));
        series.scale = GraphAt<Float32>(scales, i, 1.0f);
        series.group = GraphAt<Uint32>(groups, i, 0);
        // A group past the last one kept is left out at refresh; it cannot widen the count.
        if (series.group < kGraphMaxGroups)
            mGroupCount = std::max(mGroupCount, series.group + 1);
        series.operation = GraphAt<Uint32>(operations, i, 0);
    }
    mGroupCount = std::min(mGroupCount, kGraphMaxGroups);
    chart->SetSeriesCount(mGroupCount);
    std::vector<Uint8> first, second;
    GetPropertyUint8Array(set, kGraphGroupFirstColourProperty, first);
    GetPropertyUint8Array(set, kGraphGroupSecondColourProperty, second);
    for (Uint32 g = 0; g < mGroupCount; ++g)
    {
        Uint32 fill = kGraphFirstGroupColour;
        Uint32 frame = kGraphSecondGroupColour;
        // Each group takes three bytes, so group 2 starts at byte 6. Where an array ends too
        // early, the default colour remains.
        GraphColour(first, size_t(g) * 3, fill);
        GraphColour(second, size_t(g) * 3, frame);
        chart->SetBarFillColor(fill, Sint32(g));
        chart->SetBarFrameColor(frame, Sint32(g));
    }
}

void cVYRGraphPanel::_LoadLines(cIKWExemplar* definition, Sint32 width, Sint32 height)
{
    const cIKWPropertyHolder* set = definition->GetPropertySet();
    auto* chart = static_cast<cVYRGraphLineWindow*>(mChart.get());
    // The right margin makes room for the legend. In a chart 400 wide the plot ends at 290 and the
    // check boxes start at 292.
    chart->SetPlotRect({45, 20, width - 110, height - 20});
    // One grid line per point, with whole numbers along the time axis.
    chart->SetMajorStep(0, 1.0f);
    chart->SetDecimals(0, 0);
    std::vector<Uint32> ids, seconds, operations, names;
    std::vector<Uint8> colours;
    std::vector<Float32> scales;
    GetPropertyUint32Array(set, kGraphHistoryProperty, ids);
    GetPropertyUint32Array(set, kGraphSecondHistoryProperty, seconds);
    GetPropertyUint32Array(set, kGraphOperationProperty, operations);
    GetPropertyUint32Array(set, kGraphSeriesNameProperty, names);
    GetPropertyUint8Array(set, kGraphColourProperty, colours);
    GetPropertyFloat32Array(set, kGraphScaleProperty, scales);
    mSeriesCount = Uint32(ids.size());
    mSeries.resize(mSeriesCount);
    const cKWRefPtr<cIKWBitmap> picture =
        VYRLoadPicture(kGraphCheckBoxPictureGroup, kGraphCheckBoxPicture);
    cIKWFont* legendFont = GraphStyle(kGraphLegendStyle);
    Sint32 y = 20;
    for (size_t i = 0; i < mSeries.size(); ++i)
    {
        sSeries& series = mSeries[i];
        series.historyId1 = ids[i];
        series.historyId2 = GraphAt<Uint32>(seconds, i, 0);
        series.operation = GraphAt<Uint32>(operations, i, 0);
        series.name = i < names.size() ? GraphText(names[i]) : cPXString();
        Uint32 colour = 0;
        GraphColour(colours, i * 3, colour);
        series.red = Uint8(colour >> 16);
        series.green = Uint8(colour >> 8);
        series.blue = Uint8(colour);
        series.scale = GraphAt<Float32>(scales, i, 1.0f);
        // Visibility is remembered by history id, so a series hidden in one graph starts hidden in
        // another graph that shows the same history. An unknown id starts visible.
        const auto remembered = mSeriesVisible.find(series.historyId1);
        series.visible = remembered == mSeriesVisible.end() || remembered->second;

        Sint32 x = width - 106;
        // Check boxes past the id range the panel answers would never reach it.
        if (mSeriesCount > 2 && i < kGraphCheckBoxLimit)
        {
            const cKWRefPtr<KWWinBtn> box(
                new (std::nothrow) KWWinBtn(chart->GetWinMgr(), chart->GetWinMgrContext()));
            if (box)
            {
                box->SetArea(width - 108, y, width - 92, y + 16);
                box->SetID(kVYRGraphCheckBoxID + Uint32(i));
                box->SetNotifyTarget(mPanel.get());
                chart->AddChild(box.get());
                cKWRefPtr<cIKWWinBtn> button;
                if (box->QueryInterface(kKWWinBtnIID, button.AsPPVoid()) && button)
                {
                    if (picture)
                        button->SetStyle(kKWWinBtnStyleRadioCheck, picture.get(), nullptr);
                    else
                        button->SetStyle(kKWWinBtnStyleToggle, nullptr, nullptr);
                    button->SetChecked(series.visible);
                }
            }
            // Moves colour patch and name to the right of the check box: in a chart 400 wide, from
            // 294 to 310.
            x = width - 90;
        }
        if (KWWinChartRect* swatch = chart->NewRectItem())
        {
            swatch->rect = {x, y + 3, x + 10, y + 9};
            swatch->frame = false;
            swatch->fill = true;
            swatch->fillColor = colour;
            chart->AddItem(swatch);
        }
        // Used when the text item is missing or cannot be prepared. Rows follow the font height
        // plus 4, so a 12 pixel font puts them at 20, 36 and 52.
        Sint32 lineHeight = 10;
        if (KWWinChartText* text = chart->NewTextItem())
        {
            text->text = series.name;
            text->rect = {x + 14, y, width - 4, y + 10};
            text->SetFont(legendFont, kGraphTextColour);
            if (text->Prepare())
                lineHeight = std::max<Sint32>(KWChartFontHeight(text->font.get()), 0);
            chart->AddItem(text);
        }
        y += lineHeight + 4;
    }
}

// Chart data

void cVYRGraphPanel::Refresh()
{
    // The third kind has no refresh of its own and keeps what it shows. Redrawing is left to the
    // callers, which invalidate the chart.
    if (!mChart)
        return;
    if (mKind == kGraphBarKind)
        _RefreshBars();
    else if (mKind == kGraphLineKind)
        _RefreshLines();
}

void cVYRGraphPanel::_RefreshBars()
{
    auto* chart = static_cast<KWWinBarGraph*>(mChart.get());
    auto* history =
        VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);
    auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    const cPXDate date(simulator ? simulator->GetDayNumber() : 0);
    // One row per group with a slot for every bar. A bar has its value in its own group's row and
    // 0 in the others.
    std::vector<std::vector<float>> values(mGroupCount, std::vector<float>(mSeries.size(), 0.0f));
    // The mapping divides by the logarithms of the bounds: only bounds beyond 1 keep it finite.
    const bool logBounds =
        GraphMaxSet(mFixedMax) && GraphMinSet(mFixedMin) && mFixedMax > 1.0f && mFixedMin < -1.0f;
    for (size_t s = 0; s < mSeries.size(); ++s)
    {
        const sSeries& series = mSeries[s];
        if (series.group >= mGroupCount)
            continue;
        Float32 v = 0.0f;
        if (!history || !history->GetValue(series.historyId1, date, v))
            v = 0.0f;
        if (series.operation == kGraphLogBars && logBounds)
        {
            // Averages a linear and a logarithmic scale, which lifts small values while the bound
            // maps to itself. With a maximum of 100, a value of 10 becomes 50 x (0.1 + 0.5) = 30
            // and 100 stays 100. Negative values mirror this with the minimum.
            if (v > 0.0f)
                v = 0.5f * mFixedMax * (v / mFixedMax + std::log(v) / std::log(mFixedMax));
            else if (v < 0.0f)
                v = 0.5f * mFixedMin * (v / mFixedMin + std::log(-v) / std::log(-mFixedMin));
        }
        values[series.group][s] = v * series.scale;
    }
    for (Uint32 g = 0; g < mGroupCount; ++g)
        chart->SetSeriesValues(values[g], Sint32(g));
    // Bars grow from 0, so the axis starts there unless the definition fixes a minimum.
    _ScaleValueAxis(chart->GetDataMax(1), 0.0f);
}

void cVYRGraphPanel::_RefreshLines()
{
    auto* chart = static_cast<cVYRGraphLineWindow*>(mChart.get());
    const sTimeRange& range = kTimeRanges[std::min(mTimeRange, kTimeRangeCount - 1)];
    const Sint64 points = range.points;
    const Sint64 step = range.daysPerPoint;
    chart->RemoveAllSeries();
    chart->RemoveAllCategoryLabels();
    chart->SetSeriesCount(mSeriesCount);
    // Maps chart series to entries of mSeries, so hidden ones leave no gap. With entries 0 and 2
    // visible, chart series 1 is entry 2.
    std::vector<size_t> shown;
    for (size_t s = 0; s < mSeries.size(); ++s)
    {
        sSeries& series = mSeries[s];
        cKWRefPtr<cIKWWinBtn> box;
        if (chart->GetChildByIDAs(kVYRGraphCheckBoxID + Uint32(s), kKWWinBtnIID, box.AsPPVoid()) &&
            box)
        {
            // The check box is the source of the state. Storing it by history id lets _LoadLines
            // restore it when the chart is rebuilt.
            series.visible = box->IsChecked();
            mSeriesVisible[series.historyId1] = series.visible;
        }
        else
            series.visible = true;
        if (!series.visible)
            continue;
        KWLineSeriesStyle style;
        style.showMarkers = false;
        style.showLine = true;
        style.color = Uint32(series.red) << 16 | Uint32(series.green) << 8 | series.blue;
        style.lineWidth = 1;
        chart->SetSeriesStyle(style, Sint32(shown.size()));
        shown.push_back(s);
    }

    auto* history =
        VYRGetCachedCitySubsystemAs<cIVYRHistoryWarehouse>(kVYRSubsystemHistoryWarehouse);
    auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    const Sint64 today = simulator ? Sint64(simulator->GetDayNumber()) : 0;
    cPXDate reference(1, 1, 2000);
    if (simulator)
        simulator->GetDefaultStartDate(reference);
    // The last point is the day four days back, rounded up to a whole step.
    const Sint64 back = today - 4;
    // On day 100 with a step of 30, back is 96 and last is 4 x 30 = 120. For a negative back the
    // division drops the remainder toward zero, which also rounds up: day 2 gives 0.
    const Sint64 last = (back >= 0 ? (back + step - 1) / step : -(-back / step)) * step;
    // The loop samples the end of each step, so it begins one step further back. With 12 points of
    // 30 days and last at 120, start is -270 and the 13 samples run from -240 to 120.
    Sint64 start = last - (points + 1) * step;
    for (Sint64 p = 0; p <= points; ++p)
    {
        const Sint64 next = start + step;
        // Steps beginning before day 0 or the start date hold nothing yet.
        const bool recorded = start >= 0 && Sint64(reference.GetDayNumber()) < start;
        // Sample days before day 0 become 0 and very late ones are capped, since the date takes an
        // unsigned 32-bit day.
        const cPXDate at(next > 0 ? Uint32(std::min<Sint64>(next, UINT32_MAX)) : 0);
        for (size_t k = 0; k < shown.size(); ++k)
        {
            const sSeries& series = mSeries[shown[k]];
            Float32 first = 0.0f;
            Float32 second = 0.0f;
            if (recorded && history)
            {
                if (!history->GetValue(series.historyId1, at, first))
                    first = 0.0f;
                // The second history is read only if an operation will combine it with the first.
                if (series.operation != 0 && !history->GetValue(series.historyId2, at, second))
                    second = 0.0f;
            }
            // Steps without records still insert a value, so every line has the same number of
            // points and stays aligned with the labels.
            chart->InsertValue(GraphCombine(series.operation, first, second) * series.scale,
                               Sint32(k), -1);
        }
        start = next;
    }
    // The id after the range's own text holds the label for the left end. The loop ran from 0 to
    // points, so the right end has index points.
    chart->SetCategoryLabel(GraphText(range.text + 1), 0);
    chart->SetCategoryLabel(GraphText(kGraphEndLabelText), Sint32(points));
    const float top = chart->GetDataMax(1);
    float bottom = chart->GetDataMin(1);
    // Lines that stay above zero are drawn over an axis starting at 0. The value an empty chart
    // reports is replaced here as well.
    if (bottom > 0.0f)
        bottom = 0.0f;
    chart->SetAxisMin(0, 0.0f);
    _ScaleValueAxis(top, bottom);
}

void cVYRGraphPanel::_ScaleValueAxis(float top, float bottom)
{
    auto* chart = dynamic_cast<KWWinChart*>(mChart.get());
    if (!chart)
        return;
    // A bound fixed by the definition takes the place of the one found in the data.
    if (GraphMaxSet(mFixedMax))
        top = mFixedMax;
    if (GraphMinSet(mFixedMin))
        bottom = mFixedMin;
    // A chart without values reports the empty extremes; an axis over nothing is 0 to 1.
    if (top == -FLT_MAX)
        top = bottom == FLT_MAX ? 0.0f : bottom;
    if (bottom == FLT_MAX)
        bottom = 0.0f;
    const double span = double(top) - double(bottom);
    Uint64 n = 0;
    // A span that is not positive or not finite counts as 0. The cap comes before the conversion,
    // because a double too large for the integer has no defined result.
    if (std::isfinite(span) && span > 0.0)
        n = span >= 4294967295.0 ? 4294967295u : Uint64(span);
    float step = 1.0f;
    bool decimals = false;
    // Covers spans below 1 as well, since the conversion cut off the fraction.
    if (n == 0)
    {
        top = 1.0f;
        step = 0.2f;
        decimals = true;
    }
    else if (n <= 2)
    {
        // The top moves up to a whole number: data from 0 to 1.4 gives an axis to 2 with a grid
        // line every 0.5.
        top = std::ceil(top);
        step = 0.5f;
        decimals = true;
    }
    else
    {
        Uint64 m = 1;
        // Brings the span down to two digits, rounding up, while m keeps the power of ten. A span
        // of 3450 becomes 345 and then 35, with m at 100.
        while (n >= 100)
        {
            m *= 10;
            n = (n + 9) / 10;
        }
        // Picks a factor that gives roughly three to ten steps. The 35 from a span of 3450 takes
        // factor 5, so grid lines are 500 apart.
        const Uint64 factor = n > 50 ? 10 : n > 20 ? 5 : n > 10 ? 4 : n > 5 ? 2 : 1;
        step = float(m * factor);
        // Leaves about five percent of room above the highest value, so 1900 gives a top of 2000.
        // A fixed maximum is kept exactly.
        if (!GraphMaxSet(mFixedMax))
            top = float(double(top) * 20.0 / 19.0);
    }
    // Replaces the chosen step only; the number of decimals still follows from the span.
    if (mFixedStep != 0.0f)
        step = mFixedStep;
    chart->SetDecimals(1, decimals ? 1 : 0);
    chart->SetAxisMin(1, bottom);
    chart->SetAxisMax(1, top);
    chart->SetMajorStep(1, step);
}
