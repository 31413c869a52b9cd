#include "audio/engine/directsound/cSndDevice.h"
#include "framework/cKWFrameWork.h"
#include "gfx/config/cVYRConfigRuleManager.h"
#include "gfx/config/cVYRConfigRuleParser.h"
#include "gfx/opengl/cKWGDriverOpenGL.h"
#include "render/settings/cVYRRenderSettings.h"
#include "script/cKWCommandFileParser.h"
#include "script/cParseError.h"
#include "tests/util/TestFolder.h"
#include "util/cPXCommandLine.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using eBool = cIVYRRenderSettings::eBool;

// A driver that only describes itself: a current mode and a description text.
class cConfigDescribedDriver : public cKWGDriverOpenGL
{
public:
    const char* GetDriverInfo() override { return info.c_str(); }
    void GetCurrentDisplayMode(GDriverDisplayMode* out) override { *out = mode; }

    std::string info;
    GDriverDisplayMode mode;
};

// The manager over a test folder ("data/", "user/", "program/"), with a machine of the test's
// choice instead of this computer's.
class cConfigManagerStandIn : public cVYRConfigRuleManager
{
public:
    cPXString root;
    bool hasPreferences = true;
    std::array<Uint8, 29> block{};
    cPXCommandLine commandLine;
    Uint32 flags = 0;
    Float32 textureStages = 1;
    Float32 memory = 256;
    cConfigDescribedDriver* driver = nullptr;
    // Each gathering of the description counts.
    int described = 0;

protected:
    cPXString _GetAppFolder(eFolder folder) override
    {
        static const char* const kNames[] = {"data/", "user/", "program/"};
        return root + cPXString(kNames[static_cast<int>(folder)]);
    }
    const Uint8* _GetGraphicBlock() override { return hasPreferences ? block.data() : nullptr; }
    const cPXCommandLine* _GetCommandLine() override { return &commandLine; }
    void _DescribeSystem() override
    {
        ++described;
        mStrings[kVYRConfigString_ComputerName] = "PC01";
        mStrings[kVYRConfigString_CPU] = "GenuineTest";
        mNumbers[kVYRConfigNumber_Memory] = memory;
    }
    void _DescribeGraphics() override
    {
        mFlags |= flags;
        mNumbers[kVYRConfigNumber_TextureStages] = textureStages;
        if (driver)
            _DescribeDriver(driver);
    }
};

class ConfigRules : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        MakeFolder("program");
        settings = cVYRRenderSettings::New();
        manager = new cConfigManagerStandIn;
        manager->root = Root().c_str();
    }

    void Rules(const std::string& text) const { WriteFile("data/Graphics Rules.sgr", text); }
    void Options(const std::string& text) const { WriteFile("user/Graphics Options.sgr", text); }
    void Start()
    {
        manager->Init(settings.get());
        manager->ApplyRules();
    }
    bool Bool(eBool id) const { return settings->GetBool(id); }
    std::string Log() const { return ReadFile("program/PC01-config-log.txt"); }

    cKWRefPtr<cVYRRenderSettings> settings;
    cKWRefPtr<cConfigManagerStandIn> manager;
};

constexpr Uint32 kHardware = 1u << kVYRConfigFlag_HardwareDriver;

TEST_F(ConfigRules, FallbackRulesFitTheDriverWhenNoFileCanBeRead)
{
    struct sCase
    {
        Uint32 flags;
        Float32 stages;
        bool effects;
        bool secondStage;
        const char* applied;
    };
    const sCase cases[] = {
        {0, 2, false, false, "applying standard software\r\n"},
        {kHardware, 1, true, false, "applying standard hardware\r\n"},
        {kHardware, 2, true, true, "applying standard hardware\r\napplying two stages\r\n"},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.applied);
        settings = cVYRRenderSettings::New();
        manager->flags = c.flags;
        manager->textureStages = c.stages;
        Start();
        EXPECT_EQ(Bool(eBool::kRenderCloudsAndFog), c.effects);
        EXPECT_EQ(Bool(eBool::kRenderShadows), c.effects);
        EXPECT_EQ(Bool(eBool::kRenderDecals), c.effects);
        EXPECT_EQ(Bool(eBool::kUseSecondStage), c.secondStage);
        EXPECT_NE(Log().find(std::string("-----\r\n") + c.applied + "\r\nOptions"),
                  std::string::npos);
        EXPECT_TRUE(manager->GetOptionGroups().empty());
        EXPECT_EQ(manager->GetOption(0), 0u);
    }
}

