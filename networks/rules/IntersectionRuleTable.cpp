/*
 * Stores the intersection rules by id and keeps an index that quickly narrows the auto-placed ones
 * for a cell. Changing the table only marks the index stale; GetAutoPlacedRules rebuilds it on
 * demand. Build sorts the rules into groups laid out in flat arrays, and Collect scans the groups
 * whose network type the cell has.
 */
#include "networks/rules/IntersectionRule.h"

#include <algorithm>
#include <utility>

void IntersectionAutoRuleIndex::Build(const std::unordered_map<Uint32, IntersectionRule>& rules)
{
    static Uint64 sBuilds = 0;
    // The counter is shared by all indexes, so two builds get different numbers even in different
    // tables.
    mBuild = ++sBuilds;
    mCandidates.clear();
    std::fill(std::begin(mStarts), std::end(mStarts), 0u);
    mCandidates.reserve(rules.size());
    for (const auto& [id, rule] : rules)
    {
        if (!rule.autoPlace)
            continue;
        const IntersectionCheck* origin = FindOriginCheck(rule);
        mCandidates.push_back(
            {id, &rule, rule.networkMask,
             origin ? IntersectionNetworkTest(*origin) : IntersectionNetworkTest()});
        // Counts go one slot up so that the running sum turns them into start offsets: group sizes
        // 2, 0, 3 become 0, 2, 2, 5.
        ++mStarts[GroupOf(mCandidates.back()) + 1];
    }
    for (Uint32 g = 1; g < kGroups + 1; ++g)
        mStarts[g] += mStarts[g - 1];
    mWords.resize(mCandidates.size());
    mMasks.resize(mCandidates.size());
    mPositions.resize(mCandidates.size());
    Uint32 next[kGroups];
    std::copy(mStarts, mStarts + kGroups, next);
    for (Uint32 i = 0; i < mCandidates.size(); ++i)
    {
        const IntersectionNetworkTest& test = mCandidates[i].origin;
        const Uint32 at = next[GroupOf(mCandidates[i])]++;
        // Only the first test is indexed, so Collect preselects: a second test and the others mask
        // are not looked at there. A rule without tests gets mask 0 and matches any word.
        mWords[at] = test.count ? test.edges[0] : 0;
        mMasks[at] = test.count ? test.mask[0] : 0;
        mPositions[at] = i;
    }
}

void IntersectionAutoRuleIndex::Collect(Uint32 typeMask, const Uint32* edgeWords,
                                        std::vector<Uint32>& out) const
{
    out.clear();
    for (Uint32 g = 0; g < kGroups; ++g)
    {
        if (g < kVYRNetworkTypeCount && !(typeMask & (1u << g)))
            continue;
        const Uint32 word = g < kVYRNetworkTypeCount ? edgeWords[g] : 0;
        // Every position is written and only a match moves on past it: no branch a rule.
        size_t n = out.size();
        out.resize(n + (mStarts[g + 1] - mStarts[g]));
        // Taken after the resize, which may move the buffer.
        Uint32* const to = out.data();
        for (Uint32 i = mStarts[g]; i < mStarts[g + 1]; ++i)
        {
            to[n] = mPositions[i];
            n += ((word ^ mWords[i]) & mMasks[i]) == 0 ? 1 : 0;
        }
        out.resize(n);
    }
    // Groups are scanned one after another; sorting brings the positions back into the order of
    // mCandidates.
    std::sort(out.begin(), out.end());
}

tIntersectionRuleTable::tIntersectionRuleTable(tIntersectionRuleTable&& other) noexcept
    : mRules(std::move(other.mRules)), mbSettled(other.mbSettled)
{
    // A moved-from map has unspecified contents; clearing leaves the source empty and its index
    // marked stale.
    other.clear();
}

const IntersectionRule& tIntersectionRuleTable::Get(Uint32 id) const
{
    // Unknown ids share this default rule, so callers get a valid reference either way.
    static const IntersectionRule kNoRule;
    const auto found = mRules.find(id);
    return found == mRules.end() ? kNoRule : found->second;
}

const IntersectionAutoRuleIndex& tIntersectionRuleTable::GetAutoPlacedRules() const
{
    // While mbSettled is false, every call rebuilds, whatever the other flag says.
    if (!mbAutoPlacedCurrent || !mbSettled)
    {
        mAutoPlaced.Build(mRules);
        mbAutoPlacedCurrent = true;
    }
    return mAutoPlaced;
}

void tIntersectionRuleTable::Put(Uint32 id, const IntersectionRule& rule)
{
    // The index holds copies of a rule's mask and origin test, so even overwriting an existing id
    // makes it stale.
    mbAutoPlacedCurrent = false;
    mRules.insert_or_assign(id, rule);
}

size_t tIntersectionRuleTable::erase(Uint32 id)
{
    mbAutoPlacedCurrent = false;
    return mRules.erase(id);
}

void tIntersectionRuleTable::clear()
{
    mbAutoPlacedCurrent = false;
    // Whatever referred to a rule refers to nothing now.
    mbSettled = true;
    mRules.clear();
}
