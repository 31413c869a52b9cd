#pragma once

#include "ui/layout/cIKWMarkupSymbolTable.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

#include <map>
#include <string>

// The markup reader's symbol table: words in a sorted map, compared with ASCII letters folded to
// lower case (other bytes as they stand).
class cKWMarkupSymbolTable final : public cKWRefCountOf<cIKWMarkupSymbolTable>
{
public:
    cKWMarkupSymbolTable() { mbHeap = true; }
    cKWMarkupSymbolTable(const cKWMarkupSymbolTable&) = delete;
    cKWMarkupSymbolTable& operator=(const cKWMarkupSymbolTable&) = delete;

    static cIKWUnknown* Create();

    // Ids 1 and kKWMarkupSymbolTableIID.
    bool QueryInterface(Uint32 iid, void** out) override;

    bool AddSymbol(const char* word, Uint32 number) override;
    bool AddSymbolValue(const char* word, cKWVariant* value) override;
    bool RemoveSymbol(const char* word) override;
    bool LookupSymbol(const char* word, cKWVariant** out) override;
    bool ClearSymbols() override;

private:
    ~cKWMarkupSymbolTable() override { ClearSymbols(); }

    struct cWordLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    std::map<std::string, cKWRefPtr<cKWVariant>, cWordLess> mSymbols;
};
