/*
 * Checks the region and nation classes against worked numbers and an expected order of events. Two
 * subclasses open up what a plain caller cannot reach: the region logs its opening and closing
 * before passing the call on, and the nation lets a test fill its regions, curves and offsets
 * directly. The region tests cover bounds, cell lookup and the last release, and the nation tests
 * cover switching, name search, date curves and messages. A log is shared by reference between a
 * test and its regions, so it has to outlive them.
 */
#include "region/cVYRNation.h"
#include "region/cVYRRegion.h"

#include "city/cVYRCity.h"
#include "framework/KWMessages.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessageServer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{

constexpr Sint32 kMax = std::numeric_limits<Sint32>::max();
constexpr Sint32 kMin = std::numeric_limits<Sint32>::min();

// A region that writes down its opening and closing, and whose tiles a test lays out.
class cTestRegion : public cVYRRegion
{
public:
    cTestRegion(std::string name, std::vector<std::string>& log)
        : mLabel(std::move(name)), mLog(log)
    {
    }
    bool Open() override
    {
        // Logged before the base class runs, so the entry stands whatever the base returns.
        mLog.push_back("open " + mLabel);
        return cVYRRegion::Open();
    }
    bool Close() override
    {
        mLog.push_back("close " + mLabel);
        return cVYRRegion::Close();
    }
    // Optional counter that the destructor raises; left null, as in the nation tests, nothing is
    // counted.
    int* deaths = nullptr;

protected:
    // Protected, so a test can neither delete a region nor put one on the stack; it goes through
    // Release.
    ~cTestRegion() override
    {
        if (deaths)
            ++*deaths;
    }

private:
    std::string mLabel;
    std::vector<std::string>& mLog;
};

// A nation whose regions, curves and offsets a test gives it.
class cTestNation : public cVYRNation
{
public:
    void AddRegion(cIVYRRegion* region) { mRegions.emplace_back(region); }
    void SetCurve(Uint32 key, std::vector<cVYRPiecewiseLinearCurve::cPoint> points)
    {
        // A second call with the same key replaces the earlier curve instead of adding points to
        // it.
        mCurves[key] = std::make_unique<cVYRPiecewiseLinearCurve>();
        mCurves[key]->SetPoints(points);
    }
    std::vector<Float32>& Offsets() { return mOffsets; }
};

} // namespace

TEST(Region, TileBoundsSpanTheTilesOrCollapse)
{
    const struct
    {
        // The bounds are least x, least z, greatest x, greatest z. Two tiles at x = 5 have no
        // width, so the four values become 0 although z runs from 1 to 7. Without tiles the
        // starting extremes remain, and a span from kMin to kMax, too wide for a Sint32, also
        // collapses to 0.
        std::vector<sVYRRegionTile> tiles;
        Sint32 bounds[4];
    } cases[] = {
        {{{0, 0, 0}, {3, 0, 1}, {3, 2, 0}}, {0, 0, 3, 2}},
        {{{5, 1, 0}, {5, 7, 0}}, {0, 0, 0, 0}},
        {{{4, 4, 2}}, {0, 0, 0, 0}},
        {{}, {kMax, kMax, kMin, kMin}},
        {{{kMin, kMin, 0}, {kMax, kMax, 0}}, {0, 0, 0, 0}},
        {{{-3, -2, 0}, {4, 5, 0}}, {-3, -2, 4, 5}},
    };
    for (const auto& c : cases)
    {
        // No expected bound is 1, so a value the function leaves unwritten fails the comparison.
        Sint32 rect[4] = {1, 1, 1, 1};
        cVYRRegion::ComputeTileBounds(c.tiles, rect);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rect[i], c.bounds[i]) << c.tiles.size() << " tiles, value " << i;
    }
}

