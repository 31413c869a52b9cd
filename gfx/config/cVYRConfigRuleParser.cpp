/*
 * Reads graphics rules files: block commands fill a list of rules, a table of option groups with
 * their choices, and the name of the installed card. The command classes hold almost no state of
 * their own; they take arguments from a line and change the parser they are handed, which knows
 * the open rule, group and vendor. A block command first lets the parser open its item and then
 * begins the block, so that the lines inside find something to write to. Bad input leaves through
 * cParseError.
 */
#include "gfx/config/cVYRConfigRuleParser.h"

#include "framework/KWLog.h"

#include "script/KWCommandArguments.h"
#include "script/KWCommandExpressions.h"
#include "script/cKWBlockCommand.h"
#include "script/cKWCommand.h"
#include "script/cParseError.h"

#include <cmath>
#include <new>

namespace
{

// The cast is unchecked. It holds because the command classes are local to this file and are
// registered by cVYRConfigRuleParser::Init or by the block commands created there.
cVYRConfigRuleParser* _RulesOf(cKWCommandParser* parser)
{
    return static_cast<cVYRConfigRuleParser*>(parser);
}

Uint32 _OptionNumber(const cPXString& token)
{
    const Uint32 value = ParseUnsignedArgument(token);
    // Accepted numbers become vector indexes, with the list resized to number + 1, so the largest
    // accepted value, 255, makes a list of 256 entries.
    if (value > cVYRConfigRuleParser::kMaxOptionNumber)
        throw cParseError("Option number %u out of range", value);
    return value;
}

// A limit truncated toward zero; NaN and values past 32 bits would wrap into another limit.
Sint32 _LimitNumber(const cPXString& token)
{
    // The range test sees the truncated value, so 2147483647.9 passes as 2147483647 and -3.7
    // becomes -3. The test is written as a negated "inside" check because each comparison with NaN
    // is false.
    const double value = std::trunc(ParseRealArgument(token));
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        throw cParseError("Bad number '%s'", token.ToChar());
    return static_cast<Sint32>(value);
}

class cConfigFlagCommand : public cKWCommand
{
public:
    explicit cConfigFlagCommand(bool set) : mbSet(set) {}
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cKWArgumentList args;
        GetPositionalArguments(args, tokens, 1);
        // The parsed enum value is a shift count here, so the flag name table must not yield 32 or
        // more.
        const Uint32 bit = 1u << ParseEnumArgument(tokens[args[0]], kVYRConfigFlagNames);
        cVYRConfigRule& rule = _RulesOf(parser)->CurrentRule();
        rule.flagMask |= bit;
        // flagMask says which flags the rule tests and flagValues which state it wants, so both
        // are needed to tell "must be off" from "not tested". The last line for a flag wins: "has"
        // on bit 3 gives mask 8 and values 8, and a later "hasNo" on it leaves mask 8 and values
        // 0.
        rule.flagValues = mbSet ? rule.flagValues | bit : rule.flagValues & ~bit;
    }

private:
    bool mbSet;
};

class cConfigStringCommand : public cKWCommand
{
public:
    explicit cConfigStringCommand(bool match) : mbMatch(match) {}
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cKWArgumentList args;
        GetPositionalArguments(args, tokens, 2);
        const Uint32 index = ParseEnumArgument(tokens[args[0]], kVYRConfigStringNames);
        cVYRConfigRule& rule = _RulesOf(parser)->CurrentRule();
        (mbMatch ? rule.stringMatches : rule.stringMismatches).push_back({index, tokens[args[1]]});
    }

private:
    bool mbMatch;
};

class cConfigLimitCommand : public cKWCommand
{
public:
    explicit cConfigLimitCommand(bool lower) : mbLower(lower) {}
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cKWArgumentList args;
        GetPositionalArguments(args, tokens, 2);
        const Uint32 index = ParseEnumArgument(tokens[args[0]], kVYRConfigNumberNames);
        // Limits are appended, not merged, so two "atLeast" lines for one number both stay in the
        // rule.
        const Sint32 limit = _LimitNumber(tokens[args[1]]);
        cVYRConfigRule& rule = _RulesOf(parser)->CurrentRule();
        (mbLower ? rule.lowerLimits : rule.upperLimits).push_back({index, limit});
    }

private:
    bool mbLower;
};

class cConfigRulePropertyCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cVYRConfigRuleParser* rules = _RulesOf(parser);
        // CurrentRule throws outside a rule before anything is stored. The reference it gives
        // points into the rule vector and stays valid during the call because AddProperty opens no
        // rule.
        rules->AddProperty(tokens, rules->CurrentRule().settings);
    }
};

class cConfigRuleOptionCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cKWArgumentList args;
        GetPositionalArguments(args, tokens, 2);
        // The group number has the same bound as in an "optionGroup" line. Whether that group
        // exists is not checked here, so a rule may come before the group it refers to.
        const Uint32 group = _OptionNumber(tokens[args[0]]);
        // The recommended value sizes nothing, so any unsigned value is taken.
        const Uint32 value = ParseUnsignedArgument(tokens[args[1]]);
        _RulesOf(parser)->CurrentRule().optionSettings.push_back({group, value});
    }
};

