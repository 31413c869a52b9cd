#pragma once

#include "framework/cIKWMessage.h"

constexpr Uint32 kCanvasMessageType = 0x1a10630a;
constexpr Uint32 kKWIIDCanvasMessage = 0xda1062fa;

// What a canvas message reports.
enum eKWCanvasCode : Sint32
{
    // The canvas service started and its window exists.
    kKWCanvasCodeStarted = 0,
    kKWCanvasCodeClosing = 1,
    kKWCanvasCodeActivated = 2,
    kKWCanvasCodeDeactivated = 3,
    kKWCanvasCodePaint = 4,
    // The player finished moving or sizing the window.
    kKWCanvasCodeSizeMoveDone = 5,
    // The window goes for a display change.
    kKWCanvasCodeSuspending = 6,
    // The window is back after a suspend.
    kKWCanvasCodeResumed = 7,
    kKWCanvasCodeWindowCreated = 8,
    kKWCanvasCodeWindowReleased = 9,
    // The player asked to close the window.
    kKWCanvasCodeCloseRequest = 10,
};

// A window event of the canvas. A new message has code -1.
class cIKWCanvasMessage : public cIKWMessage
{
public:
    virtual void SetCode(Uint32 code) = 0;
    virtual Uint32 GetCode() const = 0;
};
