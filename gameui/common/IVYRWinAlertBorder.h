#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class KWWin;

constexpr Uint32 kVYRWinAlertBorderIID = 0xca5d3290;
constexpr Uint32 kVYRWinAlertBorderClassID = 0xca5d3294;
// The alert border's window among the city view's children.
constexpr Uint32 kVYRWinAlertBorderWindowID = 0x6a5e44b6;

// A frame drawn along the window's edges from a picture of 3 x 3 tiles, or nothing.
class IVYRWinAlertBorder : public cIKWUnknown
{
public:
    // No reference added.
    virtual KWWin* GetWindow() = 0;
    // Null draws nothing; the window is drawn again in every case.
    virtual void SetBorderImage(cIKWBitmap* image) = 0;
};
