#pragma once

#include "gameui/cIVYRTokenExpander.h"
#include "util/cPXString.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// The token expander: fixed variables, named token handlers and resolvers, tried in that order.
class cVYRTokenExpander : public cIVYRTokenExpander
{
public:
    cVYRTokenExpander() = default;
    cVYRTokenExpander(const cVYRTokenExpander&) = delete;
    cVYRTokenExpander& operator=(const cVYRTokenExpander&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void SetVariable(const cIKWString& name, const cIKWString& value) override;
    void RegisterToken(const cIKWString& name, VYRTokenHandler handler, void* context) override;
    bool SetResolver(VYRTokenHandler resolver, void* context, bool add) override;
    bool ExpandResource(const cKWPersistResourceKey& key, cIKWString& out) override;
    bool ExpandText(const cIKWString& in, cIKWString& out) override { return Expand(in, out); }
    void SetEscapeHTML(bool on) override { mbEscapeHTML = on; }
    bool GetEscapeHTML() const override { return mbEscapeHTML; }

protected:
    ~cVYRTokenExpander() override;

public:
    bool Expand(const cIKWString& in, cIKWString& out) override;
    bool Resolve(const cIKWString& name, cIKWString& out) override;

    // Escapes &, <, > and the double quote of the text, in place; the text ends at its first
    // zero byte.
    static void EscapeHTML(cIKWString& text);

private:
    struct sHandler
    {
        VYRTokenHandler function = nullptr;
        void* context = nullptr;
    };
    // Ordered by the function's address, then the context's.
    using tResolverKey = std::pair<std::uintptr_t, std::uintptr_t>;

    Uint32 mRefCount = 0;
    std::map<std::string, std::string> mVariables;
    std::map<std::string, sHandler> mHandlers;
    std::map<tResolverKey, sHandler> mResolvers;
    bool mbEscapeHTML = false;
};

// The application's token expander: it knows the tokens City, Mayor, Year, Population and Region
// of the open city.
class cVYRCityInfoTokens final : public cVYRTokenExpander
{
public:
    cVYRCityInfoTokens();
    // Registers the five city tokens.
    bool Init() override;

private:
    ~cVYRCityInfoTokens() override = default;
    static bool _CityToken(const cIKWString& token, cPXString& out, void* context);

    cPXString mCity;
    cPXString mMayor;
    cPXString mYear;
    cPXString mPopulation;
    cPXString mRegion;
};
