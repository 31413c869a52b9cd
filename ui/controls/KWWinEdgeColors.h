#pragma once

#include "util/PXTypes.h"

class cIKW2DDrawContext;
class KWWin;
struct KWRect;

// Four edge colours of a control (left, top, right, bottom) kept as 0xFFRRGGBB words and given
// in and out as the window's display colours.
void KWWinStoreEdgeColors(KWWin& window, Uint32 (&edges)[4], Uint32 left, Uint32 top,
                          Uint32 right, Uint32 bottom);
void KWWinReadEdgeColors(KWWin& window, const Uint32 (&edges)[4], Uint32& left, Uint32& top,
                         Uint32& right, Uint32& bottom);

// One-pixel lines just inside rect in the edge colours, the bottom one drawn last.
void KWWinDrawEdges(cIKW2DDrawContext* context, const KWRect& rect, const Uint32 (&edges)[4]);