TEST_F(ConfigRules, AnErrorInTheRulesFileFallsBackAndDropsItsGroups)
{
    Rules("optionGroup 2\n option 1\n property RenderShadows true\nend\nrule broken\n has MMX\n"
          " property kRenderShadows 0\nend\n");
    Start();
    EXPECT_TRUE(manager->GetOptionGroups().empty());
    ASSERT_EQ(manager->GetRules().size(), 3u);
    EXPECT_STREQ(manager->GetRules()[0].name.ToChar(), "standard software");
}

TEST_F(ConfigRules, AnErrorInTheOptionsFileKeepsItsEarlierLines)
{
    Rules("rule base\n option 3 2\nend\n");
    Options("optionGroup 3\n option 1\n property RenderShadows false\nend\nbogus line\n"
            "optionGroup 4\nend\n");
    settings->SetBool(eBool::kRenderShadows, true);
    Start();
    ASSERT_EQ(manager->GetOptionGroups().size(), 4u);
    EXPECT_EQ(manager->GetOption(3), 2u);
    manager->ApplyOption(3, 1);
    EXPECT_FALSE(Bool(eBool::kRenderShadows));
}

TEST_F(ConfigRules, SiblingsAfterAnAppliedRuleAreSkipped)
{
    // Rule n recommends 1 for group n; MMX decides A, FPU decides B.
    const std::string rulesTail = "rule B\n has FPU\n option 1 1\n rule C\n  option 2 1\n end\nend\n"
                                  "rule D\n option 3 1\nend\n";
    struct sCase
    {
        const char* name;
        const char* ruleA;
        Uint32 flags;
        std::array<Uint32, 4> options;
    };
    const sCase cases[] = {
        {"A holds", "rule A\n has MMX\n option 0 1\nend\n", 1u << kVYRConfigFlag_MMX, {1, 0, 0, 0}},
        {"B holds", "rule A\n has MMX\n option 0 1\nend\n", 1u << kVYRConfigFlag_FPU, {0, 1, 1, 0}},
        {"A partial", "partialRule A\n has MMX\n option 0 1\nend\n",
         (1u << kVYRConfigFlag_MMX) | (1u << kVYRConfigFlag_FPU), {1, 1, 1, 0}},
        {"none holds", "rule A\n has MMX\n option 0 1\nend\n", 0, {0, 0, 0, 1}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rules(c.ruleA + rulesTail);
        manager = new cConfigManagerStandIn;
        manager->root = Root().c_str();
        manager->flags = c.flags;
        Start();
        for (Uint32 group = 0; group < 4; ++group)
            EXPECT_EQ(manager->GetOption(group), c.options[group]) << "group " << group;
    }
}

TEST_F(ConfigRules, ForcingTheSoftwareDriverClearsTheHardwareFlagForLaterRules)
{
    Rules("partialRule first\n has hardwareDriver\n property ForceSoftwareDriver true\n"
          " option 0 1\nend\n"
          "partialRule second\n has hardwareDriver\n option 1 1\nend\n"
          "rule third\n hasNo hardwareDriver\n option 2 1\nend\n");
    manager->flags = kHardware;
    Start();
    EXPECT_EQ(manager->GetOption(0), 1u);
    EXPECT_EQ(manager->GetOption(1), 0u);
    EXPECT_EQ(manager->GetOption(2), 1u);
    EXPECT_TRUE(Bool(eBool::kForceSoftwareDriver));
}

TEST_F(ConfigRules, OptionSettingsGrowTheGroupsAndUnknownNumbersAreIgnored)
{
    Rules("rule grow\n option 20 3\n option 4 2\nend\n");
    Options("optionGroup 4\n option 1\n property shadowquality 7\nend\n");
    Start();
    EXPECT_EQ(manager->GetOptionGroups().size(), 21u);
    EXPECT_EQ(manager->GetOption(20), 3u);
    for (Uint32 group : {0u, 5u, 19u, 21u, 1000u})
        EXPECT_EQ(manager->GetOption(group), 0u) << group;
    const Sint32 before = settings->GetInt(cIVYRRenderSettings::kShadowQuality);
    manager->ApplyOption(4, 2);
    manager->ApplyOption(40, 1);
    EXPECT_EQ(settings->GetInt(cIVYRRenderSettings::kShadowQuality), before);
    manager->ApplyOption(4, 1);
    EXPECT_EQ(settings->GetInt(cIVYRRenderSettings::kShadowQuality), 7);
    EXPECT_NE(Log().find("applying grow\r\n  option 20 = 3\r\n  option 4 = 2\r\n\r\n"),
              std::string::npos);
}

TEST_F(ConfigRules, FirstRunIsAVariableOfTheFiles)
{
    Rules("rule first\n option 0 $prefsFirstTime\nend\n");
    for (Uint8 firstTime : {Uint8(0), Uint8(1)})
    {
        manager->block[0] = firstTime;
        Start();
        EXPECT_EQ(manager->GetOption(0), firstTime);
    }
}

TEST_F(ConfigRules, TheCardIsNamedFromTheCardVersionsIds)
{
    Rules("vendor Other 0x10\n card 0x5678 Wrong\nend\n"
          "vendor Acme 0x30 0x1234\n card 0x9999 Other\n card 0x5678 \"Rocket 9\"\nend\n"
          "vendor Later 0x1234\n card 0x5678 Late\nend\n");
    cConfigDescribedDriver* driver = new cConfigDescribedDriver;
    driver->AddRef();
    manager->driver = driver;
    struct sCase
    {
        const char* cardVersion;
        const char* identity;
    };
    const sCase cases[] = {
        {"VEN ID: 1234, DEV ID: 5678 r1", "Acme, Rocket 9"},
        // 26 characters carry no ids.
        {"VEN ID: 1234, DEV ID: 5678", "Card X"},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.cardVersion);
        driver->info = std::string("Kelvor 3D GDriver\nOpenGL\n1.1\nmesa\n23\nCard X\n") +
                       c.cardVersion + "\n";
        Start();
        EXPECT_STREQ(manager->GetString(kVYRConfigString_CardName).ToChar(), "Card X");
        EXPECT_STREQ(manager->GetString(kVYRConfigString_CardIdentity).ToChar(), c.identity);
        // Gathering the machine again for its information file keeps the identity.
        ASSERT_TRUE(manager->WriteMachineInfo(PathOf("info.txt").c_str()));
        EXPECT_NE(ReadFile("info.txt").find(std::string("cardIdentity = ") + c.identity + "\r\n"),
                  std::string::npos);
    }
    manager->driver = nullptr;
    driver->Release();
}

