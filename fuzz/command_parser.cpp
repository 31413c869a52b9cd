// Feeds arbitrary block command files, line by line, to a parser with every built-in command.
// It must fail only with parse errors. "create" and "arrayCreate" are taken over by budgeted
// forms of the same commands, so that definitions running definitions many times over (work
// that grows with the product of their line counts) end within the fuzzer's time; "set" keeps
// values short, so that a value doubled on every line stays within its memory.
#include "script/KWCommandExpressions.h"
#include "script/cKWCommand.h"
#include "script/cKWCommandParser.h"
#include "script/cParseError.h"
#include "util/cKWRefPtr.h"

#include <cstdint>
#include <string>

namespace
{

constexpr int kDefinitionRuns = 200;
constexpr size_t kLongestValue = 4096;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int budget = kDefinitionRuns;
    cKWRefPtr<cKWCommandParser> parser(new cKWCommandParser());
    parser->Init();
    parser->AddCommand("create", new cBudgetedCreate(budget));
    parser->AddCommand("arrayCreate", new cBudgetedArrayCreate);
    parser->AddCommand("set", new cShortSet);
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        try
        {
            parser->ParseLine(text.substr(start, end - start).c_str());
        }
        catch (const cParseError&)
        {
        }
        start = end + 1;
    }
    parser->Shutdown();
    return 0;
}
