#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kSndXMLHandlerIID = 0x4b6b9c9b;
constexpr Uint32 kSndXMLReaderClassID = 0x6b6b01d1;
constexpr Uint32 kSndXMLReaderIID = 0x6b6b01cd;

// What an XML reader tells as it walks a document, in document order. A false answer stops the
// parse, which then fails. The reserved slots answer false.
class cISndXMLHandler : public cIKWUnknown
{
public:
    // attributes holds name and value pairs and ends with a null name; count is the number of
    // strings before it.
    virtual bool StartElement(const char* name, const char** attributes, Uint32 count,
                              Uint32 reserved) = 0;
    virtual bool EndElement(const char* name) = 0;
    virtual bool CharacterData(const char* text, Uint32 length) = 0;
    virtual bool Reserved1() = 0;
    virtual bool Reserved2() = 0;
    virtual bool Reserved3() = 0;
    virtual bool Reserved4() = 0;
    virtual bool Reserved5() = 0;
    virtual bool Reserved6() = 0;
};

// A reader of whole XML documents. The reserved slots answer false.
class cISndXMLReader : public cIKWUnknown
{
public:
    // The whole document, or its last piece when last is true; false when it is not well formed
    // or a handler call answers false.
    virtual bool Parse(const char* buffer, Uint32 length, bool last) = 0;
    virtual bool Reserved1() = 0;
    virtual bool Reserved2() = 0;
    virtual bool Reserved3() = 0;
    virtual bool Reserved4() = 0;
    // The handler is held without a reference while the reader lives.
    virtual bool SetHandler(cISndXMLHandler* handler) = 0;
};
