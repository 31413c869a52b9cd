#include "programs/makedata/VYRDataBuilder.h"
#include "programs/makedata/SndTrackAssembler.h"
#include "programs/makedata/VYRMovieWriter.h"

#include "app/VYRRegistryHelpers.h"
#include "audio/cISndDataSource.h"
#include "audio/cISndHitList.h"
#include "audio/cISndRegisterSet.h"
#include "audio/cISndSound.h"
#include "audio/engine/SndRegisterTable.h"
#include "audio/engine/cSndAnyValue.h"
#include "audio/engine/cSndHitList.h"
#include "audio/engine/cSndRegisterSet.h"
#include "audio/engine/cSndResourceDataSourceCreator.h"
#include "audio/engine/cSndResourceFactory.h"
#include "audio/engine/cSndTrackDataBlock.h"
#include "audio/engine/cSndWaveFileDataSource.h"
#include "audio/engine/grid/cSndGridCell.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "audio/engine/grid/cSndGridVoice.h"
#include "audio/engine/mpeg/cSndMP3DataSource.h"
#include "automata/paths/cVYRPathInfo.h"
#include "effects/cVYREffectsResource.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWSystemService.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gfx/config/cVYRConfigRuleParser.h"
#include "image/cIKWImageReader.h"
#include "image/cKWImageReader.h"
#include "image/pixmet/Pixmet.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cVYRNetworkRemappingTables.h"
#include "networks/rules/IntersectionRule.h"
#include "networks/rules/NetworkCrossingTables.h"
#include "networks/rules/NetworkTypeRules.h"
#include "networks/rules/cVYRTransmogrifyRuleSet.h"
#include "platform/PXPlatformConverter.h"
#include "programs/makedata/VYRAutomataRecordChecks.h"
#include "programs/makedata/VYRBoxModel.h"
#include "programs/makedata/VYRCivicRecordChecks.h"
#include "programs/makedata/VYRCivicTable.h"
#include "programs/makedata/VYRDeveloperFolders.h"
#include "programs/makedata/VYREventSounds.h"
#include "programs/makedata/VYRFailureTexts.h"
#include "programs/makedata/VYRGrowthRecordChecks.h"
#include "programs/makedata/VYRMusicTracks.h"
#include "programs/makedata/VYRPlannedLotTexture.h"
#include "programs/makedata/VYRTuningChecks.h"
#include "programs/makedata/VYRTutorialButtons.h"
#include "region/cIVYRRegion.h"
#include "region/cVYRRegion.h"
#include "render/models/cVYRTextureImage.h"
#include "render/settings/cVYRRenderSettings.h"
#include "resdb/KWBitmapRecords.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPixelArea.h"
#include "resdb/cKWTextResource.h"
#include "script/KWLuaBinding.h"
#include "script/VYRLuaUtilities.h"
#include "script/cParseError.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/services/KWFontStyle.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXCRC.h"
#include "util/PXFields.h"
#include "util/PXLanguages.h"
#include "util/PXNumbers.h"
#include "util/PXPath.h"
#include "util/cKWRefPtr.h"
#include "util/cPXFile.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

#include <lauxlib.h>
#include <lua.h>

namespace fs = std::filesystem;

