#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "framework/cKWFrameWork.h"
#include "framework/cPXLanguageManager.h"
#include "gameui/common/VYRItemMenus.h"
#include "gameui/panels/cVYRTokenExpander.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "tests/city/FakeSimulator.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "util/cIKWLanguage.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Copies by Strlen instead of stopping at the first zero byte, so a zero left inside the text
// would show up in a comparison.
std::string Bytes(const cIKWString& text)
{
    return std::string(text.ToChar(), text.Strlen());
}

cKWRefPtr<cVYRTokenExpander> Expander()
{
    return cKWRefPtr<cVYRTokenExpander>(new cVYRTokenExpander());
}

// Answers a name of its own, or every name when it is told to, and counts what it was asked.
struct sTokenResolver
{
    std::string name;
    std::string value;
    bool answersAll = false;
    // The names in the order they came, misses included; a test clears the list before the step it
    // wants to observe.
    std::vector<std::string> asked;
};

// The context must be the sTokenResolver given at registration, which has to live as long as the
// expander may call it. The name is recorded before it is compared, so a refused question counts
// as asked too.
bool ResolveFromTable(const cIKWString& token, cPXString& out, void* context)
{
    auto* resolver = static_cast<sTokenResolver*>(context);
    resolver->asked.push_back(Bytes(token));
    // What a resolver leaves in out when it does not answer must not reach the text.
    out = "scribble";
    if (!resolver->answersAll && Bytes(token) != resolver->name)
        return false;
    out = resolver->value.c_str();
    return true;
}

TEST(TokenExpander, NumberSignsAndTokensExpandAsWrittenAndTellWhetherAllResolved)
{
    struct sCase
    {
        const char* in;
        const char* out;
        // False as soon as one closed token has no value; a sign that closes nothing is plain text
        // and does not count as a failure.
        bool resolved;
    };
    // A doubled sign stands for one sign, inside a name as well. In "#A##B#" the name is therefore
    // A#B, which nobody knows. In "#City####" the four signs after City read as two pairs, so
    // nothing closes the token: its opening sign stays and the result is "#City##". In "###City#"
    // the first pair gives one sign and the third sign opens the token.
    const sCase cases[] = {
        {"no tokens here", "no tokens here", true},
        {"", "", true},
        {"#City#", "Oak Hill", true},
        {"Welcome to #City#, #Mayor#!", "Welcome to Oak Hill, Ada!", true},
        {"##", "#", true},
        {"100## sure", "100# sure", true},
        {"###City#", "#Oak Hill", true},
        {"#City####", "#City##", true},
        {"####", "##", true},
        {"a lone # stays", "a lone # stays", true},
        {"#City# and # then", "Oak Hill and # then", true},
        {"#", "#", true},
        {"#Unknown# name", "Unknown name", false},
        {"#City##Nope#", "City#Nope", false},
        {"#Nope#City#", "NopeCity#", false},
        {"#A##B#", "A#B", false},
        {"##City##", "#City#", true},
        {"#City#Mayor#", "Oak HillMayor#", true},
        {"empty ## token #", "empty # token #", true},
        {"#Mayor#", "Ada", true},
        {"x##", "x#", true},
    };
    const cKWRefPtr<cVYRTokenExpander> tokens = Expander();
    tokens->SetVariable(cPXString("City"), cPXString("Oak Hill"));
    tokens->SetVariable(cPXString("Mayor"), cPXString("Ada"));
    for (const sCase& c : cases)
    {
        // Filled beforehand, so that an Expand which appended to the output, or left it alone for
        // an empty text, would fail.
        cPXString out("left over");
        EXPECT_EQ(tokens->Expand(cPXString(c.in), out), c.resolved) << c.in;
        EXPECT_EQ(Bytes(out), c.out) << c.in;
        // The input is also the output here, which breaks if the expander writes its result before
        // it has finished reading the text.
        cPXString same(c.in);
        EXPECT_EQ(tokens->ExpandText(same, same), c.resolved) << c.in;
        EXPECT_EQ(Bytes(same), c.out) << c.in << ": in and out the same string";
    }
}

