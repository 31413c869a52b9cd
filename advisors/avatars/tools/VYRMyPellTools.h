#pragma once

// The avatars' tools on the city view. The avatar tool is the one an avatar started last: one
// reference for the whole program, shared by every avatar, so that a new tool first removes
// the one before it.

class cIVYRMyPell;
class cIVYRMyPellSubject;
class cVYRViewInputControl;

// Without a reference; null when none is held.
cVYRViewInputControl* VYRGetCurrentMyPellTool();
// Holds the control instead of the one before, which is released.
void VYRSetCurrentMyPellTool(cVYRViewInputControl* tool);
// The view pops the avatar tool when it is the view's current control; it is let go of either
// way.
void VYREndCurrentMyPellTool();

// Each makes the tool and, once it is set up, pushes it on the city view with the avatar tools'
// mode; answers whether it was set up. Except a guide tool that is not to become the avatar tool
// (the one a debug request opens), each first ends the avatar tool and then becomes it.
bool VYRStartMyPellGuideTool(cIVYRMyPellSubject* avatar, bool becomesAvatarTool = true);
bool VYRStartMyPellHomePicker(cIVYRMyPell* avatar);
bool VYRStartMyPellJobPicker(cIVYRMyPell* avatar);
bool VYRStartMyPellMoveInTool(cIVYRMyPell* avatar);
