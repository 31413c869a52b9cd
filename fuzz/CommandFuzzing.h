#pragma once

// What the command parser targets share: a parser with every built-in command, "create" and
// "arrayCreate" taken over by budgeted forms of the same commands, so that definitions running
// definitions many times over (work that grows with the product of their line counts) end within
// the fuzzer's time, and "set" keeping values short, so that a value doubled on every line stays
// within its memory.
#include "script/KWCommandExpressions.h"
#include "script/cKWCommand.h"
#include "script/cKWCommandParser.h"
#include "script/cParseError.h"
#include "util/cKWRefPtr.h"

namespace vh_fuzz
{

inline constexpr int kDefinitionRuns = 200;
inline constexpr size_t kLongestValue = 4096;

class cShortSet : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        if (tokens.size() < 3)
            throw cParseError("not enough arguments");
        if (tokens[2].size() > kLongestValue)
            throw cParseError("value too long");
        parser->SetVariable(tokens[1].ToChar(), tokens[2].ToChar());
    }
};

class cBudgetedCreate : public cKWCommand
{
public:
    explicit cBudgetedCreate(int& budget) : mBudget(budget) {}
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        if (tokens.size() != 3)
            throw cParseError("wrong number of arguments");
        if (--mBudget < 0)
            throw cParseError("budget spent");
        cKWTokenList arguments;
        Tokenize(arguments, tokens[2]);
        parser->RunDefinition(tokens[1], arguments);
    }

private:
    int& mBudget;
};

class cBudgetedArrayCreate : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        if (tokens.size() != 3)
            throw cParseError("Wrong number of arguments");
        const Sint32 count = ParseIntegerArgument(tokens[2]);
        for (Sint32 i = 0; i < count; ++i)
        {
            cPXString arguments;
            arguments.Sprintf("%d %d", i, count);
            cKWTokenList line{cPXString("create"), tokens[1], arguments};
            parser->Dispatch(line);
        }
    }
};

// The parser with the budgeted commands, which its Init puts in place of the built-in ones.
class cBudgetedParser : public cKWCommandParser
{
public:
    void Init() override
    {
        cKWCommandParser::Init();
        mBudget = kDefinitionRuns;
        AddCommand("create", new cBudgetedCreate(mBudget));
        AddCommand("arrayCreate", new cBudgetedArrayCreate);
        AddCommand("set", new cShortSet);
    }

private:
    int mBudget = kDefinitionRuns;
};

} // namespace vh_fuzz