TEST_F(ConfigRules, ARulesRecommendedValueIsAnyUnsignedNumber)
{
    Rules("rule big\n option 3 300\n option 4 4000000000\nend\n");
    Start();
    EXPECT_EQ(manager->GetOption(3), 300u);
    EXPECT_EQ(manager->GetOption(4), 4000000000u);
    EXPECT_EQ(Log().find("Using fallback rules"), std::string::npos);
}

TEST_F(ConfigRules, TheSoundDeviceNamesCardAndDriver)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    Start();
    EXPECT_STREQ(manager->GetString(kVYRConfigString_SoundCardName).ToChar(), "Unknown");
    EXPECT_STREQ(manager->GetString(kVYRConfigString_SoundDriverName).ToChar(), "Unknown");
    // A device without devices answers nothing; one with the default device first names the
    // second.
    cSndDevice* device = static_cast<cSndDevice*>(static_cast<cISndDevice*>(cSndDevice::Create()));
    ASSERT_TRUE(frameWork.AddSystemService(static_cast<cIKWSystemService*>(device)));
    Start();
    EXPECT_STREQ(manager->GetString(kVYRConfigString_SoundCardName).ToChar(), "Unknown");
    const Uint8 id[16] = {1};
    device->AddDeviceRecord(cSndDeviceRecord(nullptr, "Primary output", "dummy"));
    device->AddDeviceRecord(cSndDeviceRecord(id, "System audio output device", "dummy"));
    Start();
    EXPECT_STREQ(manager->GetString(kVYRConfigString_SoundCardName).ToChar(),
                 "System audio output device");
    EXPECT_STREQ(manager->GetString(kVYRConfigString_SoundDriverName).ToChar(), "dummy");
    KWSetFrameWork(nullptr);
}