namespace
{

// Layout scripts are read by every caller as records of type 0 in this group.
constexpr Uint32 kLayoutScriptType = 0;
constexpr Uint32 kLayoutScriptGroup = 0x96a006b0;
// The advisors' scripts, the tutorials' tasks among them.
constexpr Uint32 kTutorialScriptType = 0xca63e2a3;
constexpr Uint32 kTutorialScriptGroup = 0x4a5e8ef6;
// What a menu item names: the id of an item exemplar's item, and the lot a building's places.
constexpr Uint32 kMenuItemIdProperty = 0x8a2602bb;
constexpr Uint32 kMenuItemLotProperty = 0xea260589;
constexpr Uint32 kImageType = 0x856ddbac;
constexpr Uint32 kCursorType = 0xaa5c3144;
constexpr Uint32 kTextureType = 0x7ab50e44;
// Every sound resource has this type; its instance is the sound id.
constexpr Uint32 kSoundType = 0x2026960b;
// Sound definitions in their text form, and hit lists of sound ids.
constexpr Uint32 kSoundDefinitionType = 0x0b8d821a;
constexpr Uint32 kHitListType = 0x7b1acfcd;
// The track programs register numbers reach: 0 to 74.
constexpr Uint32 kLastTrackRegister = 74;
// The models of the city's occupants, and the group of the stand-ins for missing ones.
constexpr Uint32 kModelType = 0x5ad0e817;
constexpr Uint32 kPlaceholderModelGroup = 0xbadb57f1;
// The groups of the buildings' exemplars, their lots', their models' and their menu icons'.
constexpr Uint32 kBuildingGroup = 0x5a4e0001;
constexpr Uint32 kLotGroup = 0xa8fbd372;
constexpr Uint32 kBuildingModelGroup = 0x5a4e0003;
constexpr Uint32 kIconGroup = 0x6a386d26;
// A menu icon's side, and the pale ground its building is drawn on.
constexpr Uint32 kIconSide = 44;
constexpr Uint32 kIconGround = 0xe8ecdc;
// The network rule texts: the one read as type 0 in its own group, and the tile, crossing and
// intersection rule texts of one type and group.
constexpr Uint32 kNetworkRulesGroup = 0x8a5971c5;
constexpr Uint32 kNetworkRulesInstance = 0x8a5993b9;
constexpr Uint32 kRuleTextType = 0x0a5bcf4b;
constexpr Uint32 kRuleTextGroup = 0xaa5bcf57;

// The stations' themes peak a little below a full-level tone of the game's sounds, which stays
// heard over them; the street's own sounds are made quieter to sit with the music.
constexpr double kMusicPeak = 0.33;

// The city view's zoom levels, each of which a texture of the lots may have an image of.
constexpr Uint32 kZoomLevels = 5;

// A window of a layout lies inside the smallest screen the game opens, so none is cut off.
constexpr Sint32 kSmallestScreen[2] = {640, 480};

// One isometric step of a square kilometre on the region picture, along x and along z; a tile
// picture of size code n is the parallelogram of 2^n such steps each way.
constexpr double kStepAlongX[2] = {90.51, 18.75};
constexpr double kStepAlongZ[2] = {-37.49, 45.25};
constexpr Uint32 kSmallTileWidth = 128;
constexpr Uint32 kSmallTileHeight = 64;

// The three packed files, by what they hold.
enum eDataFile
{
    kBaseFile,
    kArtFile,
    kTextFile,
    kDataFileCount
};
constexpr const char* kDataFileNames[kDataFileCount] = {"Varnholt Base.dat", "Varnholt Art.dat",
                                                        "English/Varnholt Text.dat"};

// Where a source line is, for the message of its refusal.
struct sWhere
{
    std::string file;
    Uint32 line = 0;
    std::string Say(const std::string& why) const
    {
        return file + ":" + std::to_string(line) + ": " + why;
    }
};

struct sRefusal
{
    std::string message;
};

[[noreturn]] void Refuse(const sWhere& where, const std::string& why)
{
    throw sRefusal{where.Say(why)};
}

std::string ReadWhole(const fs::path& path, const sWhere& where)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Refuse(where, "cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The colour of row y of a picture shaded from the top row's colour to the bottom row's.
Uint32 ShadeDown(Uint32 top, Uint32 bottom, Uint32 y, Uint32 height)
{
    Uint32 rgb = 0;
    for (int channel = 16; channel >= 0; channel -= 8)
    {
        const Uint32 from = (top >> channel) & 0xff;
        const Uint32 to = (bottom >> channel) & 0xff;
        rgb |= (height == 1 ? from : (from * (height - 1 - y) + to * y) / (height - 1)) << channel;
    }
    return rgb;
}

// 0xRRGGBB with step added to each channel, held within 0 to 255.
Uint32 Shade(Uint32 rgb, int step)
{
    Uint32 out = 0;
    for (int channel = 16; channel >= 0; channel -= 8)
        out |= Uint32(std::clamp(int(rgb >> channel & 0xff) + step, 0, 255)) << channel;
    return out;
}

// The words of the Windows picture files, lowest byte first.
void PutLittle16(std::string& bytes, Uint32 v)
{
    bytes.push_back(static_cast<char>(v & 0xff));
    bytes.push_back(static_cast<char>((v >> 8) & 0xff));
}

void PutLittle32(std::string& bytes, Uint32 v)
{
    PutLittle16(bytes, v & 0xffff);
    PutLittle16(bytes, v >> 16);
}

bool IsBlankOrComment(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#' || line[first] == ';';
}

Uint32 Hex(const std::string& word, const sWhere& where)
{
    if (word.size() < 3 || word.compare(0, 2, "0x") != 0 ||
        word.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos ||
        word.size() > 10)
        Refuse(where, "\"" + word + "\" is not a hexadecimal number (0x...)");
    return static_cast<Uint32>(std::stoul(word.substr(2), nullptr, 16));
}

Uint32 Number(const std::string& word, Uint32 largest, const sWhere& where)
{
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos ||
        word.size() > 9 || std::stoul(word) > largest)
        Refuse(where, "\"" + word + "\" is not a number from 0 to " + std::to_string(largest));
    return static_cast<Uint32>(std::stoul(word));
}

// A building model's kind by its manifest word.
eVYRBuildingKind BuildingKind(const std::string& word, const sWhere& where)
{
    static const std::pair<const char*, eVYRBuildingKind> kKinds[] = {
        {"house", eVYRBuildingKind::kHouse},
        {"farm", eVYRBuildingKind::kFarm},
        {"shop", eVYRBuildingKind::kShop},
        {"factory", eVYRBuildingKind::kFactory},
        {"block", eVYRBuildingKind::kBlock}};
    for (const auto& [name, kind] : kKinds)
        if (word == name)
            return kind;
    Refuse(where, "a building is a house, farm, shop, factory or block, not \"" + word + "\"");
}

// A 16-bit identifier other than 0xffff, which the sound engine keeps for "none".
Uint16 Hex16(const std::string& word, const sWhere& where)
{
    const Uint32 value = Hex(word, where);
    if (value >= 0xffff)
        Refuse(where, "\"" + word + "\" is not an identifier from 0x0 to 0xfffe");
    return static_cast<Uint16>(value);
}

// A motion step of a clip: an even number from -16 to 16.
Sint32 Step(const std::string& word, const sWhere& where)
{
    const bool negative = !word.empty() && word[0] == '-';
    const Sint32 magnitude = Sint32(Number(negative ? word.substr(1) : word, 16, where));
    if (magnitude % 2)
        Refuse(where, "\"" + word + "\" is not an even step from -16 to 16");
    return negative ? -magnitude : magnitude;
}

Uint32 Colour(const std::string& word, const sWhere& where)
{
    if (word.size() != 6 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        Refuse(where, "\"" + word + "\" is not a colour (RRGGBB)");
    return static_cast<Uint32>(std::stoul(word, nullptr, 16));
}

std::string KeyText(Uint32 type, Uint32 group, Uint32 instance)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%08x-%08x", type, group, instance);
    return text;
}

// The sounds' own form: 16-bit mono PCM at this rate, behind a plain 44-byte WAVE header.
constexpr Uint32 kSoundRate = 22050;
constexpr size_t kWaveHeaderSize = 44;

// A longer line would make a balloon's sound outlast the balloon by far.
constexpr size_t kLongestSpokenLine = 300;

// A folder of its own under the temporary folder for one run of a converter, gone afterwards.
class cScratchFolder
{
public:
    explicit cScratchFolder(const sWhere& where)
    {
        std::string pattern = (fs::temp_directory_path() / "vh-makedata-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            Refuse(where, "no temporary folder to work in");
        mPath = pattern;
    }
    ~cScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    cScratchFolder(const cScratchFolder&) = delete;
    cScratchFolder& operator=(const cScratchFolder&) = delete;
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

// The samples of a WAVE file in the sounds' own format, read by the sound engine's own reader
// of WAVE files, which trusts a chunk's size only as far as the file reaches; why not in why.
bool WaveSamples(const fs::path& wave, std::string& samples, std::string& why)
{
    cSndWaveFileDataSource source;
    if (!source.SetFileName(wave.c_str()) || !source.Open())
    {
        // A format read but no data chunk behind it.
        why = source.GetFormat()->bitsPerSample != 0 ? "no samples" : "not a WAVE file";
        return false;
    }
    const cSndFormat& format = *source.GetFormat();
    if (format.channels != 1 || format.samplesPerSecond != kSoundRate || format.bitsPerSample != 16)
    {
        why = "not 16-bit mono PCM at " + std::to_string(kSoundRate) + " Hz";
        return false;
    }
    samples.assign(source.GetDataSize() & ~Uint32(1), '\0');
    samples.resize(source.Read(samples.data(), static_cast<Uint32>(samples.size())) & ~Uint32(1));
    source.Close();
    if (samples.empty())
        why = "no samples";
    return !samples.empty();
}

// A record written, with where its source is, so a refusal on reading back names it.
struct sWritten
{
    eDataFile file;
    cKWPersistResourceKey key;
    sWhere where;
    enum eKind
    {
        kRaw,
        kText,
        kKeys,
        kImage,
        kTexture,
        kExemplar,
        kEffects,
        kDefinition,
        kHitList,
        kGrid,
        kSound
    } kind;
    std::string expectedText;
    Uint32 width = 0;
    Uint32 height = 0;
    // A definition's register ids, values and source lines in threes; a hit list's ids in
    // order.
    std::vector<Uint32> values{};
    // Made from a row of a table rather than read from a file of its own: a refusal names the
    // row, not a line of the text.
    bool fromRow = false;
};

// A track data file written to the data folder, and the entry points it must give.
struct sTrackFile
{
    fs::path path;
    sWhere where;
    std::map<Uint32, Uint32> entries;
};

class cBuilder
{
public:
    explicit cBuilder(const sVYRDataBuild& build) : mBuild(build) {}

    void Run()
    {
        const fs::path data(mBuild.dataFolder);
        fs::create_directories(data / "English");
        _CopyLoose();
        _CopyFonts();
        _OpenPackedFiles();
        _ReadManifest();
        _CheckFailureTexts();
        _WriteDeveloperFolders();
        _ClosePackedFiles();
        _ReadBack();
        _WriteLauncherSettings();
    }

private:
    fs::path Source(const std::string& name) const { return fs::path(mBuild.sourceFolder) / name; }
    sWhere SourceWhere(const fs::path& path, Uint32 line) const
    {
        // A source folder given relative to the working folder has no parent of its own.
        return {fs::relative(path, fs::absolute(mBuild.sourceFolder).parent_path()).string(), line};
    }

    struct sSourceLine
    {
        std::string text;
        sWhere where;
    };
    // The lines of a source file that are neither blank nor a comment, each with its place.
    std::vector<sSourceLine> _SourceLines(const fs::path& path,
                                          const std::vector<std::string>& lines) const
    {
        std::vector<sSourceLine> out;
        for (Uint32 i = 0; i < lines.size(); ++i)
            if (!IsBlankOrComment(lines[i]))
                out.push_back({lines[i], SourceWhere(path, i + 1)});
        return out;
    }

    // The launcher's settings, "launcher/launcher.ini" beside the game's folder: one choice for
    // each language folder of the data folder, English first, each writing the language's
    // registry value that the game reads at start and rewriting the game's shortcuts without
    // further arguments. A language the data set lacks is never offered.
    void _WriteLauncherSettings()
    {
        const fs::path data(mBuild.dataFolder);
        std::vector<std::pair<Uint32, std::string>> languages;
        for (const fs::directory_entry& entry : fs::directory_iterator(data))
        {
            if (!entry.is_directory())
                continue;
            const std::string name = entry.path().filename().string();
            for (Uint32 language = 1; language < 64; ++language)
            {
                const sPXLanguageInfo* info = PXFindLanguage(language);
                if (info && name == info->folderName && VYRRegistryValueOfLanguage(language) != 0)
                    languages.emplace_back(language, info->name);
            }
        }
        // English first, the one the game falls back to; the others by their number.
        std::sort(languages.begin(), languages.end(),
                  [](const auto& a, const auto& b)
                  { return std::pair(a.first != 1, a.first) < std::pair(b.first != 1, b.first); });
        if (languages.empty() || languages.front().first != 1)
            Refuse({data.string(), 0},
                   "the data set has no English folder for the launcher to offer");
        std::string text =
            "; Written by the data builder from the data set's language folders: each "
            "choice records\n; the language's value, which the game reads at "
            "start to open that language's folder.\n"
            "[Info]\nGameID=Varnholt 4\n\n[Options]\n";
        // Keys of one character sort as the launcher lists them.
        const std::string keys = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        if (languages.size() > keys.size())
            Refuse({data.string(), 0}, "more language folders than the launcher's choices");
        for (size_t i = 0; i < languages.size(); ++i)
            text += std::string(1, keys[i]) + "=" + languages[i].second + "\n";
        for (const auto& [language, name] : languages)
            text += "\n[" + name +
                    "]\nRegPath=HKLM\\Software\\Kelvor\\Varnholt 4\\1.0\n"
                    "ValueName=Language\nValueType=DWORD\nValue=" +
                    std::to_string(VYRRegistryValueOfLanguage(language)) + "\nIconParam=\n";
        const fs::path target = data / "launcher" / "launcher.ini";
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << text;
    }

    // The loose files are copied as they are; those the game reads as settings are read first
    // by the game's own readers.
    void _CopyLoose()
    {
        const fs::path loose = Source("loose");
        if (!fs::is_directory(loose))
            return;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(loose))
        {
            if (!entry.is_regular_file())
                continue;
            const fs::path relative = fs::relative(entry.path(), loose);
            _CheckLoose(entry.path());
            const fs::path target = fs::path(mBuild.dataFolder) / relative;
            fs::create_directories(target.parent_path());
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        }
    }

    // A file kept elsewhere in the repository, copied into the data folder after the same
    // checks as a loose file.
    void _CopyFile(const fs::path& source, const std::string& name)
    {
        _CheckLoose(source);
        const fs::path target = fs::path(mBuild.dataFolder) / name;
        fs::create_directories(target.parent_path());
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    }

    void _CheckLoose(const fs::path& path)
    {
        const std::string name = path.filename().string();
        const std::vector<std::string> lines = Lines(ReadWhole(path, SourceWhere(path, 0)));
        if (name == "FontStyle.ini")
            _CheckFontStyles(path, lines);
        else if (path.extension() == ".sgr")
            _CheckRules(path, lines);
        else if (path.extension() == ".ini")
            _CheckIni(path, lines);
    }

    // Every line of a settings file is a section, an entry or a comment.
    void _CheckIni(const fs::path& path, const std::vector<std::string>& lines)
    {
        bool inSection = false;
        for (const sSourceLine& source : _SourceLines(path, lines))
        {
            const std::string& line = source.text;
            const sWhere& where = source.where;
            if (line[0] == '[')
            {
                if (line.find(']') == std::string::npos)
                    Refuse(where, "a section name without \"]\"");
                inSection = true;
                continue;
            }
            if (line.find('=') == std::string::npos)
                Refuse(where, "neither a section nor an entry (name = value)");
            if (!inSection)
                Refuse(where, "an entry before the first section");
        }
        cPXIniFile ini(cPXString(path.string().c_str()));
        cPXString value;
        if (!ini.GetValueString(cPXString("Regional Settings"), cPXString("Name"), value) &&
            path.filename() == "region.ini")
            Refuse(SourceWhere(path, 1), "a region without a name in [Regional Settings]");
    }

    void _CheckFontStyles(const fs::path& path, const std::vector<std::string>& lines)
    {
        _CheckIni(path, lines);
        std::string section;
        std::map<Uint32, Uint32> ids;
        for (const sSourceLine& source : _SourceLines(path, lines))
        {
            const std::string& line = source.text;
            const sWhere& where = source.where;
            if (line[0] == '[')
            {
                section = line.substr(1, line.find(']') - 1);
                continue;
            }
            if (section != "Font Styles")
                continue;
            const std::string value = line.substr(line.find('=') + 1);
            sKWFontStyle style;
            KWParseFontStyle(value.c_str(), static_cast<Uint32>(value.size()), style);
            if (style.face.IsEmpty() || style.size == 0)
                Refuse(where, "a font style needs a face and a size");
            if (style.fontId == 0)
                Refuse(where, "a font style needs its id");
            if (!ids.emplace(style.fontId, where.line).second)
                Refuse(where, "the style id is given on line " + std::to_string(ids[style.fontId]));
        }
    }

    void _CheckRules(const fs::path& path, const std::vector<std::string>& lines)
    {
        cKWRefPtr<cVYRRenderSettings> settings = cVYRRenderSettings::New();
        cKWRefPtr<cVYRConfigRuleParser> parser(cVYRConfigRuleParser::New());
        parser->SetRenderSettings(settings.get());
        parser->Init();
        parser->Reset();
        Uint32 at = 0;
        try
        {
            for (; at < lines.size(); ++at)
                parser->ParseLine(lines[at].c_str());
        }
        catch (const cParseError& error)
        {
            parser->Shutdown();
            Refuse(SourceWhere(path, at + 1), error.GetMessage());
        }
        parser->Shutdown();
    }

    void _CopyFonts()
    {
        if (mBuild.fontsFolder.empty())
            return;
        const fs::path fonts(mBuild.fontsFolder);
        const sWhere where{mBuild.fontsFolder, 0};
        if (!fs::is_directory(fonts))
            Refuse(where, "the DejaVu fonts are not installed (Debian's fonts-dejavu-core)");
        const fs::path target = fs::path(mBuild.dataFolder) / "Fonts";
        fs::create_directories(target);
        bool copied = false;
        for (const fs::directory_entry& entry : fs::directory_iterator(fonts))
            if (entry.path().extension() == ".ttf")
            {
                fs::copy_file(entry.path(), target / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
                copied = true;
            }
        if (!copied)
            Refuse(where, "no font faces (.ttf) in the folder");
    }

    void _OpenPackedFiles()
    {
        for (Uint32 i = 0; i < kDataFileCount; ++i)
        {
            const fs::path path = fs::path(mBuild.dataFolder) / kDataFileNames[i];
            // A fresh file each build: what a source no longer holds leaves the data set.
            fs::remove(path);
            mFiles[i] = new cKWDBSegmentPackedFile();
            if (!mFiles[i]->InitDefault() ||
                !mFiles[i]->SetPath(cPXString(path.string().c_str())) ||
                !mFiles[i]->Open(true, true))
                Refuse({path.string(), 0}, "cannot be written");
        }
    }

    void _ClosePackedFiles()
    {
        for (Uint32 i = 0; i < kDataFileCount; ++i)
            if (!mFiles[i]->Close())
                Refuse({kDataFileNames[i], 0}, "could not be completed");
    }

    void _ReadManifest()
    {
        const fs::path path = Source("manifest.txt");
        const std::vector<std::string> lines = Lines(ReadWhole(path, SourceWhere(path, 0)));
        for (const sSourceLine& source : _SourceLines(path, lines))
        {
            const std::string& line = source.text;
            const sWhere& where = source.where;
            std::istringstream in(line);
            std::vector<std::string> words;
            // A word with blanks in it is quoted.
            for (std::string word; in >> std::quoted(word);)
                words.push_back(word);
            const std::string& kind = words[0];
            const auto need = [&](size_t count, const char* form)
            {
                if (words.size() != count)
                    Refuse(where, std::string("the form is \"") + form + "\"");
            };
            // What the words at..at+1 name as "<group> <instance>" of a type, and what the words
            // 1..3 name as "<type> <group> <instance>".
            const auto keyOf = [&](Uint32 type, size_t at = 1) -> cKWPersistResourceKey {
                return {type, Hex(words[at], where), Hex(words[at + 1], where)};
            };
            const auto typedKey = [&]() -> cKWPersistResourceKey {
                return {Hex(words[1], where), Hex(words[2], where), Hex(words[3], where)};
            };
            const auto number = [&](size_t at, Uint32 largest)
            { return Number(words[at], largest, where); };
            const auto colour = [&](size_t at) { return Colour(words[at], where); };
            if (kind == "copy")
            {
                need(3, "copy <source file> <data folder file>");
                _CheckInsideDataFolder(words[2], where);
                _CopyFile(Source(words[1]), words[2]);
            }
            else if (kind == "texts")
            {
                need(2, "texts <file>");
                _AddTexts(Source(words[1]));
            }
            else if (kind == "keys")
            {
                need(4, "keys <group> <instance> <file>");
                _AddKeys(Hex(words[1], where), Hex(words[2], where), Source(words[3]));
            }
            else if (kind == "exemplar")
            {
                need(4, "exemplar <group> <instance> <file>");
                _AddExemplar(keyOf(kKWExemplarType), Source(words[3]));
            }
            else if (kind == "civic")
            {
                need(4, "civic <kind> <query window layout> <file>");
                if (!VYRIsCivicKind(words[1]))
                    Refuse(where, "no kind of city building \"" + words[1] + "\"");
                _AddCivicTable(words[1], Hex(words[2], where), Source(words[3]));
            }
            else if (kind == "effects")
            {
                need(4, "effects <group> <instance> <file>");
                _AddEffects(keyOf(kVYREffectsResourceType), Source(words[3]));
            }
            else if (kind == "layout")
            {
                need(3, "layout <instance> <file>");
                _AddRaw(kTextFile, {kLayoutScriptType, kLayoutScriptGroup, Hex(words[1], where)},
                        Source(words[2]));
                mLayouts.push_back(mWritten.back());
            }
            else if (kind == "raw")
            {
                need(6, "raw <Base|Art|Text> <type> <group> <instance> <file>");
                const eDataFile file =
                    words[1] == "Base"  ? kBaseFile
                    : words[1] == "Art" ? kArtFile
                    : words[1] == "Text"
                        ? kTextFile
                        : (Refuse(where, "no packed file \"" + words[1] + "\""), kBaseFile);
                _AddRaw(file, {Hex(words[2], where), Hex(words[3], where), Hex(words[4], where)},
                        Source(words[5]));
            }
            else if (kind == "tutorials")
            {
                need(3, "tutorials <instance> <file>");
                _AddRaw(kBaseFile,
                        {kTutorialScriptType, kTutorialScriptGroup, Hex(words[1], where)},
                        Source(words[2]));
                mTutorials.push_back(mWritten.back());
            }
            else if (kind == "script")
            {
                need(3, "script <group> <file>");
                // The game finds a script it runs by name at the checksum of its file name.
                cPXString name;
                PXGetPathFileName(cPXString(words[2].c_str()), name, false);
                _AddRaw(kBaseFile,
                        {kVYRLuaScriptResourceType, Hex(words[1], where),
                         VYRLuaScriptInstance(name.ToChar())},
                        Source(words[2]));
            }
            else if (kind == "tile")
            {
                need(7, "tile <group> <instance> <size 0-2> <colour|mask> <RRGGBB> <RRGGBB edge>");
                const bool mask = words[4] == "mask";
                if (!mask && words[4] != "colour")
                    Refuse(where, "a tile picture is \"colour\" or \"mask\"");
                _AddTile(where, keyOf(kImageType), number(3, 2), mask, colour(5), colour(6));
            }
            else if (kind == "picture")
            {
                need(7, "picture <group> <instance> <width> <height> <RRGGBB top> <RRGGBB bottom>");
                _AddGradient(where, keyOf(kImageType), number(3, 4096), number(4, 4096), colour(5),
                             colour(6));
            }
            else if (kind == "menuicon")
            {
                need(7,
                     "menuicon <group> <instance> <width> <height> <RRGGBB top> <RRGGBB bottom>");
                _AddMenuIcon(where, keyOf(kImageType), number(3, 4096), number(4, 4096), colour(5),
                             colour(6));
            }
            else if (kind == "bridgepicture")
            {
                need(7, "bridgepicture <group> <instance> <frame width> <height> <girder|truss> "
                        "<RRGGBB>");
                if (words[5] != "girder" && words[5] != "truss")
                    Refuse(where, "a bridge is built as a \"girder\" or a \"truss\"");
                _AddBridgePicture(where, keyOf(kImageType), number(3, 1024), number(4, 1024),
                                  words[5] == "truss", colour(6));
            }
            else if (kind == "menuframe")
            {
                need(12, "menuframe <group> <instance> <pointer width> <pointer height> <tip x> "
                         "<tip y> <column width> <arrow height> <height> <RRGGBB face> "
                         "<RRGGBB edge>");
                _AddMenuFrame(where, keyOf(kImageType),
                              {number(3, 1024), number(4, 1024), number(5, 1024), number(6, 1024),
                               number(7, 1024), number(8, 1024), number(9, 1024)},
                              colour(10), colour(11));
            }
            else if (kind == "meter")
            {
                need(6, "meter <group> <instance> <side> <RRGGBB full> <RRGGBB empty>");
                _AddMeter(where, keyOf(kImageType), number(3, 256), colour(4), colour(5));
            }
            else if (kind == "gauge")
            {
                need(8, "gauge <group> <instance> <frame width> <height> <frames> <RRGGBB fill> "
                        "<RRGGBB empty>");
                _AddGauge(where, keyOf(kImageType), number(3, 1024), number(4, 1024),
                          number(5, 256), colour(6), colour(7));
            }
            else if (kind == "bar")
            {
                need(7, "bar <group> <instance> <width> <height> <RRGGBB fill> <RRGGBB empty>");
                _AddBar(where, keyOf(kImageType), number(3, 2048), number(4, 256), colour(5),
                        colour(6));
            }
            else if (kind == "arrows")
            {
                need(6, "arrows <group> <instance> <cell side> <RRGGBB falling> <RRGGBB rising>");
                _AddTrendArrows(where, keyOf(kImageType), number(3, 256), colour(4), colour(5));
            }
            else if (kind == "control")
            {
                need(7, "control <group> <instance> "
                        "<scrollbar|spinner|button|checkbox|radio|title> <cell side> "
                        "<RRGGBB face> <RRGGBB mark>");
                _AddControl(where, keyOf(kImageType), words[3], number(4, 256), colour(5),
                            colour(6));
            }
            else if (kind == "cursor")
            {
                need(4, "cursor <group> <instance> <file>");
                _AddCursor(keyOf(kCursorType), Source(words[3]));
            }
            else if (kind == "region")
            {
                need(5, "region <layout file> <group> <instance> <loose file>");
                _CheckInsideDataFolder(words[4], where);
                _AddRegionLayout(Source(words[1]), keyOf(kImageType, 2), words[4]);
            }
            else if (kind == "ground")
            {
                need(6, "ground <type> <group> <instance> <side> <RRGGBB>");
                _AddGround(where, typedKey(), number(4, 1024), colour(5));
            }
            else if (kind == "lotpiece")
            {
                need(6, "lotpiece <type> <group> <instance> <side> <sides -z +x +z -x>");
                std::array<eVYRLotSide, 4> sides{};
                if (!VYRReadLotSides(words[5], sides))
                    Refuse(where, "a lot piece's sides are four digits: 0 toward the same lot, 1 "
                                  "its edge, 2 its front");
                _AddLotPiece(where, typedKey(), number(4, 1024), sides);
            }
            else if (kind == "music")
            {
                need(3, "music <theme file> <data folder file .wav|.mp3>");
                _CheckInsideDataFolder(words[2], where);
                _AddMusic(where, Source(words[1]), words[2]);
            }
            else if (kind == "sprite")
            {
                need(6, "sprite <type> <group> <instance> <side> <RRGGBB>");
                _AddSprite(where, typedKey(), number(4, 1024), colour(5));
            }
            else if (kind == "marker")
            {
                need(6, "marker <type> <group> <instance> <side> <RRGGBB>");
                _AddMarkerIcon(where, typedKey(), number(4, 1024), colour(5));
            }
            else if (kind == "pylon")
            {
                need(6, "pylon <type> <group> <instance> <RRGGBB sign> <RRGGBB mark>");
                _AddPylon(where, typedKey(), colour(4), colour(5));
            }
            else if (kind == "signbase")
            {
                need(4, "signbase <group> <instance> <RRGGBB frame>");
                _AddSignBase(where, keyOf(kImageType), colour(3));
            }
            else if (kind == "brushshape")
            {
                need(6, "brushshape <type> <group> <instance> <side> <dome|bowl>");
                if (words[5] != "dome" && words[5] != "bowl")
                    Refuse(where, "a brush shape is a dome or a bowl");
                _AddBrushShape(where, typedKey(), number(4, 1024), words[5] == "dome");
            }
            else if (kind == "waves")
            {
                need(7, "waves <type> <group> <instance> <side> <frames> <RRGGBB>");
                _AddWaves(where, typedKey(), number(4, 1024), number(5, 64), colour(6));
            }
            else if (kind == "movie")
            {
                need(9, "movie <type> <group> <instance> <width> <height> <frames> <dx> <dy>");
                _AddMovie(where, typedKey(), number(4, 4096), number(5, 4096), number(6, 1000),
                          Step(words[7], where), Step(words[8], where));
            }
            else if (kind == "sound")
            {
                if (words.size() != 6 && words.size() != 7)
                    need(5, "sound <group> <instance> <hertz> <milliseconds> [<calls> "
                            "[<level, percent>]]");
                _AddSound(where, keyOf(kSoundType), number(3, 11025), number(4, 10000),
                          words.size() >= 6 ? number(5, 100) : 1,
                          words.size() == 7 ? number(6, 100) : 100);
            }
            else if (kind == "speech")
            {
                need(5, "speech <group> <instance> <male|female> <file>");
                if (words[3] != "male" && words[3] != "female")
                    Refuse(where, "a spoken line is said in a \"male\" or a \"female\" voice");
                _AddSpeech(keyOf(kSoundType), words[3] == "male", Source(words[4]));
            }
            else if (kind == "grid")
            {
                need(4, "grid <group> <instance> <file>");
                _AddGrid(keyOf(kSoundType), Source(words[3]));
            }
            else if (kind == "tracks")
            {
                if (words.size() < 3)
                    Refuse(where,
                           "the form is \"tracks <data folder file> <track id>=<program> ...\"");
                _AddTracks(where, words[1], {words.begin() + 2, words.end()});
            }
            else if (kind == "definition")
            {
                need(4, "definition <group> <instance> <file>");
                _AddDefinition(keyOf(kSoundDefinitionType), Source(words[3]));
            }
            else if (kind == "hitlist")
            {
                if (words.size() < 4)
                    Refuse(where, "the form is \"hitlist <group> <instance> <sound id> ...\"");
                std::vector<Uint32> ids;
                for (size_t i = 3; i < words.size(); ++i)
                    ids.push_back(Hex(words[i], where));
                _AddHitList(where, keyOf(kHitListType), ids);
            }
            else if (kind == "events")
            {
                need(4, "events <group> <instance> <bank identifier>");
                _AddEventTable(where, keyOf(0), Hex16(words[3], where));
            }
            else if (kind == "eventbank")
            {
                need(5, "eventbank <group> <instance> <bank identifier> <hertz>");
                _AddEventBank(where, keyOf(0), Hex16(words[3], where), number(4, 2000));
            }
            else if (kind == "rules")
            {
                need(4,
                     "rules <network|tiles|crossings|overrides|intersections> <instance> <file>");
                _AddRules(where, words[1], Hex(words[2], where), Source(words[3]));
                mbNetworkRules = true;
            }
            else if (kind == "box")
            {
                need(7, "box <group> <instance> <width> <depth> <height> <RRGGBB>");
                sVYRBoxModel box;
                box.width = static_cast<Float32>(number(3, 256));
                box.depth = static_cast<Float32>(number(4, 256));
                box.height = static_cast<Float32>(number(5, 256));
                box.colour = colour(6);
                _AddBox(where, keyOf(kModelType), box);
            }
            else if (kind == "head")
            {
                need(7, "head <group> <instance> <neutral|pleased|concerned|alarmed> <RRGGBB skin> "
                        "<RRGGBB hair> <RRGGBB clothes>");
                static const std::pair<const char*, eVYRHeadExpression> kExpressions[] = {
                    {"neutral", eVYRHeadExpression::kNeutral},
                    {"pleased", eVYRHeadExpression::kPleased},
                    {"concerned", eVYRHeadExpression::kConcerned},
                    {"alarmed", eVYRHeadExpression::kAlarmed}};
                const auto found = std::find_if(std::begin(kExpressions), std::end(kExpressions),
                                                [&](const auto& e) { return words[3] == e.first; });
                if (found == std::end(kExpressions))
                    Refuse(where, "a head's expression is neutral, pleased, concerned or alarmed");
                sVYRHeadModel head;
                head.expression = found->second;
                head.skin = colour(4);
                head.hair = colour(5);
                head.clothes = colour(6);
                const std::vector<Uint8> model = VYRMakeHeadModel(head);
                const std::string bytes(model.begin(), model.end());
                const cKWPersistResourceKey key = keyOf(kModelType);
                _WriteRaw(kArtFile, key, bytes, where);
                mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
            }
            else if (kind == "crane")
            {
                need(7, "crane <group> <instance> <jib> <counter-jib> <mast height> <RRGGBB>");
                sVYRCraneModel crane;
                crane.jib = static_cast<Float32>(number(3, 256));
                crane.counterJib = static_cast<Float32>(number(4, 256));
                crane.mastHeight = static_cast<Float32>(number(5, 256));
                crane.colour = colour(6);
                _AddCrane(where, keyOf(kModelType), crane);
            }
            else if (kind == "pole")
            {
                need(6, "pole <group> <instance> <height> <reach> <RRGGBB>");
                sVYRPoleModel pole;
                pole.height = static_cast<Float32>(number(3, 256));
                pole.reach = static_cast<Float32>(number(4, 256));
                pole.colour = colour(5);
                // Every view's yaw is a quarter turn or more past an eighth of a turn back,
                // and the crossed arms look the same after any quarter turn.
                pole.turn = -0.39269909f;
                _AddPole(where, Hex(words[1], where), Hex(words[2], where), pole);
            }
            else if (kind == "bridge")
            {
                need(7, "bridge <group> <instance> <span|pylon|end> <girder|truss> <rise> "
                        "<RRGGBB>");
                sVYRBridgeModel bridge;
                const std::string& part = words[3];
                if (part == "span")
                    bridge.part = eVYRBridgePart::kSpan;
                else if (part == "pylon")
                    bridge.part = eVYRBridgePart::kPylon;
                else if (part == "end")
                    bridge.part = eVYRBridgePart::kEnd;
                else
                    Refuse(where, "a bridge's piece is a \"span\", a \"pylon\" or an \"end\"");
                if (words[4] != "girder" && words[4] != "truss")
                    Refuse(where, "a bridge is built as a \"girder\" or a \"truss\"");
                bridge.truss = words[4] == "truss";
                bridge.rise = static_cast<Float32>(number(5, 16));
                if (bridge.rise != 0.0f && bridge.part != eVYRBridgePart::kEnd)
                    Refuse(where, "only a bridge's end piece rises");
                bridge.colour = colour(6);
                _AddBridgePiece(where, Hex(words[1], where), Hex(words[2], where), bridge);
            }
            else if (kind == "signal")
            {
                need(4, "signal <group> <instance> <RRGGBB>");
                sVYRSignalModel signal;
                signal.colour = colour(3);
                const std::vector<Uint8> model = VYRMakeSignalModel(signal);
                const std::string bytes(model.begin(), model.end());
                const cKWPersistResourceKey key = keyOf(kModelType);
                _WriteRaw(kArtFile, key, bytes, where);
                mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
            }
            else if (kind == "tree")
            {
                need(7, "tree <group> <instance> <height> <crown across> <RRGGBB trunk> "
                        "<RRGGBB crown>");
                sVYRTreeModel tree;
                tree.height = static_cast<Float32>(number(3, 256));
                tree.crown = static_cast<Float32>(number(4, 256));
                tree.trunkColour = colour(5);
                tree.crownColour = colour(6);
                _AddTree(where, Hex(words[1], where), Hex(words[2], where), tree);
            }
            else if (kind == "building")
            {
                need(8, "building <group> <instance> <house|farm|shop|factory|block> <width> "
                        "<depth> <height> <wealth 0-3>");
                sVYRBuildingModel building;
                building.kind = BuildingKind(words[3], where);
                building.width = static_cast<Float32>(number(4, 256));
                building.depth = static_cast<Float32>(number(5, 256));
                building.height = static_cast<Float32>(number(6, 256));
                building.wealth = number(7, 3);
                _AddBuilding(where, keyOf(kModelType), building);
            }
            else if (kind == "civicmodel")
            {
                need(8, "civicmodel <group> <instance> <shape> <width> <depth> <height> <RRGGBB>");
                sVYRCivicModel building;
                if (!VYRCivicShapeOf(words[3], building.shape))
                    Refuse(where, "no city building's shape \"" + words[3] + "\"");
                building.width = static_cast<Float32>(number(4, 256));
                building.depth = static_cast<Float32>(number(5, 256));
                building.height = static_cast<Float32>(number(6, 256));
                building.colour = colour(7);
                _AddCivicModel(where, keyOf(kModelType), building);
            }
            else if (kind == "harbourlight")
            {
                need(3, "harbourlight <group> <instance>");
                const std::vector<Uint8> model = VYRMakeHarbourLightModel();
                const std::string bytes(model.begin(), model.end());
                const cKWPersistResourceKey key = keyOf(kModelType);
                _WriteRaw(kArtFile, key, bytes, where);
                mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
            }
            else if (kind == "pile")
            {
                need(5, "pile <group> <instance> <corners 1-4> <RRGGBB>");
                const Uint32 corners = number(3, 4);
                if (corners == 0)
                    Refuse(where, "a pile fills one to four corners of its cell");
                const std::vector<Uint8> model = VYRMakeGarbagePileModel(corners, colour(4));
                const std::string bytes(model.begin(), model.end());
                const cKWPersistResourceKey key = keyOf(kModelType);
                _WriteRaw(kArtFile, key, bytes, where);
                mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
            }
            else if (kind == "icon")
            {
                need(5, "icon <group> <instance> <model group> <model instance>");
                const cKWPersistResourceKey model{kModelType, Hex(words[3], where),
                                                  Hex(words[4], where)};
                const auto drawn = mModelPictures.find(model);
                if (drawn == mModelPictures.end())
                    Refuse(where, "no line before this one makes the model " + words[4] +
                                      " of the group " + words[3]);
                _AddIcon(where, keyOf(kImageType), drawn->second(kIconSide, kIconGround));
            }
            else if (kind == "boxes")
            {
                need(2, "boxes <RRGGBB>");
                _AddPlaceholderBoxes(where, colour(1));
            }
            else if (kind == "paths")
            {
                need(3, "paths <instance> <file>");
                _AddPaths({kVYRPathInfoResourceType, kVYRPathInfoGroup, Hex(words[1], where)},
                          Source(words[2]));
            }
            else if (kind == "piece")
            {
                need(
                    6,
                    "piece <group> <instance> <side> <road|street|rail|road-rail|street-rail|tube> "
                    "<joins -x -z +x +z>");
                _AddPiece(where, keyOf(kTextureType), number(3, 1024), words[4], words[5]);
            }
            else
                Refuse(where, "no such kind of record: \"" + kind + "\"");
        }
    }

    // A file the manifest names in the data folder stays inside it.
    static void _CheckInsideDataFolder(const std::string& name, const sWhere& where)
    {
        const fs::path path(name);
        bool leaves = path.empty() || path.is_absolute();
        for (const fs::path& part : path)
            leaves = leaves || part == "..";
        if (leaves)
            Refuse(where, "\"" + name + "\" is not a file inside the data folder");
    }

    void _Claim(const cKWPersistResourceKey& key, const sWhere& where)
    {
        const std::string text = KeyText(key.type, key.group, key.instance);
        const auto [at, fresh] = mKeys.emplace(text, where);
        if (!fresh)
            Refuse(where, "the key " + text + " is written at " + at->second.file + ":" +
                              std::to_string(at->second.line));
    }

    void _WriteRaw(eDataFile file, const cKWPersistResourceKey& key, const std::string& bytes,
                   const sWhere& where)
    {
        _Claim(key, where);
        if (!mFiles[file]->WriteRecord(key, bytes.data(), static_cast<Uint32>(bytes.size())))
            Refuse(where, "the record " + KeyText(key.type, key.group, key.instance) +
                              " could not be written");
    }

    void _AddRaw(eDataFile file, const cKWPersistResourceKey& key, const fs::path& path)
    {
        const sWhere where = SourceWhere(path, 1);
        const std::string text = ReadWhole(path, where);
        if (path.extension() == ".ini")
            _CheckIni(path, Lines(text));
        if (path.extension() == ".lua")
            _CheckLua(path, text);
        _WriteRaw(file, key, text, where);
        mWritten.push_back({file, key, where, sWritten::kRaw, text});
    }

    // A Lua script is compiled by the game's own loader, so that one that does not compile fails
    // the build at its line rather than the game when it runs it.
    void _CheckLua(const fs::path& path, const std::string& text)
    {
        lua_State* L = luaL_newstate();
        if (!L)
            Refuse(SourceWhere(path, 0), "no Lua state to compile the script in");
        const std::string chunk = "=" + path.filename().string();
        std::string message;
        if (KWLuaLoadTextBuffer(L, text.data(), text.size(), chunk.c_str()) != 0)
            message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "does not compile";
        lua_close(L);
        if (message.empty())
            return;
        // Lua's message reads "<chunk>:<line>: <why>".
        Uint32 line = 0;
        std::string why = message;
        const std::string prefix = chunk.substr(1) + ":";
        if (message.compare(0, prefix.size(), prefix) == 0)
        {
            const size_t colon = message.find(':', prefix.size());
            if (colon != std::string::npos)
            {
                line = static_cast<Uint32>(std::strtoul(
                    message.substr(prefix.size(), colon - prefix.size()).c_str(), nullptr, 10));
                why = message.substr(colon + 1);
                if (!why.empty() && why[0] == ' ')
                    why.erase(0, 1);
            }
        }
        Refuse(SourceWhere(path, line), "does not compile: " + why);
    }

    // An exemplar in its text form, stored as it stands: the exemplar reader reads it so.
    void _AddExemplar(const cKWPersistResourceKey& key, const fs::path& path)
    {
        const sWhere where = SourceWhere(path, 1);
        const std::string text = ReadWhole(path, where);
        if (text.compare(0, 8, "EQZT1###") != 0)
            Refuse(where, "an exemplar's text starts with EQZT1###");
        _Check64BitValues(path, text);
        _WriteRaw(kBaseFile, key, text, where);
        mWritten.push_back({kBaseFile, key, where, sWritten::kExemplar, text});
    }

    // A table of city buildings of one kind: each row's building, lot, model and menu icon.
    void _AddCivicTable(const std::string& kind, Uint32 layout, const fs::path& path)
    {
        const std::string text = ReadWhole(path, SourceWhere(path, 0));
        std::vector<sVYRCivicBuilding> buildings;
        sVYRCivicTableRefusal refusal;
        if (!VYRReadCivicTable(kind, layout, text, buildings, refusal))
            Refuse(SourceWhere(path, refusal.line), refusal.why);
        for (const sVYRCivicBuilding& building : buildings)
        {
            const sWhere where = SourceWhere(path, building.line);
            _AddExemplarText({kKWExemplarType, kBuildingGroup, building.instance},
                             building.exemplarText, where);
            _AddExemplarText({kKWExemplarType, kLotGroup, building.lot}, building.lotText, where);
            const cKWPersistResourceKey model{kModelType, kBuildingModelGroup, building.instance};
            sVYRCivicModel civic;
            if (VYRCivicShapeOf(building.model, civic.shape))
            {
                civic.width = building.width;
                civic.depth = building.depth;
                civic.height = building.height;
                civic.colour = building.colour;
                _AddCivicModel(where, model, civic);
            }
            else if (building.model == "box")
            {
                sVYRBoxModel box;
                box.width = building.width;
                box.depth = building.depth;
                box.height = building.height;
                box.colour = building.colour;
                _AddBox(where, model, box);
            }
            else
            {
                sVYRBuildingModel shape;
                shape.kind = BuildingKind(building.model, where);
                shape.width = building.width;
                shape.depth = building.depth;
                shape.height = building.height;
                shape.wealth = 0;
                _AddBuilding(where, model, shape);
            }
            _AddIcon(where, {kImageType, kIconGroup, building.icon},
                     mModelPictures.at(model)(kIconSide, kIconGround));
        }
    }

    void _AddExemplarText(const cKWPersistResourceKey& key, const std::string& text,
                          const sWhere& where)
    {
        _WriteRaw(kBaseFile, key, text, where);
        mWritten.push_back({kBaseFile, key, where, sWritten::kExemplar, text});
        mWritten.back().fromRow = true;
    }

    // The exemplar reader takes every 64-bit value as hexadecimal, with or without "0x": a
    // value written in decimal would be read as another number without a word, so the build
    // refuses it unless it is written with "0x".
    void _Check64BitValues(const fs::path& path, const std::string& text)
    {
        const std::vector<std::string> lines = Lines(text);
        for (Uint32 i = 0; i < lines.size(); ++i)
        {
            const std::string& line = lines[i];
            size_t type = line.find("=Sint64:");
            if (type == std::string::npos)
                type = line.find("=Uint64:");
            if (type == std::string::npos)
                continue;
            const size_t open = line.find('{', type);
            const size_t close = line.rfind('}');
            if (open == std::string::npos || close == std::string::npos || close < open)
                continue;
            std::stringstream values(line.substr(open + 1, close - open - 1));
            for (std::string value; std::getline(values, value, ',');)
            {
                const size_t start = value.find_first_not_of(" \t");
                if (start == std::string::npos || value.compare(start, 2, "0x") != 0)
                    Refuse(SourceWhere(path, i + 1),
                           "a 64-bit value is read as hexadecimal: write it with 0x");
            }
        }
    }

    // An effects description file, compiled: parsed by the game's parser, written in the form
    // the effects resource factory reads.
    void _AddEffects(const cKWPersistResourceKey& key, const fs::path& path)
    {
        const sWhere where = SourceWhere(path, 1);
        ReadWhole(path, where);
        cKWRefPtr<cVYREffectsResource> effects(new cVYREffectsResource);
        cPXString failure;
        if (!cVYREffectsResource::ParseDescriptionFiles({cPXString(path.string().c_str())},
                                                        *effects, failure))
            Refuse(where, std::string("the effects parser refuses the file: ") + failure.ToChar());
        if (effects->effects.empty())
            Refuse(where, "the file describes no effect");
        const std::vector<Uint8> bytes = effects->GetRecordBytes();
        const std::string record(bytes.begin(), bytes.end());
        _WriteRaw(kBaseFile, key, record, where);
        sWritten written{kBaseFile, key, where, sWritten::kEffects, record};
        written.width = static_cast<Uint32>(effects->effects.size());
        mWritten.push_back(written);
    }

    // "<group> <instance> <text>" a line; the text runs to the line's end.
    void _AddTexts(const fs::path& path)
    {
        const std::vector<std::string> lines = Lines(ReadWhole(path, SourceWhere(path, 0)));
        for (const sSourceLine& source : _SourceLines(path, lines))
        {
            const std::string& line = source.text;
            const sWhere& where = source.where;
            std::istringstream in(line);
            std::string group;
            std::string instance;
            in >> group >> instance;
            std::string text;
            std::getline(in, text);
            const size_t first = text.find_first_not_of(" \t");
            if (first == std::string::npos)
                Refuse(where, "a text line is \"<group> <instance> <text>\"");
            text = text.substr(first);
            const cKWPersistResourceKey key(kKWTextResourceType, Hex(group, where),
                                            Hex(instance, where));
            _Claim(key, where);
            _WriteTyped(kTextFile, key, where, "text",
                        [&](cIKWDBTypedRecord& typed)
                        { return typed.WriteString(cPXString(text.c_str())); });
            mWritten.push_back({kTextFile, key, where, sWritten::kText, text});
            mTexts.insert({key.group, key.instance});
        }
        mTextFiles.push_back(path);
    }

    // Each developer folder of "Sys/Resources.ini" that holds a category of the resource browser
    // gets an editable copy of every packed exemplar of its group, and the lot editor's Save As
    // starts in the lot templates' folder.
    void _WriteDeveloperFolders()
    {
        const fs::path data(mBuild.dataFolder);
        fs::create_directories(data / "Exemplar" / "Lot Templates");
        const fs::path resources = data / "Sys" / "Resources.ini";
        if (!fs::exists(resources))
            return;
        // Only the resource browser's categories: the lot editors' folders start empty.
        const fs::path ingredients = data / "Sys" / "Ingred.ini";
        const std::vector<sVYRDeveloperFolder> folders = VYRBrowserFolders(
            VYRReadDeveloperFolders(ReadWhole(resources, {resources.string(), 0})),
            fs::exists(ingredients) ? ReadWhole(ingredients, {ingredients.string(), 0}) : "");
        for (const sVYRDeveloperFolder& folder : folders)
            fs::create_directories(data / folder.folder);
        for (const sWritten& written : mWritten)
        {
            if (written.kind != sWritten::kExemplar)
                continue;
            const auto folder = std::find_if(folders.begin(), folders.end(),
                                             [&written](const auto& each)
                                             { return each.group == written.key.group; });
            if (folder == folders.end())
                continue;
            const std::string name = folder->folder + VYRDeveloperFileName(written.key.instance);
            if (fs::exists(Source("loose") / name))
                Refuse(written.where, "the loose file \"" + name + "\" is this exemplar too");
            std::ofstream(data / name, std::ios::binary) << written.expectedText;
        }
    }

    // A data set with networks says every refusal of their tools in the language it ships.
    void _CheckFailureTexts() const
    {
        if (!mbNetworkRules || mTextFiles.empty())
            return;
        const std::vector<Uint32> missing = VYRMissingFailureTexts(mTexts);
        if (missing.empty())
            return;
        char code[16];
        std::snprintf(code, sizeof code, "0x%08x", missing.front());
        const sWhere where = SourceWhere(mTextFiles.front(), 0);
        Refuse(where, std::string("the texts lack the network tools' failure reason ") + code +
                          " (a line \"0x2a592fd1 " + code + " <text>\")");
    }

    // Every line that is not blank or a comment must give a binding: the game's reader skips
    // one it cannot read without a word.
    void _AddKeys(Uint32 group, Uint32 instance, const fs::path& path)
    {
        const std::string bytes = ReadWhole(path, SourceWhere(path, 0));
        const std::vector<std::string> lines = Lines(bytes);
        tPXKeyAcceleratorTable all;
        for (Uint32 i = 0; i < lines.size(); ++i)
        {
            const std::string& line = lines[i];
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == ';' ||
                line.compare(first, 2, "//") == 0)
                continue;
            const sWhere where = SourceWhere(path, i + 1);
            tPXKeyAcceleratorTable one;
            PXParseKeyAccelerators(line.data(), line.size(), one);
            // A command of 0 is a binding too: the drive's keys work its control codes from 0.
            if (one.size() != 1)
                Refuse(where, "not a key binding (\"<key> = 0x<command>\")");
            if (!all.emplace(*one.begin()).second)
                Refuse(where, "the key is bound on an earlier line");
        }
        const cKWPersistResourceKey key(kPXWinKeyAcceleratorResType, group, instance);
        const sWhere where = SourceWhere(path, 1);
        _WriteRaw(kTextFile, key, bytes, where);
        mWritten.push_back({kTextFile, key, where, sWritten::kKeys, bytes});
    }

    // A 16-bit surface, which the bitmap record writer stores as a 24-bit Windows bitmap.
    struct sPicture
    {
        cKWMemoryPixelSurface surface{kKWPixelFormat_R5G6B5};
        cKWPixelArea area;
    };

    // A record written through its typed view, closed again whatever the writer says.
    template <typename Writer>
    void _WriteTyped(eDataFile file, const cKWPersistResourceKey& key, const sWhere& where,
                     const char* what, Writer&& write)
    {
        cIKWDBRecord* record = nullptr;
        if (!mFiles[file]->CreateNewRecord(key, &record) || !record)
            Refuse(where, std::string("the ") + what + " record could not be made");
        cKWRefPtr<cIKWDBTypedRecord> typed;
        const bool written =
            record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()) && write(*typed);
        typed.Reset();
        mFiles[file]->CloseRecord(record);
        if (!written)
            Refuse(where, std::string("the ") + what + " could not be written");
    }

