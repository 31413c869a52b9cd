#pragma once

#include "util/PXTypes.h"

class cPXString;

// The last failure of a socket: the socket library's code and its portable index.
class cPXSocketError
{
public:
    cPXSocketError() = default;
    virtual ~cPXSocketError() = default;

    virtual void SetError(Uint32 code);
    virtual Uint32 GetIndex() const { return mIndex; }
    // "Winsock error <code> <text>".
    virtual void Format(cPXString& out) const;

    Uint32 GetCode() const { return mCode; }

private:
    Uint32 mIndex = 1;
    Uint32 mCode = 0;
};

// 1 and "(?]: Unknown error or no error" for a code the table does not hold.
Uint32 PXSocketErrorIndex(Uint32 code);
const char* PXSocketErrorText(Uint32 code);
