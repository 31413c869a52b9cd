/*
 * Checks that the index of automatically placed rules kept by the rule table gives the same answer
 * as a plain walk over the rules, after each of a series of changes. The steps share one table and
 * build on one another, so their order matters. After each step both ways of asking are compared
 * for a few probe cells, and the rules offered to one of them are compared with a written list.
 * Moving a table and looking up an unknown id are checked as well.
 */
#include "networks/VYRNetworkTypes.h"
#include "networks/rules/IntersectionRule.h"
#include "tests/networks/IntersectionRuleFixture.h"
#include "util/cPXIniFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace
{

// The value 2 on two opposite sides, one byte for each side; the second word is the first turned
// by a quarter.
constexpr Uint32 kStraightX = 0x00020002;
constexpr Uint32 kStraightZ = 0x02000200;

// A cell with one network on it: the network's type and its edge word.
struct sProbe
{
    Uint32 type, word;
};
constexpr sProbe kProbes[] = {{kVYRNetworkRoad, kStraightX},
                              {kVYRNetworkRoad, kStraightZ},
                              {kVYRNetworkRail, kStraightX},
                              {kVYRNetworkRail, kStraightZ}};

// The ids of the automatically placed rules whose origin test admits a cell of the probe, in
// table order, as the table's index answers them.
std::vector<Uint32> IndexAnswer(const tIntersectionRuleTable& table, const sProbe& probe)
{
    // One word for each network type; those not probed stay 0.
    Uint32 edges[kVYRNetworkTypeCount] = {};
    edges[probe.type] = probe.word;
    // Asked for anew on each call, so the answer reflects the changes made since the last one.
    const IntersectionAutoRuleIndex& index = table.GetAutoPlacedRules();
    std::vector<Uint32> positions, ids;
    index.Collect(1u << probe.type, edges, positions);
    for (const Uint32 p : positions)
    {
        const IntersectionAutoRuleIndex::Candidate& candidate = index[p];
        // The candidate must point at the rule inside this table; a pointer to a replaced or
        // copied rule would fail here.
        EXPECT_EQ(&table.at(candidate.id), candidate.rule);
        EXPECT_EQ(candidate.rule->networkMask, candidate.networkMask);
        // Collect only gathers candidates, so the origin test still decides on each one.
        if (candidate.origin.Admits(1u << probe.type, edges))
            ids.push_back(candidate.id);
    }
    return ids;
}

// The same from a walk over the rules.
std::vector<Uint32> PlainAnswer(const tIntersectionRuleTable& table, const sProbe& probe)
{
    Uint32 edges[kVYRNetworkTypeCount] = {};
    edges[probe.type] = probe.word;
    std::vector<Uint32> ids;
    for (const auto& [id, rule] : table)
    {
        // An automatic rule with no origin check has nothing to refuse a cell with and counts as
        // offered.
        const IntersectionCheck* origin = rule.autoPlace ? FindOriginCheck(rule) : nullptr;
        if (rule.autoPlace &&
            (!origin || IntersectionNetworkTest(*origin).Admits(1u << probe.type, edges)))
            ids.push_back(id);
    }
    return ids;
}

// The id lists are compared as vectors, so the order has to agree as well as the contents.
void ExpectIndexAnswersAsTheRules(const tIntersectionRuleTable& table)
{
    for (const sProbe& probe : kProbes)
        EXPECT_EQ(PlainAnswer(table, probe), IndexAnswer(table, probe))
            << "type " << probe.type << " word " << probe.word;
}

} // namespace

