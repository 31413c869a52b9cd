#pragma once

#include "resdb/cKWPersistResourceBase.h"
#include "util/cPXString.h"

constexpr Uint32 kKWTextResourceType = 0x2026960b;
constexpr Uint32 kKWTextResourceFactoryCID = 0x00436eb4;

// A record read as one string that is at the same time a cached resource. Both faces count on
// the resource base's interlocked count, so the string's own count stays unused.
class cKWTextResource final : public cPXString, public cKWPersistResourceBase
{
public:
    cKWTextResource() = default;

    // The resource ids answer the resource face; every other id goes to the string.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

private:
    ~cKWTextResource() override = default;
};
