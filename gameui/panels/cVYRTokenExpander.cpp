/*
 * Replaces tokens written as #name# in a text by their values. Expand cuts the text at the number
 * signs and hands each name to Resolve, which asks the variables, the handlers and then the
 * resolvers. The city tokens build on this by registering one shared handler under five names; it
 * reads the city, its simulators or the current region at the moment of expansion, so nothing has
 * to be updated when they change.
 */
#include "gameui/panels/cVYRTokenExpander.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "region/cIVYRRegion.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "util/cIKWLanguage.h"
#include "util/cKWRefPtr.h"

#include <cstring>

namespace
{
constexpr char kTokenMark = '#';
// Stands for a literal number sign while the tokens are scanned.
constexpr char kTokenLiteralMark = '\0';

// Copies by the stated length, so zero bytes inside the text survive; a null pointer gives an
// empty string.
std::string TokenBytes(const cIKWString& text)
{
    const char* bytes = text.ToChar();
    return bytes ? std::string(bytes, text.Strlen()) : std::string();
}

// The result is empty both for a null subsystem and for one without the interface, so callers need
// a single test.
template <typename T>
cKWRefPtr<T> TokenSubsystem(cIVYRCitySubsystem* subsystem, Uint32 iid)
{
    cKWRefPtr<T> out;
    if (subsystem)
        subsystem->QueryInterface(iid, out.AsPPVoid());
    return out;
}

// Formats by the current language's settings and falls back to plain digits, so it always has an
// answer.
bool TokenInteger(Sint64 value, cPXString& out)
{
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    cIKWLanguage* language =
        languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
    if (!language || !language->FormatInteger(value, out))
        out.Sprintf("%lld", static_cast<long long>(value));
    return true;
}
} // namespace

cVYRTokenExpander::~cVYRTokenExpander()
{
    mResolvers.clear();
    mHandlers.clear();
    mVariables.clear();
}

bool cVYRTokenExpander::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRTokenExpanderIID)
        return false;
    *out = static_cast<cIVYRTokenExpander*>(this);
    AddRef();
    return true;
}

Uint32 cVYRTokenExpander::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

void cVYRTokenExpander::SetVariable(const cIKWString& name, const cIKWString& value)
{
    mVariables[TokenBytes(name)] = TokenBytes(value);
}

void cVYRTokenExpander::RegisterToken(const cIKWString& name, VYRTokenHandler handler,
                                      void* context)
{
    mHandlers[TokenBytes(name)] = sHandler{handler, context};
}

// The key is the pair of function and context: adding the same pair again leaves one entry, while
// the same function with another context is a second resolver. Removing an unknown pair also
// answers true.
bool cVYRTokenExpander::SetResolver(VYRTokenHandler resolver, void* context, bool add)
{
    const tResolverKey key{reinterpret_cast<std::uintptr_t>(resolver),
                           reinterpret_cast<std::uintptr_t>(context)};
    if (add)
        mResolvers[key] = sHandler{resolver, context};
    else
        mResolvers.erase(key);
    return true;
}

// False has two meanings here: the text was not found and out is untouched, or it was found but
// held a token that nobody could resolve.
bool cVYRTokenExpander::ExpandResource(const cKWPersistResourceKey& key, cIKWString& out)
{
    cPXString text;
    if (!VYRFindLocalizedText(key, text))
        return false;
    return Expand(text, out);
}

// With City set to Foo, "##1 in #City#" becomes "#1 in Foo". False means that at least one token
// was not resolved; out is written all the same. Values go straight into the result and are not
// scanned again, so a number sign in a value starts no token.
bool cVYRTokenExpander::Expand(const cIKWString& in, cIKWString& out)
{
    // Working on a copy allows in and out to be the same object.
    std::string s = TokenBytes(in);
    if (s.find(kTokenMark) == std::string::npos)
    {
        if (&in != &out)
            out.Assign(in);
        return true;
    }
    // Pairs must go before the scan, or they would be read as a token with an empty name. They are
    // taken from the left, so "###" becomes a literal sign followed by one mark that can open a
    // token.
    for (size_t pair = s.find("##"); pair != std::string::npos; pair = s.find("##"))
        s.replace(pair, 2, 1, kTokenLiteralMark);

    std::string result;
    bool resolved = true;
    size_t at = 0;
    while (at < s.size())
    {
        const size_t open = s.find(kTokenMark, at);
        if (open == std::string::npos)
            break;
        result.append(s, at, open - at);
        const size_t close = s.find(kTokenMark, open + 1);
        if (close == std::string::npos)
        {
            // A lone number sign stays, with everything after it.
            at = open;
            break;
        }
        // In "#City#" open is 0 and close is 5, so the four characters from 1 on are the name.
        const cPXString name(s.substr(open + 1, close - open - 1));
        cPXString value;
        // Resolve fills value even when it fails, so an unknown "#Foo#" leaves "Foo" in the text.
        if (!Resolve(name, value))
            resolved = false;
        result.append(TokenBytes(value));
        at = close + 1;
    }
    // Here at stands on a lone number sign or just behind the last token; either way the rest is
    // copied unchanged.
    if (at < s.size())
        result.append(s, at, std::string::npos);
    for (char& c : result)
        if (c == kTokenLiteralMark)
            c = kTokenMark;
    out.FromChar(result.data(), static_cast<Uint32>(result.size()));
    return resolved;
}

