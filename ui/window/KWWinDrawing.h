#pragma once

class cIKW2DDrawContext;
class cIKWBitmap;
struct KWRect;

// Draws the part of the image made of three by three cells the size of cornerCell, from
// cornerCell's corner, over dest: the corner cells unscaled in dest's corners, the edge cells
// repeated along the edges and, with fillCentre, the centre cell repeated over the middle.
// Nothing for an empty cell.
void KWDrawImageNineGrid(cIKW2DDrawContext* context, cIKWBitmap* image, const KWRect* cornerCell,
                         const KWRect* dest, bool fillCentre);
