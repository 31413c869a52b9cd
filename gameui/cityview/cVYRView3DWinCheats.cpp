/*
 * Carries out the cheat codes that act on the city view, and opens or closes the animation
 * recorder window. DoCheatCode receives a code's id with the typed words and either sets a flag on
 * the view, changes the camera, a render setting or the occupant filter, or pushes a developer
 * tool as an input control. Flags set here are read elsewhere: mAnimationDebug, for one, must be
 * set before the view's pause and step animation commands have an effect.
 */
#include "city/cVYRRealisticOccupantFilter.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWSerializableObject.h"
#include "gameui/cVYRViewInputControl.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/screens/cVYRWinAnimationRecorder.h"
#include "gameui/tools/cVYRBuildingFootprintTestTool.h"
#include "gameui/tools/cVYRCellAutomatonTool.h"
#include "gameui/tools/cVYRPlopTool.h"
#include "render/camera/cVYRCameraControl.h"
#include "util/cPXCommandLine.h"

#include <cmath>
#include <cstdlib>

namespace
{

constexpr Uint32 kCheatDeveloperToolA = 0x6546c45d;
// The view finds its recorder among its children by this id.
constexpr Uint32 kView3DRecorderChildID = 0xa802b4eb;
constexpr Uint32 kCheatFreeZoom = 0xca7bc5b5;
constexpr Uint32 kCheatFilterSwitch2 = 0xaa7a2746;
constexpr Uint32 kCheatFilterSwitch1 = 0x6a7a276e;
constexpr Uint32 kCheatViewFlag = 0x8ab730ae;
constexpr Uint32 kCheatRenderSetting = 0x88f3d4bb;
constexpr Uint32 kCheatRenderSettingShort = 0x88f3d4bc;
constexpr Uint32 kCheatAnimationRecorder = 0x6976afa0;
constexpr Uint32 kCheatAnimationDebug = 0x4a972f37;
constexpr Uint32 kCheatUnlockAll = 0x4a82253e;
constexpr Uint32 kCheatPlopLots = 0x4ac096c6;
constexpr Uint32 kCheatPlopBuildings = 0x4ac096ca;
constexpr Uint32 kCheatTileOutlineTool = 0x8dab1879;

constexpr Float32 kCheatFreeZoomLowest = 0.9f;
constexpr Float32 kCheatFreeZoomHighest = 64.0f;

// The realistic filter that the view shows now, or null.
const cVYRRealisticOccupantFilter* _CheatRealisticFilter(cIVYROccupantFilter* filter)
{
    // The class id is checked before the cast, so a filter of another class, or one that cannot be
    // serialized, counts as no realistic filter.
    cKWRefPtr<cIKWSerializableObject> serial;
    if (!filter || !filter->QueryInterface(kKWSerializableObjectIID, serial.AsPPVoid()) ||
        !serial || serial->GetClassID() != kVYRRealisticOccupantFilterCID)
        return nullptr;
    return dynamic_cast<const cVYRRealisticOccupantFilter*>(filter);
}

} // namespace

bool cVYRView3DWin::_ShowAnimationWindow(bool show)
{
    // The child window itself is the state: looking it up by id means that showing twice keeps one
    // window, and hiding an absent one does nothing and still returns true.
    cIKWWin* shown = GetChildByID(kView3DRecorderChildID);
    if (!show)
    {
        if (shown)
            DestroyChild(shown);
        return true;
    }
    if (shown)
        return true;
    cKWRefPtr<cVYRWinAnimationRecorder> recorder(
        new cVYRWinAnimationRecorder(GetWinMgr(), GetWinMgrContext()));
    cPXString folder;
    if (cIVYRApp* app = VYRGetCachedApp())
        app->GetUserFolder(folder);
    folder.Append("RecordedAnimations/");
    recorder->SetOutputDirectory(folder, true);
    // Without this id the lookup above would not find the window on later calls, and each show
    // would add another.
    recorder->SetID(kView3DRecorderChildID);
    AddChild(recorder.get());
    return true;
}