TEST(IntersectionRuleTable, TheIndexOfAutomaticRulesFollowsEveryChange)
{
    tIntersectionRuleTable table;
    // Handed out by operator[] and written to in later steps, after the index was asked for.
    IntersectionRule* held = nullptr;
    const struct
    {
        const char* what;
        std::function<void()> change;
        // The rules that a cell of a straight road along x is offered.
        std::set<Uint32> roadAlongX;
    } steps[] = {
        {"rules put in",
         [&]
         {
             // One rule with the wrong direction, one that fits and one for the wrong network, so
             // only rule 2 is offered.
             table.Put(1, MakeAutoRule(1, kVYRNetworkRoad, kStraightZ));
             table.Put(2, MakeAutoRule(2, kVYRNetworkRoad, kStraightX));
             table.Put(3, MakeAutoRule(3, kVYRNetworkRail, kStraightX));
         },
         {2}},
        {"nothing changed", [] {}, {2}},
        {"a rule replaced",
         [&] { table.Put(1, MakeAutoRule(1, kVYRNetworkRoad, kStraightX)); },
         {1, 2}},
        {"a rule not placed automatically",
         [&]
         {
             IntersectionRule rule = MakeAutoRule(4, kVYRNetworkRoad, kStraightX);
             // The edge word fits, so only the cleared flag keeps this rule from being offered.
             rule.autoPlace = 0;
             table.Put(4, rule);
         },
         {1, 2}},
        {"a rule erased", [&] { table.erase(2); }, {1}},
        {"a rule made through operator[]",
         [&]
         {
             // The pointer is written through in later steps, also after another rule is put in,
             // so the table must keep the rule at its address. It is no longer used once the table
             // has been emptied.
             held = &table[5];
             *held = MakeAutoRule(5, kVYRNetworkRoad, kStraightZ);
         },
         {1}},
        {"its edge word changed later", [&] { held->checks['a'].edgesA = kStraightX; }, {1, 5}},
        {"its origin check made optional", [&] { held->checks['a'].optional = 1; }, {1, 5}},
        {"a rule put in beside it",
         [&] { table.Put(6, MakeAutoRule(6, kVYRNetworkRail, kStraightZ)); },
         {1, 5}},
        {"then its automatic placement turned off", [&] { held->autoPlace = 0; }, {1}},
        {"emptied", [&] { table.clear(); }, {}},
        {"read from a text",
         [&]
         {
             cPXIniFile ini;
             // Rule 7 is a road along z and rule 8 a rail along x, so a road along x is offered
             // neither.
             ASSERT_TRUE(ini.SetText("[HighwayIntersectionInfo_0x7]\n"
                                     "CheckType = a - Road: 0x02000200\n"
                                     "CellLayout = ^\nCellLayout = a<\nAutoPlace = 1\n"
                                     "[HighwayIntersectionInfo_0x8]\n"
                                     "CheckType = a - Rail: 0x00020002\n"
                                     "CellLayout = ^\nCellLayout = a<\nAutoPlace = 1\n"));
             ReadIntersectionRules(ini, table);
             // A failure here leaves only this lambda; the steps after it still run.
             ASSERT_EQ(2u, table.size());
         },
         {}},
        {"a rule read in changed through operator[]",
         [&] { table[7].checks['a'].edgesA = kStraightX; },
         {7}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        ExpectIndexAnswersAsTheRules(table);
        const std::vector<Uint32> answer = IndexAnswer(table, {kVYRNetworkRoad, kStraightX});
        // Compared as sets, since the order was already checked against the plain walk.
        EXPECT_EQ(step.roadAlongX, std::set<Uint32>(answer.begin(), answer.end()));
    }
    // A moved table takes its rules and their index along and leaves nothing behind.
    tIntersectionRuleTable moved(std::move(table));
    // The two rules read from the text, 7 and 8.
    EXPECT_EQ(2u, moved.size());
    EXPECT_TRUE(table.empty());
    ExpectIndexAnswersAsTheRules(moved);
    // The emptied table must answer with nothing, so an index that stayed behind would show up
    // here.
    ExpectIndexAnswersAsTheRules(table);
}

TEST(IntersectionRuleTable, LookingUpAnUnknownRuleAddsNone)
{
    tIntersectionRuleTable table;
    table.Put(1, MakeAutoRule(1, kVYRNetworkRoad, kStraightX));
    // Unlike operator[], Get does not make a rule for an unknown id; it returns an empty one with
    // id 0.
    const IntersectionRule& none = table.Get(2);
    EXPECT_EQ(0u, none.id);
    EXPECT_TRUE(none.footprint.empty());
    EXPECT_EQ(0, none.stepOffsets[0]);
    EXPECT_EQ(0u, table.count(2));
    // For a known id the result is the table's own rule, not a copy.
    EXPECT_EQ(&table.at(1), &table.Get(1));
}
