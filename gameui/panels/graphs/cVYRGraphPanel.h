#pragma once

#include "framework/cIKWMessageTarget.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <map>
#include <vector>

class cIKWExemplar;
class cIKWMessage;
class cIKWWin;
class cIKWWinChart;
class KWWin;

// The graph window's layout, the window the city view loads from it and its two pages, found
// beside it under its parent.
constexpr Uint32 kVYRGraphPanelLayout = 0x6bc9065a;
constexpr Uint32 kVYRGraphWindowID = 0x0a4a8176;
constexpr Uint32 kVYRGraphListPageID = 0x8a8b5b72;
constexpr Uint32 kVYRGraphPageID = 0x8a8b5b71;
// Controls of the pages.
constexpr Uint32 kVYRGraphControlGroupID = 0xaa9244b6;
constexpr Uint32 kVYRGraphToGraphPageButtonID = 0x0a8b7e01;
constexpr Uint32 kVYRGraphToListPageButtonID = 0x0a8b7e00;
constexpr Uint32 kVYRGraphSwapPageButtonID = 0xca8b82f9;
constexpr Uint32 kVYRGraphRangeSliderID = 0xea4a7cf2;
constexpr Uint32 kVYRGraphRangeLabelID = 0x8a2871d9;
constexpr Uint32 kVYRGraphRangeControlID = 0x8a2871d8;
constexpr Uint32 kVYRGraphPlaceholderID = 0x8a4b0aa0;
// Graph g has the buttons at these ids + g; series i of a line graph its check box at the id + i.
constexpr Uint32 kVYRGraphButtonID = 0x4000;
constexpr Uint32 kVYRGraphSecondButtonID = 0x4100;
constexpr Uint32 kVYRGraphCheckBoxID = 0x4000000;
// The graph definitions: exemplars of this type and group, the instance the graph id.
constexpr Uint32 kVYRGraphDefinitionType = 0x6534284a;
constexpr Uint32 kVYRGraphDefinitionGroup = 0xca4ad545;
// The graph the demand bars open.
constexpr Uint32 kVYRGraphDemandGraph = 14;

// The city screen's graph panel: one graph at a time, drawn from its definition exemplar as
// lines over a chosen time range out of the city's history, or as bars of today's values. The
// controller has no window of its own; it listens to the panel window and both pages, and
// recomputes the chart at every month's end while one exists.
class cVYRGraphPanel final : public cIKWMessageTarget, public cIKWWinGenHandler
{
public:
    struct sSeries
    {
        Uint32 historyId1 = 0;
        Uint32 historyId2 = 0;
        Uint32 group = 0;
        Uint32 operation = 0;
        Uint8 red = 0;
        Uint8 green = 0;
        Uint8 blue = 0;
        float scale = 1.0f;
        cPXString name;
        bool visible = true;
    };
    struct sTimeRange
    {
        Uint32 points;
        Uint32 daysPerPoint;
        // Text instance of the range label; the chart's start label is the next instance.
        Uint32 text;
    };
    static constexpr Uint32 kTimeRangeCount = 6;
    static const sTimeRange kTimeRanges[kTimeRangeCount];

    explicit cVYRGraphPanel(cIKWWin* panel);
    cVYRGraphPanel(const cVYRGraphPanel&) = delete;
    cVYRGraphPanel& operator=(const cVYRGraphPanel&) = delete;

    // Ids 1, the message target's and the handler's.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init();
    bool Shutdown();
    void Show();
    void Hide();
    void ShowGraph(Uint32 graphId);
    void SetTimeRange(Uint32 index);
    void ShowPage(bool graph);
    void HighlightGraph(Uint32 graphId);
    // The chart of the graph's definition on the graph page; 0, or an id without definition,
    // leaves the panel without chart.
    void LoadGraph(Uint32 graphId);
    // The same with the definition at hand; null is no definition.
    void LoadGraph(cIKWExemplar* definition);
    // New numbers for a line or bar chart.
    void Refresh();

    bool DoMessage(cIKWMessage* message) override;
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

    Uint32 GetKind() const { return mKind; }
    Uint32 GetGraphId() const { return mGraphId; }
    Uint32 GetTimeRange() const { return mTimeRange; }
    bool IsShown() const { return mShown; }
    bool IsOnGraphPage() const { return mOnGraphPage; }
    const std::vector<sSeries>& GetSeries() const { return mSeries; }
    // The chart window, null without chart.
    KWWin* GetChart() const { return mChart.get(); }
    cIKWWin* GetPanelWindow() const { return mPanel.get(); }

private:
    ~cVYRGraphPanel() override;
    void _ShowWindow(cIKWWin* window, bool on) const;
    void _SetListener(cIKWWin* window, bool on);
    void _DropChart();
    void _ApplyLooks(cIKWWinChart* chart, const cPXString& title) const;
    void _LoadBars(cIKWExemplar* definition, Sint32 width, Sint32 height);
    void _LoadLines(cIKWExemplar* definition, Sint32 width, Sint32 height);
    void _RefreshBars();
    void _RefreshLines();
    // The value axis from the data's top and bottom, with the definition's fixed values first.
    void _ScaleValueAxis(float top, float bottom);
    void _OnClick(Uint32 id);

    Uint32 mRefCount = 0;
    bool mInitialised = false;
    Uint32 mKind = 0;
    Uint32 mGraphId = 1;
    cKWRefPtr<cIKWWin> mPanel;
    cKWRefPtr<cIKWWin> mListPage;
    cKWRefPtr<cIKWWin> mGraphPage;
    cKWRefPtr<KWWin> mChart;
    bool mShown = false;
    bool mOnGraphPage = true;
    std::vector<sSeries> mSeries;
    std::map<Uint32, bool> mSeriesVisible;
    Uint32 mSeriesCount = 0;
    Uint32 mGroupCount = 0;
    Uint32 mTimeRange = 0;
    float mFixedMax;
    float mFixedMin;
    float mFixedStep = 0.0f;
};
