/*
 * Starts and ends the avatars' tools on the city view and holds the one shared reference to the
 * current avatar tool. Each start function makes a tool, sets it up and pushes it on the view only
 * when the set-up worked. A tool becomes the current one only after the view has taken it. The old
 * tool is ended before the new one is made, so a failed set-up leaves no current avatar tool.
 */
#include "advisors/avatars/tools/VYRMyPellTools.h"

#include "advisors/avatars/tools/cVYRMyPellGuideFilter.h"
#include "advisors/avatars/tools/cVYRMyPellGuideTool.h"
#include "advisors/avatars/tools/cVYRMyPellHomePickerTool.h"
#include "advisors/avatars/tools/cVYRMyPellJobPickerTool.h"
#include "advisors/avatars/tools/cVYRMyPellMoveInTool.h"
#include "advisors/cIVYRMyPell.h"
#include "advisors/cIVYRMyPellAgentSimulator.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRPylonOccupant.h"
#include "gameui/cIVYRView3DWin.h"
#include "util/cKWRefPtr.h"

namespace
{
constexpr Uint32 kMyPellToolMode = 2;

cKWRefPtr<cVYRViewInputControl>& _CurrentMyPellTool()
{
    // Made on the first call and empty until a tool is set; the getter, the setter and the end
    // function all work on this one holder.
    static cKWRefPtr<cVYRViewInputControl> tool;
    return tool;
}

// Pushes the set-up tool on the view; it becomes the avatar tool unless told otherwise.
// Without a view to take it, the tool lets go of what its set-up took.
void _InstallMyPellTool(cVYRViewInputControl* tool, bool becomesAvatarTool)
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    // The start functions answer for the set-up alone, so they still return true when the push
    // fails here.
    if (!view || !view->PushInputControl(tool, kMyPellToolMode))
    {
        tool->Shutdown();
        return;
    }
    if (becomesAvatarTool)
        VYRSetCurrentMyPellTool(tool);
}

template <typename tTool>
bool _StartMyPellPicker(cIVYRMyPell* avatar)
{
    VYREndCurrentMyPellTool();
    const cKWRefPtr<tTool> tool(new tTool());
    if (!tool->Setup(avatar))
        return false;
    _InstallMyPellTool(tool.get(), true);
    return true;
}
} // namespace

cVYRViewInputControl* VYRGetCurrentMyPellTool()
{
    return _CurrentMyPellTool().get();
}

void VYRSetCurrentMyPellTool(cVYRViewInputControl* tool)
{
    _CurrentMyPellTool() = tool;
}

void VYREndCurrentMyPellTool()
{
    cKWRefPtr<cVYRViewInputControl>& current = _CurrentMyPellTool();
    if (!current)
        return;
    // Held until the view is done with it.
    const cKWRefPtr<cVYRViewInputControl> tool = current;
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    // The pop names no control and acts on whichever one is current, so it is made only when that
    // is this tool.
    if (view && view->GetCurrentInputControl() == tool.get())
        view->PopInputControl(false);
    current.Reset();
}

bool VYRStartMyPellGuideTool(cIVYRMyPellSubject* avatar, bool becomesAvatarTool)
{
    if (becomesAvatarTool)
        VYREndCurrentMyPellTool();
    const cKWRefPtr<cVYRMyPellGuideTool> tool(new cVYRMyPellGuideTool(avatar));
    if (!tool->Init())
        return false;
    _InstallMyPellTool(tool.get(), becomesAvatarTool);
    return true;
}

bool VYRStartMyPellHomePicker(cIVYRMyPell* avatar)
{
    return _StartMyPellPicker<cVYRMyPellHomePickerTool>(avatar);
}

bool VYRStartMyPellJobPicker(cIVYRMyPell* avatar)
{
    return _StartMyPellPicker<cVYRMyPellJobPickerTool>(avatar);
}

bool VYRStartMyPellMoveInTool(cIVYRMyPell* avatar)
{
    return _StartMyPellPicker<cVYRMyPellMoveInTool>(avatar);
}