TEST_F(ConfigRules, TheDriverDescriptionFillsSixStrings)
{
    cConfigDescribedDriver* driver = new cConfigDescribedDriver;
    driver->AddRef();
    driver->mode.textureUnits = 4;
    driver->mode.compressedTextures = 1;
    driver->mode.fullScreen = 1;
    manager->driver = driver;
    struct sCase
    {
        const char* info;
        std::array<const char*, 6> lines;
    };
    const sCase cases[] = {
        {"Kelvor 3D GDriver\na\nb\nc\nd\ne\nf\ng\n", {"a", "b", "c", "d", "e", "f"}},
        {"Kelvor 3D GDriver\na\nb\n", {"a", "b", "", "", "", ""}},
        {"", {"", "", "", "", "", ""}},
    };
    for (const sCase& c : cases)
    {
        driver->info = c.info;
        manager->Init(settings.get());
        for (Uint32 i = 0; i < 6; ++i)
            EXPECT_STREQ(manager->GetString(kVYRConfigString_PGLDriverName + i).ToChar(),
                         c.lines[i])
                << c.info << " line " << i;
    }
    EXPECT_EQ(manager->GetNumber(kVYRConfigNumber_TextureStages), 4.0f);
    // Not a hardware mode: neither hardwareDriver nor the probe.
    EXPECT_EQ(manager->GetFlags(), (1u << kVYRConfigFlag_DXT) | (1u << kVYRConfigFlag_FullScreen));
    EXPECT_STREQ(manager->GetString(kVYRConfigString_SoundCardName).ToChar(), "Unknown");
    EXPECT_STREQ(manager->GetString(kVYRConfigString_BuildType).ToChar(), "Release");
    manager->driver = nullptr;
    driver->Release();
}

// The log

TEST_F(ConfigRules, TheWriteLogSwitchDecidesWhetherTheLogIsWritten)
{
    Rules("rule shadows\n property RenderShadows false\nend\n");
    struct sCase
    {
        const char* commandLine;
        bool written;
    };
    const sCase cases[] = {
        {"", true}, {"-writeLog:yes", true}, {"-writeLog:on", true},
        {"-writeLog:off", false}, {"/writeLog:OFF", false}, {"-writeLog:Off", false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.commandLine);
        std::filesystem::remove(PathOf("program/PC01-config-log.txt"));
        settings->SetBool(eBool::kRenderShadows, true);
        manager->commandLine = cPXCommandLine(c.commandLine);
        Start();
        EXPECT_EQ(Exists("program/PC01-config-log.txt"), c.written);
        EXPECT_FALSE(Bool(eBool::kRenderShadows));
    }
}

