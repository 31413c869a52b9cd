/*
 * Fits the render properties to the player's machine. Init collects flags, texts and numbers about
 * the machine, then parses the rules files or builds three rules of its own. ApplyRules walks the
 * rule list once against that description, writing properties and recommended option values as
 * rules hold, with a log around it unless switched off. ApplyOption and GetOption later read the
 * option groups which the parser and the walk filled. The description has to exist before the
 * rules are loaded, since the card version read from the driver supplies the card ids for the
 * parser.
 */
#include "gfx/config/cVYRConfigRuleManager.h"

#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "audio/cISndDevice.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "gfx/config/cVYRConfigRuleParser.h"
#include "gfx/driver/KWSubpixelProbe.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "script/KWCommandArguments.h"
#include "script/cKWCommandFileParser.h"
#include "util/PXCPU.h"
#include "util/PXNumbers.h"
#include "util/PXSystemInfo.h"
#include "util/cPXCommandLine.h"
#include "util/cPXFileVersionInfo.h"

#include <new>
#include <utility>

namespace
{

constexpr char kRulesFileName[] = "Graphics Rules.sgr";
constexpr char kOptionsFileName[] = "Graphics Options.sgr";
// A card version this long carries the vendor and device ids in hex at these places.
constexpr Uint32 kCardVersionIdLength = 26;
constexpr Uint32 kVendorIdAt = 8;
constexpr Uint32 kDeviceIdAt = 22;

// Hands out a borrowed pointer: the reference taken by the query is given back before returning,
// so callers must not release it. Null without an application or without its interface.
cIVYRApp* _ConfigApp()
{
    cIKWUnknown* application = KWGetApplication();
    cIVYRApp* app = nullptr;
    if (!application || !KWQuery(application, kVYRAppIID, &app))
        return nullptr;
    // The main routine owns the application for the whole run.
    app->Release();
    return app;
}

// Reads four hex digits. The position must lie within the text, as substr throws beyond its end;
// the caller checks the length first.
Uint32 _HexField(const cPXString& text, Uint32 at)
{
    return PXHexToUint32(text.str().substr(at, 4).c_str());
}

// The clock estimate takes a good part of a second and does not change while the game runs.
Uint32 _CPUSpeed()
{
    // Measured on the first call only; every later description of the machine reuses the value.
    static const Uint32 speed = PXGetCPUSpeedMHz();
    return speed;
}

// Looks each property up by name and leaves out those the settings do not know, which come back as
// a negative id. Without settings the rule gets no values but can still hold and steer the rules
// after it.
void _AddFallbackBools(cIVYRRenderSettings* settings, cVYRConfigRule& rule,
                       const std::initializer_list<std::pair<const char*, bool>>& values)
{
    for (const auto& [name, value] : values)
    {
        const Sint32 id = settings ? settings->FindBool(name) : -1;
        if (id >= 0)
            rule.settings.bools.push_back({static_cast<Uint32>(id), Uint8(value ? 1 : 0)});
    }
}

} // namespace

// Null when the allocation fails. As the count starts at 0, the caller has to take the first
// reference.
cIKWUnknown* cVYRConfigRuleManager::Create()
{
    return static_cast<cIVYRConfigRuleManager*>(new (std::nothrow) cVYRConfigRuleManager);
}

bool cVYRConfigRuleManager::QueryInterface(Uint32 iid, void** out)
{
    // A refused query leaves the output pointer untouched.
    if (!out || (iid != kKWUnknownIID && iid != kVYRConfigRuleManagerIID))
        return false;
    *out = static_cast<cIVYRConfigRuleManager*>(this);
    AddRef();
    return true;
}

void cVYRConfigRuleManager::Init(cIVYRRenderSettings* settings)
{
    // Kept before anything else, because describing the driver asks whether software rendering is
    // forced and the parser needs the settings too.
    mpSettings = settings;
    _DescribeMachine();
    if (!_LoadRules())
        _UseFallbackRules();
}

void cVYRConfigRuleManager::ApplyRules()
{
    cPXString option;
    const cPXCommandLine* commandLine = _GetCommandLine();
    if (commandLine && commandLine->GetOptionValue("writeLog", option, true))
        option.MakeLower();
    // Without the option the text stays empty and the log is written. With "off" the rules still
    // run, and their log lines are dropped because no file is open.
    if (option.IsEqual("off"))
    {
        _EvaluateRules();
        return;
    }
    // The computer name keeps the logs of machines sharing a program folder apart: a machine named
    // BOX writes BOX-config-log.txt.
    mLogPath = _GetAppFolder(eFolder::kProgram) + mStrings[kVYRConfigString_ComputerName] +
               cPXString("-config-log.txt");
    // The result can be ignored: if the file does not open, each line is dropped and the rules are
    // applied all the same.
    _OpenLog(mLogPath);
    // The header goes first to show the flags the rules start from, since a rule can clear the
    // hardware flag. Options and properties follow the walk to show its outcome.
    _WriteLogHeader();
    _EvaluateRules();
    _WriteLogOptions();
    _WriteLogProperties();
    _CloseLog();
}

