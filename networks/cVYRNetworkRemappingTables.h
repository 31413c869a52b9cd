#pragma once

#include "util/PXTypes.h"

#include <unordered_map>
#include <vector>

class cPXIniFile;
class cPXString;

// The rule tables by which content changes the texture, shadow and path ids of network pieces
// without code. The network manager owns one, fills it once from its rules text and answers its
// remapping slots through it.
class cVYRNetworkRemappingTables
{
public:
    // A resource of type 0, read as INI text.
    static constexpr Uint32 kRulesGroup = 0x8a5971c5;
    static constexpr Uint32 kRulesInstance = 0x8a5993b9;

    struct sRemapRule
    {
        Uint32 match = 0;
        Uint32 mask = 0;
        Uint32 base = 0;
        Uint32 keepMask = 0;
        Uint32 subtractMask = 0;
        Uint8 orientation = 0;
        Uint8 bContinue = 0;
    };
    struct sShadowEdgeRecord
    {
        Uint32 networkType = 0;
        Uint32 base = 0;
        Uint32 keepMask = 0;
        Uint8 orientation = 0;
    };
    struct sPathRule
    {
        Uint32 match = 0;
        Uint32 mask = 0;
        Uint32 base = 0;
        Uint32 keepMask = 0;
    };

    cVYRNetworkRemappingTables();

    // Empties every table, then fills them from the four sections in text order; unreadable
    // entries are left out with a warning.
    void Load(cPXIniFile& rules);
    void Clear();

    // Orientations: bits 0-1 quarter turns, bit 7 mirror.
    Uint32 RemapTextureId(Uint32 id, Uint8& orientation) const;
    // types is the piece's type mask, edgeKey picks the shadow-edge records of its edges.
    Uint32 RemapShadowId(Uint32 id, Uint8& orientation, Uint32 types, Uint32 edgeKey) const;
    // Unconditional: whether the game drives on the left is the manager's to decide.
    Uint32 RemapUKPathId(Uint32 id) const;

    static Uint8 CombineOrientation(Uint8 current, Uint8 rule);

    const std::vector<sRemapRule>& GetTextureRules() const { return mTextureRules; }
    const std::vector<sRemapRule>& GetShadowRules() const { return mShadowRules; }
    const std::vector<sPathRule>& GetUKPathRules() const { return mUKPathRules; }
    size_t GetShadowEdgeRecordCount() const;

private:
    struct sLoadContext
    {
        cVYRNetworkRemappingTables* tables;
        std::vector<sRemapRule>* rules;
        const char* section;
        Uint32 entry;
    };

    static void _ReadRemapRule(const cPXString& key, const cPXString& value, void* context);
    static void _ReadShadowEdgeRecord(const cPXString& key, const cPXString& value, void* context);
    static void _ReadUKPathRule(const cPXString& key, const cPXString& value, void* context);
    static void _WarnSkipped(const sLoadContext& load, const cPXString& value);

    // Equal keys keep their records in the order read.
    using tShadowEdgeTable = std::unordered_map<Uint32, std::vector<sShadowEdgeRecord>>;

    std::vector<sRemapRule> mTextureRules;
    std::vector<sRemapRule> mShadowRules;
    tShadowEdgeTable mShadowEdgeTable;
    std::vector<sPathRule> mUKPathRules;
};
