#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWWin;
struct KWRect;

constexpr Uint32 kKWWinBMPCID = 0x82fe68c4;
constexpr Uint32 kKWWinBMPIID = 0xc12cea13;

// Bitmap flags.
constexpr Uint32 kKWWinBMPFlagNotify = 0x1;
constexpr Uint32 kKWWinBMPFlagTransparentBackground = 0x2;
constexpr Uint32 kKWWinBMPFlagMouseTransparent = 0x4;
constexpr Uint32 kKWWinBMPFlagEdgeImage = 0x8;
constexpr Uint32 kKWWinBMPFlagImageRect = 0x10;
// As kKWWinBMPFlagImageRect, drawn moved by the image rect's corner.
constexpr Uint32 kKWWinBMPFlagImageRectPlaced = 0x20;

// Sent to the notify target with x, y in window coordinates and the window id.
constexpr Uint32 kKWMsgBitmapMouseDown = 0x68915615;
constexpr Uint32 kKWMsgBitmapMouseUp = 0x28916985;
constexpr Uint32 kKWMsgBitmapMouseMove = 0xc89155e3;

// The picture window's own interface, in its slot order.
class cIKWWinBMP : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // Kept with a reference; the image rect becomes the window's size within the image.
    virtual void SetImage(cIKWBitmap* image) = 0;
    // The image in the asked interface; false without one.
    virtual bool GetImage(Uint32 iid, void** out) = 0;
    // Kept for the owner; the bitmap's own drawing does not use it.
    virtual void SetAlpha(bool enabled, float alpha) = 0;
    virtual void GetAlpha(bool& enabled, float& alpha) = 0;
    // Limited to the image when there is one.
    virtual void SetImageRect(const KWRect& rect) = 0;
    virtual void GetImageRect(KWRect& out) = 0;
    // True when any bit of the mask is set.
    virtual bool GetFlag(Uint32 mask) = 0;
    virtual void SetFlag(Uint32 mask, bool on) = 0;
};