bool cVYRConfigRuleManager::WriteMachineInfo(const char* path)
{
    // Refreshes the description even when no file can be written. The rules are neither loaded nor
    // applied again.
    _DescribeMachine();
    if (!path || !_OpenLog(cPXString(path)))
        return false;
    _WriteLogHeader();
    _CloseLog();
    return true;
}

void cVYRConfigRuleManager::ApplyOption(Uint32 group, Uint32 value)
{
    // The value indexes the choices directly, so with three choices 0 to 2 are accepted. The
    // recommended value stays as it was.
    if (!mpSettings || group >= mGroups.size() || value >= mGroups[group].choices.size())
        return;
    mGroups[group].choices[value].ApplyTo(*mpSettings);
}

Uint32 cVYRConfigRuleManager::GetOption(Uint32 group)
{
    return group < mGroups.size() ? mGroups[group].recommended : 0;
}

// The machine description

cPXString cVYRConfigRuleManager::_GetAppFolder(eFolder folder)
{
    cPXString path;
    cIVYRApp* app = _ConfigApp();
    if (!app)
        return path;
    switch (folder)
    {
        case eFolder::kData:
            app->GetDataFolder(path, kVYRNoLanguage);
            break;
        case eFolder::kUser:
            app->GetUserFolder(path);
            break;
        case eFolder::kProgram:
            app->GetProgramFolder(path);
            break;
    }
    return path;
}

// The block belongs to the preferences; each missing link on the way to it gives null.
const Uint8* cVYRConfigRuleManager::_GetGraphicBlock()
{
    cIVYRApp* app = _ConfigApp();
    const cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    return preferences ? preferences->GetGraphicBlock() : nullptr;
}

const cPXCommandLine* cVYRConfigRuleManager::_GetCommandLine()
{
    cKWFrameWork* frameWork = KWFrameWork();
    return frameWork ? frameWork->GetCommandLine() : nullptr;
}

void cVYRConfigRuleManager::_DescribeMachine()
{
    // Only the flags start afresh: the card identity set while the rules were loaded must reach
    // a later machine information file, and every other value is written again below.
    mFlags = 0;
    mStrings[kVYRConfigString_BuildType] = "Release";
    _DescribeSystem();
    _DescribeGraphics();
    _DescribeSound();
}

void cVYRConfigRuleManager::_DescribeSound()
{
    // Set first so that each early return leaves both texts defined. The query fills local
    // strings, so a failed one cannot leave half an answer.
    mStrings[kVYRConfigString_SoundDriverName] = "Unknown";
    mStrings[kVYRConfigString_SoundCardName] = "Unknown";
    cKWRefPtr<cISndDevice> device;
    if (!KWGetSystemService(kSndDeviceServiceID, kSndDeviceIID, device))
        return;
    cPXString card;
    cPXString driver;
    if (!device->GetPreferredDeviceInfo(card, driver))
        return;
    mStrings[kVYRConfigString_SoundCardName] = card;
    mStrings[kVYRConfigString_SoundDriverName] = driver;
}

void cVYRConfigRuleManager::_DescribeSystem()
{
    PXGetUserName(mStrings[kVYRConfigString_UserName]);
    cPXFileVersionInfo version;
    version.Load();
    version.GetFileDescription(mStrings[kVYRConfigString_AppName]);
    version.GetFileVersion(mStrings[kVYRConfigString_Version]);
    PXGetWindowsVersionText(mStrings[kVYRConfigString_OSVersion]);
    PXGetComputerName(mStrings[kVYRConfigString_ComputerName]);
    PXGetCPUVendorText(mStrings[kVYRConfigString_CPU]);
    const Uint32 features = PXGetCPUFeatures();
    // Bits 23 and 0 are the places of MMX and FPU in the processor's CPUID feature flags.
    if (features & (1u << 23))
        mFlags |= 1u << kVYRConfigFlag_MMX;
    if (features & 1u)
        mFlags |= 1u << kVYRConfigFlag_FPU;
    mNumbers[kVYRConfigNumber_CPUSpeed] = static_cast<Float32>(_CPUSpeed());
    Uint32 total = 0;
    Uint32 available = 0;
    PXGetPhysicalMemoryMB(&total, &available);
    mNumbers[kVYRConfigNumber_Memory] = static_cast<Float32>(total);
    mNumbers[kVYRConfigNumber_FreeMemory] = static_cast<Float32>(available);
}

