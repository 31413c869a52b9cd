#pragma once

#include "util/cIKWUnknown.h"
#include "util/cPXString.h"

class cPXURL;

constexpr Uint32 kKWWWWProtocolHandlerIID = 0xc49b192c;

// Serves the URLs of a scheme of its own for the WWW system, which asks its handlers before it
// looks at the scheme.
class cIKWWWWProtocolHandler : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool CanHandle(const cPXURL& url) = 0;
    // Fills the document's bytes; false when it cannot be read.
    virtual bool Load(const cPXURL& url, cPXString& data) = 0;
};
