/*
 * Gives network rule tests their two inputs: a map of edge words that answers a tile rule query,
 * and a segment file that tests fill with rule texts and exemplars. The query turns a cell number
 * into an offset from the centre and looks it up in its maps. The fixture registers its segment
 * with the resource manager before the test body runs, so the Put helpers write into a segment
 * already added.
 */
#pragma once

// Rule texts and exemplars written into a packed file that the resource manager reads.

#include "networks/rules/NetworkTypeRules.h"
#include "networks/rules/VYREdgeWords.h"
#include "networks/rules/cVYRTileRuleQuery.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/PackedSegmentFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A query over a grid of edge words by cell offset; it counts the words it is asked for.
class cGridTileRuleQuery : public cVYRTileRuleQuery
{
public:
    using tCell = std::pair<Sint32, Sint32>;

    explicit cGridTileRuleQuery(std::map<tCell, Uint32> cellWords,
                                std::set<tCell> blockedCells = {})
        : cVYRTileRuleQuery(0, 0, nullptr, 0, true), words(std::move(cellWords)),
          blocked(std::move(blockedCells))
    {
        // Searches the member, because cellWords has already been moved from. The centre word is
        // copied here once, so a later change to words at {0, 0} does not reach centreWord.
        const auto centre = words.find({0, 0});
        centreWord = centre == words.end() ? 0 : centre->second;
    }

    // Depends on the blocked set alone: a cell without an edge word can still take a piece.
    bool CanPlacePieceAt(Uint8 cell) override { return !blocked.count(Offset(cell)); }
    void GetEdgeWord(Uint8 cell, Uint32& out) override
    {
        // Counted before the lookup, so requests for cells that have no word, answered with 0,
        // count too.
        ++asked[cell];
        const auto found = words.find(Offset(cell));
        out = found == words.end() ? 0 : found->second;
    }

    static tCell Offset(Uint8 cell)
    {
        Sint32 dx = 0, dz = 0;
        GetNeighbourOffset(cell, dx, dz);
        return {dx, dz};
    }

    std::map<tCell, Uint32> words;
    std::set<tCell> blocked;
    std::map<Uint8, Uint32> asked;
};

// One property line of a text exemplar: "Uint32", "Float32", "Uint8" or "Bool" with the values
// (one value without a count is a scalar).
struct sRuleProperty
{
    Uint32 id;
    const char* type;
    std::vector<std::string> values;
    // Matters only for a single value, which it writes as an array of one.
    bool array = false;
};

class cNetworkRulesTest : public cPackedSegmentTest
{
protected:
    static constexpr Uint32 kTextType = 0x0a5bcf4b;
    static constexpr Uint32 kTextGroup = 0xaa5bcf57;

    void SetUp() override
    {
        cPackedSegmentTest::SetUp();
        services = std::make_unique<cExemplarServices>();
        packed = Opened(true, "rules.dat");
        ASSERT_TRUE(services->manager->AddSegment(packed));
    }
    void TearDown() override
    {
        // The services go before the segment they were given is closed, and the base fixture is
        // torn down last.
        services.reset();
        packed->Close();
        packed = nullptr;
        cPackedSegmentTest::TearDown();
    }

    void PutText(const cKWPersistResourceKey& key, const std::string& text)
    {
        // A failed assertion returns from this helper only; the calling test runs on.
        ASSERT_TRUE(Write(*packed, key, text));
    }
    void PutRuleText(Uint32 instance, const std::string& text)
    {
        PutText({kTextType, kTextGroup, instance}, text);
    }
    void PutExemplar(const cKWPersistResourceKey& key, const std::vector<sRuleProperty>& properties)
    {
        std::string text = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n";
        char line[64];
        std::snprintf(line, sizeof(line), "PropCount=0x%08x\r\n",
                      static_cast<unsigned>(properties.size()));
        text += line;
        for (const sRuleProperty& property : properties)
        {
            // The value 5 alone gives ":0:{5}", with array set ":1:{5}"; 5 and 6 give ":2:{5,6}",
            // and an empty list ":0:{}".
            const bool array = property.array || property.values.size() != 1;
            // The buffer holds just the prefix, at most 37 characters for the listed types; values
            // of any length are appended to the string instead.
            std::snprintf(line, sizeof(line), "0x%08x:{\"p\"}=%s:%u:{", property.id, property.type,
                          array ? static_cast<unsigned>(property.values.size()) : 0u);
            text += line;
            for (size_t i = 0; i < property.values.size(); ++i)
                text += (i ? "," : "") + property.values[i];
            text += "}\r\n";
        }
        PutText(key, text);
    }

    std::unique_ptr<cExemplarServices> services;
    cPackedSegmentPtr packed;
};
