#include "ui/layout/cKWWinLayoutService.h"

#include "app/cIKWLayoutResolver.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/cIKWMarkupReader.h"
#include "ui/layout/cIKWMarkupSymbolTable.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cIKWWinLayoutNode.h"
#include "ui/layout/cKWWinLegacyElement.h"
#include "ui/window/KWWinKeepInside.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXNumbers.h"
#include "util/cPXString.h"

namespace
{

// The numbers of the tags the service reads itself.
constexpr Uint32 kLayoutTagChildren = 1;
constexpr Uint32 kLayoutTagEndChildren = 2;
constexpr Uint32 kLayoutTagDefine = 3;
constexpr Uint32 kLayoutAttrDefineName = 4;
constexpr Uint32 kLayoutAttrDefineValue = 5;

const KWWinWord kLayoutBaseWords[] = {
    {"_null", 0},
    {"_children", kLayoutTagChildren},
    {"_/children", kLayoutTagEndChildren},
    {"_define", kLayoutTagDefine},
    {"_name", kLayoutAttrDefineName},
    {"_val", kLayoutAttrDefineValue},
};

const KWWinWord kLayoutTagWords[] = {
    {"none", 0},
    {"children", kLayoutTagChildren},
    {"/children", kLayoutTagEndChildren},
    {"define", kLayoutTagDefine},
    {"name", kLayoutAttrDefineName},
    {"val", kLayoutAttrDefineValue},
    {"LEGACY", kKWWinLegacyElementCID},
    {"comic9", 0x12},
    {"comic10", 0x13},
};

template <typename T>
bool _MakeLayoutObject(Uint32 classId, Uint32 iid, cKWRefPtr<T>& out)
{
    out.Reset();
    cIKWCOM* com = KWGetCOM();
    return com && com->GetClassObject(classId, iid, out.AsPPVoid());
}

// The last entry of the id, or null.
const KWWinAttr* _LastLayoutAttribute(const KWWinAttrList& attributes, Uint32 id)
{
    const KWWinAttr* last = nullptr;
    for (const KWWinAttr& attribute : attributes)
    {
        if (attribute.id == id)
            last = &attribute;
    }
    return last;
}

} // namespace

cKWWinLayoutService::cKWWinLayoutService()
    : cKWSystemService(kKWWinLayoutServiceID, kKWWinLayoutServicePriority)
{
}

cKWWinLayoutService::~cKWWinLayoutService()
{
    Shutdown();
}

cIKWUnknown* cKWWinLayoutService::Create()
{
    return static_cast<cIKWSystemService*>(new cKWWinLayoutService());
}

bool cKWWinLayoutService::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWWinLayoutServiceIID)
        *out = static_cast<cIKWWinLayoutService*>(this);
    else if (iid == kKWWinLayoutBuilderIID)
        *out = static_cast<cIKWWinLayoutBuilder*>(this);
    else if (iid == kKWMarkupDocumentHandlerIID)
        *out = static_cast<cIKWMarkupDocumentHandler*>(this);
    else if (iid == kKWMarkupTagHandlerIID)
        *out = static_cast<cIKWMarkupTagHandler*>(this);
    else if (iid == kKWMarkupElementHandlerIID)
        *out = static_cast<cIKWMarkupElementHandler*>(this);
    else
        return cKWSystemService::QueryInterface(iid, out);
    AddRef();
    return true;
}

bool cKWWinLayoutService::Init()
{
    mbInitialized = true;
    return true;
}

bool cKWWinLayoutService::Shutdown()
{
    if (!mbInitialized)
        return true;
    mpReader.Reset();
    mpResult.Reset();
    mpCurrent.Reset();
    mpResourceSource.Reset();
    mParents.clear();
    mbInitialized = false;
    return true;
}

bool cKWWinLayoutService::LoadWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent,
                                               Uint32 windowId, Uint32 iid, void** out)
{
    cIKWWin* window = CreateWindowFromLayout(key, parent, windowId);
    if (!window)
        return false;
    const bool answered = window->QueryInterface(iid, out);
    window->Release();
    return answered;
}

