#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWString;

// Called for each definition of a scheme with its host and path.
using KWLocationCallback = void (*)(const cIKWString& host, const cIKWString& path, void* context);

// Location definitions, each a scheme, a host and a path, written
// scheme + "://" + host + "/" + path. Several definitions may share a scheme; they are kept in
// the order added. Schemes and hosts compare exactly, letter case included.
class cIKWLocationRegistry : public cIKWUnknown
{
public:
    static constexpr Uint32 kSysServiceID = kKWLocationRegistrySysServiceID;

    // Splits the text at the first "://" and the rest at the first "/"; the path is what follows
    // up to the next "/". False when the text has no "://" or an empty scheme.
    virtual bool AddLocation(const cIKWString& text) = 0;
    // False when the scheme had no definition.
    virtual bool RemoveLocations(const cIKWString& scheme) = 0;
    // The path of the first definition of the scheme with exactly that host.
    virtual bool LookupLocation(const cIKWString& scheme, const cIKWString& host,
                                cIKWString& path) const = 0;
    // The text of a definition; false without a scheme.
    virtual bool ComposeLocation(const cIKWString& scheme, const cIKWString& host,
                                 const cIKWString& path, cIKWString& out) const = 0;
    // Calls the callback for every definition of the scheme, in the order added; false only
    // when the callback or the context is null.
    virtual bool ForEachLocation(const cIKWString& scheme, KWLocationCallback callback,
                                 void* context) const = 0;
};
