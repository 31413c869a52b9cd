#pragma once

#include "gfx/config/VYRConfigRecords.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "script/cKWCommandParser.h"
#include "util/cKWRefPtr.h"

// The reader of the graphics rules files: the block command language with commands that build
// rules, option groups and the card tables that name the graphics card.
class cVYRConfigRuleParser : public cKWCommandParser
{
public:
    // Option group and choice numbers above this are errors, so that one line cannot grow the
    // lists without bound.
    static constexpr Uint32 kMaxOptionNumber = 255;

    // A new parser with a count of 0.
    static cVYRConfigRuleParser* New();

    void Init() override;
    // Empties what an earlier parse built; the card ids and names stay.
    void Reset() override;

    // Resolves the property names; kept across parses.
    void SetRenderSettings(cIVYRRenderSettings* settings) { mpSettings = settings; }
    void SetCardIds(Uint32 vendorId, Uint32 deviceId)
    {
        mVendorId = vendorId;
        mDeviceId = deviceId;
    }

    std::vector<cVYRConfigRule>& Rules() { return mRules; }
    std::vector<cVYRConfigOptionGroup>& OptionGroups() { return mGroups; }
    bool IsCardIdentified() const { return mbCardIdentified; }
    const cPXString& GetVendorName() const { return mVendorName; }
    const cPXString& GetCardName() const { return mCardName; }

    // The command handlers' work.
    void BeginRule(cKWTokenList& tokens, bool partialCommand);
    void EndRule();
    // The innermost open rule; throws outside one.
    cVYRConfigRule& CurrentRule();
    void BeginOptionGroup(const cKWTokenList& tokens);
    void EndOptionGroup() { mCurrentGroup = -1; }
    void SelectOption(const cKWTokenList& tokens);
    // The settings set of the selected choice of the open option group; throws when no choice
    // is selected or the group does not hold it.
    cVYRConfigPropertySet& CurrentChoice();
    // "property" name value into the set.
    void AddProperty(const cKWTokenList& tokens, cVYRConfigPropertySet& into) const;
    void BeginVendor(const cKWTokenList& tokens);
    void AddCard(const cKWTokenList& tokens);

protected:
    cVYRConfigRuleParser() = default;
    ~cVYRConfigRuleParser() override = default;

private:

    Uint32 mDepth = 0;
    std::vector<cVYRConfigRule> mRules;
    std::vector<Uint32> mOpenRules;
    std::vector<cVYRConfigOptionGroup> mGroups;
    Sint32 mCurrentGroup = -1;
    Uint32 mCurrentOption = 0;
    // Set by the first "option" line of a group: before it no choice is selected.
    bool mbOptionSelected = false;
    cKWRefPtr<cIVYRRenderSettings> mpSettings;
    Uint32 mVendorId = 0;
    Uint32 mDeviceId = 0;
    bool mbCardIdentified = false;
    cPXString mVendorName;
    cPXString mCardName;
};