    void _WriteImage(const sWhere& where, const cKWPersistResourceKey& key, sPicture& picture)
    {
        picture.surface.Unlock(kKWPixelLockWrite);
        _Claim(key, where);
        _WriteTyped(kArtFile, key, where, "image",
                    [&](cIKWDBTypedRecord& typed) {
                        return KWWriteBitmapRecord(typed, picture.surface, kKWBitmapWriteFormatBMP);
                    });
        mWritten.push_back(
            {kArtFile, key, where, sWritten::kImage, {}, picture.area.width, picture.area.height});
    }

    void _StartPicture(const sWhere& where, sPicture& picture, Uint32 width, Uint32 height)
    {
        if (!picture.surface.Create(width, height, cKWPixelFormat(kKWPixelFormat_R5G6B5)) ||
            !picture.surface.Lock(kKWPixelLockWrite, picture.area))
            Refuse(where, "no picture of " + std::to_string(width) + "x" + std::to_string(height) +
                              " can be made");
    }

    static Uint32 Pixel(const cKWPixelArea& area, Uint32 rgb)
    {
        return area.MapRGB(static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                           static_cast<Uint8>(rgb));
    }

    // The tile's parallelogram: its colour with a darker edge, or in the mask white inside and
    // black outside, so that what a click hits is the tile's own ground.
    void _AddTile(const sWhere& where, const cKWPersistResourceKey& key, Uint32 sizeCode, bool mask,
                  Uint32 fill, Uint32 edge)
    {
        const Uint32 scale = 1u << sizeCode;
        const Uint32 width = kSmallTileWidth * scale;
        const Uint32 height = kSmallTileHeight * scale;
        sPicture picture;
        _StartPicture(where, picture, width, height);
        // The top corner, where the steps start.
        const double originX = -kStepAlongZ[0] * scale;
        const double determinant =
            kStepAlongX[0] * kStepAlongZ[1] - kStepAlongZ[0] * kStepAlongX[1];
        for (Uint32 y = 0; y < height; ++y)
            for (Uint32 x = 0; x < width; ++x)
            {
                const double dx = (x + 0.5 - originX) / scale;
                const double dy = (y + 0.5) / scale;
                const double alongX = (dx * kStepAlongZ[1] - dy * kStepAlongZ[0]) / determinant;
                const double alongZ = (kStepAlongX[0] * dy - kStepAlongX[1] * dx) / determinant;
                const bool inside = alongX >= 0 && alongX <= 1 && alongZ >= 0 && alongZ <= 1;
                const double border = 0.03;
                const bool onEdge = inside && (alongX < border || alongX > 1 - border ||
                                               alongZ < border || alongZ > 1 - border);
                Uint32 rgb = 0;
                if (mask)
                    rgb = inside ? 0xffffff : 0;
                else if (inside)
                    rgb = onEdge ? edge : fill;
                picture.area.SetPixel(x, y, Pixel(picture.area, rgb));
            }
        _WriteImage(where, key, picture);
    }

    // A picture whose colour runs from the top row's to the bottom row's.
    void _AddGradient(const sWhere& where, const cKWPersistResourceKey& key, Uint32 width,
                      Uint32 height, Uint32 top, Uint32 bottom)
    {
        if (width == 0 || height == 0)
            Refuse(where, "a picture has a size");
        sPicture picture;
        _StartPicture(where, picture, width, height);
        for (Uint32 y = 0; y < height; ++y)
        {
            const Uint32 rgb = ShadeDown(top, bottom, y, height);
            for (Uint32 x = 0; x < width; ++x)
                picture.area.SetPixel(x, y, Pixel(picture.area, rgb));
        }
        _WriteImage(where, key, picture);
    }

    // An item's icon of a menu: four cells side by side as the menu shows them (unavailable,
    // normal, chosen and pointed at), each shaded from top to bottom; the unavailable one in
    // the greys of the same shading, lightened where it must show apart from a grey icon.
    void _AddMenuIcon(const sWhere& where, const cKWPersistResourceKey& key, Uint32 width,
                      Uint32 height, Uint32 top, Uint32 bottom, bool lightenGrey = true)
    {
        if (width < 4 || width % 4 != 0 || height == 0)
            Refuse(where, "a menu icon is four cells side by side, each a pixel wide at least");
        sPicture picture;
        _StartPicture(where, picture, width, height);
        for (Uint32 y = 0; y < height; ++y)
        {
            const Uint32 rgb = ShadeDown(top, bottom, y, height);
            const Uint32 light =
                ((rgb >> 16 & 0xff) * 30 + (rgb >> 8 & 0xff) * 59 + (rgb & 0xff) * 11) / 100;
            const Uint32 grey = (lightenGrey ? (light + 2 * 0xb0) / 3 : light) * 0x010101u;
            // The chosen item's cell darker, so that the item a menu chooses, or flashes, shows.
            const Uint32 chosen = ((rgb >> 16 & 0xff) * 4 / 5) << 16 |
                                  ((rgb >> 8 & 0xff) * 4 / 5) << 8 | (rgb & 0xff) * 4 / 5;
            for (Uint32 x = 0; x < width; ++x)
            {
                const Uint32 cell = x / (width / 4);
                picture.area.SetPixel(x, y,
                                      Pixel(picture.area, cell == 0   ? grey
                                                          : cell == 2 ? chosen
                                                                      : rgb));
            }
        }
        _WriteImage(where, key, picture);
    }

    // A building's icon in a menu, each look 44 pixels square: the building as drawn on a pale
    // ground, in greys of the same light where the item cannot be chosen yet, and darker where
    // it is chosen, so that the item a menu chooses, or flashes, shows.
    void _AddIcon(const sWhere& where, const cKWPersistResourceKey& key,
                  const std::vector<Uint32>& drawn)
    {
        constexpr Uint32 kSide = kIconSide;
        sPicture picture;
        _StartPicture(where, picture, kSide * 4, kSide);
        for (Uint32 y = 0; y < kSide; ++y)
            for (Uint32 x = 0; x < kSide; ++x)
            {
                const Uint32 rgb = drawn[y * kSide + x];
                const Uint32 light =
                    ((rgb >> 16 & 0xff) * 30 + (rgb >> 8 & 0xff) * 59 + (rgb & 0xff) * 11) / 100;
                picture.area.SetPixel(x, y, Pixel(picture.area, light * 0x010101u));
                const Uint32 chosen = ((rgb >> 16 & 0xff) * 4 / 5) << 16 |
                                      ((rgb >> 8 & 0xff) * 4 / 5) << 8 | (rgb & 0xff) * 4 / 5;
                for (Uint32 look = 1; look < 4; ++look)
                    picture.area.SetPixel(look * kSide + x, y,
                                          Pixel(picture.area, look == 2 ? chosen : rgb));
            }
        _WriteImage(where, key, picture);
    }

    // A bridge's picture on a button of the bridge chooser: four frames side by side as a
    // button shows them (disabled, normal, chosen and pointed at), each the bridge seen from the
    // side over the water: its deck on piers, or a truss's frames above the deck. The disabled
    // frame is grey, the chosen one framed in green and the pointed one lighter.
    void _AddBridgePicture(const sWhere& where, const cKWPersistResourceKey& key, Uint32 width,
                           Uint32 height, bool truss, Uint32 colour)
    {
        if (width < 24 || height < 16 || width * 4 > 4096)
            Refuse(where, "a bridge picture's frames are 24 to 1024 pixels wide and at least 16 "
                          "high");
        sPicture picture;
        _StartPicture(where, picture, width * 4, height);
        const Uint32 deckTop = height / 2;
        const Uint32 deckBottom = deckTop + std::max<Uint32>(2, height / 12);
        const Uint32 waterTop = height * 3 / 4;
        const auto scene = [&](Uint32 x, Uint32 y)
        {
            const Uint32 along = x % (width / 4 ? width / 4 : 1);
            if (y >= deckTop && y < deckBottom && x >= 2 && x + 2 < width)
                return colour;
            if (!truss && y >= deckBottom && along >= width / 8 - 2 && along < width / 8 + 2)
                return colour;
            if (truss && y < deckTop && y >= deckTop - height / 4 && x >= 2 && x + 2 < width)
            {
                const Uint32 rise = deckTop - y;
                const Uint32 bay = height / 4 ? height / 4 : 1;
                if (rise + 1 >= height / 4 || x % bay == rise % bay || x % bay == 0)
                    return colour;
            }
            return y >= waterTop ? 0x3a6ea8u : 0xc4dcf0u;
        };
        for (Uint32 frame = 0; frame < 4; ++frame)
            for (Uint32 y = 0; y < height; ++y)
                for (Uint32 x = 0; x < width; ++x)
                {
                    Uint32 rgb = scene(x, y);
                    const Uint32 r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
                    if (frame == 0)
                    {
                        const Uint32 grey = (r + g + b) / 3 / 2 + 96;
                        rgb = grey << 16 | grey << 8 | grey;
                    }
                    else if (frame == 3)
                        rgb = (r + (255 - r) / 3) << 16 | (g + (255 - g) / 3) << 8 |
                              (b + (255 - b) / 3);
                    const bool edge = x < 3 || y < 3 || x + 3 >= width || y + 3 >= height;
                    if (frame == 2 && edge)
                        rgb = 0x2f8f3f;
                    picture.area.SetPixel(frame * width + x, y, Pixel(picture.area, rgb));
                }
        _WriteImage(where, key, picture);
    }

    // An image gauge's strip of frames side by side: frame 0, shown while the gauge is off, is
    // empty; frames 1 to N - 1 fill from the left, from nothing at the minimum to the whole
    // frame at the maximum.
    void _AddGauge(const sWhere& where, const cKWPersistResourceKey& key, Uint32 width,
                   Uint32 height, Uint32 frames, Uint32 fill, Uint32 empty)
    {
        if (frames < 3)
            Refuse(where, "a gauge has an off frame and at least two levels");
        if (width < 2 || height == 0 || width * frames > 4096)
            Refuse(where, "a gauge's frames are 2 to 4096 pixels wide in all, and have a height");
        sPicture picture;
        _StartPicture(where, picture, width * frames, height);
        for (Uint32 frame = 0; frame < frames; ++frame)
        {
            const Uint32 filled = frame == 0 ? 0 : (frame - 1) * width / (frames - 2);
            for (Uint32 y = 0; y < height; ++y)
                for (Uint32 x = 0; x < width; ++x)
                    picture.area.SetPixel(frame * width + x, y,
                                          Pixel(picture.area, x < filled ? fill : empty));
        }
        _WriteImage(where, key, picture);
    }

    // A query window's value bar: its left half the filled look, its right half the empty one,
    // each with a darker rim, as the bar draws the one over the other.
    void _AddBar(const sWhere& where, const cKWPersistResourceKey& key, Uint32 width, Uint32 height,
                 Uint32 fill, Uint32 empty)
    {
        if (width < 8 || width % 2 != 0 || height < 3)
            Refuse(where, "a bar is an even width of 8 or more across and 3 or more high");
        sPicture picture;
        _StartPicture(where, picture, width, height);
        const Uint32 half = width / 2;
        for (Uint32 y = 0; y < height; ++y)
            for (Uint32 x = 0; x < width; ++x)
            {
                const Uint32 inHalf = x % half;
                const bool rim = y == 0 || y + 1 == height || inHalf == 0 || inHalf + 1 == half;
                const Uint32 colour = x < half ? fill : empty;
                picture.area.SetPixel(x, y, Pixel(picture.area, rim ? Shade(colour, -48) : colour));
            }
        _WriteImage(where, key, picture);
    }

    // The measures of a menu frame's picture.
    struct sMenuFrame
    {
        Uint32 pointerWidth, pointerHeight, tipX, tipY, column, arrow, height;
    };

    // An item menu's frame: on the left, on magenta, which the frame sees through, a slim wedge
    // whose tip points at the pressed button and which leaves the button in sight; to its right
    // four columns of the arrow column's states (disabled, normal, pressed, hovered), each an up
    // arrow, the strip between them and a down arrow.
    void _AddMenuFrame(const sWhere& where, const cKWPersistResourceKey& key,
                       const sMenuFrame& frame, Uint32 face, Uint32 edge)
    {
        const Uint32 width = frame.pointerWidth + 4 * frame.column;
        if (frame.pointerWidth < 4 || frame.pointerHeight < 4 || frame.column < 4 ||
            frame.arrow < 4 || frame.height <= 2 * frame.arrow || width > 4096 ||
            frame.pointerHeight > frame.height || frame.tipX >= frame.pointerWidth ||
            frame.tipY >= frame.pointerHeight)
            Refuse(where, "a menu frame needs a pointer, its tip inside it, and arrow cells "
                          "lower than half its height");
        const auto mix = [](Uint32 a, Uint32 b, Uint32 partsOfB)
        {
            Uint32 out = 0;
            for (Uint32 shift : {16u, 8u, 0u})
                out |= (((a >> shift & 0xff) * (4 - partsOfB) + (b >> shift & 0xff) * partsOfB) / 4)
                       << shift;
            return out;
        };
        sPicture picture;
        _StartPicture(where, picture, width, frame.height);
        for (Uint32 y = 0; y < frame.height; ++y)
            for (Uint32 x = 0; x < frame.pointerWidth; ++x)
            {
                // The wedge widens from its tip to a quarter of the pointer's height at the
                // column, with an edge of one pixel.
                Uint32 rgb = 0xff00ff;
                if (x >= frame.tipX && y < frame.pointerHeight)
                {
                    const double along =
                        double(x - frame.tipX) / double(frame.pointerWidth - frame.tipX);
                    const double half = 1.0 + along * frame.pointerHeight / 8.0;
                    const double off = std::fabs(double(y) + 0.5 - double(frame.tipY));
                    if (off <= half)
                        rgb = off > half - 1.5 ? edge : face;
                }
                picture.area.SetPixel(x, y, Pixel(picture.area, rgb));
            }
        const Uint32 states[4] = {mix(face, 0x808080, 2), face, mix(face, edge, 2),
                                  mix(face, 0xffffff, 2)};
        for (Uint32 state = 0; state < 4; ++state)
            for (Uint32 y = 0; y < frame.height; ++y)
                for (Uint32 x = 0; x < frame.column; ++x)
                {
                    const bool up = y < frame.arrow;
                    const bool down = y >= frame.height - frame.arrow;
                    const Uint32 top = up ? 0 : down ? frame.height - frame.arrow : 0;
                    const Uint32 cellY = y - top;
                    bool rim = x < 1 || x + 1 >= frame.column;
                    Uint32 rgb = state == 1 || !(up || down) ? face : states[state];
                    if (up || down)
                    {
                        rim = rim || cellY < 1 || cellY + 1 >= frame.arrow;
                        // The arrow's triangle, pointing up or down, in the middle of its cell.
                        const Uint32 fromTip = up ? cellY : frame.arrow - 1 - cellY;
                        const Uint32 middle = frame.column / 2;
                        const Uint32 reach =
                            fromTip > frame.arrow / 4 ? fromTip - frame.arrow / 4 : 0;
                        const bool mark = fromTip >= frame.arrow / 4 &&
                                          fromTip < frame.arrow * 3 / 4 &&
                                          (x > middle ? x - middle : middle - x) <= reach;
                        if (mark)
                            rgb = state == 0 ? mix(edge, 0x808080, 2) : edge;
                    }
                    picture.area.SetPixel(frame.pointerWidth + state * frame.column + x, y,
                                          Pixel(picture.area, rim ? edge : rgb));
                }
        _WriteImage(where, key, picture);
    }

