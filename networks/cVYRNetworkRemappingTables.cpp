/*
 * Reads four INI sections into rule lists and a keyed record table, then rewrites 32-bit ids
 * through them. Load gives each section to a static reader with a context naming the destination
 * and counting entries for the warnings. The lookups only read the tables and walk rules in text
 * order, so an earlier match goes first. Texture and shadow rules may pass their result on to
 * later rules, while a path id stops at its first match. Shadow rules with base 0 borrow their
 * replacement from the shadow-edge table.
 */
#include "networks/cVYRNetworkRemappingTables.h"

#include "framework/KWLog.h"
#include "networks/VYRNetworkTypes.h"
#include "util/cPXIniFile.h"

#include <cstdio>

namespace
{

constexpr size_t kNetworkRemapShadowEdgeBuckets = 100;
// The scans stop at the first field they cannot read, so fields after the fourth are optional but
// can only be left off from the end; those left off stay 0.
constexpr int kNetworkRemapMinimumFields = 4;

// Turns wrap modulo 4 and a nonzero mirror sets bit 7: rotation 5 with mirror 1 gives 0x81.
Uint8 NetworkRemapOrientation(int rotation, int mirror)
{
    return static_cast<Uint8>((rotation & 3) | (mirror != 0 ? 0x80 : 0));
}

// Sums rather than ORs, so bits shared by base and the kept part carry. With id 0x12345678, base
// 0x20000000, keepMask 0xFFFF and subtractMask 0xF, the result is 0x20005678 - 8 = 0x20005670.
Uint32 NetworkRemapApply(Uint32 id, Uint32 base, Uint32 keepMask, Uint32 subtractMask)
{
    return base + (id & keepMask) - (id & subtractMask);
}

} // namespace

cVYRNetworkRemappingTables::cVYRNetworkRemappingTables()
    : mShadowEdgeTable(kNetworkRemapShadowEdgeBuckets)
{
}

void cVYRNetworkRemappingTables::Clear()
{
    mTextureRules.clear();
    mShadowRules.clear();
    mShadowEdgeTable.clear();
    mUKPathRules.clear();
}

void cVYRNetworkRemappingTables::Load(cPXIniFile& rules)
{
    Clear();
    sLoadContext texture{this, &mTextureRules, "Texture remapping", 0};
    rules.ForEachEntry(texture.section, _ReadRemapRule, &texture);
    sLoadContext shadow{this, &mShadowRules, "Shadow remapping", 0};
    rules.ForEachEntry(shadow.section, _ReadRemapRule, &shadow);
    // No rule list here or for the paths: those readers store through the tables pointer, and only
    // _ReadRemapRule dereferences rules.
    sLoadContext shadowEdge{this, nullptr, "Shadow edge remapping", 0};
    rules.ForEachEntry(shadowEdge.section, _ReadShadowEdgeRecord, &shadowEdge);
    sLoadContext path{this, nullptr, "UK path remapping", 0};
    rules.ForEachEntry(path.section, _ReadUKPathRule, &path);
}

void cVYRNetworkRemappingTables::_WarnSkipped(const sLoadContext& load, const cPXString& value)
{
    KWLogWarning("Warning: cVYRNetworkRemappingTables::Load : entry %u of [%s] skipped: %s\n",
                 load.entry, load.section, value.c_str());
}

void cVYRNetworkRemappingTables::_ReadRemapRule(const cPXString&, const cPXString& value,
                                                void* context)
{
    sLoadContext& load = *static_cast<sLoadContext*>(context);
    // Counted before parsing, so skipped entries keep their place in the numbering, which starts
    // at 1 in each section.
    ++load.entry;
    unsigned long match = 0, mask = 0, base = 0, keepMask = 0, subtractMask = 0;
    int rotation = 0, mirror = 0, bContinue = 0;
    // The subtract mask comes last in the text, after the continue field, so giving one means
    // writing out rotation, mirror and continue too.
    if (std::sscanf(value.c_str(), " %lx , %lx , %lx , %lx , %d , %d , %d , %lx", &match, &mask,
                    &base, &keepMask, &rotation, &mirror, &bContinue,
                    &subtractMask) < kNetworkRemapMinimumFields)
    {
        _WarnSkipped(load, value);
        return;
    }
    sRemapRule rule;
    rule.match = static_cast<Uint32>(match);
    rule.mask = static_cast<Uint32>(mask);
    rule.base = static_cast<Uint32>(base);
    rule.keepMask = static_cast<Uint32>(keepMask);
    rule.subtractMask = static_cast<Uint32>(subtractMask);
    rule.orientation = NetworkRemapOrientation(rotation, mirror);
    // Reduced to 0 or 1 because the lookups continue on exactly 1; a 2 in the text therefore
    // continues as well.
    rule.bContinue = bContinue != 0 ? 1 : 0;
    load.rules->push_back(rule);
}

