#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWString;
class cIKWWin;
struct KWTickMessage;

constexpr Uint32 kKWWinTextTickerCID = 0xe32f0b31;
constexpr Uint32 kKWWinTextTickerIID = 0x032f0b3c;

// The text ticker's own interface. Declared with the operations called so far, in its slot
// order; the control itself comes with the controls.
class cIKWWinTextTicker : public cIKWUnknown
{
public:
    // Queues the message with the ticker's current font and answers its id, counting from 1; 0
    // and nothing queued while the ticker has no font. The ticker keeps its own reference to the
    // text.
    virtual Uint32 AddMessage(cIKWString* text, Uint32 textColor, Uint32 backColor, Uint32 flags,
                              const KWTickMessage* notification) = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    // Pixels per step and milliseconds between steps.
    virtual void SetSpeed(Uint32 pixels) = 0;
    virtual void SetFrequency(Uint32 milliseconds) = 0;
    virtual Uint32 GetSpeed() = 0;
    virtual Uint32 GetFrequency() = 0;
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
};