class cConfigRuleCommand : public cKWBlockCommand
{
public:
    explicit cConfigRuleCommand(bool partial) : mbPartial(partial)
    {
        RegisterCommandHandler("has", new cConfigFlagCommand(true));
        RegisterCommandHandler("hasNo", new cConfigFlagCommand(false));
        RegisterCommandHandler("stringMatch", new cConfigStringCommand(true));
        RegisterCommandHandler("stringNotMatch", new cConfigStringCommand(false));
        RegisterCommandHandler("atLeast", new cConfigLimitCommand(true));
        RegisterCommandHandler("atMost", new cConfigLimitCommand(false));
        RegisterCommandHandler("property", new cConfigRulePropertyCommand);
        RegisterCommandHandler("option", new cConfigRuleOptionCommand);
    }
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        // The rule must be on the open stack before the block starts, since the handlers inside
        // reach it through CurrentRule. OnBlockEnd takes it off again.
        _RulesOf(parser)->BeginRule(tokens, mbPartial);
        BeginBlock(parser);
    }
    void OnBlockEnd(cKWCommandParser* parser) override { _RulesOf(parser)->EndRule(); }

private:
    bool mbPartial;
};

class cConfigChoiceCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        // Within an option group "option" picks the choice to fill, while within a rule the same
        // word stores a group and value pair; the enclosing block's handler table decides which
        // applies.
        _RulesOf(parser)->SelectOption(tokens);
    }
};

class cConfigChoicePropertyCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        cVYRConfigRuleParser* rules = _RulesOf(parser);
        rules->AddProperty(tokens, rules->CurrentChoice());
    }
};

class cConfigOptionGroupCommand : public cKWBlockCommand
{
public:
    cConfigOptionGroupCommand()
    {
        RegisterCommandHandler("option", new cConfigChoiceCommand);
        RegisterCommandHandler("property", new cConfigChoicePropertyCommand);
    }
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        _RulesOf(parser)->BeginOptionGroup(tokens);
        BeginBlock(parser);
    }
    void OnBlockEnd(cKWCommandParser* parser) override { _RulesOf(parser)->EndOptionGroup(); }
};

class cConfigCardCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        _RulesOf(parser)->AddCard(tokens);
    }
};

class cConfigVendorCommand : public cKWBlockCommand
{
public:
    cConfigVendorCommand() { RegisterCommandHandler("card", new cConfigCardCommand); }
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        _RulesOf(parser)->BeginVendor(tokens);
        BeginBlock(parser);
    }
    // Nothing is closed here: the matched vendor name has to outlive the block for GetVendorName,
    // and the next "vendor" line clears it if no card was found.
    void OnBlockEnd(cKWCommandParser*) override {}
};

} // namespace

cVYRConfigRuleParser* cVYRConfigRuleParser::New()
{
    return new (std::nothrow) cVYRConfigRuleParser;
}

void cVYRConfigRuleParser::Init()
{
    cKWCommandParser::Init();
    AddCommand("rule", new cConfigRuleCommand(false));
    AddCommand("partialRule", new cConfigRuleCommand(true));
    AddCommand("optionGroup", new cConfigOptionGroupCommand);
    AddCommand("vendor", new cConfigVendorCommand);
}

void cVYRConfigRuleParser::Reset()
{
    cKWCommandParser::Reset();
    mDepth = 0;
    mRules.clear();
    mOpenRules.clear();
    mGroups.clear();
    mCurrentGroup = -1;
    mCurrentOption = 0;
    mbOptionSelected = false;
    // The card names are kept while this flag falls, so after a parse that finds no card
    // GetCardName can still give the earlier one. IsCardIdentified tells whether the current parse
    // found it.
    mbCardIdentified = false;
}

void cVYRConfigRuleParser::BeginRule(cKWTokenList& tokens, bool partialCommand)
{
    cKWArgumentList args;
    // The switch call stands left of || so that it runs for "partialRule" as well; in the other
    // order short-circuiting would skip it.
    const bool partial = GetSwitchArguments(args, tokens, "partial", 0) || partialCommand;
    const bool any = GetSwitchArguments(args, tokens, "any", 0);
    GetPositionalArguments(args, tokens, 0);
    cVYRConfigRule rule;
    if (!args.empty())
        rule.name = tokens[args[0]];
    else if (!mRules.empty())
        rule.name = mRules.back().name + cPXString(">");
    rule.partial = partial;
    rule.any = any;
    rule.level = mDepth;
    // Open rules are kept as indexes because growing mRules can move its elements and would break
    // pointers. The index is taken before the push, when the size equals the new rule's position.
    // An unnamed rule has by now been named after the last rule added, not its parent: after "A",
    // two unnamed ones become "A>" and "A>>".
    mOpenRules.push_back(static_cast<Uint32>(mRules.size()));
    mRules.push_back(std::move(rule));
    ++mDepth;
}

