#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupReader;

constexpr Uint32 kKWMarkupElementHandlerIID = 0x1a2bdeba;

// A whole tag with its attributes. The reader ignores the answer.
class cIKWMarkupElementHandler : public cIKWUnknown
{
public:
    virtual bool Element(cIKWMarkupReader* reader, Uint32 elementId,
                         const KWWinAttrList& attributes) = 0;
};