TEST(TokenExpander, VariablesComeFirstThenNamedHandlersThenEachResolverInTurn)
{
    sTokenResolver named{"Fixed", "from the handler", false, {}};
    sTokenResolver first{"Both", "first resolver", false, {}};
    sTokenResolver second{"Both", "second resolver", false, {}};
    sTokenResolver late{"Late", "late", false, {}};
    const cKWRefPtr<cVYRTokenExpander> tokens = Expander();
    tokens->SetVariable(cPXString("Fixed"), cPXString("old"));
    tokens->SetVariable(cPXString("Fixed"), cPXString("variable"));
    // Registered under a name that is also a variable, so its value "from the handler" would
    // appear if handlers were asked before variables.
    tokens->RegisterToken(cPXString("Fixed"), &ResolveFromTable, &named);
    // A named handler that does not know its name leaves it to the resolvers.
    tokens->RegisterToken(cPXString("Late"), &ResolveFromTable, &named);
    // The last argument adds the function and context pair when true and removes it when false.
    // The same function serves three resolvers here, told apart by context alone.
    tokens->SetResolver(&ResolveFromTable, &first, true);
    tokens->SetResolver(&ResolveFromTable, &second, true);
    tokens->SetResolver(&ResolveFromTable, &late, true);

    cPXString out;
    EXPECT_TRUE(tokens->Resolve(cPXString("Fixed"), out));
    EXPECT_EQ(Bytes(out), "variable") << "the latest value of the variable";
    EXPECT_TRUE(named.asked.empty()) << "a variable's name never reaches the handler";

    EXPECT_TRUE(tokens->Resolve(cPXString("Late"), out));
    EXPECT_EQ(Bytes(out), "late");
    EXPECT_EQ(named.asked, std::vector<std::string>{"Late"});

    // Two resolvers that both know the name: the set's order decides, and the other is not asked.
    first.asked.clear();
    second.asked.clear();
    EXPECT_TRUE(tokens->Resolve(cPXString("Both"), out));
    // The test does not fix which of the two is asked first; it notes who answered, and the steps
    // below follow from that.
    const bool firstAnswered = Bytes(out) == "first resolver";
    EXPECT_EQ(firstAnswered ? second.asked.size() : first.asked.size(), 0u);

    // Removing a resolver takes that pair only; adding it twice keeps one entry.
    tokens->SetResolver(&ResolveFromTable, &first, true);
    // Takes out the one that answered, so the other has to answer next. Had the repeated add above
    // made a second entry for first, that entry would still answer, either here or after the
    // removal below.
    tokens->SetResolver(&ResolveFromTable, firstAnswered ? &first : &second, false);
    first.asked.clear();
    second.asked.clear();
    EXPECT_TRUE(tokens->Resolve(cPXString("Both"), out));
    EXPECT_EQ(Bytes(out), firstAnswered ? "second resolver" : "first resolver");
    // Now late is the one resolver left. It writes "scribble" and refuses, so the bare name must
    // replace what it wrote.
    tokens->SetResolver(&ResolveFromTable, firstAnswered ? &second : &first, false);
    late.asked.clear();
    EXPECT_FALSE(tokens->Resolve(cPXString("Both"), out));
    EXPECT_EQ(Bytes(out), "Both") << "the bare name, not what a resolver scribbled";
    EXPECT_EQ(late.asked, std::vector<std::string>{"Both"}) << "asked once";
}

// A resolver that takes itself out while it is asked.
bool ResolveOnce(const cIKWString&, cPXString& out, void* context)
{
    // The pair to remove is this function with the very context it was registered with, so the
    // expander's list changes while the expander is still going through it.
    static_cast<cIVYRTokenExpander*>(context)->SetResolver(&ResolveOnce, context, false);
    out = "once";
    return true;
}

TEST(TokenExpander, AResolverMayRemoveItselfWhileItIsAsked)
{
    const cKWRefPtr<cVYRTokenExpander> tokens = Expander();
    // The cast to the interface comes before the conversion to a void pointer, because ResolveOnce
    // casts back to that same interface type; a pointer to the derived class could have another
    // address.
    tokens->SetResolver(&ResolveOnce, static_cast<cIVYRTokenExpander*>(tokens.get()), true);
    cPXString out;
    // The first token gets "once" and the resolver is gone by the second, so b stays as its name
    // and the whole expansion reports false.
    EXPECT_FALSE(tokens->Expand(cPXString("#a# #b#"), out));
    EXPECT_EQ(Bytes(out), "once b");
}

