// Reads arbitrary bytes as each of the short texts that data files and typed codes give the game:
// the power-line tool's pole kinds (the rules text's section "PowerPoles"), a localized text
// reference ("text@" and a number in one of its forms) and the budget's funds code with its
// words. Whatever cannot be used must only be skipped.
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "networks/power/cVYRPowerLineNetworkTool.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/budget/cVYRBudgetSimulator.h"
#include "util/cPXIniFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

constexpr Uint32 kFundsCode = 0x745e0ca8;

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

void _ReadPoleKinds(const std::string& text)
{
    cVYRPowerLineNetworkTool::ResetPoleKinds();
    cPXIniFile rules;
    rules.SetText(cPXString(text));
    cVYRPowerLineNetworkTool::ReadPoleKinds(rules);
    // Every mask names a place of the table.
    for (Uint32 mask = 0; mask < 2 * cVYRPowerLineNetworkTool::kPoleKinds; ++mask)
        _Check(cVYRPowerLineNetworkTool::GetPoleKind(mask) ==
               cVYRPowerLineNetworkTool::GetPoleKind(mask % cVYRPowerLineNetworkTool::kPoleKinds));
    cVYRPowerLineNetworkTool::ResetPoleKinds();
}

void _ReadTextReference(const std::string& text)
{
    cVYRLocalizedString reference;
    reference = "kept";
    reference.SetKeyFromText(text.c_str());
    cKWPersistResourceKey key;
    reference.GetKey(key);
    _Check(reference.str() == "kept");
    // The canonical form of the key it found reads back to the same key.
    char canonical[32];
    std::snprintf(canonical, sizeof canonical, "text@0x%08x", key.instance);
    cVYRLocalizedString again;
    again.SetKeyFromText(canonical);
    cKWPersistResourceKey back;
    again.GetKey(back);
    _Check(back == key);
}

void _TypeFundsCode(const std::string& text)
{
    cKWRefPtr<cVYRBudgetSimulator> budget(new cVYRBudgetSimulator());
    const Sint64 before = budget->GetTotalFunds();
    const cPXString typed(text);
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageCheatCode);
    message->SetData1(kFundsCode);
    message->SetDataPointer(2, static_cast<const cIKWString*>(&typed));
    // A code without its amount leaves the funds as they were.
    if (!budget->DoMessage(message))
        _Check(budget->GetTotalFunds() == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    _ReadPoleKinds(text);
    // The reference and the typed code are zero-terminated texts.
    const std::string line = text.substr(0, text.find('\0'));
    _ReadTextReference(line);
    _TypeFundsCode(line);
    return 0;
}
