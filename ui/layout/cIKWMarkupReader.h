#pragma once

#include "util/cIKWUnknown.h"

class cIKWMarkupDocumentHandler;
class cIKWMarkupSymbolTable;
class cIKWString;
class cKWPersistResourceKey;
class cKWVariant;

constexpr Uint32 kKWMarkupReaderCID = 0xba2e7953;
constexpr Uint32 kKWMarkupReaderIID = 0x5a2c1570;

// Turns markup text into events for a handler. Tag words, attribute names and unquoted values
// are looked up in a stack of symbol tables, the top first; the base table at the bottom is never
// popped. One parse runs at a time: a parse asked for while one runs answers false.
class cIKWMarkupReader : public cIKWUnknown
{
public:
    // Keeps the handler, and its tag and element handler interfaces where it has them.
    virtual bool SetHandler(cIKWMarkupDocumentHandler* handler) = 0;
    // Kept for the reader's client; the reader itself does not use it.
    virtual bool SetClientObject(cIKWUnknown* object) = 0;
    virtual cIKWUnknown* GetClientObject() = 0;

    // Each answers false after a syntax error, and a file or resource that cannot be read gives
    // false without any event. The text ends at its first zero byte.
    virtual bool ParseString(const cIKWString& text) = 0;
    virtual bool ParseFile(const cIKWString& path) = 0;
    virtual bool ParseResource(const cKWPersistResourceKey& key) = 0;

    // On the top table.
    virtual bool AddSymbol(const char* word, Uint32 number) = 0;
    virtual bool AddSymbolValue(const char* word, cKWVariant* value) = 0;
    virtual bool RemoveSymbol(const char* word) = 0;
    virtual bool ClearSymbols() = 0;
    // The stack keeps a reference to each table pushed.
    virtual bool PushSymbolTable(cIKWMarkupSymbolTable* table) = 0;
    // False when only the base table is left.
    virtual bool PopSymbolTable() = 0;
    // While a parse runs, the line of the text, from 1, on which the current tag begins: what a
    // message about the tag names. 0 outside a parse.
    virtual Uint32 GetLine() const = 0;
};