TEST(TokenExpander, EscapingCoversEverySubstitutedValueAndNothingElse)
{
    struct sCase
    {
        const char* value;
        const char* escaped;
    };
    // The apostrophe stays as it is, and an entity that is already there has its ampersand escaped
    // again: escaping twice is not the same as escaping once.
    const sCase cases[] = {
        {"Smith & Sons", "Smith &amp; Sons"},
        {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"it's fine", "it's fine"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
    };
    for (const sCase& c : cases)
    {
        cPXString text(c.value);
        cVYRTokenExpander::EscapeHTML(text);
        EXPECT_EQ(Bytes(text), c.escaped) << c.value;
    }
    // The length is given because the text holds a zero byte: five bytes go in, and the b and the
    // bracket after the zero must not come out.
    cPXString cut(std::string("a<\0b>", 5));
    cVYRTokenExpander::EscapeHTML(cut);
    EXPECT_EQ(Bytes(cut), "a&lt;") << "the text ends at its first zero byte";

    const cKWRefPtr<cVYRTokenExpander> tokens = Expander();
    tokens->SetVariable(cPXString("City"), cPXString("Oak & Ash"));
    cPXString out;
    EXPECT_TRUE(tokens->Expand(cPXString("<p>#City#</p>"), out));
    EXPECT_EQ(Bytes(out), "<p>Oak & Ash</p>") << "escaping is off by default";
    // The setting acts on later calls of Expand; the variable keeps its raw text and need not be
    // set again.
    tokens->SetEscapeHTML(true);
    EXPECT_TRUE(tokens->GetEscapeHTML());
    EXPECT_TRUE(tokens->Expand(cPXString("<p>#City#</p>"), out));
    EXPECT_EQ(Bytes(out), "<p>Oak &amp; Ash</p>") << "the text around the token stays";
    EXPECT_FALSE(tokens->Expand(cPXString("#a<b#"), out));
    EXPECT_EQ(Bytes(out), "a&lt;b") << "an unresolved name is escaped too";
}

// ---- The city's tokens

class cTokensResidential final : public cResidentialStandIn
{
public:
    // The city hands its parts out as cIVYRCitySubsystem, so the interface with the population is
    // reached through this query. The reference added here is the caller's to release; a refused
    // id leaves out untouched.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRResidentialSimulatorIID)
            return false;
        *out = static_cast<cIVYRResidentialSimulator*>(this);
        AddRef();
        return true;
    }
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override { return &out; }
    Sint32 GetPopulation() const override { return population; }
    Sint32 population = 0;
};

class cTokensSimulator final : public cFakeSimulator
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRSimulatorIID)
            return false;
        *out = static_cast<cIVYRSimulator*>(this);
        AddRef();
        return true;
    }
};

class cTokensCity final : public cVYRCity
{
public:
    // Returns plain pointers without adding a reference. A test can set a field to null to take
    // that simulator away from an open city; other subsystems are missing from the start.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemSimulator)
            return simulator;
        if (which == kVYRSubsystemResidentialSimulator)
            return residential;
        return nullptr;
    }
    cIVYRCitySubsystem* simulator = nullptr;
    cIVYRCitySubsystem* residential = nullptr;
};

class CityInfoTokens : public ::testing::Test
{
protected:
    // The framework becomes the global one before the language service is added, and the tokens
    // are initialised last, when both can be found.
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        ASSERT_TRUE(frameWork.AddSystemService(languages.get()));
        language = languages->GetLanguageSettings(languages->GetCurrentLanguage());
        ASSERT_NE(language, nullptr);
        tokens = new cVYRCityInfoTokens();
        ASSERT_TRUE(tokens->Init());
    }
    void TearDown() override
    {
        // A city is there only in tests that called OpenCity; the others have no global city to
        // clear.
        if (city)
            ClearVYRCity(city.get());
        frameWork.RemoveSystemService(languages.get());
        KWSetFrameWork(nullptr);
    }
    // Both simulators are in place before the city becomes the global one, so nothing that looks
    // at it from then on finds a half-filled city.
    void OpenCity()
    {
        city = new cTokensCity();
        city->simulator = &simulator;
        city->residential = &residential;
        SetVYRCity(city.get());
    }
    // Expands into a fresh string on each call; resolved may be left null when only the text
    // matters.
    std::string Expanded(const char* text, bool* resolved = nullptr)
    {
        cPXString out;
        const bool all = tokens->Expand(cPXString(text), out);
        if (resolved)
            *resolved = all;
        return Bytes(out);
    }

    // Members are destroyed in reverse order, so the city goes before the simulators it points to
    // without owning them, and the framework goes last.
    cKWFrameWork frameWork;
    cKWRefPtr<cPXLanguageManager> languages{new cPXLanguageManager()};
    cIKWLanguage* language = nullptr;
    cKWRefPtr<cVYRCityInfoTokens> tokens;
    cTokensSimulator simulator;
    cTokensResidential residential;
    cKWRefPtr<cTokensCity> city;
};