bool cVYRView3DWin::DoCheatCode(Uint32 codeId, const cPXCommandLine& words)
{
    // Word 0 is the code itself, so a count of 2 means that one argument was typed.
    const Uint32 count = words.GetArgumentCount();
    switch (codeId)
    {
        case kCheatAnimationDebug:
            mAnimationDebug = true;
            return true;
        case kCheatUnlockAll:
            mUnlockAll = true;
            return true;
        case kCheatAnimationRecorder:
            return _ShowAnimationWindow(true);
        case kCheatViewFlag:
        {
            // On unless the first argument is "off" in any letter case; other words leave it on.
            mGroundProbeFlag = true;
            if (count >= 2)
            {
                cPXString argument(words.GetArgument(1));
                argument.MakeLower();
                if (argument.IsEqual("off"))
                    mGroundProbeFlag = false;
            }
            return true;
        }
        case kCheatFreeZoom:
        {
            if (count < 2)
                return false;
            // Text that is not a number parses as 0 and so becomes 0.9; 100 becomes 64, and 10
            // passes unchanged.
            Float32 zoom = std::strtof(words.GetArgument(1).ToChar(), nullptr);
            // "nan" passes both clamps below and would reach the camera.
            if (!std::isfinite(zoom))
                return false;
            if (zoom < kCheatFreeZoomLowest)
                zoom = kCheatFreeZoomLowest;
            else if (zoom > kCheatFreeZoomHighest)
                zoom = kCheatFreeZoomHighest;
            if (mCameraControl)
                mCameraControl->ApplyZoom(zoom);
            return true;
        }
        case kCheatRenderSetting:
        case kCheatRenderSettingShort:
            if (count < 2)
            {
                ReportText("Cheat code usage: mosaicflag <property name> [0|1] [true|false]");
                return false;
            }
            // The value is optional: with only a property name, an empty string is passed in its
            // place.
            SetRenderSetting(words.GetArgument(1), count >= 3 ? words.GetArgument(2) : cPXString());
            return true;
        case kCheatFilterSwitch1:
        case kCheatFilterSwitch2:
        {
            // A new filter is installed each time and the shown one is only read. When the shown
            // filter is not a realistic one, the new filter keeps its constructed defaults and
            // nothing is flipped.
            const cKWRefPtr<cVYRRealisticOccupantFilter> next(new cVYRRealisticOccupantFilter());
            if (const cVYRRealisticOccupantFilter* current =
                    _CheatRealisticFilter(mViewFilter.get()))
            {
                if (codeId == kCheatFilterSwitch1)
                {
                    next->keepLotBaseTextures = !current->keepLotBaseTextures;
                    next->keepGroup5001 = current->keepGroup5001;
                }
                else
                {
                    next->keepLotBaseTextures = current->keepLotBaseTextures;
                    next->keepGroup5001 = !current->keepGroup5001;
                    next->keepProps = current->keepProps;
                }
            }
            SetViewFilter(cKWRefPtr<cIVYROccupantFilter>(next.get()));
            return false;
        }
        case kCheatDeveloperToolA:
        {
            // The local reference holds the tool until PushInputControl has returned.
            const cKWRefPtr<cVYRViewInputControl> tool(new cVYRCellAutomatonTool());
            PushInputControl(tool.get(), 2);
            return true;
        }
        case kCheatPlopLots:
        case kCheatPlopBuildings:
        {
            // One tool class serves both codes; only the mode differs.
            const cKWRefPtr<cVYRViewInputControl> tool(new cVYRPlopTool(
                codeId == kCheatPlopLots ? cVYRPlopTool::kModeLot : cVYRPlopTool::kModeBuilding, 0,
                0, false));
            PushInputControl(tool.get(), 2);
            return true;
        }
        case kCheatTileOutlineTool:
        {
            const cKWRefPtr<cVYRViewInputControl> tool(new cVYRBuildingFootprintTestTool());
            PushInputControl(tool.get(), 2);
            return true;
        }
        default:
            return false;
    }
}
