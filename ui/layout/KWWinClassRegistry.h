#pragma once

#include "ui/layout/KWWinAttrList.h"

#include <cstddef>

class cIKWMarkupSymbolTable;
class cIKWWin;

// Reads a record's attributes into its window: once before the window's Init (first pass) and
// once after the window is initialised and attached.
using KWWinAttrReader = void (*)(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);

// A script word and its number.
struct KWWinWord
{
    const char* word;
    Uint32 number;
};

// The record attributes that name a record's class and the interface whose reader reads it.
constexpr Uint32 kKWWinAttrClassID = 0xffffffff;
constexpr Uint32 kKWWinAttrInterfaceID = 0xfffffffe;
// Where a window keeps the class and interface ids its record gave.
constexpr Uint32 kKWWinPropertyClassID = 0xe85eebde;
constexpr Uint32 kKWWinPropertyInterfaceID = 0x08d6e462;

// Adds the words in order; a word already present keeps its first number.
void KWWinAddWords(cIKWMarkupSymbolTable& table, const KWWinWord* words, std::size_t count);

template <std::size_t N>
void KWWinAddWords(cIKWMarkupSymbolTable& table, const KWWinWord (&words)[N])
{
    KWWinAddWords(table, words, N);
}

// The registration of one window class: its script class name with the class id, "I" and the
// class name with the interface id, the reader under the interface id and the interface under
// the class id (the first registration of each wins), then the class's own words.
void KWWinRegisterClass(cIKWMarkupSymbolTable& table, const char* className, Uint32 classId,
                        Uint32 iid, KWWinAttrReader reader, const KWWinWord* words,
                        std::size_t count);

// The reader registered under the interface; null for none.
KWWinAttrReader KWWinFindReader(Uint32 iid);
// The interface registered for the class; false for none.
bool KWWinFindClassInterface(Uint32 classId, Uint32& iid);
// The lowest class id registered with the interface; false for none.
bool KWWinFindClassOfInterface(Uint32 iid, Uint32& classId);

// The global window symbol table, made and filled by every window class's registration when no
// holder keeps one. Each holder calls KWWinHoldSymbolTable once and KWWinDropSymbolTable once;
// the table is let go with its last holder, and the next holder makes a new one. Null when the
// table cannot be made.
cIKWMarkupSymbolTable* KWWinHoldSymbolTable();
void KWWinDropSymbolTable();
