#pragma once

#include "util/cIKWUnknown.h"

class cIKWMessageServer;

constexpr Uint32 kKWCanvasMessageSourceIID = 0x3ac7a210;

// Where the canvas sends its canvas, mouse and keyboard messages; listeners register there.
class cIKWCanvasMessageSource : public cIKWUnknown
{
public:
    // No reference added.
    virtual cIKWMessageServer* GetMessageServer() = 0;
};