TEST_F(ConfigRules, TheLogShowsTheMachineTheRulesTheOptionsAndTheProperties)
{
    Rules("rule both\n option 10 2\n option 3 1\nend\n");
    manager->block[12] = 7;
    manager->block[4] = 255;
    manager->flags = kHardware;
    Start();
    const std::string log = Log();
    EXPECT_EQ(log.rfind("Log generated on ", 0), 0u);
    for (const char* line :
         {"\r\n\r\nFlags\r\n-----\r\nhardwareDriver = true\r\nDXT = false\r\n",
          "forcedFSAA = false\r\n\r\nStrings\r\n-------\r\nuserName = \r\n",
          "computerName = PC01\r\nCPU = GenuineTest\r\n",
          "buildType = Release\r\n\r\nNumbers\r\n-------\r\ncpuSpeed = 0\r\nmemory = 256\r\n",
          "bogoMPPS = 0\r\n\r\nRules\r\n-----\r\napplying both\r\n  option 10 = 2\r\n"
          "  option 3 = 1\r\n\r\nOptions\r\n-------\r\n"
          "Visual Effects       current:   0 recommended:   0\r\n",
          "\r\nVariableSpeedAutomata current:   7 recommended:   2\r\n",
          "\r\nTexture Quality      current: 255 recommended:   1\r\n\r\nProperties\r\n"
          "-------\r\nforcesoftwaredriver = false\r\n",
          "\r\nlightingupdatedelta = 0.0001\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n");
}

TEST_F(ConfigRules, TheLogLeavesOutTheOptionsWithoutPreferences)
{
    manager->hasPreferences = false;
    Start();
    EXPECT_NE(Log().find("Options\r\n-------\r\n\r\nProperties"), std::string::npos);
}

TEST_F(ConfigRules, AnUnopenableLogIsLeftOutSilently)
{
    Rules("rule shadows\n property RenderShadows false\nend\n");
    std::filesystem::remove_all(PathOf("program"));
    Start();
    EXPECT_FALSE(Exists("program"));
    EXPECT_FALSE(Bool(eBool::kRenderShadows));
    EXPECT_FALSE(manager->WriteMachineInfo(PathOf("program/info.txt").c_str()));
}

TEST_F(ConfigRules, MachineInfoIsTheLogsHeader)
{
    manager->Init(settings.get());
    const int before = manager->described;
    ASSERT_TRUE(manager->WriteMachineInfo(PathOf("info.txt").c_str()));
    EXPECT_EQ(manager->described, before + 1);
    const std::string info = ReadFile("info.txt");
    EXPECT_EQ(info.rfind("Log generated on ", 0), 0u);
    EXPECT_EQ(info.substr(info.size() - 16), "bogoMPPS = 0\r\n\r\n");
}

// Conditions

TEST(ConfigRuleConditions, HoldAsTheirKindSays)
{
    const auto limit = [](bool lower, Uint32 index, Sint32 value)
    {
        cVYRConfigRule rule;
        (lower ? rule.lowerLimits : rule.upperLimits).push_back({index, value});
        return rule;
    };
    const auto match = [](bool mismatch, const char* pattern)
    {
        cVYRConfigRule rule;
        (mismatch ? rule.stringMismatches : rule.stringMatches).push_back({5, pattern});
        return rule;
    };
    cVYRConfigRule anyEmpty;
    anyEmpty.any = true;
    cVYRConfigRule anyFlags;
    anyFlags.any = true;
    anyFlags.flagMask = 0x3;
    anyFlags.flagValues = 0x3;
    cVYRConfigRule allFlags = anyFlags;
    allFlags.any = false;
    struct sCase
    {
        const char* name;
        cVYRConfigRule rule;
        Uint32 flags;
        const char* text;
        Float32 number;
        bool holds;
    };
    const sCase cases[] = {
        {"at least 2 of 2", limit(true, 8, 2), 0, "", 2.0f, true},
        {"at least 2 of 1", limit(true, 8, 2), 0, "", 1.0f, false},
        {"at most 64 of 64", limit(false, 8, 64), 0, "", 64.0f, true},
        {"at most 64 of 64.5", limit(false, 8, 64), 0, "", 64.5f, false},
        {"*abc* in xABCy", match(false, "*abc*"), 0, "xABCy", 0, true},
        {"a?c in abc", match(false, "a?c"), 0, "abc", 0, true},
        {"a?c in abbc", match(false, "a?c"), 0, "abbc", 0, false},
        {"not a?c in abbc", match(true, "a?c"), 0, "abbc", 0, true},
        {"empty rule", cVYRConfigRule{}, 0, "", 0, true},
        {"any without conditions", anyEmpty, 0xff, "", 0, false},
        {"any of two flags, one set", anyFlags, 0x1, "", 0, true},
        {"any of two flags, none set", anyFlags, 0x0, "", 0, false},
        {"both flags, one set", allFlags, 0x1, "", 0, false},
        {"both flags set", allFlags, 0x3, "", 0, true},
    };
    for (const sCase& c : cases)
    {
        cPXString strings[kVYRConfigStringCount];
        strings[5] = c.text;
        Float32 numbers[kVYRConfigNumberCount] = {};
        numbers[8] = c.number;
        EXPECT_EQ(c.rule.Holds(c.flags, strings, numbers), c.holds) << c.name;
    }
}

// The parser

class ConfigRuleParser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = cVYRRenderSettings::New();
        parser = cVYRConfigRuleParser::New();
        parser->SetRenderSettings(settings.get());
        parser->Init();
        parser->Reset();
    }
    void TearDown() override { parser->Shutdown(); }

    // The lines in order; the message of the first failing one, empty when all pass.
    std::string Parse(const std::vector<std::string>& lines)
    {
        try
        {
            for (const std::string& line : lines)
                parser->ParseLine(line.c_str());
        }
        catch (const cParseError& error)
        {
            return error.GetMessage();
        }
        return "";
    }
    const cVYRConfigRule& Rule(size_t index) const { return parser->Rules().at(index); }

    cKWRefPtr<cVYRRenderSettings> settings;
    cKWRefPtr<cVYRConfigRuleParser> parser;
};

