// Reads arbitrary properties as a graph definition, which a plug-in may bring, loads it into the
// graph panel and refreshes it over a history whose values come from the input too. Whatever
// the arrays' lengths, groups, colours, bounds and values, the chart's value axis stays a range
// of numbers with a step that moves on.
#include "city/VYRCityGlobals.h"
#include "gameui/panels/graphs/cVYRGraphPanel.h"
#include "resdb/cKWExemplar.h"
#include "simulation/history/cIVYRHistoryWarehouse.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/StandIn.h"
#include "ui/charts/KWWinChart.h"
#include "ui/window/KWWinGen.h"
#include "util/cKWVariant.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{

// Turns the input into a graph panel's surroundings and checks the chart that results. The first
// four bytes set the day, the placeholder's size and the first time range; _ReadDefinition turns
// the rest into properties of an exemplar, with ids picked from this table. The fake simulator and
// history sit in the global subsystem cache from before the panel is made until after it is
// released. One panel loads the same definition three times, and after each refresh a chart of
// kind 1 or 2 has its axis checked.
constexpr Uint32 kGraphFuzzIds[] = {0xaa4c0d1b, 0x6a4aee40, 0x6a4aee5f, 0x6a4aee68, 0x6a4aeedf,
                                    0x6a4aeee2, 0x6a4aeee3, 0x6a4aeee4, 0x6a4aeee5, 0x6a4aeded,
                                    0xea4aedc6, 0x6a4aedef, 0x6a4aeedc};

void _GraphCheck(bool condition)
{
    // Calls abort rather than assert, so a failed check stops the run even in a build with NDEBUG.
    if (!condition)
        std::abort();
}

// Every history id answers with the float its own bits spell, NaN and infinities included.
class cFuzzHistory final : public cStandIn<cIVYRHistoryWarehouse>
{
public:
    bool GetValueAt(Uint32 key, const cIPXDate&, Float32& value) override
    {
        // Key 0 is the one id without a value, so a lookup can fail too.
        if (key == 0)
            return false;
        // The bits are copied, not converted: key 0x3f800000 answers 1.0 and 0x7fc00000 a NaN.
        std::memcpy(&value, &key, 4);
        return true;
    }
    bool GetSampleCount(Uint32, const cIPXDate&, const cIPXDate&, Float32&) override
    {
        return false;
    }
    bool GetTrend(Uint32, const cIPXDate&, const cIPXDate&, Float32&, Float32&) override
    {
        return false;
    }
    bool GetStatistics(Uint32, const cIPXDate&, const cIPXDate&, Float32&, Float32&,
                       Float32&) override
    {
        return false;
    }
    bool CompactSeries(Uint32, const cIPXDate&, const cIPXDate&, Uint32) override { return false; }
    bool ClearSeries(Uint32) override { return false; }
    bool RemoveSamples(Uint32, const cIPXDate&, const cIPXDate&) override { return false; }
    void RecordValue(Uint32, Sint32) override {}
    bool SetSeriesLimit(Uint32, Uint32) override { return false; }
};

