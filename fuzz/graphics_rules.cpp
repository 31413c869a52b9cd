// Reads the graphics rules as the game reads its two rules files: the input's part before its
// first zero byte is "Graphics Rules.sgr", whose first error fails the whole load, the rest is
// "Graphics Options.sgr", whose first error only ends its reading. What a successful load built
// is then evaluated and applied, as the rule manager does.
#include "fuzz/CommandFuzzing.h"
#include "gfx/config/cVYRConfigRuleParser.h"
#include "render/settings/cVYRRenderSettings.h"

#include <cstdint>
#include <string_view>

namespace
{

// The rule parser with the budgeted forms of the commands that run definitions.
class cFuzzRuleParser : public cVYRConfigRuleParser
{
public:
    void Init() override
    {
        cVYRConfigRuleParser::Init();
        mBudget = vh_fuzz::kDefinitionRuns;
        AddCommand("create", new vh_fuzz::cBudgetedCreate(mBudget));
        AddCommand("arrayCreate", new vh_fuzz::cBudgetedArrayCreate);
        AddCommand("set", new vh_fuzz::cShortSet);
    }

private:
    int mBudget = vh_fuzz::kDefinitionRuns;
};

// False at the text's first error.
bool _ParseText(cVYRConfigRuleParser& parser, std::string_view text)
{
    try
    {
        while (!text.empty())
        {
            const size_t end = text.find('\n');
            const std::string line(text.substr(0, end));
            parser.ParseLine(line.c_str());
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        }
    }
    catch (const cParseError&)
    {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view rules = input.substr(0, split);
    const std::string_view options =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    cKWRefPtr<cVYRRenderSettings> settings = cVYRRenderSettings::New();
    cKWRefPtr<cFuzzRuleParser> parser(new cFuzzRuleParser());
    parser->SetRenderSettings(settings.get());
    parser->SetCardIds(0x1234, 0x5678);
    parser->Init();
    parser->Reset();
    parser->SetVariable("prefsFirstTime", "1");
    const bool loaded = _ParseText(*parser, rules);
    _ParseText(*parser, options);
    if (loaded)
    {
        cPXString strings[kVYRConfigStringCount];
        strings[kVYRConfigString_CardName] = "Rocket 9";
        Float32 numbers[kVYRConfigNumberCount] = {};
        numbers[kVYRConfigNumber_TextureStages] = 2;
        for (const cVYRConfigRule& rule : parser->Rules())
            if (rule.Holds(0x1f, strings, numbers))
                rule.settings.ApplyTo(*settings);
        for (const cVYRConfigOptionGroup& group : parser->OptionGroups())
            for (const cVYRConfigPropertySet& choice : group.choices)
                choice.ApplyTo(*settings);
    }
    parser->Shutdown();
    return 0;
}
