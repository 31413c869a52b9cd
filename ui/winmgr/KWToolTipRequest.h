#pragma once

#include "util/PXTypes.h"

class cIKWString;

// Tick-message types of the tooltip service: show carries the address of a request, hide the id
// of the tip to withdraw.
constexpr Uint32 kKWToolTipMsgShow = 0x22c010d0;
constexpr Uint32 kKWToolTipMsgHide = 0x22c010d8;

// Request flags.
constexpr Uint32 kKWToolTipNoDelay = 0x1;
constexpr Uint32 kKWToolTipNoTimeOut = 0x2;
// The rectangle is a single point: the anchor at the control's tip offsets.
constexpr Uint32 kKWToolTipAtPoint = 0x10000;

// What a control asks the tooltip to show. It lives on the sender's stack for the length of the
// send; the tooltip writes the id it gives the tip into tipID.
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