// Entries of four bytes (property, kind, count low, count high) with their values: kind 0 a
// Uint32 array, 1 a Uint8 array, 2 a float array, 3 a Uint32, 4 a float.
void _ReadDefinition(const Uint8* data, size_t size, cIKWPropertyHolder& set)
{
    size_t at = 0;
    // One to three bytes left at the end cannot form an entry header and are ignored.
    while (at + 4 <= size)
    {
        const Uint32 id = kGraphFuzzIds[data[at] % std::size(kGraphFuzzIds)];
        const Uint8 kind = data[at + 1] % 5;
        size_t count = size_t(data[at + 2]) | size_t(data[at + 3]) << 8;
        at += 4;
        const size_t width = kind == 1 ? 1 : 4;
        if (kind >= 3)
            count = 1;
        // Clips the count to the whole elements still in the input: with 10 bytes left, a float
        // array claiming 5 values gets 2. A single value with fewer than four bytes left gets
        // count 0.
        count = std::min(count, (size - at) / width);
        std::vector<Uint8> bytes(data + at, data + at + count * width);
        // Keeps at least four bytes, so the four-byte copies of kinds 3 and 4 stay inside the
        // buffer and a cut-off value reads as zero. The array kinds pass count and so leave the
        // padding out.
        bytes.resize(std::max<size_t>(bytes.size(), 4));
        cKWVariant value;
        switch (kind)
        {
            case 0:
                value.SetArray(0x8006, bytes.data(), Uint32(count));
                break;
            case 1:
                value.SetUint8Array(bytes.data(), Uint32(count));
                break;
            case 2:
                value.SetArray(0x800a, bytes.data(), Uint32(count));
                break;
            case 3:
            {
                Uint32 word = 0;
                std::memcpy(&word, bytes.data(), 4);
                value.SetUint32(word);
                break;
            }
            default:
            {
                Float32 number = 0;
                std::memcpy(&number, bytes.data(), 4);
                value.SetFloat32(number);
                break;
            }
        }
        // Steps by what was taken from the input; the padded size could carry the position past
        // the end.
        at += count * width;
        set.AddPropertyValue(id, &value, false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1 << 13))
        return 0;
    cFakeSimulator driver;
    cFuzzHistory history;
    std::memcpy(&driver.day, data, 3);
    driver.day &= 0xffffff;
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &driver;
    gVYRCachedCitySubsystems[kVYRSubsystemHistoryWarehouse] = &history;

    cKWRefPtr<KWWinGen> view(new KWWinGen());
    cKWRefPtr<KWWinGen> window(new KWWinGen());
    cKWRefPtr<KWWinGen> page(new KWWinGen());
    cKWRefPtr<KWWinGen> placeholder(new KWWinGen());
    window->SetID(kVYRGraphWindowID);
    page->SetID(kVYRGraphPageID);
    placeholder->SetID(kVYRGraphPlaceholderID);
    // With data[3] = 0x85 the last two arguments are 4 + 5 * 4 = 24 and 4 + 8 * 20 = 164; with 0
    // both stay 4, equal to the first two.
    placeholder->SetArea(4, 4, 4 + (data[3] & 0x7f) * 4, 4 + (data[3] >> 4) * 20);
    view->AddChild(window.get());
    view->AddChild(page.get());
    page->AddChild(placeholder.get());

    cKWRefPtr<cKWExemplar> definition(new cKWExemplar());
    _ReadDefinition(data + 4, size - 4, *definition->GetPropertySet());
    cKWRefPtr<cVYRGraphPanel> panel(new cVYRGraphPanel(window.get()));
    panel->Init();
    window->Show();
    // The first range is 0 to 5 and 9 lies outside that. The second and third passes load over
    // what the pass before left in the panel.
    for (Uint32 range : {Uint32(data[0] % 6), 5u, 9u})
    {
        panel->LoadGraph(definition.get());
        panel->SetTimeRange(range);
        panel->Refresh();
        if (auto* chart = dynamic_cast<KWWinChart*>(panel->GetChart()))
        {
            const float top = chart->GetAxisMax(1);
            const float bottom = chart->GetAxisMin(1);
            const float step = chart->GetMajorStep(1);
            if (panel->GetKind() == 1 || panel->GetKind() == 2)
            {
                // Infinite bounds pass here, only NaN is refused; the step must be finite and
                // above zero, since adding a zero step would never advance along the axis.
                _GraphCheck(!std::isnan(top) && !std::isnan(bottom));
                _GraphCheck(std::isfinite(step) && step > 0.0f);
            }
        }
    }
    panel->Hide();
    _GraphCheck(panel->GetChart() == nullptr);
    panel->Shutdown();
    panel.Reset();
    view->DestroyAllChildren();
    // Both objects are locals of this call, so pointers left in the cache would dangle once it
    // returns.
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = nullptr;
    gVYRCachedCitySubsystems[kVYRSubsystemHistoryWarehouse] = nullptr;
    return 0;
}