cIKWWin* cKWWinLayoutService::CreateWindowFromLayout(const cKWPersistResourceKey& key,
                                                     cIKWWin* parent, Uint32 windowId)
{
    if (mbParsing)
        return nullptr;
    cKWPersistResourceKey layout = key;
    // A layout may come in a version for the main window's size, under a group made of its
    // width and height: 1024 by 768 is 0x10240768.
    cKWPersistResourceManagerPtr manager;
    cIKWWinMgr* windows = KWGetCachedWinManager();
    if (cIKWWin* root = windows ? windows->GetMainWindow() : nullptr; manager && root)
    {
        cPXString group;
        group.Sprintf("0x%.4u%.4u", static_cast<Uint32>(root->GetWidth()),
                      static_cast<Uint32>(root->GetHeight()));
        layout.group = PXHexToUint32(group.ToChar());
        if (!manager->DoesRecordExist(layout))
            layout.group = key.group;
    }
    SetParentWindow(parent);
    cKWRefPtr<cIKWWinLayoutDocument> document;
    document.Attach(ParseLayoutResource(layout));
    if (!document)
        return nullptr;
    cIKWWin* window = nullptr;
    cKWRefPtr<cIKWWinLayoutNode> node;
    if (cIKWWinLayoutElement* element = document->FindElementByWindowId(windowId);
        element && element->QueryInterface(kKWWinLayoutNodeIID, node.AsPPVoid()))
    {
        window = node->GetNodeWindow();
        if (window)
            window->AddRef();
    }
    // Each window stays with its parent. Layouts are drawn for one screen: on a smaller one the
    // window moves inside its parent, where the player can reach it.
    document->SetOwnsWindows(false);
    if (window && parent && window->GetParent() == parent)
        KWWinKeepInsideParent(window);
    return window;
}

cIKWWinLayoutDocument* cKWWinLayoutService::ParseLayoutText(const cIKWString& text)
{
    return _Parse([&](cIKWMarkupReader& reader) { return reader.ParseString(text); });
}

cIKWWinLayoutDocument* cKWWinLayoutService::ParseLayoutFile(const cIKWString& path)
{
    return _Parse([&](cIKWMarkupReader& reader) { return reader.ParseFile(path); });
}

cIKWWinLayoutDocument* cKWWinLayoutService::ParseLayoutResource(const cKWPersistResourceKey& key)
{
    return _Parse([&](cIKWMarkupReader& reader) { return reader.ParseResource(key); });
}

template <typename tParse>
cIKWWinLayoutDocument* cKWWinLayoutService::_Parse(tParse parse)
{
    if (mbParsing || !_MakeReader())
        return nullptr;
    mbParsing = true;
    mpReader->SetHandler(this);
    const bool parsed = parse(*mpReader);
    mbParsing = false;
    // A parse that never began leaves the parent pushed for it; it must not reach the next one.
    mParents.clear();
    mFlatLevels = 0;
    if (!parsed)
        mpResult.Reset();
    return mpResult.Detach();
}

cIKWMarkupReader* cKWWinLayoutService::GetMarkupReader()
{
    return _MakeReader() ? mpReader.get() : nullptr;
}

void cKWWinLayoutService::SetResourceSource(cIKWLayoutResolver* source)
{
    mpResourceSource = source;
}

bool cKWWinLayoutService::SetParentWindow(cIKWWin* parent)
{
    cKWRefPtr<cIKWWinLayoutElement> element;
    cKWRefPtr<cIKWWinLayoutNode> node;
    if (_MakeLayoutObject(kKWWinLegacyElementCID, kKWWinLayoutElementIID, element) &&
        element->QueryInterface(kKWWinLayoutNodeIID, node.AsPPVoid()))
    {
        node->SetNodeWindow(parent);
        mParents.push_back(element);
        mpLastElement.Reset();
    }
    return true;
}

bool cKWWinLayoutService::SetElementContext(cIKWWinGenHandler* context)
{
    mpElementContext = context;
    return true;
}

bool cKWWinLayoutService::_MakeReader()
{
    if (mpReader)
        return true;
    if (!_MakeLayoutObject(kKWMarkupReaderCID, kKWMarkupReaderIID, mpReader))
        return false;
    for (const auto& entry : kLayoutBaseWords)
        mpReader->AddSymbol(entry.word, entry.number);
    mbReaderSetup = true;
    mpReader->SetHandler(this);
    for (const auto& entry : kLayoutTagWords)
        mpReader->AddSymbol(entry.word, entry.number);
    mbReaderSetup = false;
    return true;
}

bool cKWWinLayoutService::StartDocument(cIKWMarkupReader* reader)
{
    if (!mbReaderSetup &&
        _MakeLayoutObject(kKWMarkupSymbolTableCID, kKWMarkupSymbolTableIID, mpDocumentSymbols))
        reader->PushSymbolTable(mpDocumentSymbols.get());
    return _MakeLayoutObject(kKWWinLayoutDocumentCID, kKWWinLayoutDocumentIID, mpResult);
}