TEST_F(ConfigRuleParser, NamesUnnamedRulesAfterTheLastOne)
{
    ASSERT_EQ(Parse({"rule", "end", "rule standard", "end", "rule", "end", "rule", "end"}), "");
    EXPECT_STREQ(Rule(0).name.ToChar(), "unknown");
    EXPECT_STREQ(Rule(1).name.ToChar(), "standard");
    EXPECT_STREQ(Rule(2).name.ToChar(), "standard>");
    EXPECT_STREQ(Rule(3).name.ToChar(), "standard>>");
}

TEST_F(ConfigRuleParser, ReadsSwitchesLevelsAndConditions)
{
    ASSERT_EQ(Parse({"rule a -partial", "end", "partialRule b", " rule c -any", "  has MMX",
                     "  hasNo MMX", "  has FPU", "  stringMatch cardName *Rocket*",
                     "  stringNotMatch CPU \"a b\"", "  atLeast memory 63.9",
                     "  atMost cpuSpeed -0.5", "  option 3 2", " end", "end",
                     "partialRule d -any", "end"}),
              "");
    EXPECT_TRUE(Rule(0).partial);
    EXPECT_FALSE(Rule(0).any);
    EXPECT_TRUE(Rule(1).partial);
    EXPECT_EQ(Rule(1).level, 0u);
    const cVYRConfigRule& c = Rule(2);
    EXPECT_EQ(c.level, 1u);
    EXPECT_TRUE(c.any);
    EXPECT_FALSE(c.partial);
    EXPECT_EQ(c.flagMask, (1u << kVYRConfigFlag_MMX) | (1u << kVYRConfigFlag_FPU));
    EXPECT_EQ(c.flagValues, 1u << kVYRConfigFlag_FPU);
    ASSERT_EQ(c.stringMatches.size(), 1u);
    EXPECT_EQ(c.stringMatches[0].index, 10u);
    EXPECT_STREQ(c.stringMatches[0].pattern.ToChar(), "*Rocket*");
    ASSERT_EQ(c.stringMismatches.size(), 1u);
    EXPECT_STREQ(c.stringMismatches[0].pattern.ToChar(), "a b");
    ASSERT_EQ(c.lowerLimits.size(), 1u);
    EXPECT_EQ(c.lowerLimits[0].index, 1u);
    EXPECT_EQ(c.lowerLimits[0].limit, 63);
    ASSERT_EQ(c.upperLimits.size(), 1u);
    EXPECT_EQ(c.upperLimits[0].limit, 0);
    ASSERT_EQ(c.optionSettings.size(), 1u);
    EXPECT_EQ(c.optionSettings[0].group, 3u);
    EXPECT_EQ(c.optionSettings[0].value, 2u);
    EXPECT_TRUE(Rule(3).partial);
    EXPECT_TRUE(Rule(3).any);
    EXPECT_EQ(Rule(3).level, 0u);
}

TEST_F(ConfigRuleParser, ResolvesPropertiesByNameOrAbbreviation)
{
    ASSERT_EQ(Parse({"rule", " property RenderShadows 0", " property rs false",
                     " property ShadowQuality 3", " property lightingupdatedelta 0.5", "end"}),
              "");
    const cVYRConfigPropertySet& set = Rule(0).settings;
    ASSERT_EQ(set.bools.size(), 2u);
    EXPECT_EQ(set.bools[0].id, Uint32(eBool::kRenderShadows));
    EXPECT_EQ(set.bools[1].id, set.bools[0].id);
    EXPECT_EQ(set.bools[0].value, set.bools[1].value);
    ASSERT_EQ(set.ints.size(), 1u);
    EXPECT_EQ(set.ints[0].value, 3);
    ASSERT_EQ(set.floats.size(), 1u);
    EXPECT_EQ(set.floats[0].value, 0.5f);
}