void cVYRConfigRuleManager::_DescribeGraphics()
{
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
    {
        Uint32 mode[3] = {};
        system->GetDesktopMode(mode);
        mNumbers[kVYRConfigNumber_ScreenWidth] = static_cast<Float32>(mode[0]);
        mNumbers[kVYRConfigNumber_ScreenHeight] = static_cast<Float32>(mode[1]);
        mNumbers[kVYRConfigNumber_ScreenBPP] = static_cast<Float32>(mode[2]);
        // Shifting by 20 divides by 1048576, so 134217728 is stored as 128.
        mNumbers[kVYRConfigNumber_VideoMemory] =
            static_cast<Float32>(system->GetTotalVideoMemory(2) >> 20);
        mNumbers[kVYRConfigNumber_TextureMemory] =
            static_cast<Float32>(system->GetTotalVideoMemory(0) >> 20);
        cIKWGraphicDriverHost* host = nullptr;
        if (KWQuery(system, kKWGraphicDriverHostIID, &host))
        {
            _DescribeDriver(host->GetDriver());
            host->Release();
        }
    }
    // Asked separately from the graphic system, so this flag can be set even when there is none.
    const cIVYR3DRender* render = VYRGetCurrent3DRender();
    if (render && render->IsBackingStoreEnabled())
        mFlags |= 1u << kVYRConfigFlag_BackingStore;
}

// Adds the driver's flags, its number of texture units and its texts. It only sets flag bits, so
// the caller must have cleared them beforehand; a null driver changes nothing.
void cVYRConfigRuleManager::_DescribeDriver(cIKWGDriver* driver)
{
    if (!driver)
        return;
    GDriverDisplayMode mode;
    driver->GetCurrentDisplayMode(&mode);
    mNumbers[kVYRConfigNumber_TextureStages] = static_cast<Float32>(mode.textureUnits);
    // A hardware driver counts as one only while the settings do not force software rendering.
    if (mode.hardwareRendering && !_IsSoftwareForced())
        mFlags |= 1u << kVYRConfigFlag_HardwareDriver;
    if (mode.compressedTextures)
        mFlags |= 1u << kVYRConfigFlag_DXT;
    if (mode.fullScreen)
        mFlags |= 1u << kVYRConfigFlag_FullScreen;
    if (ProbeSubpixelPrecision(driver))
        mFlags |= 1u << kVYRConfigFlag_ForcedFSAA;
    // The first line names the driver family; the six after it are strings 6 to 11.
    cPXString text(driver->GetDriverInfo() ? driver->GetDriverInfo() : "");
    cPXString line;
    SplitFirstField(line, text, "\n");
    for (Uint32 i = 0; i < 6; ++i)
    {
        // Cleared each time so that a short text leaves empty strings instead of repeating the
        // last line. From "A\nB\nC", A is dropped, B becomes string 6, C string 7, and 8 to 11 are
        // empty.
        line.Clear();
        if (!text.IsEmpty())
            SplitFirstField(line, text, "\n");
        mStrings[kVYRConfigString_PGLDriverName + i] = line;
    }
}

bool cVYRConfigRuleManager::_IsSoftwareForced() const
{
    return mpSettings && mpSettings->GetBool(cIVYRRenderSettings::kForceSoftwareDriver);
}

// The rules

bool cVYRConfigRuleManager::_LoadRules()
{
    cKWRefPtr<cIKWCommandFileParser> reader;
    void* raw = nullptr;
    cIKWCOM* com = KWGetCOM();
    // The object from the class registry arrives with a reference, which Attach takes over. The
    // one created directly starts at a count of 0, so the plain assignment adds its first
    // reference.
    if (com && com->GetClassObject(kKWCommandFileParserCID, kKWCommandFileParserIID, &raw) && raw)
        reader.Attach(static_cast<cIKWCommandFileParser*>(raw));
    else
        reader = static_cast<cIKWCommandFileParser*>(cKWCommandFileParser::Create());
    const cKWRefPtr<cVYRConfigRuleParser> parser = cVYRConfigRuleParser::New();
    if (!reader || !parser)
        return false;

    const cPXString& cardVersion = mStrings[kVYRConfigString_CardVersion];
    // The device id takes characters 22 to 25, so a text longer than 26 holds both fields
    // completely.
    if (cardVersion.size() > kCardVersionIdLength)
        parser->SetCardIds(_HexField(cardVersion, kVendorIdAt), _HexField(cardVersion, kDeviceIdAt));
    parser->SetRenderSettings(mpSettings.get());
    reader->Init();
    reader->SetParser(parser.get());
    // The rules file is marked as required, the player's options file is not. Both are only queued
    // here and read by ParseAll, so the parser's ids, settings and variables must be in place
    // before that call.
    reader->AddFile((_GetAppFolder(eFolder::kData) + cPXString(kRulesFileName)).ToChar(),
                    kKWCommandFileRequired);
    reader->AddFile((_GetAppFolder(eFolder::kUser) + cPXString(kOptionsFileName)).ToChar(), 0);
    const Uint8* block = _GetGraphicBlock();
    parser->SetVariable("prefsFirstTime", block && block[0] ? "1" : "0");
    // The plain card name stands unless the parse identifies the card, which replaces it with
    // "vendor, card".
    mStrings[kVYRConfigString_CardIdentity] = mStrings[kVYRConfigString_CardName];

    const bool parsed = reader->ParseAll();
    // Rules and groups are taken over only from a complete parse; after a failure the manager's
    // own lists are unchanged.
    if (parsed)
    {
        std::swap(mRules, parser->Rules());
        std::swap(mGroups, parser->OptionGroups());
        if (parser->IsCardIdentified())
            mStrings[kVYRConfigString_CardIdentity].Sprintf(
                "%s, %s", parser->GetVendorName().ToChar(), parser->GetCardName().ToChar());
    }
    // Locals go in reverse order, so the parser's reference is dropped before the reader's; the
    // reader must not keep pointing at it.
    reader->SetParser(nullptr);
    return parsed;
}