bool cKWWinLayoutService::EndDocument(cIKWMarkupReader* reader, bool ok)
{
    if (!ok)
        mpResult.Reset();
    // A tag cut off by the end of the text leaves its element and its words behind too.
    mpCurrent.Reset();
    _PopElementScope(reader);
    if (mbReaderSetup)
        return true;
    if (mpDocumentSymbols)
    {
        reader->PopSymbolTable();
        mpDocumentSymbols.Reset();
    }
    mParents.clear();
    mFlatLevels = 0;
    mpLastElement.Reset();
    return true;
}

bool cKWWinLayoutService::StartTag(cIKWMarkupReader* reader, Uint32 elementId)
{
    mpCurrent.Reset();
    if (!_MakeLayoutObject(elementId, kKWWinLayoutElementIID, mpCurrent))
        return false;
    cKWRefPtr<cIKWWinLayoutNode> node;
    if (mpCurrent->QueryInterface(kKWWinLayoutNodeIID, node.AsPPVoid()))
        node->SetGenContent(mpElementContext.get());
    mpCurrent->SetParentNode(mParents.empty() ? nullptr : mParents.back().get());
    mpLastElement = mpCurrent;
    mbElementScope = reader->PushSymbolTable(mpCurrent->GetSymbolTable());
    return true;
}

bool cKWWinLayoutService::EndStartTag(cIKWMarkupReader* reader, Uint32)
{
    _PopElementScope(reader);
    return true;
}

bool cKWWinLayoutService::Element(cIKWMarkupReader* reader, Uint32 elementId,
                                  const KWWinAttrList& attributes)
{
    if (mpCurrent && mpResult)
    {
        mpCurrent->CreateFromAttributes(attributes);
        mpResult->AddElement(mpCurrent.get());
        mpCurrent.Reset();
        return true;
    }
    switch (elementId)
    {
        case kLayoutTagChildren:
            if (!mpLastElement)
                return true;
            // Window trees are taken down recursively, so a script cannot nest them without
            // end: a level past the limit is kept flat, with its records on the level above.
            if (mParents.size() >= kKWWinLayoutMaxDepth)
            {
                ++mFlatLevels;
                return true;
            }
            mParents.push_back(mpLastElement);
            mpLastElement.Reset();
            return true;
        case kLayoutTagEndChildren:
            if (mFlatLevels > 0)
                --mFlatLevels;
            else if (!mParents.empty())
                mParents.pop_back();
            mpLastElement = mParents.empty() ? nullptr : mParents.back().get();
            return true;
        case kLayoutTagDefine:
            _Define(reader, attributes);
            return true;
        default:
            return false;
    }
}

void cKWWinLayoutService::_Define(cIKWMarkupReader* reader, const KWWinAttrList& attributes)
{
    const KWWinAttr* name = _LastLayoutAttribute(attributes, kLayoutAttrDefineName);
    if (!name || !name->value || name->value->GetType() != cKWVariant::kTypeString)
        return;
    cPXString word;
    name->value->GetString(word);
    // A later definition replaces an earlier one; one without a value only removes it.
    reader->RemoveSymbol(word.ToChar());
    const KWWinAttr* value = _LastLayoutAttribute(attributes, kLayoutAttrDefineValue);
    if (value && value->value)
        reader->AddSymbolValue(word.ToChar(), value->value.get());
}

void cKWWinLayoutService::_PopElementScope(cIKWMarkupReader* reader)
{
    if (!mbElementScope)
        return;
    reader->PopSymbolTable();
    mbElementScope = false;
}

cIKWWin* CreateWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent, Uint32 windowId)
{
    cKWRefPtr<cIKWWinLayoutService> service;
    return GetWindowLayoutService(service) ? service->CreateWindowFromLayout(key, parent, windowId)
                                           : nullptr;
}

bool LoadWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent, Uint32 windowId,
                          Uint32 iid, void** out)
{
    cKWRefPtr<cIKWWinLayoutService> service;
    return GetWindowLayoutService(service) &&
           service->LoadWindowFromLayout(key, parent, windowId, iid, out);
}

bool GetWindowLayoutService(cKWRefPtr<cIKWWinLayoutService>& out)
{
    return KWGetSystemService(kKWWinLayoutServiceID, kKWWinLayoutServiceIID, out);
}
