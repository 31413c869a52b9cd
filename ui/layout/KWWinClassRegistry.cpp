/*
 * Keeps the maps from window classes to interfaces and from interfaces to attribute readers, and
 * hands out one shared symbol table by counted holds. The hold that makes the table also runs the
 * class registrations, which add words to it and rows to both maps. Lookups read the maps alone,
 * so they go on answering after the table is let go.
 */
#include "ui/layout/KWWinClassRegistry.h"

#include "framework/cIKWCOM.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinCustom.h"
#include "ui/layout/cIKWMarkupSymbolTable.h"
#include "ui/layout/classes/KWWinBMPAttributes.h"
#include "ui/layout/classes/KWWinBtnAttributes.h"
#include "ui/layout/classes/KWWinComboAttributes.h"
#include "ui/layout/classes/KWWinFileBrowserAttributes.h"
#include "ui/layout/classes/KWWinFlatRectAttributes.h"
#include "ui/layout/classes/KWWinFoldersAttributes.h"
#include "ui/layout/classes/KWWinGenAttributes.h"
#include "ui/layout/classes/KWWinGridAttributes.h"
#include "ui/layout/classes/KWWinLineInputAttributes.h"
#include "ui/layout/classes/KWWinListBoxAttributes.h"
#include "ui/layout/classes/KWWinOptGrpAttributes.h"
#include "ui/layout/classes/KWWinOutlineAttributes.h"
#include "ui/layout/classes/KWWinSliderAttributes.h"
#include "ui/layout/classes/KWWinSpinnerAttributes.h"
#include "ui/layout/classes/KWWinTextAttributes.h"
#include "ui/layout/classes/KWWinTextEditAttributes.h"
#include "ui/layout/classes/KWWinTextTickerAttributes.h"
#include "ui/layout/classes/KWWinTreeViewAttributes.h"

#include <map>
#include <string>

namespace
{

// Both maps live for the whole program; the symbol table comes and goes with its holders.
std::map<Uint32, KWWinAttrReader>& _WinReaderMap()
{
    static std::map<Uint32, KWWinAttrReader> readers;
    return readers;
}

std::map<Uint32, Uint32>& _WinClassMap()
{
    static std::map<Uint32, Uint32> classes;
    return classes;
}

struct sWindowSymbols
{
    cKWRefPtr<cIKWMarkupSymbolTable> table;
    Uint32 holders = 0;
};

sWindowSymbols& _WindowSymbols()
{
    static sWindowSymbols symbols;
    return symbols;
}

void _RegisterWindowClasses(cIKWMarkupSymbolTable& table)
{
    // The order matters where two registrations share a word, as the number added first stays: the
    // base window's words come before the class readers that use them.
    RegisterBaseWindowAttributes(table);
    RegisterKWWinFlatRect(table);
    RegisterKWWinText(table);
    RegisterKWWinTextEdit(table);
    RegisterKWWinListBox(table);
    RegisterKWWinCombo(table);
    RegisterKWWinBtn(table);
    RegisterKWWinBMP(table);
    RegisterKWWinSlider(table);
    RegisterKWWinScrollbar(table);
    RegisterKWWinLineInput(table);
    RegisterKWWinOptGrp(table);
    RegisterKWWinSpinner(table);
    RegisterKWWinOutline(table);
    RegisterKWWinTextTicker(table);
    // Registers the words the tree view reads too.
    RegisterKWWinFileBrowser(table);
    RegisterKWWinTreeView(table);
    RegisterKWWinFolders(table);
    RegisterKWWinGrid(table);
    RegisterCustomWindowClass(table);
    RegisterKWWinGen(table);
}

} // namespace

void KWWinAddWords(cIKWMarkupSymbolTable& table, const KWWinWord* words, std::size_t count)
{
    // A count of 0 never touches the pointer, so a class without words of its own may pass null.
    for (std::size_t i = 0; i < count; ++i)
        table.AddSymbol(words[i].word, words[i].number);
}

void KWWinRegisterClass(cIKWMarkupSymbolTable& table, const char* className, Uint32 classId,
                        Uint32 iid, KWWinAttrReader reader, const KWWinWord* words,
                        std::size_t count)
{
    table.AddSymbol(className, classId);
    // The class name KWWinBtn, for example, gives the interface word IKWWinBtn.
    std::string interfaceWord = "I";
    interfaceWord += className;
    table.AddSymbol(interfaceWord.c_str(), iid);
    // The maps outlive the symbol table, so a table made later registers the same ids again;
    // emplace then leaves the rows as they are.
    _WinReaderMap().emplace(iid, reader);
    _WinClassMap().emplace(classId, iid);
    KWWinAddWords(table, words, count);
}

KWWinAttrReader KWWinFindReader(Uint32 iid)
{
    const auto found = _WinReaderMap().find(iid);
    return found == _WinReaderMap().end() ? nullptr : found->second;
}

bool KWWinFindClassInterface(Uint32 classId, Uint32& iid)
{
    // The output stays untouched when the class is unknown.
    const auto found = _WinClassMap().find(classId);
    if (found == _WinClassMap().end())
        return false;
    iid = found->second;
    return true;
}

bool KWWinFindClassOfInterface(Uint32 iid, Uint32& classId)
{
    // The map is sorted by class id, so the first match is the lowest: with classes 5 and 9 on one
    // interface the answer is 5.
    for (const auto& [candidate, itsInterface] : _WinClassMap())
    {
        if (itsInterface == iid)
        {
            classId = candidate;
            return true;
        }
    }
    return false;
}

cIKWMarkupSymbolTable* KWWinHoldSymbolTable()
{
    sWindowSymbols& symbols = _WindowSymbols();
    // Counted before the table is made: a hold that ends in null still needs its drop, and the
    // next hold tries again.
    ++symbols.holders;
    if (!symbols.table)
    {
        cIKWCOM* com = KWGetCOM();
        void* made = nullptr;
        if (com && com->GetClassObject(kKWMarkupSymbolTableCID, kKWMarkupSymbolTableIID, &made))
        {
            symbols.table.Attach(static_cast<cIKWMarkupSymbolTable*>(made));
            _RegisterWindowClasses(*symbols.table);
        }
    }
    return symbols.table.get();
}

void KWWinDropSymbolTable()
{
    sWindowSymbols& symbols = _WindowSymbols();
    // The test for holders above 0 keeps a surplus drop from wrapping the unsigned count.
    if (symbols.holders > 0 && --symbols.holders == 0)
        symbols.table.Reset();
}
