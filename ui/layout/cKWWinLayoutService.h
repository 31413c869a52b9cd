#pragma once

#include "framework/cKWSystemService.h"
#include "ui/layout/cIKWMarkupDocumentHandler.h"
#include "ui/layout/cIKWMarkupElementHandler.h"
#include "ui/layout/cIKWMarkupTagHandler.h"
#include "ui/layout/cIKWWinLayoutBuilder.h"
#include "ui/layout/cIKWWinLayoutService.h"

#include <string>
#include <vector>

class cIKWWin;

class cIKWLayoutResolver;
class cIKWMarkupSymbolTable;
class cIKWWinGenHandler;
class cIKWWinLayoutElement;

// The window layout service: it runs the markup reader over a script with itself as the
// handler, lets each record's element make its window, and keeps the stack of parents that
// the "children" tags open and close. The reader holds the service's handler interfaces, so the
// service lets the reader go at its Shutdown. One parse runs at a time: a parse asked for while
// one runs answers null and leaves the running one alone.
// What one layout may build; a record past it is refused, with the records inside it. The most
// parents a script's "children" levels keep open at once, the caller's parent included:
constexpr Uint32 kKWWinLayoutMaxDepth = 64;
// the most records one level holds:
constexpr Uint32 kKWWinLayoutMaxChildren = 4096;
// and the largest coordinate, of either sign, of an area, position, size or outline node: many
// screens wide, while a window's rows and columns stay within what memory holds.
constexpr Sint32 kKWWinLayoutMaxCoordinate = 32767;

// While a layout's record is read, where it stands ("layout 0x1234abcd line 12") for the class
// readers' messages; empty outside.
const std::string& KWWinLayoutRecordPlace();

// The host's children, in their order: taken before a layout is made, they tell the windows it
// added.
std::vector<cIKWWin*> KWWinLayoutChildrenOf(cIKWWin* host);
// Places the windows a layout added under the host (its children not among those it had
// before). Layouts are drawn for one screen: on a larger one each window the layout puts on the
// screen stands in its middle, unless the layout came in a version for this screen; otherwise
// it moves inside its parent, where the player can reach it.
void KWWinPlaceLayoutWindows(cIKWWin* host, const std::vector<cIKWWin*>& before,
                             bool drawnForThisScreen);

class cKWWinLayoutService final : public cKWSystemService,
                                  public cIKWWinLayoutService,
                                  public cIKWWinLayoutBuilder,
                                  public cIKWMarkupDocumentHandler,
                                  public cIKWMarkupTagHandler,
                                  public cIKWMarkupElementHandler
{
public:
    cKWWinLayoutService();
    ~cKWWinLayoutService() override;
    cKWWinLayoutService(const cKWWinLayoutService&) = delete;
    cKWWinLayoutService& operator=(const cKWWinLayoutService&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;

    bool LoadWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent, Uint32 windowId,
                              Uint32 iid, void** out) override;
    cIKWWin* CreateWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent,
                                    Uint32 windowId) override;
    cIKWWinLayoutDocument* ParseLayoutText(const cIKWString& text) override;
    cIKWWinLayoutDocument* ParseLayoutFile(const cIKWString& path) override;
    cIKWWinLayoutDocument* ParseLayoutResource(const cKWPersistResourceKey& key) override;
    cIKWMarkupReader* GetMarkupReader() override;
    cIKWLayoutResolver* GetResourceSource() override { return mpResourceSource.get(); }
    void SetResourceSource(cIKWLayoutResolver* source) override;

    bool SetParentWindow(cIKWWin* parent) override;
    bool SetElementContext(cIKWWinGenHandler* context) override;

    bool StartDocument(cIKWMarkupReader* reader) override;
    bool EndDocument(cIKWMarkupReader* reader, bool ok) override;
    bool Characters(cIKWMarkupReader*, const cIKWString&) override { return true; }
    bool StartTag(cIKWMarkupReader* reader, Uint32 elementId) override;
    bool EndStartTag(cIKWMarkupReader* reader, Uint32 elementId) override;
    bool Attribute(cIKWMarkupReader*, Uint32, cKWVariant*) override { return true; }
    bool Element(cIKWMarkupReader* reader, Uint32 elementId,
                 const KWWinAttrList& attributes) override;

private:
    // Makes the reader on first use and gives it the service's words.
    bool _MakeReader();
    // Runs one of the reader's parse operations and hands out its document.
    template <typename tParse>
    cIKWWinLayoutDocument* _Parse(const std::string& name, tParse parse);
    // Whether a record stays inside the bounds; one that does not is logged.
    bool _WithinBounds(cIKWMarkupReader* reader, const KWWinAttrList& attributes);
    void _Define(cIKWMarkupReader* reader, const KWWinAttrList& attributes);
    void _PopElementScope(cIKWMarkupReader* reader);

    bool mbInitialized = false;
    cKWRefPtr<cIKWMarkupReader> mpReader;
    cKWRefPtr<cIKWMarkupSymbolTable> mpDocumentSymbols;
    // While set, the document events leave the reader's symbol stack alone.
    bool mbReaderSetup = false;
    // The back is the current parent.
    std::vector<cKWRefPtr<cIKWWinLayoutElement>> mParents;
    // The element made last at the current level: the parent a "children" tag opens.
    cKWRefPtr<cIKWWinLayoutElement> mpLastElement;
    bool mbElementScope = false;
    // "children" levels open under a refused record or past the depth limit: their records are
    // refused.
    Uint32 mRefusedLevels = 0;
    bool mbLastRefused = false;
    // The records read on each open level, the caller's first.
    std::vector<Uint32> mLevelRecords;
    // What the running parse reads, for messages.
    std::string mLayoutName;
    cKWRefPtr<cIKWWinLayoutDocument> mpResult;
    cKWRefPtr<cIKWWinLayoutElement> mpCurrent;
    cKWRefPtr<cIKWWinGenHandler> mpElementContext;
    cKWRefPtr<cIKWLayoutResolver> mpResourceSource;
    bool mbParsing = false;
};