void cVYRNetworkRemappingTables::_ReadShadowEdgeRecord(const cPXString&, const cPXString& value,
                                                       void* context)
{
    sLoadContext& load = *static_cast<sLoadContext*>(context);
    ++load.entry;
    // One byte beyond the 64 the conversion may store, for its terminator.
    char name[65] = {};
    unsigned long key = 0, base = 0, keepMask = 0;
    int rotation = 0, mirror = 0;
    // The name ends at a comma or space. An empty name, or one longer than 64 characters, breaks
    // the scan before the fourth field and the entry is skipped.
    if (std::sscanf(value.c_str(), " %64[^, ] , %lx , %lx , %lx , %d , %d", name, &key, &base,
                    &keepMask, &rotation, &mirror) < kNetworkRemapMinimumFields)
    {
        _WarnSkipped(load, value);
        return;
    }
    const Uint32 type = VYRNetworkTypeFromName(name);
    if (type == kVYRNetworkTypeNone)
    {
        _WarnSkipped(load, value);
        return;
    }
    sShadowEdgeRecord record;
    record.networkType = type;
    record.base = static_cast<Uint32>(base);
    record.keepMask = static_cast<Uint32>(keepMask);
    record.orientation = NetworkRemapOrientation(rotation, mirror);
    load.tables->mShadowEdgeTable[static_cast<Uint32>(key)].push_back(record);
}

void cVYRNetworkRemappingTables::_ReadUKPathRule(const cPXString&, const cPXString& value,
                                                 void* context)
{
    sLoadContext& load = *static_cast<sLoadContext*>(context);
    ++load.entry;
    unsigned long match = 0, mask = 0, base = 0, keepMask = 0;
    if (std::sscanf(value.c_str(), " %lx , %lx , %lx , %lx", &match, &mask, &base, &keepMask) <
        kNetworkRemapMinimumFields)
    {
        _WarnSkipped(load, value);
        return;
    }
    load.tables->mUKPathRules.push_back({static_cast<Uint32>(match), static_cast<Uint32>(mask),
                                         static_cast<Uint32>(base), static_cast<Uint32>(keepMask)});
}

Uint8 cVYRNetworkRemappingTables::CombineOrientation(Uint8 current, Uint8 rule)
{
    // A mirroring rule reverses the turns already made, hence the subtraction. Adding 8 keeps a
    // borrow from reaching bit 7: rule 0x80 on current 0x01 gives 0x87, masked to 0x83, where 0x7F
    // would lose the mirror. Two mirrors cancel.
    if (rule & 0x80)
        return static_cast<Uint8>((rule - current + 8) & 0x83);
    return static_cast<Uint8>((current + rule) & 0x83);
}

Uint32 cVYRNetworkRemappingTables::RemapTextureId(Uint32 id, Uint8& orientation) const
{
    for (const sRemapRule& rule : mTextureRules)
    {
        // A match value with bits outside its mask can never be equal, so such a rule never
        // applies.
        if ((id & rule.mask) != rule.match)
            continue;
        id = NetworkRemapApply(id, rule.base, rule.keepMask, rule.subtractMask);
        orientation = CombineOrientation(orientation, rule.orientation);
        // When the walk goes on, later rules test the rewritten id, not the one passed in.
        if (rule.bContinue != 1)
            break;
    }
    return id;
}

Uint32 cVYRNetworkRemappingTables::RemapShadowId(Uint32 id, Uint8& orientation, Uint32 types,
                                                 Uint32 edgeKey) const
{
    const Uint32 elevated = types & kVYRElevatedNetworkTypes;
    for (const sRemapRule& rule : mShadowRules)
    {
        if ((id & rule.mask) != rule.match)
            continue;
        // Base 0 marks a rule that takes its replacement from the edge records, so it cannot stand
        // for a literal base of 0.
        if (rule.base != 0)
            id = NetworkRemapApply(id, rule.base, rule.keepMask, rule.subtractMask);
        else
        {
            const sShadowEdgeRecord* found = nullptr;
            const auto records = mShadowEdgeTable.find(edgeKey);
            if (records != mShadowEdgeTable.end())
                for (const sShadowEdgeRecord& record : records->second)
                    if (VYRNetworkTypeBit(record.networkType) == elevated)
                    {
                        found = &record;
                        break;
                    }
            // A rule without a record is passed over, whatever its continue byte.
            if (!found)
                continue;
            id = NetworkRemapApply(id, found->base, found->keepMask, 0);
            // The record's orientation replaces the caller's instead of combining with it; the
            // rule's is then applied on top. Record 0x01 under rule 0x80 ends as 0x83.
            orientation = found->orientation;
        }
        orientation = CombineOrientation(orientation, rule.orientation);
        if (rule.bContinue != 1)
            break;
    }
    return id;
}

Uint32 cVYRNetworkRemappingTables::RemapUKPathId(Uint32 id) const
{
    for (const sPathRule& rule : mUKPathRules)
        if ((id & rule.mask) == rule.match)
            return NetworkRemapApply(id, rule.base, rule.keepMask, 0);
    return id;
}

size_t cVYRNetworkRemappingTables::GetShadowEdgeRecordCount() const
{
    size_t count = 0;
    // Counts records, not keys, since one key may hold several.
    for (const auto& [key, records] : mShadowEdgeTable)
        count += records.size();
    return count;
}
