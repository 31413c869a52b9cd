// Reads arbitrary bytes as a content pack's text: the features it switches must not depend on
// how often the pack is applied, and a pack applied over its own result changes nothing.
#include "render/features/cVYRFeatureRegistry.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    cPXIniFile pack;
    if (!pack.SetText(cPXString(text.c_str())))
        return 0;
    std::set<Uint32> once;
    VYRApplyFeaturePack(pack, once);
    std::set<Uint32> twice = once;
    VYRApplyFeaturePack(pack, twice);
    if (once != twice)
        std::abort();
    return 0;
}
