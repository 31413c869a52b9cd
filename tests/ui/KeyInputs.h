#pragma once

// Key and character records for tables of typing played to editing controls.
#include "ui/window/KWWinMsg.h"
#include "util/PXTypes.h"

struct sKeyInput
{
    Uint32 type;
    Uint32 word;
    Uint32 flags;
};

inline sKeyInput Key(Uint32 key, Uint32 flags = 0)
{
    return {kKWWinMsgKeyDown, key, flags};
}

inline sKeyInput Char(Uint8 ch)
{
    return {kKWWinMsgChar, ch, 0};
}