// The first source that answers wins, and a handler that answers false passes the name on to the
// resolvers. If nobody answers, out receives the name itself and the result is false. Variable and
// handler names are compared byte by byte, so case matters.
bool cVYRTokenExpander::Resolve(const cIKWString& name, cIKWString& out)
{
    const std::string key = TokenBytes(name);
    bool found = false;
    if (const auto variable = mVariables.find(key); variable != mVariables.end())
    {
        out.FromChar(variable->second.data(), static_cast<Uint32>(variable->second.size()));
        found = true;
    }
    if (!found)
        if (const auto handler = mHandlers.find(key);
            handler != mHandlers.end() && handler->second.function)
        {
            // The handler writes to a local string, so what it leaves there on failure never
            // reaches out.
            cPXString value;
            if (handler->second.function(name, value, handler->second.context))
            {
                out.Assign(value);
                found = true;
            }
        }
    if (!found)
    {
        // A resolver may take itself out, or add another, while it is asked.
        const auto resolvers = mResolvers;
        for (const auto& [order, resolver] : resolvers)
        {
            cPXString value;
            if (resolver.function && resolver.function(name, value, resolver.context))
            {
                out.Assign(value);
                found = true;
                break;
            }
        }
    }
    if (!found)
        out.FromChar(key.data(), static_cast<Uint32>(key.size()));
    // Covers the values and also a name that stands in for a missing value, but not the text
    // around the tokens, which Expand copies as it is.
    if (mbEscapeHTML)
        EscapeHTML(out);
    return found;
}

// Reads the old bytes once and builds a new string, so the ampersands it adds are not escaped
// again. A second call on the same text would escape them.
void cVYRTokenExpander::EscapeHTML(cIKWString& text)
{
    const char* bytes = text.ToChar();
    const size_t length = bytes ? std::strlen(bytes) : 0;
    std::string escaped;
    escaped.reserve(length);
    for (size_t i = 0; i < length; ++i)
        switch (bytes[i])
        {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += bytes[i];
        }
    text.FromChar(escaped.data(), static_cast<Uint32>(escaped.size()));
}

// ---- The city's tokens

cVYRCityInfoTokens::cVYRCityInfoTokens()
    : mCity("City"), mMayor("Mayor"), mYear("Year"), mPopulation("Population"), mRegion("Region")
{
}

// Until this has run, the five names are unknown to Resolve unless something else supplies them.
// The object passes itself as context without a reference; the map holding that pointer is its own
// member and goes with it.
bool cVYRCityInfoTokens::Init()
{
    for (const cPXString* name : {&mCity, &mMayor, &mYear, &mPopulation, &mRegion})
        RegisterToken(*name, &cVYRCityInfoTokens::_CityToken, this);
    return true;
}

// Static so that it can serve as a plain handler function; the object comes in through context. It
// answers false when the source of a value is absent, for example with no city open, and Resolve
// then goes on to the resolvers.
bool cVYRCityInfoTokens::_CityToken(const cIKWString& token, cPXString& out, void* context)
{
    const auto* self = static_cast<const cVYRCityInfoTokens*>(context);
    if (!self)
        return false;
    cIVYRCity* city = VYRGetCity();
    if (token.IsEqual(self->mCity, true) || token.IsEqual(self->mMayor, true))
    {
        if (!city)
            return false;
        token.IsEqual(self->mCity, true) ? city->GetCityName(out) : city->GetMayorName(out);
        return true;
    }
    if (token.IsEqual(self->mYear, true))
    {
        const auto simulator =
            TokenSubsystem<cIVYRSimulator>(city ? city->GetSimulator() : nullptr, kVYRSimulatorIID);
        if (!simulator)
            return false;
        Uint32 year = 0;
        simulator->GetDateParts(&year, nullptr, nullptr, nullptr, nullptr);
        // The locale's integers group the thousands, which no year is written with.
        out.Sprintf("%u", year);
        return true;
    }
    if (token.IsEqual(self->mPopulation, true))
    {
        const auto residential = TokenSubsystem<cIVYRResidentialSimulator>(
            city ? city->GetResidentialSimulator() : nullptr, kVYRResidentialSimulatorIID);
        if (!residential)
            return false;
        // Unlike the year, this number is formatted by the language's rules.
        return TokenInteger(residential->GetTotalPopulation(), out);
    }
    if (token.IsEqual(self->mRegion, true))
    {
        // The region comes from the application and not from the city, so this token also works
        // while no city is open.
        const cIVYRApp* app = VYRGetCachedApp();
        cIVYRRegion* region = app ? app->GetCurrentRegion() : nullptr;
        if (!region)
            return false;
        out = region->GetName();
        return true;
    }
    return false;
}
