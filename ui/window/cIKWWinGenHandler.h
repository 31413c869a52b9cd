#pragma once

#include "util/cIKWUnknown.h"

#include <cstdint>

class cIKWWinGen;
struct KWWinMsg;

constexpr Uint32 kKWWinGenHandlerIID = 0x22e85d8e;

// Sent to the handler when the generic window initialises; the window's Init fails unless the
// handler takes it.
constexpr Uint32 kKWWinGenMsgInit = 0xa2bf8ad0;

// The message handler through which game code gives a generic window its behaviour. The window
// offers each message to HandleMsg and, when that does not take it, to HandleMsgFields; either
// answering true takes it.
class cIKWWinGenHandler : public cIKWUnknown
{
public:
    virtual bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) = 0;
    virtual bool HandleMsgFields(cIKWWinGen* window, Uint32 type, std::uintptr_t word1,
                                 std::uintptr_t word2, std::uintptr_t word3) = 0;
};
