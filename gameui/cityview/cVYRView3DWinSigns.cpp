/*
 * Carries out the city view's sign and label commands. Three of them push a newly made tool onto
 * the view's input controls, and the fourth toggles the visibility of signs through the prop
 * developer; the result tells the caller whether the id was one of these.
 */
#include "city/VYRCityGlobals.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/tools/cVYRDemolishSignsTool.h"
#include "gameui/tools/cVYRLabelTool.h"
#include "gameui/tools/cVYRSignTool.h"
#include "simulation/cIVYRPropDeveloper.h"

namespace
{

constexpr Uint32 kView3DSignTool = 0x0b980581;
constexpr Uint32 kView3DLabelTool = 0x0b980587;
constexpr Uint32 kView3DToggleSignsAndLabels = 0x6b98058a;
constexpr Uint32 kView3DDemolishSignsAndLabels = 0xabcdee11;

} // namespace

bool cVYRView3DWin::_DoSignCommand(Uint32 id)
{
    switch (id)
    {
        case kView3DSignTool:
        case kView3DLabelTool:
        case kView3DDemolishSignsAndLabels:
        {
            cKWRefPtr<cVYRViewInputControl> tool;
            if (id == kView3DSignTool)
                tool = new cVYRSignTool();
            else if (id == kView3DLabelTool)
                tool = new cVYRLabelTool();
            else
                tool = new cVYRDemolishSignsTool();
            // The local reference holds the new tool through the push and is released on return.
            PushInputControl(tool.get(), 2);
            return true;
        }
        case kView3DToggleSignsAndLabels:
        {
            auto* developer =
                VYRGetCachedCitySubsystemAs<cIVYRPropDeveloper>(kVYRSubsystemPropDeveloper);
            // Hiding the signs ends the tools that work on them.
            const Uint32 current = VYRCurrentInputControlId(this);
            // Asked before the toggle, visible means the signs are about to be hidden; after it
            // the answer would be the reverse.
            if (VYRAreSignsVisible() && (current == kVYRSignToolID || current == kVYRLabelToolID ||
                                         current == kVYRDemolishSignsToolID))
                PopAllInputControls(false);
            if (developer)
                developer->ToggleSignsVisible();
            // The command counts as handled even when there is no developer to toggle.
            return true;
        }
        default:
            return false;
    }
}