TEST(Region, CellsOfOneBucketAreToldApartByTheirCoordinates)
{
    cVYRRegionCellMap map;
    EXPECT_EQ(map.GetBucketCount(), 100u);
    // The low four bits of both coordinates form the bucket, x above z: (17, 18) keeps 1 and 2 and
    // so lands on 0x12, just as (1, 2) does.
    EXPECT_EQ(cVYRRegionCellMap::GetBucket(1, 2, 256), 0x12u);
    EXPECT_EQ(cVYRRegionCellMap::GetBucket(17, 18, 256), 0x12u);
    EXPECT_EQ(cVYRRegionCellMap::GetBucket(-1, -1, 256), 0xffu) << "low bits of negatives";
    EXPECT_EQ(cVYRRegionCellMap::GetBucket(15, 15, 100), 255u % 100);

    sVYRRegionCityHolder near;
    sVYRRegionCityHolder far;
    map.Insert(1, 2, &near);
    map.Insert(17, 18, &far);
    const Uint32 bucket = cVYRRegionCellMap::GetBucket(1, 2, map.GetBucketCount());
    EXPECT_EQ(map.GetChain(bucket), (std::vector<std::pair<Sint32, Sint32>>{{1, 2}, {17, 18}}));
    EXPECT_EQ(map.Find(1, 2), &near);
    EXPECT_EQ(map.Find(17, 18), &far);
    // Coordinates 17 and 2 also give bucket 0x12, so the search walks the chain and has to compare
    // both numbers before it gives up.
    EXPECT_EQ(map.Find(17, 2), nullptr);
    EXPECT_EQ(map.Find(1, 18), nullptr);
    // Removes the head of the chain; the second entry must stay reachable.
    EXPECT_TRUE(map.Erase(1, 2));
    EXPECT_EQ(map.Find(17, 18), &far);
    EXPECT_EQ(map.GetCount(), 1u);
}

