#pragma once

class cVYROccupantTransform;
struct cVYRModelTransform;

// An occupant's placement handed to the renderer and taken back: the parts and their flags are
// copied and the receiving record's serial advances, so that the renderer sees the change.
void VYRCopyTransformToDrawable(const cVYROccupantTransform& from, cVYRModelTransform& to);
void VYRCopyTransformFromDrawable(const cVYRModelTransform& from, cVYROccupantTransform& to);