TEST_F(CityInfoTokens, WithoutACityTheCityTokensStayAsTheirNames)
{
    for (const char* token : {"City", "Mayor", "Year", "Population", "Region"})
    {
        // Starts as the opposite of what is expected, so that the check below depends on the call
        // having written it.
        bool resolved = true;
        EXPECT_EQ(Expanded((std::string("#") + token + "#").c_str(), &resolved), token);
        EXPECT_FALSE(resolved) << token;
    }
}

TEST_F(CityInfoTokens, TheCityGivesItsNameMayorYearAndPopulationInTheLocalesFormat)
{
    OpenCity();
    city->SetCityName(cPXString("Oak & Ash"));
    city->SetMayorName(cPXString("Ada Lind"));
    // The arguments are month, day and year.
    simulator.date.SetDate(3, 14, 2031);
    residential.population = 1500;
    cPXString population;
    // The expected text comes from the same language object the tokens work with, so the test does
    // not spell out a separator of its own.
    ASSERT_TRUE(language->FormatInteger(1500, population));
    EXPECT_NE(Bytes(population), "1500") << "the locale groups the thousands";
    cPXString year;
    ASSERT_TRUE(language->FormatInteger(2031, year));
    // Without a grouped form that differs, the check that the year is written plainly would prove
    // nothing.
    ASSERT_NE(Bytes(year), "2031") << "and would group a year's too";

    bool resolved = false;
    EXPECT_EQ(Expanded("#City# of #Mayor#: #Population# people in #Year#", &resolved),
              "Oak & Ash of Ada Lind: " + Bytes(population) + " people in 2031")
        << "a year is written without a thousands separator";
    EXPECT_TRUE(resolved);
    EXPECT_EQ(Expanded("#Region#", &resolved), "Region") << "no region is open";
    EXPECT_FALSE(resolved);
    EXPECT_EQ(Expanded("#city#", &resolved), "city") << "names are compared exactly";

    tokens->SetEscapeHTML(true);
    EXPECT_EQ(Expanded("<b>#City#</b>"), "<b>Oak &amp; Ash</b>");

    // The city stays open and the token worked a moment ago, so the simulator has to be looked up
    // at each expansion, not remembered.
    city->residential = nullptr;
    EXPECT_EQ(Expanded("#Population#", &resolved), "Population") << "no residential simulator";
    EXPECT_FALSE(resolved);
}

// ---- Property tokens of item texts

TEST_F(CityInfoTokens, PropertyTokensFormatTheItemsOwnNumbersWhileTheFormatterIsRegistered)
{
    cKWRefPtr<cKWExemplar> item(new cKWExemplar());
    cIKWPropertyHolder* set = item->GetPropertySet();
    ASSERT_TRUE(SetPropertySint32(set, 0x12345678, -50));
    ASSERT_TRUE(SetPropertyFloat32(set, 0x12345679, 2.5f));
    ASSERT_TRUE(SetPropertyUint32(set, 0x1234567a, 25000));
    // For an array the first element is what gets formatted, here 7.
    ASSERT_TRUE(SetPropertyUint32Array(set, 0x1234567b, {7, 9}));
    ASSERT_TRUE(SetPropertyString(set, 0x1234567c, cPXString("many")));
    cPXString money;
    ASSERT_TRUE(language->FormatMoney(Sint64{-50}, money, cPXString("\xC2\xA7")));
    cPXString grouped;
    ASSERT_TRUE(language->FormatInteger(25000, grouped));

    struct sCase
    {
        const char* token;
        bool handled;
        std::string text;
    };
    // A token is one letter for the format, in either case, then a colon and exactly eight hex
    // digits for the property. Here 2.5 is written with two decimals and 25000 is grouped. A
    // string value, an absent property, another letter, seven or nine digits and a dash for the
    // colon are all refused.
    const sCase cases[] = {
        {"m:12345678", true, Bytes(money)}, {"M:12345678", true, Bytes(money)},
        {"d:12345679", true, "2.50"},       {"D:1234567a", true, Bytes(grouped)},
        {"d:1234567b", true, "7"},          {"d:1234567c", false, ""},
        {"d:1234567d", false, ""},          {"x:12345678", false, ""},
        {"m:1234567", false, ""},           {"m:123456789", false, ""},
        {"m-12345678", false, ""},
    };
    for (const sCase& c : cases)
    {
        cPXString out;
        // The property set itself is the context, passed as the same pointer type that is
        // registered with the expander further down.
        EXPECT_EQ(VYRFormatPropertyToken(cPXString(c.token), out, set), c.handled) << c.token;
        if (c.handled)
            EXPECT_EQ(Bytes(out), c.text) << c.token;
    }

    // Through the expander: asked for what the city tokens do not know, only while registered.
    OpenCity();
    city->SetCityName(cPXString("Oak Hill"));
    tokens->SetResolver(&VYRFormatPropertyToken, set, true);
    bool resolved = false;
    EXPECT_EQ(Expanded("#City#: #D:1234567a# cells", &resolved),
              "Oak Hill: " + Bytes(grouped) + " cells");
    EXPECT_TRUE(resolved);
    // Once the pair is removed, the same token falls back to its name, although the item still has
    // the property.
    tokens->SetResolver(&VYRFormatPropertyToken, set, false);
    EXPECT_EQ(Expanded("#D:1234567a#", &resolved), "D:1234567a");
    EXPECT_FALSE(resolved);
}

