// Reads arbitrary bytes as the family names file of the lot editors; every stored name is a
// trimmed, non-empty text.
#include "editors/lots/VYRFamilyNames.h"
#include "util/cPXIniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    cPXIniFile file;
    if (!file.SetText(cPXString(text)))
        return 0;
    PropFamilyNames.clear();
    BuildingFamilyNames.clear();
    FloraFamilyNames.clear();
    ReadFamilyNames(file);
    for (const tVYRFamilyNameTable* table :
         {&PropFamilyNames, &BuildingFamilyNames, &FloraFamilyNames})
        for (const auto& [id, name] : *table)
        {
            const char* chars = name.c_str();
            const size_t length = name.Strlen();
            if (length == 0 || chars[0] == ' ' || chars[0] == '\t' || chars[length - 1] == ' ' ||
                chars[length - 1] == '\t')
                std::abort();
        }
    return 0;
}
