// Reads arbitrary bytes as an INI file, walks it, sets a value and saves it: the saved text must
// read back with every value the first reading gave and the value set. The same text is read as
// the graphics driver configuration and as font styles too.
#include "gfx/platform/KWGraphicDriverConfig.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "ui/services/KWFontStyle.h"
#include "util/cPXIniFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

using tEntries = std::vector<std::pair<std::string, std::string>>;

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

void _Collect(const cPXString& key, const cPXString& value, void* context)
{
    static_cast<tEntries*>(context)->emplace_back(key.str(), value.str());
}

void _CollectSection(const cPXString& section, cPXString&, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(section.str());
}

// The same text as the terrain's tunables: no key may write past its tables.
void _TerrainTunables(const std::string& text)
{
    cPXIniFile ini;
    ini.SetText(cPXString(text));
    sTRNTerrainTunables tunables;
    tunables.ReadText(ini);
    _Check(tunables.maxSedimentAlpha <= 1.0f ||
           tunables.maxSedimentAlpha != tunables.maxSedimentAlpha);
}

// A class id that reads back from its own hexadecimal form; a library file that stays in the
// program's folder.
void _CheckDriverClassID(const std::string& text)
{
    Uint32 id = 0;
    if (!KWParseDriverClassID(text, id))
        return;
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%X", id);
    Uint32 again = 0;
    _Check(KWParseDriverClassID(formatted, again) && again == id);
}

void _DriverLine(const cPXString&, const cPXString& value, void*)
{
    const KWDriverLine line = KWSplitDriverLine(value.str());
    if (line.library.size() < value.str().size())
        _CheckDriverClassID(value.str().substr(line.library.size() + 1));
    const std::string file = KWDriverLibraryFile(line.library);
    _Check(file.find_first_of("/\\") == std::string::npos && file != ".." && file != ".");
}

void _GraphicDriverConfig(const std::string& text)
{
    cPXIniFile ini;
    ini.SetText(cPXString(text));
    ini.ForEachEntry("Graphics Drivers", _DriverLine, nullptr);
    cPXString driver;
    if (ini.GetValue("Current Graphics Driver", "Driver", driver))
        _CheckDriverClassID(driver.str());
}

// Every value of "Font Styles" parses into finite settings.
void _FontStyle(const cPXString&, const cPXString& value, void*)
{
    sKWFontStyle style;
    KWParseFontStyle(value.ToChar(), value.Strlen(), style);
    for (float setting : {style.gamma, style.sharpness, style.xScale, style.yScale,
                          style.xAdvanceScale})
        _Check(setting == setting && setting - setting == 0.0f);
    _Check(style.antialiasMode <= 3 && (style.styleFlags & ~0x1fu) == 0);
}

void _FontStyles(const std::string& text)
{
    cPXIniFile ini;
    ini.SetText(cPXString(text));
    ini.ForEachEntry("Font Styles", _FontStyle, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _TerrainTunables(std::string(reinterpret_cast<const char*>(data), size));
    _GraphicDriverConfig(std::string(reinterpret_cast<const char*>(data), size));
    _FontStyles(std::string(reinterpret_cast<const char*>(data), size));
    cPXIniFile ini;
    ini.SetText(cPXString(std::string(reinterpret_cast<const char*>(data), size)));
    std::vector<std::string> sections;
    _Check(ini.ForEachSection(_CollectSection, &sections));
    std::vector<tEntries> before;
    for (const std::string& section : sections)
    {
        before.emplace_back();
        _Check(ini.ForEachEntry(cPXString(section), _Collect, &before.back()));
        Sint32 number = 0;
        Float32 real = 0;
        cPXString value;
        for (const auto& [key, text] : before.back())
        {
            ini.GetValueInt(cPXString(section), cPXString(key), number);
            ini.GetValueFloat(cPXString(section), cPXString(key), real);
            ini.GetValue(cPXString(section), cPXString(key), value);
        }
    }
    _Check(ini.SetValue("Fuzz", "key", "value") && ini.Save());
    for (size_t i = 0; i < sections.size(); ++i)
    {
        tEntries after;
        _Check(ini.ForEachEntry(cPXString(sections[i]), _Collect, &after));
        if (cPXString(sections[i]).IsEqual(cPXString("Fuzz"), false))
            continue;
        _Check(after == before[i]);
    }
    _Check(ini.ReadString("Fuzz", "key", "").str() == "value");
    return 0;
}
