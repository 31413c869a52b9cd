#pragma once

#include "util/cIKWUnknown.h"

class cIKWMarkupReader;
class cIKWString;

constexpr Uint32 kKWMarkupDocumentHandlerIID = 0x1a2bdeb8;

// The start and end of a parse and the text between tags. The reader ignores every answer.
class cIKWMarkupDocumentHandler : public cIKWUnknown
{
public:
    virtual bool StartDocument(cIKWMarkupReader* reader) = 0;
    // ok is false after a syntax error.
    virtual bool EndDocument(cIKWMarkupReader* reader, bool ok) = 0;
    virtual bool Characters(cIKWMarkupReader* reader, const cIKWString& text) = 0;
};