    // A meter icon as the balloons draw it: the full icon above the empty one, each a disc of
    // its colour with a darker rim on magenta, which the balloon sees through.
    void _AddMeter(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side, Uint32 full,
                   Uint32 empty)
    {
        if (side < 4)
            Refuse(where, "a meter icon is at least 4 pixels wide");
        const auto darker = [](Uint32 rgb) { return (rgb >> 1) & 0x7f7f7f; };
        sPicture picture;
        _StartPicture(where, picture, side, 2 * side);
        const double centre = side / 2.0;
        const double radius = side / 2.0 - 1.0;
        for (Uint32 y = 0; y < 2 * side; ++y)
        {
            const Uint32 fill = y < side ? full : empty;
            const double dy = (y % side) + 0.5 - centre;
            for (Uint32 x = 0; x < side; ++x)
            {
                const double dx = x + 0.5 - centre;
                const double distance = std::sqrt(dx * dx + dy * dy);
                const Uint32 rgb = distance > radius         ? 0xff00ff
                                   : distance > radius - 1.5 ? darker(fill)
                                                             : fill;
                picture.area.SetPixel(x, y, Pixel(picture.area, rgb));
            }
        }
        _WriteImage(where, key, picture);
    }

    // A trend bar's arrows: six square cells on magenta, which the bar sees through, three
    // arrows pointing down in the falling colour, then three pointing up in the rising one.
    void _AddTrendArrows(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side,
                         Uint32 falling, Uint32 rising)
    {
        if (side < 4)
            Refuse(where, "a trend arrow is at least 4 pixels wide");
        sPicture picture;
        _StartPicture(where, picture, 6 * side, side);
        for (Uint32 cell = 0; cell < 6; ++cell)
            for (Uint32 y = 0; y < side; ++y)
            {
                // Row 0 is the tip of an upward arrow, the base of a downward one.
                const Uint32 fromTip = cell < 3 ? side - 1 - y : y;
                const Uint32 half = fromTip / 2;
                for (Uint32 x = 0; x < side; ++x)
                {
                    const bool inside =
                        2 * x + 1 >= side - 2 * half - 1 && 2 * x + 1 <= side + 2 * half + 1;
                    picture.area.SetPixel(cell * side + x, y,
                                          Pixel(picture.area, !inside    ? 0xff00ff
                                                              : cell < 3 ? falling
                                                                         : rising));
                }
            }
        _WriteImage(where, key, picture);
    }

    // The window builder's own control pictures, their cells side by side as the controls cut
    // them. Every cell is opaque: the controls draw them over whatever lies below.
    // - scrollbar: twelve square cells, the horizontal set then the upright one, each the low
    //   end's arrow, that arrow pressed, the thumb, the track (tiled along the bar), the high
    //   end's arrow and that arrow pressed.
    // - spinner: four columns of arrows half a side high, disabled, normal, pressed and under
    //   the pointer; the up arrow above the down arrow.
    // - button: four square frames, disabled, normal, pressed and under the pointer, drawn
    //   stretched as a grid of three by three cells, so the bevel stays inside a third.
    // - checkbox, radio: eight square frames, checked then unchecked, normal, under the
    //   pointer, pressed and disabled.
    // - title: a generic window's title-bar buttons, four rows of the button's four frames: the
    //   close box's cross, the go-back button's arrow, the minimise button's bar and a spare row.
    void _AddControl(const sWhere& where, const cKWPersistResourceKey& key,
                     const std::string& control, Uint32 side, Uint32 face, Uint32 mark)
    {
        struct sControlShape
        {
            const char* name;
            Uint32 smallest, across, down;
        };
        constexpr sControlShape kShapes[] = {{"scrollbar", 8, 12, 1}, {"spinner", 8, 4, 1},
                                             {"button", 9, 4, 1},     {"checkbox", 7, 8, 1},
                                             {"radio", 7, 8, 1},      {"title", 8, 4, 4}};
        const sControlShape* shape = nullptr;
        for (const sControlShape& known : kShapes)
            if (control == known.name)
                shape = &known;
        if (!shape)
            Refuse(where, "a control picture is of a scrollbar, spinner, button, checkbox, radio "
                          "or title");
        if (side < shape->smallest)
            Refuse(where, std::string("a ") + shape->name + " picture's cell is at least " +
                              std::to_string(shape->smallest) + " pixels");
        if (control == "spinner" && side % 2)
            Refuse(where, "a spinner's arrows are half its even side high");
        // Kept in 24 bits, so that the faces are the exact colours the controls' plain looks use.
        const Uint32 width = shape->across * side, height = shape->down * side;
        std::vector<Uint32> pixels(size_t(width) * height, 0);
        const auto put = [&](Uint32 x, Uint32 y, Uint32 rgb)
        { pixels[size_t(y) * width + x] = rgb; };
        const auto fill = [&](Uint32 left, Uint32 top, Uint32 w, Uint32 h, Uint32 rgb)
        {
            for (Uint32 y = top; y < top + h; ++y)
                for (Uint32 x = left; x < left + w; ++x)
                    put(x, y, rgb);
        };
        // A box with a bevel of the given thickness, lit from the top left when raised.
        const auto bevel = [&](Uint32 left, Uint32 top, Uint32 w, Uint32 h, Uint32 inside,
                               bool raised, Uint32 thickness)
        {
            fill(left, top, w, h, inside);
            for (Uint32 ring = 0; ring < thickness; ++ring)
            {
                // The outer ring as the plain bevel draws its edge.
                const int step = ring == 0 ? 0x38 : 0x1c;
                const Uint32 light = Shade(face, raised ? step : -step);
                const Uint32 dark = Shade(face, raised ? -step : step);
                const Uint32 l = left + ring, t = top + ring, r = left + w - 1 - ring,
                             b = top + h - 1 - ring;
                for (Uint32 x = l; x <= r; ++x)
                {
                    put(x, t, light);
                    put(x, b, dark);
                }
                for (Uint32 y = t; y <= b; ++y)
                {
                    put(l, y, light);
                    put(r, y, dark);
                }
            }
        };
        // A filled triangle of the given depth pointing left, right, up or down from the
        // centre of the box.
        const auto arrow =
            [&](Uint32 left, Uint32 top, Uint32 w, Uint32 h, char way, Uint32 depth, Uint32 rgb)
        {
            const Uint32 cx = left + w / 2, cy = top + h / 2;
            for (Uint32 i = 0; i < depth; ++i)
            {
                const Uint32 at = way == 'l' || way == 'u' ? i : depth - 1 - i;
                for (Uint32 j = 0; j <= 2 * i; ++j)
                {
                    if (way == 'l' || way == 'r')
                        put(cx - depth / 2 + at, cy - i + j, rgb);
                    else
                        put(cx - i + j, cy - depth / 2 + at, rgb);
                }
            }
        };
        const Uint32 s = side;
        if (control == "scrollbar")
        {
            for (Uint32 set = 0; set < 2; ++set)
            {
                const bool upright = set == 1;
                const Uint32 x0 = set * 6 * s;
                for (Uint32 pressed = 0; pressed < 2; ++pressed)
                    for (Uint32 end = 0; end < 2; ++end)
                    {
                        const Uint32 x = x0 + (end ? 4 + pressed : pressed) * s;
                        bevel(x, 0, s, s, face, !pressed, 2);
                        const char way = upright ? (end ? 'd' : 'u') : (end ? 'r' : 'l');
                        arrow(x + pressed, pressed, s, s, way, s / 4 + 1, mark);
                    }
                bevel(x0 + 2 * s, 0, s, s, Shade(face, 0x18), true, 2);
                // The groove: the same along the bar, so that it tiles without seams.
                const Uint32 track = x0 + 3 * s;
                fill(track, 0, s, s, Shade(face, -0x30));
                for (Uint32 i = 0; i < s; ++i)
                {
                    if (upright)
                    {
                        put(track, i, Shade(face, -0x60));
                        put(track + s - 1, i, Shade(face, 0x30));
                    }
                    else
                    {
                        put(track + i, 0, Shade(face, -0x60));
                        put(track + i, s - 1, Shade(face, 0x30));
                    }
                }
            }
        }
        else if (control == "spinner")
        {
            const Uint32 h = s / 2;
            for (Uint32 column = 0; column < 4; ++column)
                for (Uint32 row = 0; row < 2; ++row)
                {
                    const Uint32 x = column * s, y = row * h;
                    const bool pressed = column == 2;
                    bevel(x, y, s, h, column == 3 ? Shade(face, 0x20) : face, !pressed,
                          column == 0 ? 1 : 2);
                    const Uint32 glyph = column == 0 ? Shade(face, -0x40) : mark;
                    arrow(x + pressed, y + pressed, s, h, row ? 'd' : 'u', h / 2, glyph);
                }
        }
        else if (control == "button")
        {
            const Uint32 rings = std::max<Uint32>(1, std::min<Uint32>(2, s / 3 - 1));
            // Disabled: flat and greyed, with a dim outline, so that it reads as out of use
            // beside the raised ones whatever its caption.
            const Uint32 greyed = Shade(face, -0x30);
            fill(0, 0, s, s, greyed);
            for (Uint32 i = 0; i < s; ++i)
            {
                put(i, 0, Shade(greyed, -0x30));
                put(i, s - 1, Shade(greyed, -0x30));
                put(0, i, Shade(greyed, -0x30));
                put(s - 1, i, Shade(greyed, -0x30));
            }
            bevel(s, 0, s, s, face, true, rings);
            bevel(2 * s, 0, s, s, face, false, rings);
            bevel(3 * s, 0, s, s, face, true, rings);
            for (Uint32 i = rings; i < s - rings; ++i)
            {
                put(3 * s + i, rings, mark);
                put(3 * s + i, s - 1 - rings, mark);
                put(3 * s + rings, i, mark);
                put(3 * s + s - 1 - rings, i, mark);
            }
        }
        else if (control == "title")
        {
            // Small raised boxes of the face with the mark inside, held clear of the bevel;
            // pressed ones sunken and shifted, disabled ones flat with a dim mark.
            for (Uint32 row = 0; row < 4; ++row)
                for (Uint32 column = 0; column < 4; ++column)
                {
                    const Uint32 x0 = column * s, y0 = row * s;
                    const bool pressed = column == 2;
                    const Uint32 glyph = column == 0 ? Shade(face, -0x40) : mark;
                    bevel(x0, y0, s, s, column == 3 ? Shade(face, 0x20) : face, !pressed,
                          column == 0 ? 1 : 2);
                    if (row == 3)
                        continue;
                    const Uint32 lo = 3 + pressed, hi = s - 4 + pressed;
                    for (Uint32 i = lo; i <= hi; ++i)
                    {
                        if (row == 0)
                        {
                            // A cross two pixels thick.
                            const Uint32 j = hi - (i - lo);
                            put(x0 + i, y0 + i, glyph);
                            put(x0 + i, y0 + j, glyph);
                            if (i < hi)
                            {
                                put(x0 + i + 1, y0 + i, glyph);
                                put(x0 + i + 1, y0 + j, glyph);
                            }
                        }
                        else if (row == 2)
                        {
                            put(x0 + i, y0 + hi, glyph);
                            put(x0 + i, y0 + hi - 1, glyph);
                        }
                    }
                    if (row == 1)
                        arrow(x0 + pressed, y0 + pressed, s, s, 'l', s / 3 + 1, glyph);
                }
        }
        else
        {
            const bool round = control == "radio";
            const double centre = s / 2.0, radius = s / 2.0;
            for (Uint32 frame = 0; frame < 8; ++frame)
            {
                const bool checked = frame % 2 == 0;
                const Uint32 state = frame / 2;
                const Uint32 x0 = frame * s;
                const Uint32 inside = state == 0   ? 0xffffff
                                      : state == 1 ? Shade(mark, 0xa0)
                                                   : Shade(face, state == 2 ? -0x18 : 0x10);
                const Uint32 glyph = state == 3 ? Shade(face, -0x50) : mark;
                for (Uint32 y = 0; y < s; ++y)
                    for (Uint32 x = 0; x < s; ++x)
                    {
                        Uint32 rgb = inside;
                        if (round)
                        {
                            const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
                            const double d = std::sqrt(dx * dx + dy * dy);
                            if (d > radius)
                                rgb = face;
                            else if (d > radius - 1.5)
                                rgb = dx + dy < 0 ? Shade(face, -0x60) : Shade(face, 0x30);
                            else if (checked && d < radius / 2.5)
                                rgb = glyph;
                        }
                        else if (x == 0 || y == 0)
                            rgb = Shade(face, -0x60);
                        else if (x == s - 1 || y == s - 1)
                            rgb = Shade(face, 0x30);
                        put(x0 + x, y, rgb);
                    }
                if (checked && !round)
                {
                    // A tick: down to the lower third, then up to the top right, two pixels thick.
                    const Uint32 lo = 2, hi = s - 3;
                    const Uint32 low = lo + (hi - lo) / 3;
                    for (Uint32 x = lo; x <= hi; ++x)
                    {
                        const Uint32 y =
                            x <= low ? hi - (low - x) : hi - (x - low) * (hi - lo) / (hi - low);
                        put(x0 + x, y, glyph);
                        put(x0 + x, y - 1, glyph);
                    }
                }
            }
        }
        _WriteBitmap24(where, key, width, height, pixels);
    }

    // A Windows bitmap of 24 bits from pixels of 0xRRGGBB, rows from the top.
    void _WriteBitmap24(const sWhere& where, const cKWPersistResourceKey& key, Uint32 width,
                        Uint32 height, const std::vector<Uint32>& pixels)
    {
        const Uint32 row = (3 * width + 3) & ~3u;
        std::string bytes;
        const auto put16 = [&](Uint32 v) { PutLittle16(bytes, v); };
        const auto put32 = [&](Uint32 v) { PutLittle32(bytes, v); };
        bytes += "BM";
        put32(54 + row * height);
        put32(0);
        put32(54);
        put32(40);
        put32(width);
        put32(height);
        put16(1);
        put16(24);
        put32(0);
        put32(row * height);
        for (int i = 0; i < 4; ++i)
            put32(0);
        for (Uint32 y = height; y-- > 0;)
        {
            for (Uint32 x = 0; x < width; ++x)
            {
                const Uint32 rgb = pixels[size_t(y) * width + x];
                bytes.push_back(static_cast<char>(rgb & 0xff));
                bytes.push_back(static_cast<char>((rgb >> 8) & 0xff));
                bytes.push_back(static_cast<char>((rgb >> 16) & 0xff));
            }
            bytes.append(row - 3 * width, '\0');
        }
        _WriteRaw(kArtFile, key, bytes, where);
        mWritten.push_back({kArtFile, key, where, sWritten::kImage, {}, width, height});
    }

    // A mouse cursor drawn in text: a line "hotspot <x> <y>", then 32 rows of 32 pixels, "." seen
    // through, "x" black and "o" white. It is stored as a cursor file of two colours.
    void _AddCursor(const cKWPersistResourceKey& key, const fs::path& path)
    {
        constexpr Uint32 kSide = 32;
        const std::vector<std::string> all = Lines(ReadWhole(path, SourceWhere(path, 0)));
        std::vector<std::string> rows;
        Uint32 hotX = kSide, hotY = kSide;
        for (Uint32 i = 0; i < all.size(); ++i)
        {
            if (IsBlankOrComment(all[i]))
                continue;
            const sWhere where = SourceWhere(path, i + 1);
            if (all[i].compare(0, 8, "hotspot ") == 0)
            {
                std::istringstream in(all[i].substr(8));
                std::string x, y;
                in >> x >> y;
                hotX = Number(x, kSide - 1, where);
                hotY = Number(y, kSide - 1, where);
                continue;
            }
            if (all[i].size() != kSide || all[i].find_first_not_of(".xo") != std::string::npos)
                Refuse(where, "a cursor row is 32 of \".\", \"x\" and \"o\"");
            rows.push_back(all[i]);
        }
        const sWhere where = SourceWhere(path, 1);
        if (rows.size() != kSide || hotX == kSide)
            Refuse(where, "a cursor has a hot spot and 32 rows");
        std::string bytes;
        const auto put16 = [&](Uint32 v) { PutLittle16(bytes, v); };
        const auto put32 = [&](Uint32 v) { PutLittle32(bytes, v); };
        constexpr Uint32 kPlane = kSide * kSide / 8;
        constexpr Uint32 kHeaderSize = 40;
        constexpr Uint32 kPaletteSize = 8;
        // The file header and its one picture's entry.
        put16(0);
        put16(2);
        put16(1);
        bytes += std::string{char(kSide), char(kSide), 2, 0};
        put16(hotX);
        put16(hotY);
        put32(kHeaderSize + kPaletteSize + 2 * kPlane);
        put32(22);
        // The picture: one bit a pixel, twice as high for its two planes.
        put32(kHeaderSize);
        put32(kSide);
        put32(2 * kSide);
        put16(1);
        put16(1);
        for (int i = 0; i < 6; ++i)
            put32(0);
        bytes += std::string("\0\0\0\0\xff\xff\xff\0", kPaletteSize);
        // Both planes run from the bottom row up, the leftmost pixel in the highest bit.
        std::string colour(kPlane, '\0'), seeThrough(kPlane, '\0');
        for (Uint32 y = 0; y < kSide; ++y)
            for (Uint32 x = 0; x < kSide; ++x)
            {
                const Uint32 at = (kSide - 1 - y) * 4 + x / 8;
                const char bit = static_cast<char>(0x80 >> (x % 8));
                if (rows[y][x] == 'o')
                    colour[at] = static_cast<char>(colour[at] | bit);
                else if (rows[y][x] == '.')
                    seeThrough[at] = static_cast<char>(seeThrough[at] | bit);
            }
        bytes += colour;
        bytes += seeThrough;
        _WriteRaw(kArtFile, key, bytes, where);
        mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
    }

    // A grid of letters, one per square kilometre: "S" the corner of a small tile, "M" of a
    // medium one (2 by 2), "L" of a large one (4 by 4), "." the rest of a tile. It becomes the
    // region's configuration bitmap: red, green and blue pixels.
    void _AddRegionLayout(const fs::path& path, const cKWPersistResourceKey& key,
                          const std::string& looseName)
    {
        const std::vector<std::string> all = Lines(ReadWhole(path, SourceWhere(path, 0)));
        std::vector<std::string> rows;
        std::vector<Uint32> rowLines;
        for (Uint32 i = 0; i < all.size(); ++i)
            if (!IsBlankOrComment(all[i]))
            {
                rows.push_back(all[i]);
                rowLines.push_back(i + 1);
            }
        if (rows.empty())
            Refuse(SourceWhere(path, 1), "a region layout needs rows");
        const Uint32 width = static_cast<Uint32>(rows[0].size());
        const Uint32 height = static_cast<Uint32>(rows.size());
        sPicture picture;
        _StartPicture(SourceWhere(path, rowLines[0]), picture, width, height);
        std::vector<int> cover(static_cast<size_t>(width) * height, 0);
        Uint32 corners = 0;
        for (Uint32 z = 0; z < height; ++z)
        {
            const sWhere where = SourceWhere(path, rowLines[z]);
            if (rows[z].size() != width)
                Refuse(where, "every row of a region layout is as long as the first");
            for (Uint32 x = 0; x < width; ++x)
            {
                const char letter = rows[z][x];
                const Uint32 size = letter == 'S' ? 1 : letter == 'M' ? 2 : letter == 'L' ? 4 : 0;
                if (letter != '.' && size == 0)
                    Refuse(where, std::string("\"") + letter + "\" is not S, M, L or .");
                picture.area.SetPixel(x, z, Pixel(picture.area, 0));
                if (!size)
                    continue;
                if (x + size > width || z + size > height)
                    Refuse(where, "the tile runs past the region's edge");
                for (Uint32 dz = 0; dz < size; ++dz)
                    for (Uint32 dx = 0; dx < size; ++dx)
                        if (cover[(z + dz) * width + x + dx]++)
                            Refuse(where, "the tile overlaps another");
                ++corners;
            }
        }
        for (Uint32 z = 0; z < height; ++z)
            for (Uint32 x = 0; x < width; ++x)
            {
                if (!cover[z * width + x])
                    Refuse(SourceWhere(path, rowLines[z]), "a square that no tile covers");
                const char letter = rows[z][x];
                const Uint32 rgb = letter == 'S'   ? 0xff0000
                                   : letter == 'M' ? 0x00ff00
                                   : letter == 'L' ? 0x0000ff
                                                   : 0;
                picture.area.SetPixel(x, z, Pixel(picture.area, rgb));
            }
        const sWhere where = SourceWhere(path, rowLines[0]);
        _WriteImage(where, key, picture);
        mRegionLayouts.push_back({key, where, looseName, corners});
    }

    // A square ground texture: the colour with a little noise, so that the ground does not
    // look painted, as a texture image with its mipmap levels.
    // A movie clip of coloured blocks that move by (dx, dy) every frame, 40 ms a frame.
    void _AddMovie(const sWhere& where, const cKWPersistResourceKey& key, Uint32 width,
                   Uint32 height, Uint32 frames, Sint32 dx, Sint32 dy)
    {
        if (width == 0 || height == 0 || width % 16 || height % 16 || frames == 0)
            Refuse(where,
                   "a clip's sides are whole macroblocks (multiples of 16) and it has frames");
        const VYRMovie::tBytes clip =
            VYRMovie::BlocksClip(width, height, frames, dx, dy, 40, key.instance);
        const std::string bytes(clip.begin(), clip.end());
        _WriteRaw(kArtFile, key, bytes, where);
        mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
    }

    // A square texture's levels down to 1 x 1, each pixel the average of four of the level above.
    static std::vector<std::vector<Uint32>> _TextureLevels(Uint32 side,
                                                           const std::vector<Uint32>& pixels)
    {
        std::vector<std::vector<Uint32>> levels = {pixels};
        for (Uint32 w = side; w > 1; w /= 2)
        {
            const std::vector<Uint32>& above = levels.back();
            const Uint32 half = w / 2;
            std::vector<Uint32> level(static_cast<std::size_t>(half) * half);
            for (Uint32 y = 0; y < half; ++y)
                for (Uint32 x = 0; x < half; ++x)
                {
                    Uint32 out = 0;
                    for (int shift = 0; shift < 32; shift += 8)
                    {
                        Uint32 sum = 0;
                        for (Uint32 d = 0; d < 4; ++d)
                            sum += above[(2 * y + d / 2) * w + 2 * x + d % 2] >> shift & 0xff;
                        out |= sum / 4 << shift;
                    }
                    level[static_cast<std::size_t>(y) * half + x] = out;
                }
            levels.push_back(std::move(level));
        }
        return levels;
    }

