#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cPXString;
class cKWPersistResourceKey;

constexpr Uint32 kVYRTokenExpanderIID = 0x8a2c3240;

// Produces the text of one token; false when the handler does not know it.
using VYRTokenHandler = bool (*)(const cIKWString& token, cPXString& out, void* context);

// Texts name values between two number signs ("#City#"); the expander replaces each such token by
// its current value. A name is looked up in the fixed variables, then the named token handlers,
// then every resolver in turn. Two number signs in a row stand for one literal number sign.
class cIVYRTokenExpander : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Added or replaced.
    virtual void SetVariable(const cIKWString& name, const cIKWString& value) = 0;
    virtual void RegisterToken(const cIKWString& name, VYRTokenHandler handler, void* context) = 0;
    // Adds the resolver with its context, or removes that pair again. Resolvers are asked for any
    // name that neither the variables nor the named handlers know.
    virtual bool SetResolver(VYRTokenHandler resolver, void* context, bool add) = 0;
    // Expands the text resource of the key; false when it does not load.
    virtual bool ExpandResource(const cKWPersistResourceKey& key, cIKWString& out) = 0;
    virtual bool ExpandText(const cIKWString& in, cIKWString& out) = 0;
    // While set, every substituted value is HTML-escaped.
    virtual void SetEscapeHTML(bool on) = 0;
    virtual bool GetEscapeHTML() const = 0;

protected:
    ~cIVYRTokenExpander() override = default;

public:
    // In and out may be the same string. False when any token stayed unresolved; such a token is
    // replaced by its bare name.
    virtual bool Expand(const cIKWString& in, cIKWString& out) = 0;
    // The value of one name; false, with out = the name, when nothing knows it.
    virtual bool Resolve(const cIKWString& name, cIKWString& out) = 0;
};

// The program's token expander, which the application installs while it holds one; code below
// the application (the text resources) reaches it here. Without a reference.
inline cIVYRTokenExpander*& VYRTokenExpanderSlot()
{
    static cIVYRTokenExpander* expander = nullptr;
    return expander;
}

inline cIVYRTokenExpander* VYRGetTokenExpander()
{
    return VYRTokenExpanderSlot();
}

inline void VYRSetTokenExpander(cIVYRTokenExpander* expander)
{
    VYRTokenExpanderSlot() = expander;
}
