#pragma once

#include "util/cIKWUnknown.h"

class cIKWMarkupReader;
class cKWVariant;

constexpr Uint32 kKWMarkupTagHandlerIID = 0x1a2bdeb9;

// The pieces of a tag as they are read. The reader ignores every answer.
class cIKWMarkupTagHandler : public cIKWUnknown
{
public:
    virtual bool StartTag(cIKWMarkupReader* reader, Uint32 elementId) = 0;
    // Every attribute word of the tag has been looked up.
    virtual bool EndStartTag(cIKWMarkupReader* reader, Uint32 elementId) = 0;
    // The value is null for a name without a value.
    virtual bool Attribute(cIKWMarkupReader* reader, Uint32 attributeId, cKWVariant* value) = 0;
};
