#pragma once

class cIVYREffectInstance;
struct KWRect;

constexpr unsigned kVYREffectParameterCellRect = 12;

// Hands an effect its cell rectangle as parameter 12: x1, z1, x2, z2 as four floats. Callers
// pass the far edges already one beyond the last cell.
bool VYRSetEffectCellRect(cIVYREffectInstance* effect, const KWRect& cells);