TEST(PropertyNumbers, AnyNumericValueReadsAsThirtyTwoBitsAndOnlyRealsAsFloats)
{
    cKWRefPtr<cKWExemplar> item(new cKWExemplar());
    cIKWPropertyHolder* set = item->GetPropertySet();
    struct sCase
    {
        cKWVariant value;
        bool asInteger;
        Uint32 integer;
        bool asFloat;
        Float32 real;
    };
    // Of an array the first element is read: -3 is widened with its sign, so it arrives as the
    // 32-bit pattern of -3, not as 253.
    const Sint8 negativeBytes[] = {-3, 4};
    // The upper half is dropped and the lower 32 bits, 9, remain.
    const Uint64 wide[] = {0x1234567800000009ull};
    // The fraction is cut towards zero, which gives -7 and not -8.
    const Float32 reals[] = {-7.9f};
    // Too large for 32 bits, so the integer read refuses it, while it still fits a 32-bit float.
    const Float64 huge[] = {1e30};
    std::vector<sCase> cases;
    cases.push_back({cKWVariant(Uint32{42}), true, 42, false, 0});
    cases.push_back({cKWVariant(Float64{2.75}), true, 2, true, 2.75f});
    cKWVariant bytes;
    bytes.SetSint8Array(negativeBytes, 2);
    cases.push_back({bytes, true, static_cast<Uint32>(-3), false, 0});
    cKWVariant longs;
    longs.SetUint64Array(wide, 1);
    cases.push_back({longs, true, 9, false, 0});
    cKWVariant floats;
    floats.SetFloat32Array(reals, 1);
    cases.push_back({floats, true, static_cast<Uint32>(-7), true, -7.9f});
    // An empty array has no first element, so both reads must report failure.
    cKWVariant empty;
    empty.SetUint32Array(nullptr, 0);
    cases.push_back({empty, false, 0, false, 0});
    cKWVariant far;
    far.SetFloat64Array(huge, 1);
    cases.push_back({far, false, 0, true, 1e30f});
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // The cases share one property id; the previous value has to go before the next one is
        // added.
        set->RemoveProperty(0x77, false);
        ASSERT_TRUE(set->AddPropertyValue(0x77, &cases[i].value, false)) << i;
        // A value that no case expects, so a read that reports success without writing is noticed.
        Uint32 integer = 0xdead;
        EXPECT_EQ(VYRGetPropertyAsUint32(set, 0x77, integer), cases[i].asInteger) << i;
        if (cases[i].asInteger)
            EXPECT_EQ(integer, cases[i].integer) << i;
        Float32 real = 0;
        EXPECT_EQ(VYRGetPropertyAsFloat(set, 0x77, real), cases[i].asFloat) << i;
        if (cases[i].asFloat)
            EXPECT_FLOAT_EQ(real, cases[i].real) << i;
    }
    Uint32 missing = 0;
    EXPECT_FALSE(VYRGetPropertyAsUint32(set, 0x78, missing));
}

} // namespace
