// Reads arbitrary bytes as the editors' configuration file and its category list, then shows
// every described property's default value as the editors would.
#include "editors/properties/PropertyValueText.h"
#include "editors/properties/VYRKeyTexts.h"
#include "editors/properties/VYRValueParsing.h"
#include "editors/properties/cVYRIngredConfig.h"
#include "util/cPXIniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Parses the input once as an INI file and hands that parse to both the configuration and the
// category reader; text the INI reader refuses ends the input early. A category with resource type
// 0, or a property with type 0 or more default values than kVYRMaxValueCount, aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    cPXIniFile file;
    if (!file.SetText(cPXString(text)))
        return 0;
    cVYRIngredConfig& config = VYRGetIngredConfig();
    config.Load(file);
    for (const sVYRExemplarCategory& category : VYRReadExemplarCategories(file))
        if (category.resourceType == 0)
            std::abort();
    for (const auto& [id, info] : config.GetProperties())
    {
        if (info.mType == 0 ||
            info.mDefaultValue.GetCount() > static_cast<Uint32>(kVYRMaxValueCount))
            std::abort();
        // The results of these lookups are ignored: each only has to return for whatever id and
        // default value the text produced.
        cPXString shown;
        PropertyValueText(id, info.mDefaultValue, shown);
        VYRPropertyIdText(id, shown);
        VYRPropertyHelpText(id, shown);
        VYRIsVariableListProperty(id);
        cVYRIngredConfig::tUint8Names names8;
        GetUint8ValueNames(id, names8);
        cVYRIngredConfig::tUint32Names names32;
        GetUint32ValueNames(id, names32);
    }
    return 0;
}