TEST(Region, NameFolderAndTheLastRelease)
{
    std::vector<std::string> log;
    int deaths = 0;
    cTestRegion* region = new cTestRegion("a", log);
    region->deaths = &deaths;
    // A new region starts with a count of 0, so the first AddRef returns 1.
    EXPECT_EQ(region->AddRef(), 1u);
    EXPECT_EQ(region->AddRef(), 2u);
    region->SetName(cPXString("Lakeside"));
    region->SetFolderName(cPXString("Lakeside (2)"));
    EXPECT_STREQ(region->GetName().ToChar(), "Lakeside");
    EXPECT_STREQ(region->GetFolderName().ToChar(), "Lakeside (2)");
    void* out = nullptr;
    EXPECT_FALSE(region->QueryInterface(kVYRNationIID, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(region->GetCityAt(0, 0), nullptr);

    EXPECT_EQ(region->Release(), 1u);
    EXPECT_EQ(deaths, 0);
    // The region is gone after this call, so the checks below read just the test's own variables.
    EXPECT_EQ(region->Release(), 0u);
    EXPECT_EQ(deaths, 1);
    // Close has to be called while the object is still a cTestRegion, for a virtual call from the
    // base destructor would reach the base's Close and log nothing. It comes although the region
    // was never opened.
    EXPECT_EQ(log, (std::vector<std::string>{"close a"})) << "closed before it goes";
}

TEST(Nation, SwitchingTheCurrentRegionClosesTheOldAndOpensTheNew)
{
    std::vector<std::string> log;
    cKWRefPtr<cTestNation> nation(new cTestNation());
    nation->AddRegion(new cTestRegion("a", log));
    nation->AddRegion(new cTestRegion("b", log));
    EXPECT_EQ(nation->GetCurrentRegionIndex(), -1) << "none before Init chooses one";
    nation->SetCurrentRegion(0);
    EXPECT_EQ(log, (std::vector<std::string>{"open a"}));
    // Emptied so that the next check sees what the repeated index alone causes.
    log.clear();
    nation->SetCurrentRegion(0);
    EXPECT_TRUE(log.empty()) << "the same index tells nobody";
    nation->SetCurrentRegion(1);
    EXPECT_EQ(log, (std::vector<std::string>{"close a", "open b"}));
    nation->SetCurrentRegion(7);
    nation->SetCurrentRegion(-1);
    EXPECT_EQ(nation->GetCurrentRegionIndex(), 1) << "an index without a region is refused";
    // Still the two entries of the last switch: the refused indices must not close the current
    // region either.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(nation->GetRegion(5), nullptr);
}

TEST(Nation, FindNameMatchesExactly)
{
    const std::vector<cPXString> names = {cPXString("Oak"), cPXString("oak hill"),
                                          cPXString("Oak Hill")};
    const cPXString wanted[] = {cPXString("Oak Hill"), cPXString("OAK"), cPXString("Oak H")};
    // Position 3 is the end iterator, meaning not found: "OAK" differs in case, and "Oak H" is
    // just a beginning of a name.
    const std::ptrdiff_t positions[] = {2, 3, 3};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cVYRNation::FindName(names.begin(), names.end(), wanted[i]) - names.begin(),
                  positions[i])
            << wanted[i].ToChar();
}

TEST(Nation, DateCurvesCountMonthsFromJanuary2000WithTheDifficultyOffset)
{
    cKWRefPtr<cTestNation> nation(new cTestNation());
    EXPECT_EQ(nation->GetTuningValueAt(5, 2001, 3), 0.0f) << "no curve at all";
    nation->SetCurve(0, {{0, 0}, {100, 100}});
    nation->SetCurve(7, {{0, 1000}, {100, 2000}});
    // The curve is read at (2001 - 2000) * 12 + (3 - 1) = 14 months, and this curve returns its
    // own position.
    EXPECT_FLOAT_EQ(nation->GetTuningValueAt(0, 2001, 3), 14.0f);
    EXPECT_FLOAT_EQ(nation->GetTuningValueAt(9, 2003, 3), 38.0f) << "falls back to key 0";
    // November 2000 is month 10, a tenth of the way from 1000 to 2000.
    EXPECT_FLOAT_EQ(nation->GetTuningValueAt(7, 2000, 11), 1100.0f);
    EXPECT_FLOAT_EQ(nation->GetTuningValue(0), 0.0f);
    // The region's demand of a type takes only that type's own curve, without the difficulty.
    EXPECT_FLOAT_EQ(nation->GetRegionalDemand(7), 1000.0f) << "January 2000 without a city";
    EXPECT_FLOAT_EQ(nation->GetRegionalDemand(9), 0.0f) << "no curve of its own";

    // The difficulty level indexes this list: level 1 adds 1.5 to 14, and level 2 lies past its
    // end and adds nothing.
    nation->Offsets() = {0.5f, 1.5f};
    // The city is not handed to the nation; creating it is enough for the nation to use its level.
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetDifficultyLevel(1);
    EXPECT_FLOAT_EQ(nation->GetTuningValueAt(0, 2001, 3), 15.5f);
    city->SetDifficultyLevel(2);
    EXPECT_FLOAT_EQ(nation->GetTuningValueAt(0, 2001, 3), 14.0f) << "no offset for level 2";
}

TEST(Nation, AnswersItsInterfacesAndHearsTheRefreshMessage)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cKWMessageServer> messages(new cKWMessageServer());
    frameWork.AddSystemService(messages);
    messages->Init();
    cVYRNation* nation = static_cast<cVYRNation*>(static_cast<cIVYRNation*>(cVYRNation::Create()));
    nation->AddRef();
    void* out = nullptr;
    ASSERT_TRUE(nation->QueryInterface(kKWMessageTargetIID, &out));
    // Gives back the reference that QueryInterface added; kept, it would stop the last Release
    // from returning 0.
    static_cast<cIKWMessageTarget*>(out)->Release();
    EXPECT_FALSE(nation->QueryInterface(kVYRRegionIID, &out));
    EXPECT_TRUE(nation->Init());
    EXPECT_TRUE(SendGameMessageNow(kVYRMessageRefreshTutorialRegions));
    // The message server holds the nation while it is registered; the shutdown lets it go.
    EXPECT_TRUE(nation->Shutdown());
    EXPECT_EQ(nation->Release(), 0u);
    // Sending succeeds even with the nation gone, so the result does not tell whether anyone
    // listened.
    EXPECT_TRUE(SendGameMessageNow(kVYRMessageRefreshTutorialRegions));
    messages->Shutdown();
    frameWork.RemoveSystemService(messages);
    // The framework is a local variable, so the global pointer is cleared before it goes out of
    // scope.
    KWSetFrameWork(nullptr);
}