void cVYRConfigRuleManager::_UseFallbackRules()
{
    _WriteLine("Using fallback rules.\n");
    mRules.clear();
    cVYRConfigRule software;
    software.name = "standard software";
    // With the wanted values left at 0, this rule holds when the hardware flag is clear. It then
    // stops its siblings, so the unconditional rule after it is reached only with the flag set.
    software.flagMask = 1u << kVYRConfigFlag_HardwareDriver;
    _AddFallbackBools(mpSettings.get(), software,
                      {{"RenderCloudsAndFog", false},
                       {"RenderShadows", false},
                       {"RenderDecals", false},
                       {"UseSecondStage", false}});
    mRules.push_back(std::move(software));
    cVYRConfigRule hardware;
    hardware.name = "standard hardware";
    _AddFallbackBools(mpSettings.get(), hardware,
                      {{"RenderCloudsAndFog", true},
                       {"RenderShadows", true},
                       {"RenderDecals", true},
                       {"UseSecondStage", false}});
    mRules.push_back(std::move(hardware));
    cVYRConfigRule stages;
    stages.name = "two stages";
    // Level 1 makes this a child of the hardware rule. It runs after its parent and turns
    // UseSecondStage back on from two texture stages up.
    stages.level = 1;
    stages.lowerLimits.push_back({kVYRConfigNumber_TextureStages, 2});
    _AddFallbackBools(mpSettings.get(), stages, {{"UseSecondStage", true}});
    mRules.push_back(std::move(stages));
}

// Walks a tree stored as a flat list, where a rule's children are the deeper levels following it.
// A rule that holds lets its children be tried and, unless partial, shuts out its later siblings;
// a rule that fails takes its children with it.
void cVYRConfigRuleManager::_EvaluateRules()
{
    _WriteLine("Rules");
    _WriteLine("-----");
    // The levels of the rules that applied and stop their later siblings, innermost last.
    std::vector<Uint32> levels;
    size_t at = 0;
    while (at < mRules.size())
    {
        const cVYRConfigRule& rule = mRules[at];
        if (!levels.empty() && rule.level <= levels.back())
        {
            // Skips the siblings and their children, then looks at the same position again with
            // the outer level. With levels 0, 1, 1, 2 all holding up to the second entry, entries
            // three and four are skipped. Each pass shortens the stack, so the loop ends.
            const Uint32 top = levels.back();
            while (at < mRules.size() && mRules[at].level >= top)
                ++at;
            levels.pop_back();
            continue;
        }
        ++at;
        if (!rule.Holds(mFlags, mStrings, mNumbers))
        {
            while (at < mRules.size() && mRules[at].level > rule.level)
                ++at;
            continue;
        }
        _WriteLine("applying %s", rule.name.ToChar());
        if (mpSettings)
            rule.settings.ApplyTo(*mpSettings);
        for (const cVYRConfigRule::sOptionSetting& option : rule.optionSettings)
        {
            // A rule may recommend a value for a group without choices; growing the list keeps the
            // existing groups.
            if (option.group >= mGroups.size())
                mGroups.resize(option.group + 1);
            mGroups[option.group].recommended = option.value;
            _WriteLine("  option %d = %d", static_cast<int>(option.group),
                       static_cast<int>(option.value));
        }
        // An applied rule may have just forced software rendering. Clearing the flag here lets the
        // rules still to come, its children included, see that.
        if (_IsSoftwareForced())
            mFlags &= ~(1u << kVYRConfigFlag_HardwareDriver);
        if (!rule.partial)
            levels.push_back(rule.level);
    }
    _WriteLine("%s", "");
}
