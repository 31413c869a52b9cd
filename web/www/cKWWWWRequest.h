#pragma once

#include "framework/cIKWMessageTarget.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

// Request kinds.
constexpr Uint32 kKWWWWRequestLocal = 0;
constexpr Uint32 kKWWWWRequestHttp = 1;
constexpr Uint32 kKWWWWRequestFtp = 3;

// One request of the WWW system. The lists hold copies and the requester is handed a copy that
// lives during its message only; the copy's reference on the target keeps it alive while the
// request is pending.
struct cKWWWWRequest
{
    Uint32 id = 0;
    Uint32 kind = kKWWWWRequestLocal;
    cPXString url;
    Uint32 status = 0;
    Uint32 startTime = 0;
    Uint32 percent = 0;
    Sint32 mode = 0;
    bool isFile = false;
    // The document's bytes, or the path of the file that holds them.
    cPXString data;
    Uint32 transferHandle = 0;
    // The client's transaction or job, while its done report is delivered; not referenced.
    void* transfer = nullptr;
    // The client that runs the transfer; not referenced.
    void* client = nullptr;
    cKWRefPtr<cIKWMessageTarget> target;
    Uint32 callerData = 0;
};
