/*
 * Keeps a table of markup words and the values they stand for. Entries are counted cKWVariant
 * pointers in one sorted map, and plain numbers go through AddSymbol, which wraps them and hands
 * them to AddSymbolValue. Additions, removals and lookups share one ordering, so a word is found
 * however its ASCII letters are cased.
 */
#include "ui/layout/cKWMarkupSymbolTable.h"

#include <algorithm>

namespace
{

// Going through unsigned char makes bytes from 0x80 up sort after ASCII whether or not char is
// signed.
unsigned char _FoldedByte(char byte)
{
    const unsigned char value = static_cast<unsigned char>(byte);
    return value >= 'A' && value <= 'Z' ? static_cast<unsigned char>(value + ('a' - 'A')) : value;
}

} // namespace

bool cKWMarkupSymbolTable::cWordLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y)
                                        { return _FoldedByte(x) < _FoldedByte(y); });
}

cIKWUnknown* cKWMarkupSymbolTable::Create()
{
    return static_cast<cIKWMarkupSymbolTable*>(new cKWMarkupSymbolTable());
}

bool cKWMarkupSymbolTable::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWMarkupSymbolTableIID)
        return false;
    *out = static_cast<cIKWMarkupSymbolTable*>(this);
    AddRef();
    return true;
}

bool cKWMarkupSymbolTable::AddSymbol(const char* word, Uint32 number)
{
    cKWRefPtr<cKWVariant> value(cKWVariant::Create());
    value->SetUint32(number);
    return AddSymbolValue(word, value.get());
}

bool cKWMarkupSymbolTable::AddSymbolValue(const char* word, cKWVariant* value)
{
    if (!word || !value)
        return false;
    // emplace leaves an existing entry alone, so adding "Name" after "name" returns false and the
    // first value stays.
    return mSymbols.emplace(word, value).second;
}

bool cKWMarkupSymbolTable::RemoveSymbol(const char* word)
{
    return word && mSymbols.erase(word) > 0;
}

bool cKWMarkupSymbolTable::LookupSymbol(const char* word, cKWVariant** out)
{
    if (!word || !out)
        return false;
    // The caller gets a reference of its own and must release it; on failure *out is left
    // untouched.
    const auto found = mSymbols.find(word);
    if (found == mSymbols.end())
        return false;
    *out = found->second.get();
    (*out)->AddRef();
    return true;
}

bool cKWMarkupSymbolTable::ClearSymbols()
{
    mSymbols.clear();
    return true;
}