void cVYRConfigRuleParser::EndRule()
{
    // The check keeps an unmatched end from wrapping the unsigned depth from 0 to 4294967295. The
    // closed rule itself stays in mRules; just its open entry goes.
    if (mDepth > 0)
        --mDepth;
    if (!mOpenRules.empty())
        mOpenRules.pop_back();
}

cVYRConfigRule& cVYRConfigRuleParser::CurrentRule()
{
    if (mOpenRules.empty())
        throw cParseError("Not inside a rule");
    // The reference is good until the next BeginRule, which may reallocate the vector.
    return mRules[mOpenRules.back()];
}

void cVYRConfigRuleParser::BeginOptionGroup(const cKWTokenList& tokens)
{
    cKWArgumentList args;
    GetPositionalArguments(args, tokens, 1);
    const Uint32 group = _OptionNumber(tokens[args[0]]);
    mCurrentGroup = static_cast<Sint32>(group);
    // The list only grows, so reopening a group adds to what it holds. Group 5 on an empty list
    // creates entries 0 to 5, with 0 to 4 left empty.
    if (mGroups.size() <= group)
        mGroups.resize(group + 1);
}

void cVYRConfigRuleParser::SelectOption(const cKWTokenList& tokens)
{
    cKWArgumentList args;
    GetPositionalArguments(args, tokens, 1);
    const Uint32 value = _OptionNumber(tokens[args[0]]);
    if (mCurrentGroup < 0)
        throw cParseError("Not inside an option group");
    std::vector<cVYRConfigPropertySet>& choices = mGroups[static_cast<Uint32>(mCurrentGroup)].choices;
    mCurrentOption = value;
    mbOptionSelected = true;
    if (choices.size() <= value)
        choices.resize(value + 1);
}

cVYRConfigPropertySet& cVYRConfigRuleParser::CurrentChoice()
{
    if (mCurrentGroup < 0)
        throw cParseError("Not inside an option group");
    // The selection outlives its group: a property line before the group's own option line
    // would write into a choice of another group's numbering, or into none.
    std::vector<cVYRConfigPropertySet>& choices = mGroups[static_cast<Uint32>(mCurrentGroup)].choices;
    if (!mbOptionSelected || mCurrentOption >= choices.size())
        throw cParseError("No option selected in option group %d", mCurrentGroup);
    return choices[mCurrentOption];
}

void cVYRConfigRuleParser::AddProperty(const cKWTokenList& tokens,
                                       cVYRConfigPropertySet& into) const
{
    cKWArgumentList args;
    GetPositionalArguments(args, tokens, 2);
    const char* name = tokens[args[0]].ToChar();
    const cPXString& value = tokens[args[1]];
    // The name is looked up as bool, then int, then float, and the first hit decides both how the
    // value is parsed and which list receives it. With no settings object each lookup counts as
    // -1, so any property ends in the error below.
    Sint32 id = mpSettings ? mpSettings->FindBool(name) : -1;
    if (id >= 0)
    {
        into.bools.push_back({static_cast<Uint32>(id), Uint8(ParseBoolArgument(value) ? 1 : 0)});
        return;
    }
    id = mpSettings ? mpSettings->FindInt(name) : -1;
    if (id >= 0)
    {
        into.ints.push_back({static_cast<Uint32>(id), ParseIntegerArgument(value)});
        return;
    }
    id = mpSettings ? mpSettings->FindFloat(name) : -1;
    if (id >= 0)
    {
        into.floats.push_back({static_cast<Uint32>(id),
                               static_cast<Float32>(ParseRealArgument(value))});
        return;
    }
    // The status text is the fixed one; the name goes to the log beside it.
    KWLogError("Error: cVYRConfigRuleParser::AddProperty : Unknown render property '%s'\n", name);
    throw cParseError("Unknown render property");
}

void cVYRConfigRuleParser::BeginVendor(const cKWTokenList& tokens)
{
    cKWArgumentList args;
    GetPositionalArguments(args, tokens, 2);
    // Once the card is found, later vendor lines must not replace the name that belongs to it.
    if (mbCardIdentified)
        return;
    // Clearing first makes an empty name mean "not our vendor", which AddCard relies on to skip
    // that block's cards. The first argument is the name and each further one an id, so one vendor
    // can list several.
    mVendorName.Clear();
    for (size_t i = 1; i < args.size(); ++i)
        if (ParseUnsignedArgument(tokens[args[i]]) == mVendorId)
            mVendorName = tokens[args[0]];
}

void cVYRConfigRuleParser::AddCard(const cKWTokenList& tokens)
{
    cKWArgumentList args;
    GetPositionalArguments(args, tokens, 2);
    // Device ids are compared just under the matching vendor, and the first matching card wins.
    if (mVendorName.IsEmpty() || mbCardIdentified)
        return;
    if (ParseUnsignedArgument(tokens[args[0]]) == mDeviceId)
    {
        mbCardIdentified = true;
        mCardName = tokens[args[1]];
    }
}
