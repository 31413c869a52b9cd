#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWString;
class cIKWWin;
struct KWTickMessage;

constexpr Uint32 kKWWinTextTickerCID = 0xe32f0b31;
constexpr Uint32 kKWWinTextTickerIID = 0x032f0b3c;

// Message flags.
constexpr Uint32 kKWTickerUnderline = 0x1;

// Called with the message's id and the context given with it when the message is clicked.
using tKWTickerCallback = void (*)(Uint32 id, Uint32 context);

// The text ticker's own interface, in its slot order. Colours are display pixels.
class cIKWWinTextTicker : public cIKWUnknown
{
public:
    // Queues the message with the ticker's current font and answers its id, counting from 1; 0
    // and nothing queued while the ticker has no font. The ticker keeps its own reference to the
    // text.
    virtual Uint32 AddMessage(cIKWString* text, Uint32 textColor, Uint32 backColor, Uint32 flags,
                              const KWTickMessage* notification) = 0;
    virtual Uint32 AddMessageWithCallback(cIKWString* text, Uint32 textColor, Uint32 backColor,
                                          Uint32 flags, tKWTickerCallback callback,
                                          Uint32 context) = 0;
    // Only a message still waiting can be removed.
    virtual bool RemoveMessage(Uint32 id) = 0;
    virtual bool ClearMessages() = 0;
    virtual bool SetFont(cIKWFont* font) = 0;
    // Pixels per step and milliseconds between steps.
    virtual void SetSpeed(Uint32 pixels) = 0;
    virtual void SetFrequency(Uint32 milliseconds) = 0;
    virtual Uint32 GetSpeed() = 0;
    virtual Uint32 GetFrequency() = 0;
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
};