TEST_F(ConfigRuleParser, OptionGroupsGrowToTheirNumbers)
{
    ASSERT_EQ(Parse({"optionGroup 3", " option 2", " property RenderShadows false", "end"}), "");
    ASSERT_EQ(parser->OptionGroups().size(), 4u);
    const auto& choices = parser->OptionGroups()[3].choices;
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_TRUE(choices[0].bools.empty());
    EXPECT_TRUE(choices[1].bools.empty());
    EXPECT_EQ(choices[2].bools.size(), 1u);
    EXPECT_TRUE(parser->OptionGroups()[0].choices.empty());
}

TEST_F(ConfigRuleParser, RefusesBadLines)
{
    struct sCase
    {
        std::vector<std::string> lines;
        const char* message;
    };
    const sCase cases[] = {
        {{"has MMX"}, "Unknown command 'has'"},
        {{"rule", " has SSE"}, "Unknown enum 'SSE'"},
        {{"rule", " property kRenderShadows 0"}, "Unknown render property"},
        {{"rule", " atLeast memory"}, "Expecting at least 2 arguments"},
        {{"rule", " atLeast memory 1e10"}, "Bad number"},
        {{"rule", " atMost memory -3e9"}, "Bad number"},
        {{"rule", " atLeast memory \"sqrt(-1)\""}, "Bad number"},
        // A choice must be selected, in this group, before its properties.
        {{"optionGroup 1", " property RenderShadows 0"}, "No option selected"},
        {{"optionGroup 1", " option 5", "end", "optionGroup 2", " property rs 0"},
         "No option selected"},
        {{"optionGroup 256"}, "out of range"},
        {{"optionGroup -1"}, "out of range"},
        {{"optionGroup 1", " option 256"}, "out of range"},
        {{"rule", " option 300 1"}, "out of range"},
    };
    for (const sCase& c : cases)
    {
        SetUp();
        const std::string message = Parse(c.lines);
        // The unknown property's text is the fixed one, without the name.
        if (std::string(c.message) == "Unknown render property")
            EXPECT_EQ(message.find("kRenderShadows"), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos)
            << c.lines.back() << ": " << message;
        TearDown();
    }
}

TEST_F(ConfigRuleParser, MatchesVendorAndCardIds)
{
    struct sCase
    {
        Uint32 vendor;
        Uint32 device;
        std::vector<std::string> lines;
        bool identified;
        const char* vendorName;
        const char* cardName;
    };
    const sCase cases[] = {
        {20, 7, {"vendor Acme 10 20", " card 7 Rocket", "end"}, true, "Acme", "Rocket"},
        {20, 7, {"vendor Acme 10 20", " card 8 Rocket", "end"}, false, "Acme", ""},
        {20, 7, {"vendor Other 30", " card 7 Wrong", "end"}, false, "", ""},
        {0, 0, {"vendor Zero 0", " card 0 Nought", "end"}, true, "Zero", "Nought"},
        {20, 7,
         {"vendor Acme 20", " card 7 Rocket", "end", "vendor Later 20", " card 7 Late", "end"},
         true, "Acme", "Rocket"},
    };
    for (const sCase& c : cases)
    {
        SetUp();
        parser->SetCardIds(c.vendor, c.device);
        ASSERT_EQ(Parse(c.lines), "");
        EXPECT_EQ(parser->IsCardIdentified(), c.identified) << c.lines[0];
        EXPECT_STREQ(parser->GetVendorName().ToChar(), c.vendorName) << c.lines[0];
        EXPECT_STREQ(parser->GetCardName().ToChar(), c.cardName) << c.lines[0];
        TearDown();
    }
}

TEST_F(ConfigRuleParser, TheProjectRulesFileParses)
{
    cKWRefPtr<cIKWCommandFileParser> reader =
        static_cast<cIKWCommandFileParser*>(cKWCommandFileParser::Create());
    reader->SetParser(parser.get());
    const std::string path = std::string(VH_SOURCE_DIR) + "/gfx/config/data/Graphics Rules.sgr";
    reader->AddFile(path.c_str(), kKWCommandFileRequired);
    parser->SetVariable("prefsFirstTime", "1");
    EXPECT_TRUE(reader->ParseAll()) << reader->GetStatus();
    EXPECT_FALSE(parser->Rules().empty());
    EXPECT_EQ(parser->OptionGroups().size(), 16u);
    reader->SetParser(nullptr);
}

} // namespace
