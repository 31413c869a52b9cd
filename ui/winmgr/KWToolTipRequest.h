#pragma once

#include "util/PXTypes.h"

class cIKWString;

// Tick-message types of the tooltip service. Show carries the address of a request and is sent,
// so the id is in the request on return; the hide types carry a tip id.
constexpr Uint32 kKWToolTipMsgShow = 0x22c010d0;
constexpr Uint32 kMsgTypeToolTipShow = kKWToolTipMsgShow;
constexpr Uint32 kMsgTypeToolTipUpdate = 0x22c010d1;
// The id of the tip to withdraw, or kKWToolTipCurrent for whichever is current.
constexpr Uint32 kMsgTypeToolTipHide = 0x22c010d2;
// Posted by the tooltip manager with the tip's id.
constexpr Uint32 kMsgTypeToolTipShown = 0x22c010d3;
constexpr Uint32 kMsgTypeToolTipHidden = 0x22c010d4;
// The current tip's id; the window takes the same word as the colour.
constexpr Uint32 kMsgTypeToolTipTextColor = 0x22c010d5;
constexpr Uint32 kMsgTypeToolTipBackColor = 0x22c010d6;
// Hides whatever is shown, whatever id it carries.
constexpr Uint32 kKWToolTipMsgHide = 0x22c010d8;
constexpr Uint32 kMsgTypeToolTipHideAll = kKWToolTipMsgHide;
constexpr Uint32 kMsgTypeToolTipTick = 0x533cca1e;

constexpr Uint32 kKWToolTipCurrent = 0xdeadbeef;

// Request flags.
constexpr Uint32 kKWToolTipNoDelay = 0x1;
constexpr Uint32 kKWToolTipNoTimeOut = 0x2;
// The rectangle is a single point: the anchor at the control's tip offsets.
constexpr Uint32 kKWToolTipAtPoint = 0x10000;
// Below the anchor, centred: the placement when the request names none.
constexpr Uint32 kKWToolTipBelowCentred = 0x8000000;
constexpr Uint32 kKWToolTipPlacementMask = 0xffff0000;

// What a control asks the tooltip to show. It lives on the sender's stack for the length of the
// send; the tooltip writes the id it gives the tip into tipID. The anchor is in the main
// window's coordinates; colours are 0x00RRGGBB.
struct KWToolTipRequest
{
    Uint32 version = 1;
    Uint32 flags = 0;
    const cIKWString* text = nullptr;
    Sint32 left = 0;
    Sint32 top = 0;
    Sint32 right = 0;
    Sint32 bottom = 0;
    Uint32 colors[3] = {0, 0xffffe0, 0};
    Uint32 tipID = 0;
};