    // A texture as the game's picture library writes shape files: one Write a level, each with
    // an info of its own (32-bit pixels, 8 bits a channel, plain), the levels named after the
    // first so that the writer folds them into one image. The file is read back through the
    // picture reader, whose pixels must be the source's.
    std::string _ShapeTexture(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side,
                              const std::vector<Uint32>& pixels)
    {
        return _ShapeTexture(where, key, side, std::vector<std::vector<Uint32>>{pixels});
    }

    // A texture of several images of one size, each with its levels: the frames of an animated
    // texture, image k named after frame k.
    std::string _ShapeTexture(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side,
                              const std::vector<std::vector<Uint32>>& frames)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "t%08x", key.instance);
        const cScratchFolder scratch(where);
        const fs::path path = scratch.Path() / (std::string(name) + ".fsh");
        std::string bytes;
        bool ok = false;
        {
            cPXFile file{cPXString(path.string().c_str())};
            cKWRefPtr<cIKWImageWriter> writer;
            cKWRefPtr<cIKWUnknown> made(cKWImageWriter::Create());
            std::vector<std::vector<std::vector<Uint32>>> levels;
            std::size_t entries = 0;
            for (const std::vector<Uint32>& frame : frames)
            {
                levels.push_back(_TextureLevels(side, frame));
                entries += levels.back().size();
            }
            ok = made &&
                 file.Open(kPXFileAccessRead | kPXFileAccessWrite, kPXFileCreateAlways, 0) &&
                 made->QueryInterface(kKWImageWriterIID, writer.AsPPVoid()) &&
                 writer->SetStream(&file) &&
                 writer->Open(kPixmetCodecShape, static_cast<Sint32>(entries));
            for (std::size_t f = 0; ok && f < levels.size(); ++f)
            {
                // One image's name; its levels' names follow it, so the writer folds them in.
                char image[24];
                if (frames.size() == 1)
                    std::snprintf(image, sizeof(image), "%s", name);
                else
                    std::snprintf(image, sizeof(image), "f%02u%08x", static_cast<unsigned>(f),
                                  key.instance);
                Uint32 w = side;
                for (std::size_t k = 0; ok && k<levels[f].size(); ++k, w = w> 1 ? w / 2 : 1)
                {
                    PixmetImageInfo info{};
                    info.size = kPixmetInfoSize;
                    info.version = kPixmetVersion;
                    info.width = info.height = static_cast<Sint32>(w);
                    info.bitsPerPixel = info.sourceDepth = 32;
                    info.alphaBits = info.redBits = info.greenBits = info.blueBits = 8;
                    info.quality = 100;
                    if (k == 0)
                        std::snprintf(info.name, sizeof(info.name), "%s", image);
                    else
                        std::snprintf(info.name, sizeof(info.name), "%s_mm%02u", image,
                                      static_cast<unsigned>(k));
                    ok = writer->Write(&info, levels[f][k].data(), static_cast<Sint32>(w * 4));
                }
            }
            ok = writer && writer->Close() && ok;
            writer.Reset();
            file.Close();
        }
        if (ok)
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            ok = _ShapeTextureReadsBack(path, side, frames);
        }
        if (!ok || bytes.empty())
            Refuse(where, "the texture could not be written as a shape file");
        return bytes;
    }

    static bool _ShapeTextureReadsBack(const fs::path& path, Uint32 side,
                                       const std::vector<std::vector<Uint32>>& frames)
    {
        cPXFile file{cPXString(path.string().c_str())};
        cKWRefPtr<cIKWImageReader> reader;
        cKWRefPtr<cIKWUnknown> made(cKWImageReader::Create());
        bool opened = false;
        if (!made || !file.Open(kPXFileAccessRead, kPXFileOpenExisting, 0) ||
            !made->QueryInterface(kKWImageReaderIID, reader.AsPPVoid()) ||
            !reader->SetStream(&file) || !reader->Open(kKWImageSelectByContent, opened) || !opened)
            return false;
        // The reader lists every level of every image: an image's first level follows the
        // levels of the images before it.
        Sint32 levels = 1;
        for (Uint32 w = side; w > 1; w /= 2)
            ++levels;
        bool same = true;
        for (std::size_t f = 0; same && f < frames.size(); ++f)
        {
            PixmetImageInfo* info = reader->GetInfo(static_cast<Sint32>(f) * levels);
            std::vector<Uint32> read(frames[f].size(), 0);
            same = info && info->width == static_cast<Sint32>(side) &&
                   info->height == static_cast<Sint32>(side) && info->bitsPerPixel == 32 &&
                   reader->Read(info, read.data(), static_cast<Sint32>(side * 4)) &&
                   read == frames[f];
            if (info)
                reader->FreeInfo(info);
        }
        reader->Close();
        return same;
    }

    void _AddGround(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side, Uint32 rgb)
    {
        if (side == 0 || (side & (side - 1)))
            Refuse(where, "a ground texture's side is a power of two");
        std::vector<Uint32> pixels;
        Uint32 seed = key.instance * 2654435761u | 1;
        for (Uint32 i = 0; i < side * side; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const int shift = static_cast<int>((seed >> 24) % 25) - 12;
            pixels.push_back(0xff000000 | Shade(rgb, shift));
        }
        _WriteRaw(kArtFile, key, _ShapeTexture(where, key, side, pixels), where);
        sWritten written{kArtFile, key, where, sWritten::kTexture, {}, side, side};
        mWritten.push_back(written);
    }

    // A piece of a planned lot, under its instance plus each zoom level, as the zone developer's
    // preview asks for it.
    void _AddLotPiece(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side,
                      const std::array<eVYRLotSide, 4>& sides)
    {
        if (side < 16 || (side & (side - 1)))
            Refuse(where, "a lot piece's side is a power of two of at least 16");
        if (key.instance > 0xffffffffu - (kZoomLevels - 1))
            Refuse(where, "the lot piece's instance leaves no room for its zoom levels");
        const std::vector<Uint32> pixels = VYRLotPiecePixels(side, sides);
        for (Uint32 zoom = 0; zoom < kZoomLevels; ++zoom)
        {
            const cKWPersistResourceKey each(key.type, key.group, key.instance + zoom);
            _WriteRaw(kArtFile, each, _ShapeTexture(where, each, side, pixels), where);
            mWritten.push_back({kArtFile, each, where, sWritten::kTexture, {}, side, side});
        }
    }

    // A puff of cloud as a texture: the colour throughout, opaque in a few overlapping round
    // lumps that fade out towards their rims, clear at the square's edges. The lumps' places and
    // sizes follow from the instance, so that each picture has a shape of its own.
    void _AddSprite(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side, Uint32 rgb)
    {
        if (side < 8 || (side & (side - 1)))
            Refuse(where, "a sprite's side is a power of two of at least 8");
        Uint32 seed = key.instance * 2654435761u | 1;
        const auto next = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed >> 8) / 16777216.0;
        };
        struct sLump
        {
            double x, y, radius;
        };
        std::vector<sLump> lumps;
        for (int i = 0; i < 7; ++i)
        {
            const double radius = 0.15 + 0.11 * next();
            // Kept inside the square's inscribed circle, so that the rims stay clear.
            const double reach = 0.46 - radius;
            const double angle = next() * 6.283185307179586;
            const double distance = i == 0 ? 0.0 : reach * next();
            lumps.push_back(
                {0.5 + distance * std::cos(angle), 0.5 + distance * std::sin(angle), radius});
        }
        std::vector<Uint32> pixels;
        pixels.reserve(static_cast<std::size_t>(side) * side);
        for (Uint32 y = 0; y < side; ++y)
            for (Uint32 x = 0; x < side; ++x)
            {
                const double u = (x + 0.5) / side;
                const double v = (y + 0.5) / side;
                // Lumps that overlap thicken each other, as the parts of a cloud do.
                double clear = 1.0;
                for (const sLump& lump : lumps)
                {
                    const double d = std::hypot(u - lump.x, v - lump.y) / lump.radius;
                    if (d < 1.0)
                    {
                        // Smooth towards the rim: 1 at the centre, 0 at the radius.
                        const double t = 1.0 - d;
                        clear *= 1.0 - t * t * (3.0 - 2.0 * t);
                    }
                }
                const double cover = 1.0 - clear;
                const Uint32 alpha = static_cast<Uint32>(std::lround(cover * 255.0));
                pixels.push_back(alpha << 24 | (rgb & 0xffffff));
            }
        _WriteRaw(kArtFile, key, _ShapeTexture(where, key, side, pixels), where);
        mWritten.push_back({kArtFile, key, where, sWritten::kTexture, {}, side, side});
    }

    // A marker's icon over what it points out: a round badge of the colour with a darker rim in
    // a white ring, and under it a white point towards the object, clear around them, its edges
    // a pixel soft and nothing else see-through, so that it reads crisply at any zoom.
    void _AddMarkerIcon(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side,
                        Uint32 rgb)
    {
        if (side < 16 || (side & (side - 1)))
            Refuse(where, "a marker icon's side is a power of two of at least 16");
        const double s = side;
        const double centreX = s / 2.0, centreY = s * 0.40;
        const double ring = s * 0.36, face = ring - std::max(2.0, s / 24.0);
        const double rimWidth = std::max(1.5, s / 32.0);
        const double tipY = s - std::max(2.0, s / 32.0);
        const auto darker = [](Uint32 c)
        {
            return (c >> 16 & 0xff) * 11 / 16 << 16 | (c >> 8 & 0xff) * 11 / 16 << 8 |
                   (c & 0xff) * 11 / 16;
        };
        // Coverage of an edge a pixel wide at distance d inside a border (positive inside).
        const auto cover = [](double d) { return std::clamp(d + 0.5, 0.0, 1.0); };
        std::vector<Uint32> pixels;
        pixels.reserve(static_cast<std::size_t>(side) * side);
        for (Uint32 y = 0; y < side; ++y)
            for (Uint32 x = 0; x < side; ++x)
            {
                const double u = x + 0.5, v = y + 0.5;
                const double d = std::hypot(u - centreX, v - centreY);
                // The point: a triangle from the ring's sides down to the tip.
                const double half = ring * 0.55 * (tipY - v) / (tipY - centreY);
                const double point =
                    v > centreY ? std::min(half - std::fabs(u - centreX), tipY - v) : -1.0;
                const double outer = std::max(cover(ring - d), cover(point));
                Uint32 colour = 0xffffff;
                if (d < face + 0.5)
                {
                    const Uint32 inner = d > face - rimWidth ? darker(rgb) : rgb;
                    const double t = cover(face - d);
                    colour = t >= 1.0 ? inner : 0xffffff;
                }
                const Uint32 alpha = static_cast<Uint32>(std::lround(outer * 255.0));
                pixels.push_back(alpha == 0 ? 0 : alpha << 24 | colour);
            }
        _WriteRaw(kArtFile, key, _ShapeTexture(where, key, side, pixels), where);
        mWritten.push_back({kArtFile, key, where, sWritten::kTexture, {}, side, side});
    }

    // A dispatch marker's strip: a 256-pixel square texture whose four frames, 44 pixels wide
    // side by side, each hold a sign 150 pixels tall on its post, the rest clear. The sign's
    // round head, in the top 50 pixels that the player takes hold of, is of the sign colour with
    // a darker rim and a dot of the mark colour, which tells the unit's state; the post runs
    // down to a shadow at the foot, which stands on the ground. Frames 0 and 1 are the plain
    // sign, frame 2 the sign in hand, ringed in white, and frame 3 the sign lit, its colour half
    // way to white, for the pointer over it and for blinking. A frame keeps a clear margin, so
    // that the smaller levels do not blend it into its neighbours.
    void _AddPylon(const sWhere& where, const cKWPersistResourceKey& key, Uint32 sign, Uint32 mark)
    {
        constexpr Uint32 kSide = 256, kFrameWidth = 44, kFrames = 4, kHeight = 150;
        constexpr double kCentreX = kFrameWidth / 2.0, kHeadY = 24.0, kHeadRadius = 18.0;
        constexpr double kMarkRadius = 7.0, kRing = 3.0;
        const auto mix = [](Uint32 a, Uint32 b, double t)
        {
            Uint32 out = 0;
            for (int channel = 16; channel >= 0; channel -= 8)
            {
                const double from = (a >> channel) & 0xff, to = (b >> channel) & 0xff;
                out |= static_cast<Uint32>(std::lround(from + (to - from) * t)) << channel;
            }
            return out;
        };
        // Coverage of a round edge a pixel wide at distance d from a circle of radius r.
        const auto inside = [](double d, double r) { return std::clamp(r + 0.5 - d, 0.0, 1.0); };
        std::vector<Uint32> pixels(static_cast<std::size_t>(kSide) * kSide, 0);
        for (Uint32 frame = 0; frame < kFrames; ++frame)
        {
            const Uint32 face = frame == 3 ? mix(sign, 0xffffff, 0.5) : sign;
            const Uint32 rim = mix(face, 0x000000, 0.45);
            const bool held = frame == 2;
            for (Uint32 y = 0; y < kHeight; ++y)
                for (Uint32 x = 0; x < kFrameWidth; ++x)
                {
                    const double u = x + 0.5, v = y + 0.5;
                    const double d = std::hypot(u - kCentreX, v - kHeadY);
                    Uint32 rgb = 0;
                    double alpha = 0.0;
                    // The post, behind the head, a little lighter on its left.
                    if (u >= kCentreX - 2 && u <= kCentreX + 2 && v > kHeadY && v < kHeight - 4)
                        rgb = u < kCentreX - 1 ? 0x8a8a8a : 0x5a5a5a, alpha = 1.0;
                    // The shadow at the foot.
                    const double foot =
                        std::hypot((u - kCentreX) / 10.0, (v - (kHeight - 4)) / 3.0);
                    if (alpha == 0.0 && foot < 1.0)
                        rgb = 0x000000, alpha = 0.5 * (1.0 - foot);
                    if (held && d < kHeadRadius + kRing + 0.5)
                        rgb = 0xffffff, alpha = std::max(alpha, inside(d, kHeadRadius + kRing));
                    if (d < kHeadRadius + 0.5)
                    {
                        const double cover = inside(d, kHeadRadius);
                        const Uint32 head = d < kMarkRadius + 0.5
                                                ? mix(face, mark, inside(d, kMarkRadius))
                                            : d > kHeadRadius - 2.5 ? rim
                                                                    : face;
                        rgb = alpha > 0.0 ? mix(rgb, head, cover) : head;
                        alpha = std::max(alpha, cover);
                    }
                    const Uint32 a = static_cast<Uint32>(std::lround(alpha * 255.0));
                    if (a)
                        pixels[static_cast<std::size_t>(y) * kSide + frame * kFrameWidth + x] =
                            a << 24 | rgb;
                }
        }
        _WriteRaw(kArtFile, key, _ShapeTexture(where, key, kSide, pixels), where);
        mWritten.push_back({kArtFile, key, where, sWritten::kTexture, {}, kSide, kSide});
    }

    // A resident's sign, under the resident's picture: a 256-pixel strip of four frames of 52
    // pixels, each a frame of the colour round a window on a post. The game stamps the picture
    // into the window's clear pixels of frames 1 to 3 (a picture of 48 pixels fills it); frame 0
    // shows the window filled. The third frame is white (in hand), the fourth lit. Alpha matters
    // here, so it is a Targa picture of 32 bits, rows from the top.
    void _AddSignBase(const sWhere& where, const cKWPersistResourceKey& key, Uint32 colour)
    {
        constexpr Uint32 kSide = 256, kFrameWidth = 52, kFrames = 4;
        // The window where a picture of 48 pixels lands, the frame round it, the post and its
        // foot; the sign shows the strip's top 177 rows.
        constexpr Uint32 kWindowLeft = 2, kWindowTop = 1, kWindow = 48, kHeadBottom = 51;
        constexpr Uint32 kPostLeft = 24, kPostRight = 28, kFootY = 172;
        const auto lighter = [](Uint32 rgb) { return (rgb >> 1 & 0x7f7f7f) + 0x808080; };
        const auto darker = [](Uint32 rgb) { return rgb >> 1 & 0x7f7f7f; };
        std::vector<Uint32> pixels(static_cast<std::size_t>(kSide) * kSide, 0);
        for (Uint32 frame = 0; frame < kFrames; ++frame)
        {
            const Uint32 rim = frame == 2 ? 0xffffff : frame == 3 ? lighter(colour) : colour;
            for (Uint32 y = 0; y <= kFootY + 3; ++y)
                for (Uint32 x = 0; x < kFrameWidth; ++x)
                {
                    const bool window = x >= kWindowLeft && x < kWindowLeft + kWindow &&
                                        y >= kWindowTop && y < kWindowTop + kWindow;
                    Uint32 argb = 0;
                    if (y < kHeadBottom)
                        argb = !window      ? 0xff000000 | rim
                               : frame == 0 ? 0xff000000 | darker(colour)
                                            : 0;
                    else if (x >= kPostLeft && x < kPostRight && y < kFootY)
                        argb = 0xff000000 | (x < kPostLeft + 2 ? 0x8a8a8a : 0x5a5a5a);
                    else
                    {
                        // The shadow at the foot.
                        const double dx = (x + 0.5 - kFrameWidth / 2.0) / 10.0;
                        const double dy = (y + 0.5 - kFootY) / 3.0;
                        const double foot = std::hypot(dx, dy);
                        if (foot < 1.0)
                            argb = static_cast<Uint32>(std::lround(127.0 * (1.0 - foot))) << 24;
                    }
                    pixels[static_cast<std::size_t>(y) * kSide + frame * kFrameWidth + x] = argb;
                }
        }
        std::string bytes(18, '\0');
        bytes[2] = 2;
        bytes[12] = static_cast<char>(kSide & 0xff);
        bytes[13] = static_cast<char>(kSide >> 8);
        bytes[14] = static_cast<char>(kSide & 0xff);
        bytes[15] = static_cast<char>(kSide >> 8);
        bytes[16] = 32;
        // Eight alpha bits, the first row at the top.
        bytes[17] = 0x28;
        for (const Uint32 argb : pixels)
            for (int shift : {0, 8, 16, 24})
                bytes.push_back(static_cast<char>(argb >> shift & 0xff));
        _WriteRaw(kArtFile, key, bytes, where);
        mWritten.push_back({kArtFile, key, where, sWritten::kImage, {}, kSide, kSide});
    }

    // A terrain brush's shape in grey: a dome, white at the middle and falling off smoothly to
    // black at the inscribed circle and beyond, or a bowl, the dome's negative. A brush raises
    // by how far a level lies above its neutral one and lowers by how far below, so a dome over
    // neutral black raises a round hill and a bowl under neutral white digs a round hollow; the
    // square's corners stay neutral either way.
    void _AddBrushShape(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side,
                        bool dome)
    {
        if (side < 8 || (side & (side - 1)))
            Refuse(where, "a brush shape's side is a power of two of at least 8");
        std::vector<Uint32> pixels;
        pixels.reserve(static_cast<std::size_t>(side) * side);
        for (Uint32 y = 0; y < side; ++y)
            for (Uint32 x = 0; x < side; ++x)
            {
                const double u = (x + 0.5) / side - 0.5;
                const double v = (y + 0.5) / side - 0.5;
                const double t = std::clamp(1.0 - std::hypot(u, v) / 0.5, 0.0, 1.0);
                Uint32 grey = static_cast<Uint32>(std::lround(t * t * (3.0 - 2.0 * t) * 255.0));
                if (!dome)
                    grey = 255 - grey;
                pixels.push_back(0xff000000 | grey << 16 | grey << 8 | grey);
            }
        _WriteRaw(kArtFile, key, _ShapeTexture(where, key, side, pixels), where);
        mWritten.push_back({kArtFile, key, where, sWritten::kTexture, {}, side, side});
    }

    // The frames of the surf that runs along the shores, laid across a strip whose v is 0 at
    // its landward edge and 1 at its seaward one, u running along the shore: a crest of foam in
    // the colour with a fading wash behind it on the sea side, clear at both edges of the strip.
    // Frame by frame the crest runs up the beach and back; the foam thins and thickens along u
    // in whole waves of the side, so that the texture repeats along the line without a seam.
    void _AddWaves(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side,
                   Uint32 frames, Uint32 rgb)
    {
        if (side < 8 || (side & (side - 1)))
            Refuse(where, "a waves texture's side is a power of two of at least 8");
        if (frames < 2)
            Refuse(where, "a waves texture has at least two frames");
        constexpr double kTurn = 6.283185307179586;
        std::vector<std::vector<Uint32>> images;
        for (Uint32 f = 0; f < frames; ++f)
        {
            const double cycle = kTurn * f / frames;
            const double crest = 0.42 + 0.22 * std::cos(cycle);
            std::vector<Uint32> pixels;
            pixels.reserve(static_cast<std::size_t>(side) * side);
            for (Uint32 y = 0; y < side; ++y)
                for (Uint32 x = 0; x < side; ++x)
                {
                    const double u = (x + 0.5) / side;
                    const double v = (y + 0.5) / side;
                    const double d = v - crest;
                    double foam = std::exp(-d * d / (2.0 * 0.06 * 0.06));
                    if (d > 0.0)
                        foam = std::max(foam, 0.45 * std::exp(-d / 0.18));
                    const double streaks = 0.78 + 0.12 * std::sin(kTurn * (2.0 * u + 0.3 * f)) +
                                           0.10 * std::sin(kTurn * (5.0 * u - 0.7 * f));
                    const double edges = std::sqrt(std::sin(3.141592653589793 * v));
                    const double cover = std::clamp(foam * streaks * edges, 0.0, 1.0);
                    const Uint32 alpha = static_cast<Uint32>(std::lround(cover * 255.0));
                    pixels.push_back(alpha << 24 | (rgb & 0xffffff));
                }
            images.push_back(std::move(pixels));
        }
        _WriteRaw(kArtFile, key, _ShapeTexture(where, key, side, images), where);
        mWritten.push_back({kArtFile, key, where, sWritten::kTexture, {}, side, side, {frames}});
    }

    // A short tone as a sound resource: 16-bit mono WAVE at 22050 Hz, a sine that fades out
    // after a few milliseconds of attack, so that it clicks rather than hums; or that many calls
    // of it, each but the last followed by a pause as long, as a bird trills.
    void _AddSound(const sWhere& where, const cKWPersistResourceKey& key, Uint32 hertz,
                   Uint32 milliseconds, Uint32 calls, Uint32 level)
    {
        const Uint32 samples = kSoundRate * milliseconds / 1000;
        if (hertz == 0 || samples == 0 || calls == 0 || level == 0)
            Refuse(where, "a sound has a pitch, a length, a call and a level above 0");
        std::string data;
        const Uint32 attack = std::max<Uint32>(1, kSoundRate / 500);
        for (Uint32 call = 0; call < calls; ++call)
            for (Uint32 i = 0; i < (call + 1 < calls ? 2 * samples : samples); ++i)
            {
                const double envelope = i >= samples ? 0.0
                                        : i < attack ? double(i) / attack
                                                     : double(samples - i) / (samples - attack);
                const double value =
                    120.0 * level * envelope * std::sin(2 * M_PI * hertz * i / kSoundRate);
                const Uint16 word = static_cast<Uint16>(static_cast<Sint16>(std::lround(value)));
                data += static_cast<char>(word & 0xff);
                data += static_cast<char>(word >> 8);
            }
        _AddWave(where, key, data);
    }

    // A radio station's theme, made from its text and written to the data folder as a WAVE
    // file or, through the MP3 encoder, an MP3 file; read back as the radio's player reads it.
    void _AddMusic(const sWhere& where, const fs::path& path, const std::string& name)
    {
        sVYRMusicTheme theme;
        Uint32 line = 0;
        std::string why;
        if (!VYRReadMusicTheme(ReadWhole(path, SourceWhere(path, 0)), theme, line, why))
            Refuse(SourceWhere(path, line), why);
        const std::string extension = fs::path(name).extension().string();
        if (extension != ".wav" && extension != ".mp3")
            Refuse(where, "a theme is written as a .wav or an .mp3 file");
        const std::vector<Sint16> samples = VYRMakeMusicTheme(theme, kSoundRate, kMusicPeak);
        std::string data;
        for (const Sint16 sample : samples)
        {
            data += static_cast<char>(static_cast<Uint16>(sample) & 0xff);
            data += static_cast<char>(static_cast<Uint16>(sample) >> 8);
        }
        const fs::path target = fs::path(mBuild.dataFolder) / name;
        fs::create_directories(target.parent_path());
        if (extension == ".wav")
            std::ofstream(target, std::ios::binary) << _WaveFile(data);
        else
            _EncodeMP3(where, _WaveFile(data), target);
        _ReadBackMusic(where, target, theme.seconds);
    }

    void _EncodeMP3(const sWhere& where, const std::string& wave, const fs::path& target)
    {
        const std::string& name = mBuild.mp3Program;
        const std::string program =
            name.find('/') == std::string::npos ? PXPlatformFindProgram(name.c_str()) : name;
        if (program.empty() || access(program.c_str(), X_OK) != 0)
            Refuse(where, name + " is not installed (Debian's lame), which encodes the MP3 themes");
        const cScratchFolder scratch(where);
        const fs::path input = scratch.Path() / "theme.wav";
        const fs::path output = scratch.Path() / "theme.mp3";
        const fs::path errors = scratch.Path() / "errors.txt";
        std::ofstream(input, std::ios::binary) << wave;
        int status = 0;
        if (!PXPlatformRunConverter(
                program, {"--quiet", "-m", "m", "-b", "64", input.string(), output.string()},
                (scratch.Path() / "output.txt").string(), errors.string(), &status))
            Refuse(where, name + " could not be started");
        if (status != 0 || !fs::exists(output))
        {
            const std::vector<std::string> said = Lines(ReadWhole(errors, where));
            Refuse(where, name + " failed with exit status " + std::to_string(status) +
                              (said.empty() ? std::string() : ": " + said.front()));
        }
        fs::copy_file(output, target, fs::copy_options::overwrite_existing);
    }

    // The radio plays a track through the engine's file source of its kind: the track must
    // open there and give at least the theme's length of sound.
    static void _ReadBackMusic(const sWhere& where, const fs::path& path, Uint32 seconds)
    {
        cKWRefPtr<cISndDataSource> source;
        if (path.extension() == ".mp3")
            source = new cSndMP3DataSource();
        else
            source = new cSndWaveFileDataSource();
        if (!source->SetFileName(path.c_str()) || !source->Open())
            Refuse(where, "the sound engine cannot read the track " + path.filename().string());
        const cSndFormat& format = *source->GetFormat();
        double heard = 0.0;
        char buffer[16384];
        for (Uint32 read; (read = source->Read(buffer, sizeof buffer)) > 0;)
            heard += read;
        source->Close();
        const double bytesPerSecond =
            static_cast<double>(format.samplesPerSecond) * format.channels * 2.0;
        if (format.bitsPerSample != 16 || bytesPerSecond <= 0.0 ||
            heard / bytesPerSecond < seconds - 1.0)
            Refuse(where, "the sound engine reads " +
                              std::to_string(bytesPerSecond > 0.0 ? heard / bytesPerSecond : 0.0) +
                              " seconds of the track, not " + std::to_string(seconds));
    }

    // A spoken line as a sound resource: the file's one line of text, said by the speech
    // synthesiser and stored in the sounds' own form. The synthesiser runs from an argument
    // vector, without a shell, with fixed options and the text as the one word after "--", so
    // that no text can change what runs or what it writes.
    void _AddSpeech(const cKWPersistResourceKey& key, bool male, const fs::path& path)
    {
        const std::vector<std::string> lines = Lines(ReadWhole(path, SourceWhere(path, 0)));
        std::string line;
        sWhere where = SourceWhere(path, 0);
        for (Uint32 i = 0; i < lines.size(); ++i)
        {
            if (IsBlankOrComment(lines[i]))
                continue;
            if (!line.empty())
                Refuse(SourceWhere(path, i + 1), "a spoken line is one line of text");
            line = lines[i];
            where = SourceWhere(path, i + 1);
        }
        if (line.empty())
            Refuse(where, "no line to say");
        if (line.size() > kLongestSpokenLine)
            Refuse(where, "a spoken line is at most " + std::to_string(kLongestSpokenLine) +
                              " bytes long");
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return static_cast<Uint8>(c) < 0x20 || c == 0x7f; }))
            Refuse(where, "a spoken line holds no control characters");

        const std::string& name = mBuild.speechProgram;
        const std::string program =
            name.find('/') == std::string::npos ? PXPlatformFindProgram(name.c_str()) : name;
        if (program.empty() || access(program.c_str(), X_OK) != 0)
            Refuse(where, name + " is not installed (Debian's espeak-ng), which says the spoken "
                                 "lines");
        const cScratchFolder scratch(where);
        const fs::path wave = scratch.Path() / "line.wav";
        const fs::path errors = scratch.Path() / "errors.txt";
        const std::vector<std::string> arguments = {
            "-v", male ? "en+m3" : "en+f3", "-s", "150", "-b", "1", "-z", "-w", wave.string(), "--",
            line};
        int status = 0;
        if (!PXPlatformRunConverter(program, arguments, (scratch.Path() / "output.txt").string(),
                                    errors.string(), &status))
            Refuse(where, name + " could not be started");
        if (status != 0)
        {
            const std::vector<std::string> said = Lines(ReadWhole(errors, where));
            Refuse(where, name + " failed with exit status " + std::to_string(status) +
                              (said.empty() ? std::string() : ": " + said.front()));
        }
        std::string samples;
        std::string why;
        if (!fs::exists(wave) || !WaveSamples(wave, samples, why))
            Refuse(where, name + " gave no sound of the sounds' form (" +
                              (why.empty() ? "no file" : why) + ")");
        _AddWave(where, key, samples);
    }

    // The samples behind the plain WAVE header, as a sound resource of the base file.
    void _AddWave(const sWhere& where, const cKWPersistResourceKey& key, const std::string& data)
    {
        const std::string wave = _WaveFile(data);
        _WriteRaw(kBaseFile, key, wave, where);
        mWritten.push_back({kBaseFile, key, where, sWritten::kSound, wave});
        mSoundIds.insert(key.instance);
    }

    // The samples behind the plain WAVE header of 16-bit mono sound at the sounds' rate.
    static std::string _WaveFile(const std::string& data)
    {
        const auto word32 = [](std::string& out, Uint32 value)
        {
            for (Uint32 i = 0; i < 4; ++i, value >>= 8)
                out += static_cast<char>(value & 0xff);
        };
        const auto word16 = [](std::string& out, Uint32 value)
        {
            out += static_cast<char>(value & 0xff);
            out += static_cast<char>((value >> 8) & 0xff);
        };
        std::string wave = "RIFF";
        word32(wave, 36 + static_cast<Uint32>(data.size()));
        wave += "WAVEfmt ";
        word32(wave, 16);
        word16(wave, 1);
        word16(wave, 1);
        word32(wave, kSoundRate);
        word32(wave, kSoundRate * 2);
        word16(wave, 2);
        word16(wave, 16);
        wave += "data";
        word32(wave, static_cast<Uint32>(data.size()));
        wave += data;
        return wave;
    }

    // A sound grid's text, stored as it stands: a score player reads the record so.
    void _AddGrid(const cKWPersistResourceKey& key, const fs::path& path)
    {
        const sWhere where = SourceWhere(path, 1);
        const std::string text = ReadWhole(path, where);
        _WriteRaw(kBaseFile, key, text, where);
        mWritten.push_back({kBaseFile, key, where, sWritten::kGrid, text});
    }

    // The track programs of the data set, by the name the manifest gives them.
    static void _AssembleTrack(cSndTrackAssembler& program, Uint32 trackId, const std::string& name,
                               const sWhere& where)
    {
        if (name == "chosen")
        {
            // The sample is the one the hit list chooses: as the channel's sound id it makes
            // the channel, whose note then plays to its end.
            program.Entry(trackId)
                .Op(kTrackCmdSmartChoose)
                .R(18)
                .Op(kTrackCmdNoteb)
                .B(0)
                .Op(kTrackCmdWaitSound)
                .Op(kTrackCmdEnd);
            return;
        }
        if (name == "note")
        {
            // The definition's own sample, played to its end; a looping sample sounds until the
            // sound is stopped.
            program.Entry(trackId).Op(kTrackCmdNoteb).B(0).Op(kTrackCmdWaitSound).Op(kTrackCmdEnd);
            return;
        }
        Refuse(where, "no track program \"" + name + "\" (there are \"chosen\" and \"note\")");
    }

    // A track data file in the data folder, which the sound engine's configuration loads.
    void _AddTracks(const sWhere& where, const std::string& name,
                    const std::vector<std::string>& tracks)
    {
        _CheckInsideDataFolder(name, where);
        cSndTrackAssembler program;
        sTrackFile file{fs::path(mBuild.dataFolder) / name, where, {}};
        for (const std::string& track : tracks)
        {
            const size_t equals = track.find('=');
            if (equals == std::string::npos)
                Refuse(where, "a track is \"<track id>=<program>\"");
            const Uint32 id = Hex(track.substr(0, equals), where);
            if (!file.entries.emplace(id, program.Offset()).second)
                Refuse(where, "the track id " + track.substr(0, equals) + " is given twice");
            _AssembleTrack(program, id, track.substr(equals + 1), where);
        }
        const std::vector<Uint8> bytes = program.Build();
        fs::create_directories(file.path.parent_path());
        std::ofstream out(file.path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out)
            Refuse(where, "cannot write " + file.path.string());
        mTrackFiles.push_back(file);
    }

    // A sound engine resource, written by the engine's own factory in its stored form.
    void _WriteSoundResource(const sWhere& where, const cKWPersistResourceKey& key,
                             cIKWPersistResource* resource)
    {
        _Claim(key, where);
        cIKWDBRecord* record = nullptr;
        if (!mFiles[kBaseFile]->CreateNewRecord(key, &record) || !record)
            Refuse(where, "the sound record could not be made");
        cKWRefPtr<cSndResourceFactory> factory(new cSndResourceFactory());
        const bool written = factory->Write(resource, record);
        mFiles[kBaseFile]->CloseRecord(record);
        if (!written)
            Refuse(where, "the sound engine's writer refuses the resource");
    }

    // "<register number> = <value>" a line, the value in decimal or as 0x...: the registers a
    // sound definition holds, stored in the text form.
    void _AddDefinition(const cKWPersistResourceKey& key, const fs::path& path)
    {
        const std::vector<std::string> lines = Lines(ReadWhole(path, SourceWhere(path, 0)));
        cKWRefPtr<cSndSoundDefinition> definition(new cSndSoundDefinition());
        definition->SetKey(key);
        sWritten written{kBaseFile, key, SourceWhere(path, 1), sWritten::kDefinition, {}};
        std::map<Uint32, std::pair<Uint32, Uint32>> registers;
        for (const sSourceLine& source : _SourceLines(path, lines))
        {
            const std::string& line = source.text;
            const sWhere& where = source.where;
            std::istringstream in(line);
            std::string number, equals, value, more;
            in >> number >> equals >> value;
            if (equals != "=" || value.empty() || (in >> more && more[0] != '#'))
                Refuse(where, "a register line is \"<register number> = <value>\"");
            const Uint32 id = SndRegisterId(Number(number, kLastTrackRegister, where));
            const Uint32 bits = value.compare(0, 2, "0x") == 0 ? Hex(value, where)
                                                               : Number(value, 999999999, where);
            if (!registers.emplace(id, std::pair(bits, where.line)).second)
                Refuse(where, "register " + number + " is given on an earlier line");
            definition->SetValue(id, AnyUint32(bits));
        }
        if (registers.empty())
            Refuse(written.where, "a sound definition holds registers");
        for (const auto& [id, entry] : registers)
            written.values.insert(written.values.end(), {id, entry.first, entry.second});
        _WriteSoundResource(written.where, key, static_cast<cISndResource*>(definition.get()));
        mWritten.push_back(written);
    }

    void _AddHitList(const sWhere& where, const cKWPersistResourceKey& key,
                     const std::vector<Uint32>& ids)
    {
        cKWRefPtr<cSndHitListResource> list(new cSndHitListResource());
        list->SetKey(key);
        for (Uint32 id : ids)
        {
            if (std::count(ids.begin(), ids.end(), id) > 1)
                Refuse(where, "a hit list names each sound once");
            list->Add(id);
        }
        _WriteSoundResource(where, key, static_cast<cISndResource*>(list.get()));
        sWritten written{kBaseFile, key, where, sWritten::kHitList, {}};
        written.values = ids;
        mWritten.push_back(written);
    }

    // The event table and the event banks of the engine's event player, written as the engine
    // takes them; each bank is played through the table once everything is read back.
    void _AddEventTable(const sWhere& where, const cKWPersistResourceKey& key, Uint16 bank)
    {
        const std::vector<Uint8> table = VYRMakeEventTable(bank);
        const std::string bytes(table.begin(), table.end());
        _WriteRaw(kBaseFile, key, bytes, where);
        mWritten.push_back({kBaseFile, key, where, sWritten::kRaw, bytes});
        mEventTables.push_back({where, bank, table});
    }
    void _AddEventBank(const sWhere& where, const cKWPersistResourceKey& key, Uint16 identifier,
                       Uint32 hertz)
    {
        if (hertz == 0)
            Refuse(where, "an event bank's hum has a pitch");
        const std::vector<Uint8> bank = VYRMakeEngineHumBank(identifier, hertz);
        const std::string bytes(bank.begin(), bank.end());
        _WriteRaw(kBaseFile, key, bytes, where);
        mWritten.push_back({kBaseFile, key, where, sWritten::kRaw, bytes});
        mEventBanks.push_back({where, identifier, bank});
    }

    // Every bank plays through the table that names it; a bank no table names would be silent.
    void _CheckEventSounds()
    {
        for (const sEventSound& bank : mEventBanks)
        {
            const auto table = std::find_if(mEventTables.begin(), mEventTables.end(),
                                            [&bank](const sEventSound& table)
                                            { return table.identifier == bank.identifier; });
            if (table == mEventTables.end())
                Refuse(bank.where, "no event table starts this bank's sound");
            std::string why;
            if (!VYRCheckEventSounds(table->bytes, bank.bytes, why))
                Refuse(bank.where, why);
        }
    }

    // One box as a model of its own, such as the stand-in of a vehicle.
    void _AddBox(const sWhere& where, const cKWPersistResourceKey& key, const sVYRBoxModel& box)
    {
        if (box.width == 0.0f || box.depth == 0.0f || box.height == 0.0f)
            Refuse(where, "a box has a width, a depth and a height");
        const std::vector<Uint8> model = VYRMakeBoxModel(box);
        const std::string bytes(model.begin(), model.end());
        _WriteRaw(kArtFile, key, bytes, where);
        mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
        mModelPictures[key] = [box](Uint32 side, Uint32 ground)
        { return VYRDrawBoxPicture(box, side, ground); };
    }

    // A city building's model in its table's colour, in the shape of its kind.
    void _AddCivicModel(const sWhere& where, const cKWPersistResourceKey& key,
                        const sVYRCivicModel& building)
    {
        if (building.width < 6.0f || building.depth < 6.0f || building.height < 1.0f)
            Refuse(where, "a city building is 6 or more wide and deep and has a height");
        const std::vector<Uint8> model = VYRMakeCivicModel(building);
        const std::string bytes(model.begin(), model.end());
        _WriteRaw(kArtFile, key, bytes, where);
        mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
        mModelPictures[key] = [building](Uint32 side, Uint32 ground)
        { return VYRDrawCivicPicture(building, side, ground); };
    }

    // A construction crane's model. The site takes the longer arm for the jib and swings it
    // over the building, so a counter-jib as long as the jib, or one the counterweight does not
    // fit on, would be no crane; the hook hangs below the mast's top.
    void _AddCrane(const sWhere& where, const cKWPersistResourceKey& key,
                   const sVYRCraneModel& crane)
    {
        if (crane.counterJib < 2.0f || crane.jib <= crane.counterJib)
            Refuse(where, "a crane's jib is longer than its counter-jib, which is 2 or more");
        if (crane.mastHeight < 5.0f)
            Refuse(where, "a crane's mast is 5 or more high");
        const std::vector<Uint8> model = VYRMakeCraneModel(crane);
        const std::string bytes(model.begin(), model.end());
        _WriteRaw(kArtFile, key, bytes, where);
        mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
    }

    // A power pole's model, under each key a pole's exemplar can give for a zoom selection and
    // a view rotation: the base instance plus 256 a selection and 16 a rotation. The arms carry
    // the wires of every span, so a pole shorter than the upper arm, or arms that end short of
    // the wires, would leave them hanging in the air.
    void _AddPole(const sWhere& where, Uint32 group, Uint32 base, const sVYRPoleModel& pole)
    {
        if ((base & 0xffff) != 0)
            Refuse(where, "a pole's base instance ends in four zero digits");
        if (pole.height < kVYRPoleUpperArm + 1.0f)
            Refuse(where, "a pole stands above its upper arm, which is 38.7 high");
        if (pole.reach < kVYRPoleWireReach)
            Refuse(where, "a pole's arms reach its wires, 6.5 out from the post");
        const std::vector<Uint8> model = VYRMakePoleModel(pole);
        const std::string bytes(model.begin(), model.end());
        for (Uint32 selection = 0; selection < 5; ++selection)
            for (Uint32 rotation = 0; rotation < 4; ++rotation)
            {
                const cKWPersistResourceKey key{kModelType, group,
                                                base + 256 * selection + 16 * rotation};
                _WriteRaw(kArtFile, key, bytes, where);
                mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
            }
    }

    // A bridge piece's model under each key its piece's exemplar can give for a zoom selection
    // and a turn of the piece: the base instance plus 256 a selection and 16 a turn. The model
    // keeps its heading in the world, so each turn's model is turned with it.
    void _AddBridgePiece(const sWhere& where, Uint32 group, Uint32 base, sVYRBridgeModel bridge)
    {
        if ((base & 0xfff) != 0)
            Refuse(where, "a bridge piece's base instance ends in three zero digits");
        for (Uint32 turn = 0; turn < 4; ++turn)
        {
            bridge.turns = turn;
            const std::vector<Uint8> model = VYRMakeBridgeModel(bridge);
            const std::string bytes(model.begin(), model.end());
            for (Uint32 selection = 0; selection < 5; ++selection)
            {
                const cKWPersistResourceKey key{kModelType, group,
                                                base + 256 * selection + 16 * turn};
                _WriteRaw(kArtFile, key, bytes, where);
                mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
            }
        }
    }

    // A tree's models, under each key a plant's exemplar can give for a zoom selection, a view
    // rotation and a growth stage: the base instance plus 256 a selection, 16 a rotation and
    // 65536 a stage. The far selections get the plainer crown. A crown wider than the tree is
    // high would be a bush, and one under a metre across would hide in its trunk.
    void _AddTree(const sWhere& where, Uint32 group, Uint32 base, const sVYRTreeModel& tree)
    {
        if ((base & 0xffff) != 0 || base > 0xffffffffu - 65536 * (kVYRTreeStages - 1) - 0xffff)
            Refuse(where, "a tree's base instance ends in four zero digits and leaves room for " +
                              std::to_string(kVYRTreeStages) + " growth stages above it");
        if (tree.height < 2.0f)
            Refuse(where, "a tree is 2 or more high");
        if (tree.crown < 1.0f || tree.crown > tree.height)
            Refuse(where, "a tree's crown is 1 or more across and no wider than the tree is high");
        for (Uint32 stage = 0; stage < kVYRTreeStages; ++stage)
            for (Uint32 selection = 0; selection < 5; ++selection)
            {
                sVYRTreeModel grown = tree;
                grown.height = tree.height * kVYRTreeStageSizes[stage];
                grown.crown = tree.crown * kVYRTreeStageSizes[stage];
                grown.layered = selection >= 2;
                const std::vector<Uint8> model = VYRMakeTreeModel(grown);
                const std::string bytes(model.begin(), model.end());
                for (Uint32 rotation = 0; rotation < 4; ++rotation)
                {
                    const cKWPersistResourceKey key{
                        kModelType, group, base + 65536 * stage + 256 * selection + 16 * rotation};
                    _WriteRaw(kArtFile, key, bytes, where);
                    mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
                }
            }
    }

    // A building's model, of the least size its kind's door, windows or floors fit in.
    void _AddBuilding(const sWhere& where, const cKWPersistResourceKey& key,
                      const sVYRBuildingModel& building)
    {
        Float32 across = 0.0f;
        Float32 height = 0.0f;
        VYRBuildingModelMinimum(building.kind, across, height);
        if (building.width < across || building.depth < across || building.height < height)
            Refuse(where, "a building of this kind is " + std::to_string(int(across)) +
                              " or more wide and deep and " + std::to_string(int(height)) +
                              " or more high");
        const std::vector<Uint8> model = VYRMakeBuildingModel(building);
        const std::string bytes(model.begin(), model.end());
        _WriteRaw(kArtFile, key, bytes, where);
        mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
        mModelPictures[key] = [building](Uint32 side, Uint32 ground)
        { return VYRDrawBuildingPicture(building, side, ground); };
    }

    // The boxes the city shows for a building whose model is missing, one for each footprint
    // of one to five cells and above, each view rotation and each zoom selection.
    void _AddPlaceholderBoxes(const sWhere& where, Uint32 rgb)
    {
        constexpr Uint32 kBoxes[5] = {0x2a0e0000, 0x2a0d0000, 0x2a0c0000, 0x2a0b0000, 0x2a0a0000};
        for (Uint32 side = 1; side <= 5; ++side)
        {
            sVYRBoxModel box;
            box.width = box.depth = 16.0f * static_cast<Float32>(side) - 4.0f;
            box.height = 8.0f + 8.0f * static_cast<Float32>(side);
            box.colour = rgb;
            const std::vector<Uint8> model = VYRMakeBoxModel(box);
            const std::string bytes(model.begin(), model.end());
            for (Uint32 rotation = 0; rotation < 4; ++rotation)
                for (Uint32 zoom = 0; zoom < 5; ++zoom)
                {
                    const cKWPersistResourceKey key{kModelType, kPlaceholderModelGroup,
                                                    (16 * rotation + zoom) * 16 + kBoxes[side - 1]};
                    _WriteRaw(kArtFile, key, bytes, where);
                    mWritten.push_back({kArtFile, key, where, sWritten::kRaw, bytes});
                }
        }
    }

    // A piece's path set, stored as it stands once the game's path reader has read all of it:
    // the reader stops at the first line it cannot use, so a bad line would leave the piece
    // without paths for its traffic.
    void _AddPaths(const cKWPersistResourceKey& key, const fs::path& path)
    {
        const sWhere at = SourceWhere(path, 1);
        const std::string text = ReadWhole(path, at);
        const cKWRefPtr<cVYRPathInfo> paths = new cVYRPathInfo;
        if (!VYRReadPathInfoText(*paths, text.data(), text.size(), true))
            Refuse(at, "the path reader refuses the paths");
        for (const auto& entry : paths->GetPathMap())
            mPathTypes.insert(entry.first >> 24 & 0xf);
        _WriteRaw(kBaseFile, key, text, at);
        mWritten.push_back({kBaseFile, key, at, sWritten::kRaw, text});
    }

    // A network rule text, stored as it stands after every part of it has been read by the
    // reader the game reads it with. Those readers skip what they cannot use, so each entry is
    // read on its own and must give what it says.
    void _AddRules(const sWhere& where, const std::string& reader, Uint32 instance,
                   const fs::path& path)
    {
        const sWhere at = SourceWhere(path, 1);
        const std::string text = ReadWhole(path, at);
        const std::vector<std::string> lines = Lines(text);
        cKWPersistResourceKey key(kRuleTextType, kRuleTextGroup, instance);
        if (reader == "tiles")
        {
            // The networks' two tile rule texts each are instances 0x1 to 0x18.
            if (instance == 0 || instance > 0x18)
                Refuse(where, "no network reads tile rules of that instance");
            _CheckTileRules(path, lines);
        }
        else
        {
            _CheckIni(path, lines);
            // Each of these texts is read from its one key only.
            const std::map<std::string, Uint32> instances = {{"network", kNetworkRulesInstance},
                                                             {"crossings", 0x10000000},
                                                             {"overrides", 0x10000001},
                                                             {"intersections", 0x10000002}};
            const auto known = instances.find(reader);
            if (known == instances.end())
                Refuse(where, "no rule reader \"" + reader + "\"");
            if (instance != known->second)
                Refuse(where, "the game reads the " + reader + " text as 0x" +
                                  KeyText(0, 0, known->second).substr(18) + " only");
            if (reader == "network")
                key = {0, kNetworkRulesGroup, instance};
            _CheckRuleSections(path, lines, reader);
        }
        _WriteRaw(kBaseFile, key, text, at);
        mWritten.push_back({kBaseFile, key, at, sWritten::kRaw, text});
    }

    // The words of a tile rule line, split at commas as the rule reader splits them.
    static std::vector<std::string> RuleTokens(const std::string& line)
    {
        std::vector<std::string> tokens;
        std::string token;
        std::istringstream in(line);
        while (std::getline(in, token, ','))
        {
            token.erase(0, token.find_first_not_of(" \t"));
            token.erase(token.find_last_not_of(" \t") + 1);
            if (!token.empty())
                tokens.push_back(token);
        }
        return tokens;
    }

    // Each rule read through the rule set's reader as written, one rule more each time: the first
    // rule the reader does not take is the one named. A line of no rule would end the reading
    // there in silence.
    void _CheckTileRules(const fs::path& path, const std::vector<std::string>& lines)
    {
        std::string text;
        std::vector<size_t> ends;
        std::vector<Uint32> starts;
        bool header = false;
        bool centrePiece = true;
        const auto closeRule = [&]
        {
            if (!starts.empty() && !centrePiece)
                Refuse(SourceWhere(path, starts.back()), "the rule gives its own cell no piece");
            if (!starts.empty())
                ends.push_back(text.size());
        };
        Uint32 pendingStart = 0;
        for (Uint32 i = 0; i < lines.size(); ++i)
        {
            const sWhere where = SourceWhere(path, i + 1);
            const std::vector<std::string> tokens = RuleTokens(lines[i]);
            const size_t first = lines[i].find_first_not_of(" \t");
            if (tokens.empty() || lines[i][first] == ';')
                continue;
            if (!header)
            {
                if (tokens[0] != "#Transmogrify" || tokens.size() != 1)
                    Refuse(where, "a tile rule text starts with \"#Transmogrify\"");
                header = true;
                // Read as written: the rules are counted before they are turned.
                text += "#Written\n";
                continue;
            }
            const std::string& word = tokens[0];
            if (word == "noflip" || word == "notrans")
            {
                if (tokens.size() != 1)
                    Refuse(where, "\"" + word + "\" stands on a line of its own");
                closeRule();
                pendingStart = i + 1;
            }
            else if (word == "1")
            {
                if (tokens.size() != 5)
                    Refuse(where, "a rule's centre line is \"1\" and four side codes");
                if (!pendingStart)
                    closeRule();
                starts.push_back(pendingStart ? pendingStart : i + 1);
                pendingStart = 0;
                centrePiece = false;
            }
            else if (word == "2" || word == "3")
            {
                if (tokens.size() != (word == "2" ? 6u : 5u))
                    Refuse(where, word == "2" ? "a check is \"2\", a cell and four side codes"
                                              : "a piece is \"3\", a cell, the piece, its "
                                                "rotation and whether it is mirrored");
                if (starts.empty() || pendingStart)
                    Refuse(where, "a check or piece before its rule's centre line");
                if (word == "3" && tokens[1] == "0")
                    centrePiece = true;
            }
            else
                Refuse(where, "neither a rule's line nor a comment");
            text += lines[i] + "\n";
        }
        if (!header)
            Refuse(SourceWhere(path, 1), "a tile rule text starts with \"#Transmogrify\"");
        if (pendingStart)
            Refuse(SourceWhere(path, pendingStart), "a rule without its centre line");
        closeRule();
        for (size_t rule = 0; rule < starts.size(); ++rule)
        {
            cVYRTransmogrifyRuleSet set;
            if (!set.LoadText(std::string_view(text).substr(0, ends[rule])) ||
                set.GetRules().size() != rule + 1)
                Refuse(SourceWhere(path, starts[rule]),
                       "the tile rule reader does not take the rule");
        }
        cVYRTransmogrifyRuleSet turned;
        std::string whole;
        for (const std::string& line : lines)
            whole += line + "\n";
        if (!turned.LoadText(whole) || turned.GetRules().size() < starts.size())
            Refuse(SourceWhere(path, 1), "the tile rule reader does not take the text");
    }

    // The sections of an INI rule text, each entry read on its own by its reader.
    void _CheckRuleSections(const fs::path& path, const std::vector<std::string>& lines,
                            const std::string& reader)
    {
        std::string section;
        Uint32 sectionLine = 0;
        std::string sectionText;
        const auto closeSection = [&]
        {
            if (reader == "intersections" && !section.empty() &&
                !_ReadsIntersectionRule(section, sectionText))
                Refuse(SourceWhere(path, sectionLine),
                       "the intersection rule reader makes no rule of the section");
        };
        for (const sSourceLine& source : _SourceLines(path, lines))
        {
            const std::string& line = source.text;
            const sWhere& where = source.where;
            if (line[0] == '[')
            {
                closeSection();
                section = line.substr(1, line.find(']') - 1);
                sectionLine = where.line;
                sectionText = line + "\n";
                if (reader != "intersections" && !_KnownRuleSection(reader, section))
                    Refuse(where, "no reader reads the section \"" + section + "\"");
                continue;
            }
            sectionText += line + "\n";
            if (reader == "network" && _BridgeSectionType(section) < kVYRNetworkTypeCount)
                _NoteBridgeLine(where, _BridgeSectionType(section), line);
            else if (reader != "intersections" && !_ReadsRuleEntry(reader, section, line))
                Refuse(where, "the reader of \"" + section + "\" does not take the entry");
        }
        closeSection();
    }

    static bool _IsSolutionSection(const std::string& section)
    {
        for (Uint32 a = 0; a + 1 < kVYRNetworkTypeCount; ++a)
            for (Uint32 b = a + 1; b < kVYRNetworkTypeCount; ++b)
                if (section == std::string(kVYRNetworkTypeNames[a]) + kVYRNetworkTypeNames[b] +
                                   "IntersectionSolutions")
                    return true;
        return false;
    }

    // The network type whose bridges the section lists; kVYRNetworkTypeCount for none.
    static Uint32 _BridgeSectionType(const std::string& section)
    {
        for (Uint32 type = 0; type < kVYRNetworkTypeCount; ++type)
            if (const char* name = NetworkBridgeSection(type); name && section == name)
                return type;
        return kVYRNetworkTypeCount;
    }

    // A bridge list's line names the bridge's exemplar and its name, as the list reader splits
    // it; what the exemplar gives is checked once every record is written.
    void _NoteBridgeLine(const sWhere& where, Uint32 type, const std::string& line)
    {
        const size_t equals = line.find('=');
        const std::string value = line.substr(equals + 1);
        cPXString fields[4];
        Uint32 count = 4;
        if (!PXSplitQuotedFields(value.c_str(), static_cast<Uint32>(value.size()), ',', fields,
                                 count) ||
            count != 4)
            Refuse(where, "a bridge is its exemplar's type, group and instance and its name");
        mBridgeLines.push_back({where,
                                type,
                                {PXStrToUint32(fields[0].c_str()), PXStrToUint32(fields[1].c_str()),
                                 PXStrToUint32(fields[2].c_str())}});
    }

    bool _Wrote(const cKWPersistResourceKey& key, sWritten::eKind kind) const
    {
        return std::any_of(mWritten.begin(), mWritten.end(),
                           [&](const sWritten& written)
                           { return written.kind == kind && written.key == key; });
    }

    // A piece of a bridge is an exemplar of its network's pieces whose model is in the data set
    // under every key the piece can show, for each zoom and turn.
    std::string _BridgePieceFault(Uint32 type, Uint32 model) const
    {
        if (model == 0)
            return "names no model for one of its pieces";
        const cKWPersistResourceKey key(kKWExemplarType, NetworkPieceGroup(type), model);
        const auto found = std::find_if(mReadExemplars.begin(), mReadExemplars.end(),
                                        [&](const auto& read) { return read.second->key == key; });
        const std::string name = "0x" + KeyText(0, 0, model).substr(18);
        if (found == mReadExemplars.end())
            return "names the piece " + name + ", which has no exemplar in the piece group";
        const cIKWPropertyHolder* set = found->first->GetPropertySet();
        std::vector<Uint32> one;
        std::vector<Uint32> keyed;
        std::vector<cKWPersistResourceKey> models;
        if (GetPropertyUint32Array(set, 0x27812820, one) && one.size() == 3)
            models.push_back({one[0], one[1], one[2]});
        else if (GetPropertyUint32Array(set, 0x27812821, keyed) && keyed.size() == 3 && keyed[2])
            for (Uint32 selection = 0; selection < 5; ++selection)
                for (Uint32 turn = 0; turn < 4; ++turn)
                    models.push_back({keyed[0], keyed[1], keyed[2] + 256 * selection + 16 * turn});
        if (models.empty())
            return "names the piece " + name + ", whose exemplar names no model";
        for (const cKWPersistResourceKey& model : models)
            if (!_Wrote(model, sWritten::kRaw))
                return "names the piece " + name + ", whose model " +
                       KeyText(model.type, model.group, model.instance) + " is not in the data set";
        return "";
    }

    // Every bridge of a network's list as the network reads it: an exemplar with a picture for
    // the chooser and a model for each of its pieces, a length above 0 that it can span, and
    // piers no farther apart than the widest water it crosses.
    void _CheckBridges()
    {
        for (const sBridgeLine& line : mBridgeLines)
        {
            const auto found =
                std::find_if(mReadExemplars.begin(), mReadExemplars.end(),
                             [&](const auto& read) { return read.second->key == line.exemplar; });
            if (found == mReadExemplars.end())
                Refuse(line.where, "the bridge's exemplar " +
                                       KeyText(line.exemplar.type, line.exemplar.group,
                                               line.exemplar.instance) +
                                       " is not in the data set");
            BridgeEntry entry;
            if (!ReadBridgeEntry(found->first->GetPropertySet(), entry))
                Refuse(line.where, "the bridge has more runs or cells than a bridge holds, or "
                                   "none across");
            if (entry.minLength == 0 || entry.maxLength == 0)
                Refuse(line.where, "the bridge has a length of 0");
            if (entry.minLength > entry.maxLength)
                Refuse(line.where, "the bridge is longer at the least than at the most");
            if (entry.pylonRuns > 0 && entry.pylonSpacing > entry.maxLength)
                Refuse(line.where, "the bridge's span between piers is longer than the widest "
                                   "water it crosses");
            if (entry.pairFirst == 0 || entry.pairSecond == 0)
                Refuse(line.where, "the bridge has no picture for the chooser");
            if (!_Wrote({kImageType, entry.pairFirst, entry.pairSecond}, sWritten::kImage))
                Refuse(line.where, "the bridge's picture " +
                                       KeyText(kImageType, entry.pairFirst, entry.pairSecond) +
                                       " is not in the data set");
            std::vector<Uint32> pieces{entry.spanModel};
            for (const BridgeModel& model : entry.endPieces)
                pieces.push_back(model.model);
            for (const BridgeModel& model : entry.pylonPieces)
                pieces.push_back(model.model);
            for (Uint32 model : pieces)
                if (const std::string fault = _BridgePieceFault(line.type, model); !fault.empty())
                    Refuse(line.where, "the bridge " + fault);
        }
    }

    static bool _KnownRuleSection(const std::string& reader, const std::string& section)
    {
        if (reader == "network")
            return section == "Texture remapping" || section == "Shadow remapping" ||
                   section == "Shadow edge remapping" || section == "UK path remapping" ||
                   section == "TileVerifiers" || section == "PowerPoles" ||
                   _BridgeSectionType(section) < kVYRNetworkTypeCount;
        if (reader == "overrides")
            return section == "RuleOverrides";
        return section == "AllowedOverrides" || _IsSolutionSection(section);
    }

    // One entry, alone in its section, through the reader of the section.
    static bool _ReadsRuleEntry(const std::string& reader, const std::string& section,
                                const std::string& line)
    {
        cPXIniFile ini;
        if (!ini.SetText(cPXString(("[" + section + "]\n" + line + "\n").c_str())))
            return false;
        bool read = false;
        if (reader == "network" && section == "PowerPoles")
        {
            // The pole kinds are the sixteen masks of the spans' directions, as the power line
            // tool reads them.
            ini.ForEachEntry(
                cPXString(section.c_str()),
                [](const cPXString& name, const cPXString& value, void* context)
                {
                    *static_cast<bool*>(context) =
                        PXStrToUint32(name.c_str()) < 16 && PXStrToUint32(value.c_str()) != 0;
                },
                &read);
        }
        else if (reader == "network" && section == "TileVerifiers")
        {
            gTileVerifiers.clear();
            ReadTileVerifiers(ini, section.c_str());
            read = gTileVerifiers.size() == 1 && !gTileVerifiers.begin()->second.empty();
            gTileVerifiers.clear();
        }
        else if (reader == "network")
        {
            cVYRNetworkRemappingTables tables;
            tables.Load(ini);
            read = tables.GetTextureRules().size() + tables.GetShadowRules().size() +
                       tables.GetUKPathRules().size() + tables.GetShadowEdgeRecordCount() ==
                   1;
        }
        else if (section == "AllowedOverrides")
        {
            Uint32 masks[13] = {};
            ReadAllowedOverrides(ini, masks);
            read = std::any_of(std::begin(masks), std::end(masks), [](Uint32 m) { return m; });
        }
        else if (section == "RuleOverrides")
        {
            gRuleOverrides.clear();
            ReadRuleOverrides(ini, section.c_str());
            read = gRuleOverrides.size() == 1;
            gRuleOverrides.clear();
        }
        else
        {
            ReadIntersectionSolutions(ini);
            size_t solutions = 0;
            for (const auto& [pair, map] : gIntersectionSolutions)
                solutions += map.size();
            read = solutions == 1;
            gIntersectionSolutions.clear();
        }
        return read;
    }

    static bool _ReadsIntersectionRule(const std::string&, const std::string& text)
    {
        cPXIniFile ini;
        tIntersectionRuleTable rules;
        if (!ini.SetText(cPXString(text.c_str())))
            return false;
        ReadIntersectionRules(ini, rules);
        return rules.size() == 1;
    }

    // A network piece's texture, drawn as the piece lies at rotation 0: u runs from side -x to
    // +x, v from side -z to +z. A road or a street is asphalt in a band along each side it joins,
    // between pavements; a road has a dashed centre line on each arm. A track is a bed of
    // ballast along each side it joins, with sleepers across it and two rails along it, on bare
    // ground. A level crossing is a straight road or street, its joins, with a straight track
    // across it whose rails run over the asphalt. A tube is a shaded pipe wall with a seam every
    // quarter.
    void _AddPiece(const sWhere& where, const cKWPersistResourceKey& key, Uint32 side,
                   const std::string& look, const std::string& joins)
    {
        if (side < 8 || (side & (side - 1)))
            Refuse(where, "a piece texture's side is a power of two from 8");
        const bool crossing = look == "road-rail" || look == "street-rail";
        const bool road = look == "road" || look == "road-rail";
        if (!road && !crossing && look != "street" && look != "rail" && look != "tube")
            Refuse(where, "a piece is drawn as \"road\", \"street\", \"rail\", \"road-rail\", "
                          "\"street-rail\" or \"tube\"");
        bool joined[4] = {};
        bool tracked[4] = {};
        if (look != "tube")
        {
            if (joins.size() != 4 || joins.find_first_not_of("01") != std::string::npos ||
                joins == "0000")
                Refuse(where, "the joins are four digits 0 or 1 for -x, -z, +x, +z, one of them 1");
            if (crossing && joins != "0101" && joins != "1010")
                Refuse(where, "a level crossing's road joins two opposite sides (0101 or 1010), "
                              "its track the other two");
            for (Uint32 k = 0; k < 4; ++k)
            {
                joined[k] = joins[k] == '1';
                tracked[k] = crossing && !joined[k];
            }
        }
        else if (joins != "-")
            Refuse(where, "a tube has no joins (\"-\")");
        const double half = road ? 0.3 : 0.22;
        const Uint32 asphalt = road ? 0xff3c3c40 : 0xff56565a;
        const Uint32 pavement = 0xffa8a49c;
        const Uint32 kerb = 0xffd8d4cc;
        const Uint32 marking = road ? 0xffe8d040 : asphalt;
        // Through a straight the centre line runs on; elsewhere it stops short of the middle.
        const double dashesFrom = joins == "0101" || joins == "1010" ? 0.0 : half;
        std::vector<Uint32> pixels;
        for (Uint32 y = 0; y < side; ++y)
            for (Uint32 x = 0; x < side; ++x)
            {
                const double u = (x + 0.5) / side - 0.5;
                const double v = (y + 0.5) / side - 0.5;
                if (look == "tube")
                {
                    // Light along the middle of the wall, dark at its edges.
                    const double shade = 0.55 + 0.45 * std::cos(v * 3.14159265);
                    const bool seam = std::fmod((u + 0.5) * 4.0, 1.0) < 0.06;
                    const Uint32 grey = static_cast<Uint32>((seam ? 70.0 : 150.0) * shade);
                    pixels.push_back(0xff000000 | grey << 16 | (grey + 10) << 8 | (grey + 25));
                    continue;
                }
                // Distance across and along each joined arm: arm 0 runs to -x, 1 to -z, 2 to
                // +x, 3 to +z.
                const double across[4] = {std::fabs(v), std::fabs(u), std::fabs(v), std::fabs(u)};
                const double along[4] = {-u, -v, u, v};
                if (look == "rail")
                {
                    pixels.push_back(RailPixel(joined, across, along));
                    continue;
                }
                double inside = std::max(std::fabs(u), std::fabs(v));
                bool line = false;
                for (Uint32 k = 0; k < 4; ++k)
                    if (joined[k] && along[k] >= -half)
                    {
                        inside = std::min(inside, across[k]);
                        // The dashes stop short of a junction's middle.
                        if (across[k] < 0.025 && along[k] >= dashesFrom &&
                            std::fmod(0.5 - along[k], 0.25) < 0.14)
                            line = true;
                    }
                Uint32 colour = pavement;
                if (inside <= half)
                    colour = line ? marking : asphalt;
                else if (inside <= half + 0.04)
                    colour = kerb;
                if (crossing)
                {
                    // The rails run over the asphalt; off the road lies the track's bed.
                    const Uint32 track = RailPixel(tracked, across, along);
                    if (track == kRailColour || (inside > half && track != kBareGround))
                        colour = track;
                }
                pixels.push_back(colour);
            }
        _WriteRaw(kArtFile, key, _ShapeTexture(where, key, side, pixels), where);
        mWritten.push_back({kArtFile, key, where, sWritten::kTexture, {}, side, side});
    }

    // The ground off a track, and its rails.
    static constexpr Uint32 kBareGround = 0xff5e6648;
    static constexpr Uint32 kRailColour = 0xffc4c6ca;
    // A track's pixel by its distances across and along each arm: the rails, 0.1 either side
    // of the arm's middle, lie over the sleepers, a sleeper every eighth of a cell, on the
    // ballast; what lies off every arm is bare ground.
    static Uint32 RailPixel(const bool (&joined)[4], const double (&across)[4],
                            const double (&along)[4])
    {
        constexpr double kBed = 0.24;
        constexpr double kSleeper = 0.17;
        constexpr double kGauge = 0.1;
        Uint32 colour = kBareGround;
        for (Uint32 k = 0; k < 4; ++k)
        {
            if (!joined[k] || along[k] < -kBed || across[k] > kBed)
                continue;
            if (std::fabs(across[k] - kGauge) < 0.018)
                return kRailColour;
            if (colour == kBareGround)
                colour = 0xff8c8476;
            if (across[k] < kSleeper && along[k] >= -kSleeper &&
                std::fmod(along[k] + 1.0, 0.125) < 0.045)
                colour = 0xff5c4232;
        }
        return colour;
    }

    // Every record is read back from the finished files through the game's readers.
    void _ReadBack()
    {
        cKWRefPtr<cKWDBSegmentPackedFile> files[kDataFileCount];
        for (Uint32 i = 0; i < kDataFileCount; ++i)
        {
            const fs::path path = fs::path(mBuild.dataFolder) / kDataFileNames[i];
            files[i] = new cKWDBSegmentPackedFile();
            if (!files[i]->InitDefault() || !files[i]->SetPath(cPXString(path.string().c_str())) ||
                !files[i]->Open(true, false))
                Refuse({path.string(), 0}, "the written file cannot be read back");
        }
        for (const sWritten& written : mWritten)
            _ReadBackRecord(*files[written.file], written);
        for (const sRegionLayout& layout : mRegionLayouts)
            _ReadBackRegion(*files[kArtFile], layout);
        for (const sTrackFile& tracks : mTrackFiles)
            _ReadBackTracks(tracks);
        _ReadBackSounds(files[kBaseFile].get());
        for (auto& file : files)
            file->Close();
        _CheckBridges();
        _CheckTuningRecords();
        _CheckCivicRecords();
        _CheckAutomataRecords();
        _CheckTutorialButtons();
        _CheckGrowthRecords();
        _CheckEventSounds();
        _ReadBackLayouts();
    }

    // The exemplars read back, as the checks take them.
    std::vector<sVYRGrowthRecord> _ReadBackRecords() const
    {
        std::vector<sVYRGrowthRecord> records;
        for (const auto& [exemplar, written] : mReadExemplars)
            records.push_back({written->key, exemplar->GetPropertySet(), written->expectedText});
        return records;
    }

    // A refusal of a read-back exemplar, at its file's line.
    void _RefuseReadBack(const sVYRGrowthRefusal& refusal)
    {
        sWhere where = mReadExemplars[refusal.record].second->where;
        where.line = refusal.line;
        Refuse(where, refusal.why);
    }

    // The exemplars read back, as the simulators take the tunings among them.
    void _CheckTuningRecords()
    {
        sVYRGrowthRefusal refusal;
        if (!VYRCheckTuningRecords(_ReadBackRecords(), refusal))
            _RefuseReadBack(refusal);
    }

    // The exemplars read back, as the city's readers take the growth records among them.
    void _CheckGrowthRecords()
    {
        sVYRGrowthRefusal refusal;
        if (!VYRCheckGrowthRecords(_ReadBackRecords(), refusal))
            _RefuseReadBack(refusal);
        mReadExemplars.clear();
    }

    // The keys of every model the data set writes.
    std::set<cKWPersistResourceKey> _WrittenModels() const
    {
        std::set<cKWPersistResourceKey> models;
        for (const sWritten& written : mWritten)
            if (written.key.type == kModelType)
                models.insert(written.key);
        return models;
    }

    // The automata as their managers and the dispatch take them, refused at the record's line,
    // or at its row for a building of a table.
    void _CheckAutomataRecords()
    {
        sVYRGrowthRefusal refusal;
        if (VYRCheckAutomataRecords(_ReadBackRecords(), _WrittenModels(), mPathTypes, refusal))
            return;
        if (mReadExemplars[refusal.record].second->fromRow)
            Refuse(mReadExemplars[refusal.record].second->where, refusal.why);
        _RefuseReadBack(refusal);
    }

    // The city's own buildings as their simulators and the panels' building menus take them.
    void _CheckCivicRecords()
    {
        const std::vector<sVYRGrowthRecord> records = _ReadBackRecords();
        const std::set<cKWPersistResourceKey> models = _WrittenModels();
        // Every building-menu button of a layout, by its line there, and the windows of each
        // layout.
        std::vector<sVYRCivicMenu> menus;
        std::vector<sWhere> menuLines;
        std::vector<sVYRQueryLayout> layouts;
        for (const sWritten& layout : mLayouts)
        {
            const std::vector<std::string> lines = Lines(layout.expectedText);
            layouts.push_back({layout.key.instance, {}});
            for (const std::string& line : lines)
                for (size_t at = line.find(" id="); at != std::string::npos;
                     at = line.find(" id=", at + 4))
                    layouts.back().windows.push_back(
                        static_cast<Uint32>(std::strtoul(line.c_str() + at + 4, nullptr, 0)));
            for (Uint32 i = 0; i < lines.size(); ++i)
            {
                // A greyed button opens no menu.
                const size_t at = lines[i].find("clsid=KWWinBtn id=");
                if (at == std::string::npos ||
                    lines[i].find("winflag_enabled=no") != std::string::npos)
                    continue;
                const Uint32 button =
                    static_cast<Uint32>(std::strtoul(lines[i].c_str() + at + 18, nullptr, 0));
                cVYRView3DWin::sBuildingMenu menu;
                if (!cVYRView3DWin::GetBuildingMenu(button, false, menu))
                    continue;
                menus.push_back({button, menu.include, menu.exclude});
                sWhere where = layout.where;
                where.line = i + 1;
                menuLines.push_back(where);
            }
        }
        sVYRCivicRefusal refusal;
        if (VYRCheckCivicRecords(records, models, layouts, menus, refusal))
            return;
        if (refusal.menu)
            Refuse(menuLines[refusal.index], refusal.why);
        const sWritten& written = *mReadExemplars[refusal.index].second;
        sWhere where = written.where;
        if (!written.fromRow)
            where.line = refusal.line;
        Refuse(where, refusal.why);
    }

    // Every button a tutorial's task names is a button of a layout or a menu item: the id of
    // an item exemplar's item, or the lot a building's item places.
    void _CheckTutorialButtons()
    {
        if (mTutorials.empty())
            return;
        std::set<Uint32> known;
        for (const sWritten& layout : mLayouts)
            for (const std::string& line : Lines(layout.expectedText))
                if (const size_t at = line.find("clsid=KWWinBtn id="); at != std::string::npos)
                    known.insert(
                        static_cast<Uint32>(std::strtoul(line.c_str() + at + 18, nullptr, 0)));
        for (const auto& [exemplar, written] : mReadExemplars)
        {
            const cIKWPropertyHolder* set = exemplar->GetPropertySet();
            for (Uint32 property : {kMenuItemIdProperty, kMenuItemLotProperty})
                if (Uint32 id = 0; set && GetPropertyUint32(set, property, id))
                    known.insert(id);
        }
        for (const sWritten& tutorials : mTutorials)
        {
            sVYRTutorialRefusal refusal;
            if (!VYRCheckTutorialButtons(tutorials.expectedText,
                                         fs::path(tutorials.where.file).filename().string(), known,
                                         refusal))
            {
                sWhere where = tutorials.where;
                where.line = refusal.line;
                Refuse(where, refusal.why);
            }
        }
    }

    // The layouts are read as the game reads them, by the layout service into the toolkit's
    // own windows; the first that the reader refuses or that gives no window fails the build.
    void _ReadBackLayouts()
    {
        if (mLayouts.empty())
            return;
        class cLayoutCOM final : public cIKWCOM
        {
        public:
            bool QueryInterface(Uint32, void**) override { return false; }
            Uint32 AddRef() override { return 1; }
            Uint32 Release() override { return 1; }
            bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
            {
                return GetWinModuleDirector()->GetClassObject(classId, iid, out) ||
                       KWGetMarkupCOMDirector()->GetClassObject(classId, iid, out) ||
                       KWGetWinLayoutCOMDirector()->GetClassObject(classId, iid, out);
            }
            cKWFrameWork* FrameWork() const override { return nullptr; }
            bool AddLibrary(const cIKWString&) override { return false; }
            Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
            bool GenerateGUID(Uint32&) override { return false; }
        };
        cKWFrameWork frameWork;
        KWSetFrameWork(&frameWork);
        cLayoutCOM com;
        KWSetCOM(&com);
        const cKWRefPtr<cKWWinLayoutService> layout(new cKWWinLayoutService());
        frameWork.AddSystemService(layout.get());
        layout->Init();
        // The toolkit's director adds the window manager and the window builder.
        GetWinModuleDirector()->OnStart(&com);
        cKWRefPtr<cIKWSystemService> windows;
        if (KWGetSystemService(kKWWinMgrDefaultSysServiceID, kKWSystemServiceIID, windows))
            windows->Init();
        std::string refusal;
        for (const sWritten& written : mLayouts)
        {
            cKWRefPtr<cIKWWinLayoutDocument> document;
            document.Attach(layout->ParseLayoutText(cPXString(written.expectedText.c_str())));
            if (!document || document->GetElementCount() == 0 || !document->GetWindowByIndex(0))
            {
                refusal = written.where.Say("the layout reader makes no window of the layout");
                break;
            }
            KWRect area;
            document->GetWindowByIndex(0)->GetArea(area);
            if (area.right > kSmallestScreen[0] || area.bottom > kSmallestScreen[1])
            {
                refusal = written.where.Say("the window reaches to (" + std::to_string(area.right) +
                                            ", " + std::to_string(area.bottom) +
                                            "), past the smallest screen the game opens, " +
                                            std::to_string(kSmallestScreen[0]) + " x " +
                                            std::to_string(kSmallestScreen[1]));
                break;
            }
        }
        cKWRefPtr<cIKWWinBuilder> builder;
        if (GetWindowBuilderService(builder))
        {
            cKWRefPtr<cIKWSystemService> service;
            if (builder->QueryInterface(kKWSystemServiceIID, service.AsPPVoid()))
                frameWork.RemoveSystemService(service.get());
        }
        builder.Reset();
        frameWork.RemoveHook(static_cast<cIKWFrameWorkHook*>(GetWinModuleDirector()));
        layout->Shutdown();
        frameWork.RemoveSystemService(layout.get());
        if (windows)
        {
            windows->Shutdown();
            frameWork.RemoveSystemService(windows.get());
            windows.Reset();
        }
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
        if (!refusal.empty())
            throw sRefusal{refusal};
    }

    void _ReadBackRecord(cKWDBSegmentPackedFile& file, const sWritten& written)
    {
        const cKWPersistResourceKey& key = written.key;
        if (written.kind == sWritten::kText)
        {
            cPXString text;
            if (!VYRReadTextRecord(&file, key.group, key.instance, text) ||
                written.expectedText != text.ToChar())
                Refuse(written.where, "the text does not read back as written");
            return;
        }
        Uint32 size = static_cast<Uint32>(std::max<Sint32>(file.GetRecordSize(key), 0));
        std::string bytes(size, '\0');
        if (file.ReadRecord(key, bytes.data(), size) < 0)
            Refuse(written.where, "the record cannot be read back");
        if (written.kind == sWritten::kExemplar)
        {
            cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
            cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
            exemplar->SetKey(key);
            if (!_ReadTyped(file, key,
                            [&](cIKWDBTypedRecord& typed)
                            { return factory->ReadExemplar(exemplar.get(), &typed); }))
                Refuse(written.where, "the exemplar reader refuses the exemplar");
            mReadExemplars.emplace_back(exemplar, &written);
            return;
        }
        if (written.kind == sWritten::kEffects)
        {
            cKWRefPtr<cVYREffectsResourceFactory> factory(new cVYREffectsResourceFactory);
            cKWRefPtr<cVYREffectsResource> effects(new cVYREffectsResource);
            effects->SetKey(key);
            const bool read =
                _ReadTyped(file, key,
                           [&](cIKWDBTypedRecord& typed)
                           { return factory->ReadResourceData(effects.get(), &typed); });
            if (!read || effects->effects.size() != written.width)
                Refuse(written.where, "the effects do not read back as written");
            return;
        }
        if (written.kind == sWritten::kDefinition || written.kind == sWritten::kHitList)
        {
            _ReadBackSoundResource(file, written);
            return;
        }
        if (written.kind == sWritten::kTexture)
        {
            cKWRefPtr<cVYRTextureImage> texture(new cVYRTextureImage(false));
            texture->SetType(key.type);
            const bool read = _ReadTyped(
                file, key, [&](cIKWDBTypedRecord& typed) { return texture->Read(&typed); });
            const cVYRTextureDesc* desc = read ? texture->GetImageInfo() : nullptr;
            // A texture of frames gives their count; any other one image.
            const Uint32 images = written.values.empty() ? 1 : written.values[0];
            if (!desc || desc->width != written.width || desc->height != written.height ||
                desc->imageCount != images)
                Refuse(written.where, "the texture does not read back as a texture image");
            return;
        }
        if (written.kind == sWritten::kGrid)
        {
            if (bytes != written.expectedText)
                Refuse(written.where, "the record does not read back as written");
            const cKWRefPtr<cSndGridTable> table(new cSndGridTable());
            cIKWDBRecord* record = nullptr;
            const bool read = file.OpenRecord(key, &record, kKWDBRecordModeRead) && record &&
                              table->LoadFromStream(*record);
            if (record)
                file.CloseRecord(record);
            if (!read)
                Refuse(written.where, "the grid table cannot read the record");
            _CheckGrid(written, *table);
            return;
        }
        if (written.kind == sWritten::kRaw || written.kind == sWritten::kKeys ||
            written.kind == sWritten::kSound)
        {
            if (bytes != written.expectedText)
                Refuse(written.where, "the record does not read back as written");
            if (written.kind == sWritten::kKeys)
            {
                tPXKeyAcceleratorTable table;
                PXParseKeyAccelerators(bytes.data(), bytes.size(), table);
                if (table.empty())
                    Refuse(written.where, "the key table reads back empty");
            }
            return;
        }
        cKWMemoryPixelSurface surface(kKWPixelFormat_A8R8G8B8);
        if (!_DecodeImage(file, key, surface))
            Refuse(written.where, "the image does not read back");
        cKWPixelArea area;
        if (!surface.Lock(kKWPixelLockRead, area) || area.width != written.width ||
            area.height != written.height)
            Refuse(written.where, "the image reads back at another size");
        surface.Unlock(kKWPixelLockRead);
    }

    // Read as the game reads it: made by the sound engine's factory from the record.
    static void _ReadBackSoundResource(cKWDBSegmentPackedFile& file, const sWritten& written)
    {
        const bool definition = written.kind == sWritten::kDefinition;
        cIKWDBRecord* record = nullptr;
        cIKWUnknown* made = nullptr;
        cKWRefPtr<cSndResourceFactory> factory(new cSndResourceFactory());
        const bool read =
            file.OpenRecord(written.key, &record, kKWDBRecordModeRead) && record &&
            factory->CreateResource(record, definition ? kSndRegisterSetIID : kSndHitListIID,
                                    reinterpret_cast<void**>(&made));
        if (record)
            file.CloseRecord(record);
        cKWRefPtr<cIKWUnknown> resource;
        resource.Attach(made);
        if (!read || !made)
            Refuse(written.where, "the sound engine's reader refuses the record");
        if (definition)
        {
            auto* registers = static_cast<cISndRegisterSet*>(made);
            for (size_t i = 0; i + 2 < written.values.size(); i += 3)
            {
                AnyUint32 value;
                if (!registers->GetValue(written.values[i], value) ||
                    value.Get() != written.values[i + 1])
                    Refuse({written.where.file, written.values[i + 2]},
                           "the register does not read back: the text form has no field for it");
            }
            return;
        }
        auto* list = static_cast<cISndHitList*>(made);
        bool same = list->Count() == written.values.size();
        for (Uint32 i = 0; same && i < written.values.size(); ++i)
        {
            Uint32 id = 0;
            same = list->GetAt(i, &id) && id == written.values[i];
        }
        if (!same)
            Refuse(written.where, "the hit list does not read back as written");
    }

    // Every sound is read as the sound engine plays it: through the data source that the
    // engine's creator picks for its id, which must give the samples written in their format.
    void _ReadBackSounds(cKWDBSegmentPackedFile* base)
    {
        cKWFrameWork frameWork;
        KWSetFrameWork(&frameWork);
        const cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
        frameWork.AddSystemService(resources.get());
        resources->AddSegment(base);
        std::string refusal;
        for (const sWritten& written : mWritten)
        {
            if (written.kind != sWritten::kSound)
                continue;
            refusal = _ReadBackSound(written);
            if (!refusal.empty())
                break;
        }
        resources->RemoveSegment(base);
        resources->Shutdown();
        frameWork.RemoveSystemService(resources.get());
        KWSetFrameWork(nullptr);
        if (!refusal.empty())
            throw sRefusal{refusal};
    }

    // Empty when the sound reads back, else the refusal.
    static std::string _ReadBackSound(const sWritten& written)
    {
        const cKWRefPtr<cSndResourceDataSourceCreator> creator(new cSndResourceDataSourceCreator());
        char group[16];
        std::snprintf(group, sizeof group, "0x%08x", written.key.group);
        creator->AddGroup(0, cPXString(group));
        cISndDataSource* made = nullptr;
        creator->CreateDataSource(written.key.instance, 0, 0, kSndDataSourceIID,
                                  reinterpret_cast<void**>(&made));
        cKWRefPtr<cISndDataSource> source;
        source.Attach(made);
        if (!source || !source->Open())
            return written.where.Say("no data source of the sound engine opens the sound");
        const cSndFormat* format = source->GetFormat();
        std::string samples;
        char buffer[4096];
        for (Uint32 read; (read = source->Read(buffer, sizeof buffer)) > 0;)
            samples.append(buffer, read);
        source->Close();
        if (!format || format->channels != 1 || format->bitsPerSample != 16 ||
            format->samplesPerSecond != kSoundRate)
            return written.where.Say("the sound's data source reads another format");
        if (samples != written.expectedText.substr(kWaveHeaderSize))
            return written.where.Say("the sound's data source reads other samples");
        return {};
    }

    // Read as the sound engine reads it: its table of entry points gives every track.
    static void _ReadBackTracks(const sTrackFile& tracks)
    {
        const std::string bytes = ReadWhole(tracks.path, tracks.where);
        cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
        block->AdoptData(std::vector<Uint8>(bytes.begin(), bytes.end()));
        block->ReadEntryPoints();
        bool same = block->GetEntryPointCount() == tracks.entries.size();
        for (const auto& [id, offset] : tracks.entries)
        {
            Uint32 found = 0;
            same = same && block->FindEntryPoint(id, &found) && found == offset;
        }
        if (!same)
            Refuse(tracks.where, "the track data file does not read back as written");
    }

    // The grid reader keeps its defaults for whatever it cannot read, so what it read is held
    // against the text: its version, the fourteen header values, a line for every cell, and a
    // clip in every cell that the data set's sounds hold.
    void _CheckGrid(const sWritten& written, const cSndGridTable& table)
    {
        sWhere where = written.where;
        if (table.version == 0)
            Refuse(where, "a sound grid starts with \"version 5\", 6 or 7");
        const std::vector<std::string> lines = Lines(written.expectedText);
        constexpr Uint32 kHeaderLine = 3;
        constexpr Uint32 kFirstCellLine = 5;
        std::istringstream header(lines.size() >= kHeaderLine ? lines[kHeaderLine - 1] : "");
        Uint32 values = 0;
        for (long value = 0; header >> value;)
            ++values;
        if (values != 14 || !header.eof())
        {
            where.line = kHeaderLine;
            Refuse(where, "the header line holds the grid's fourteen values");
        }
        // The reader reads no line after the last newline; blank lines at the end are no cells.
        size_t whole = written.expectedText.back() == '\n' ? lines.size() : lines.size() - 1;
        while (whole > 0 && lines[whole - 1].find_first_not_of(" \t") == std::string::npos)
            --whole;
        const Uint32 cellLines =
            static_cast<Uint32>(whole > kFirstCellLine - 1 ? whole - (kFirstCellLine - 1) : 0);
        const Uint32 cells = static_cast<Uint32>(table.rows * table.columns);
        if (cellLines != cells)
            Refuse(where, "the grid has " + std::to_string(cellLines) +
                              " whole cell lines for its " + std::to_string(table.rows) + " x " +
                              std::to_string(table.columns) + " cells");
        Uint32 clips = 0;
        for (Sint32 row = 0; row < table.rows; ++row)
            for (Sint32 column = 0; column < table.columns; ++column)
            {
                cSndGridCell* cell = table.GetCell(row, column);
                if (!cell)
                    continue;
                ++clips;
                where.line = kFirstCellLine + static_cast<Uint32>(row * table.columns + column);
                const cPXString& name = cell->GetName();
                if (name.IsEmpty())
                    Refuse(where, "the cell line does not read up to its clip's name");
                // As a voice makes the clip's sound: by the id in its name, or by its file name.
                const sSndGridClip clip = SndGridResolveClip(name);
                const Uint32 id = clip.hasId
                                      ? clip.id
                                      : PXStringCRC24(clip.fileName.ToChar(), false) | 0xff000000;
                if (!mSoundIds.contains(id))
                {
                    char text[16];
                    std::snprintf(text, sizeof text, "0x%08x", id);
                    Refuse(where, std::string("the clip \"") + name.ToChar() +
                                      "\" names the sound " + text +
                                      ", which no sound of the data set is");
                }
            }
        if (clips == 0)
            Refuse(written.where, "the grid has no clip");
    }

    static bool _DecodeImage(cKWDBSegmentPackedFile& file, const cKWPersistResourceKey& key,
                             cKWMemoryPixelSurface& surface)
    {
        cKWDitherScratch scratch;
        return _ReadTyped(file, key,
                          [&](cIKWDBTypedRecord& typed) {
                              return KWDecodeImageRecord(
                                  typed, surface, cKWPixelFormat(kKWPixelFormat_A8R8G8B8), scratch);
                          });
    }

    // A record read through its typed view, closed again whatever the reader says.
    template <typename Reader>
    static bool _ReadTyped(cKWDBSegmentPackedFile& file, const cKWPersistResourceKey& key,
                           Reader&& read)
    {
        cIKWDBRecord* record = nullptr;
        cKWRefPtr<cIKWDBTypedRecord> typed;
        const bool done = file.OpenRecord(key, &record, kKWDBRecordModeRead) && record &&
                          record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()) &&
                          read(*typed);
        typed.Reset();
        if (record)
            file.CloseRecord(record);
        return done;
    }

    struct sRegionLayout
    {
        cKWPersistResourceKey key;
        sWhere where;
        std::string looseName;
        Uint32 tiles = 0;
    };

    // The region's configuration bitmap is the resource's bytes, as a new region's is; read as
    // the region reads it, it gives as many tiles as the layout has corners.
    void _ReadBackRegion(cKWDBSegmentPackedFile& file, const sRegionLayout& layout)
    {
        Uint32 size = static_cast<Uint32>(std::max<Sint32>(file.GetRecordSize(layout.key), 0));
        std::string bytes(size, '\0');
        if (file.ReadRecord(layout.key, bytes.data(), size) < 0)
            Refuse(layout.where, "the region layout cannot be read back");
        const fs::path target = fs::path(mBuild.dataFolder) / layout.looseName;
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        cKWMemoryPixelSurface surface(kKWPixelFormat_A8R8G8B8);
        cKWPixelArea area;
        if (!KWLoadBMPFile(cPXString(target.string().c_str()), surface,
                           cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
            !surface.Lock(kKWPixelLockRead, area))
            Refuse(layout.where, "the configuration bitmap does not read back");
        std::vector<sVYRRegionTile> tiles;
        cVYRRegion::BuildTiles(area, tiles);
        surface.Unlock(kKWPixelLockRead);
        if (tiles.size() != layout.tiles)
            Refuse(layout.where, "the configuration bitmap gives " + std::to_string(tiles.size()) +
                                     " tiles, not " + std::to_string(layout.tiles));
    }

    const sVYRDataBuild& mBuild;
    cKWRefPtr<cKWDBSegmentPackedFile> mFiles[kDataFileCount];
    std::map<std::string, sWhere> mKeys;
    std::vector<sWritten> mWritten;
    // The transport types of the paths of every path set written.
    std::set<Uint32> mPathTypes;
    // The instances of the sounds written, by which a grid's clips name them.
    std::set<Uint32> mSoundIds;
    std::vector<sRegionLayout> mRegionLayouts;
    // The texts written, as {group, instance}, and the files they came from.
    std::set<std::pair<Uint32, Uint32>> mTexts;
    std::vector<fs::path> mTextFiles;
    bool mbNetworkRules = false;
    std::vector<sTrackFile> mTrackFiles;
    std::vector<sWritten> mLayouts;
    std::vector<sWritten> mTutorials;
    // How each model the data set writes is drawn as a menu's picture, by the model's key.
    std::map<cKWPersistResourceKey, std::function<std::vector<Uint32>(Uint32, Uint32)>>
        mModelPictures;
    // What the event tables and banks were written with: the bank identifier and the bytes.
    struct sEventSound
    {
        sWhere where;
        Uint16 identifier;
        std::vector<Uint8> bytes;
    };
    std::vector<sEventSound> mEventTables;
    std::vector<sEventSound> mEventBanks;
    std::vector<std::pair<cKWRefPtr<cKWExemplar>, const sWritten*>> mReadExemplars;
    // A bridge of a network's bridge list, checked once every record is read back.
    struct sBridgeLine
    {
        sWhere where;
        Uint32 type;
        cKWPersistResourceKey exemplar;
    };
    std::vector<sBridgeLine> mBridgeLines;
};

} // namespace

bool VYRBuildDataSet(const sVYRDataBuild& build, std::string& failure)
{
    try
    {
        cBuilder(build).Run();
    }
    catch (const sRefusal& refusal)
    {
        failure = refusal.message;
        return false;
    }
    catch (const fs::filesystem_error& error)
    {
        failure = std::string(error.what());
        return false;
    }
    return true;
}
