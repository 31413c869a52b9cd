/*
 * Turns layout markup into a document of window records and hands out single windows from it. The
 * service is the markup reader's own handler: _Parse runs the shared reader, StartTag makes the
 * element for a tag, and Element fills it and adds it to mpResult, while children tags move the
 * mParents stack. All state of a parse lives in members, so mbParsing refuses a second parse until
 * the first has ended. SetParentWindow has to be called before the parse it is meant for, because
 * the stack is cleared afterwards.
 */
#include "ui/layout/cKWWinLayoutService.h"

#include "app/cIKWLayoutResolver.h"
#include "framework/KWLog.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/layout/KWWinBaseAttributes.h"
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

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// The numbers of the tags the service reads itself.
constexpr Uint32 kLayoutTagChildren = 1;
constexpr Uint32 kLayoutTagEndChildren = 2;
constexpr Uint32 kLayoutTagDefine = 3;
// Attribute names stand in the same word lists as the tags, so their numbers run on from the tag
// numbers instead of starting again at 1.
constexpr Uint32 kLayoutAttrDefineName = 4;
constexpr Uint32 kLayoutAttrDefineValue = 5;

// Apart from the first, these are the words of the list below with an underscore in front and the
// same numbers, so "_children" and "children" lead to the same case in Element.
const KWWinWord kLayoutBaseWords[] = {
    {"_null", 0},
    {"_children", kLayoutTagChildren},
    {"_/children", kLayoutTagEndChildren},
    {"_define", kLayoutTagDefine},
    {"_name", kLayoutAttrDefineName},
    {"_val", kLayoutAttrDefineValue},
};

// A word numbered with a class id yields an element: StartTag asks for an object of that class, so
// LEGACY makes a window record. Numbers 1 to 3 are handled by the switch in Element.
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
    // Emptied first, so a failed call does not leave the former object behind; StartTag and
    // EndDocument test these pointers afterwards.
    out.Reset();
    cIKWCOM* com = KWGetCOM();
    return com && com->GetClassObject(classId, iid, out.AsPPVoid());
}

// The place of the record being read, for the class readers' messages.
std::string gRecordPlace;

// Whether every number of a coordinate text such as "(0,0,640,480)" stays inside the bound.
bool _CoordinatesWithin(const char* text)
{
    for (const char* at = text; *at;)
    {
        // Anything but a digit only separates numbers. A minus sign is skipped too, so "-700" is
        // tested as 700 and the bound holds in both directions.
        if (*at < '0' || *at > '9')
        {
            ++at;
            continue;
        }
        Sint64 value = 0;
        while (*at >= '0' && *at <= '9')
        {
            value = value * 10 + (*at++ - '0');
            // Tested after each digit, so a very long run of digits ends here before value can
            // overflow.
            if (value > kKWWinLayoutMaxCoordinate)
                return false;
        }
    }
    return true;
}

// The last entry of the id, or null.
const KWWinAttr* _LastLayoutAttribute(const KWWinAttrList& attributes, Uint32 id)
{
    const KWWinAttr* last = nullptr;
    for (const KWWinAttr& attribute : attributes)
    {
        // No break on a match: when an attribute is repeated, the later one counts.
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
    // out is untyped, so each id must store a pointer already cast to its own base class. Ids not
    // listed here are left to cKWSystemService.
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
    // The destructor calls Shutdown as well, so after an explicit call the second one ends here.
    if (!mbInitialized)
        return true;
    // The reader holds counted pointers to its handler, which is this service. Letting go of the
    // reader breaks that circle of references.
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
    // Drops the reference CreateWindowFromLayout returned, whether or not the window answered the
    // query.
    window->Release();
    return answered;
}

cIKWWin* cKWWinLayoutService::CreateWindowFromLayout(const cKWPersistResourceKey& key,
                                                     cIKWWin* parent, Uint32 windowId)
{
    // Checked before SetParentWindow, since a call made during a parse would otherwise push its
    // parent onto the stack that parse is using.
    if (mbParsing)
        return nullptr;
    cKWPersistResourceKey layout = key;
    // A layout may come in a version for the main window's size, under a group made of its
    // width and height: 1024 by 768 is 0x10240768.
    cKWPersistResourceManagerPtr manager;
    cIKWWinMgr* windows = KWGetCachedWinManager();
    cIKWWin* root = windows ? windows->GetMainWindow() : nullptr;
    bool drawnForThisScreen = false;
    if (manager && root)
    {
        cPXString group;
        // The decimal digits are padded to four places and then read as hexadecimal: 800 by 600
        // gives 0x08000600. If no record exists under that group, the caller's group is put back.
        group.Sprintf("0x%.4u%.4u", static_cast<Uint32>(root->GetWidth()),
                      static_cast<Uint32>(root->GetHeight()));
        layout.group = PXHexToUint32(group.ToChar());
        drawnForThisScreen = manager->DoesRecordExist(layout);
        if (!drawnForThisScreen)
            layout.group = key.group;
    }
    // The windows the layout adds go under the parent, or under main without one.
    cIKWWin* host = parent ? parent : root;
    // The windows already there before the parse. KWWinPlaceLayoutWindows compares against this
    // list so that it moves only the new ones.
    const std::vector<cIKWWin*> before =
        host ? KWWinLayoutChildrenOf(host) : std::vector<cIKWWin*>();
    SetParentWindow(parent);
    cKWRefPtr<cIKWWinLayoutDocument> document;
    document.Attach(ParseLayoutResource(layout));
    if (!document)
        return nullptr;
    // Stays null when the id is not found or its record has no window. The layout's other windows
    // are still placed below in that case.
    cIKWWin* window = nullptr;
    cKWRefPtr<cIKWWinLayoutNode> node;
    if (cIKWWinLayoutElement* element = document->FindElementByWindowId(windowId);
        element && element->QueryInterface(kKWWinLayoutNodeIID, node.AsPPVoid()))
    {
        // The local document reference ends with this function, so the window gets a reference of
        // its own, which the caller must release.
        window = node->GetNodeWindow();
        if (window)
            window->AddRef();
    }
    document->SetOwnsWindows(false);
    // Each window stays with its parent.
    KWWinPlaceLayoutWindows(host, before, drawnForThisScreen);
    return window;
}

cIKWWinLayoutDocument* cKWWinLayoutService::ParseLayoutText(const cIKWString& text)
{
    return _Parse("layout text",
                  [&](cIKWMarkupReader& reader) { return reader.ParseString(text); });
}

cIKWWinLayoutDocument* cKWWinLayoutService::ParseLayoutFile(const cIKWString& path)
{
    return _Parse("layout \"" + std::string(path.ToChar()) + "\"",
                  [&](cIKWMarkupReader& reader) { return reader.ParseFile(path); });
}

cIKWWinLayoutDocument* cKWWinLayoutService::ParseLayoutResource(const cKWPersistResourceKey& key)
{
    char name[48];
    std::snprintf(name, sizeof name, "layout 0x%08x,0x%08x,0x%08x", key.type, key.group,
                  key.instance);
    return _Parse(name, [&](cIKWMarkupReader& reader) { return reader.ParseResource(key); });
}

template <typename tParse>
cIKWWinLayoutDocument* cKWWinLayoutService::_Parse(const std::string& name, tParse parse)
{
    // A parse started from inside a callback would overwrite mpResult and the parent stack of the
    // running one, so it is refused.
    if (mbParsing || !_MakeReader())
        return nullptr;
    mbParsing = true;
    mLayoutName = name;
    // Set for each parse, because GetMarkupReader hands out this same reader and its handler may
    // have been changed in between.
    mpReader->SetHandler(this);
    const bool parsed = parse(*mpReader);
    mbParsing = false;
    // A parse that never began leaves the parent pushed for it; it must not reach the next one.
    mParents.clear();
    mRefusedLevels = 0;
    mbLastRefused = false;
    mLevelRecords.clear();
    if (!parsed)
        mpResult.Reset();
    // Passes the document's reference to the caller, who has to release it, and leaves mpResult
    // empty for the next parse.
    return mpResult.Detach();
}

cIKWMarkupReader* cKWWinLayoutService::GetMarkupReader()
{
    // No reference is added; the pointer is the service's own, which Shutdown lets go.
    return _MakeReader() ? mpReader.get() : nullptr;
}

void cKWWinLayoutService::SetResourceSource(cIKWLayoutResolver* source)
{
    mpResourceSource = source;
}

// Wraps the window in a record element, so top-level records find it on mParents like any other
// parent. The entry counts as one level towards kKWWinLayoutMaxDepth and lasts until the end of
// the next parse. A null window is wrapped in the same way.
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
    // The reader is made once and kept, so these words are added a single time and serve later
    // parses too.
    for (const auto& entry : kLayoutBaseWords)
        mpReader->AddSymbol(entry.word, entry.number);
    // While this is set, StartDocument pushes no document table and EndDocument leaves mParents
    // alone. CreateWindowFromLayout pushes the parent before the reader exists, so a document
    // callback during setup must not clear it.
    mbReaderSetup = true;
    mpReader->SetHandler(this);
    for (const auto& entry : kLayoutTagWords)
        mpReader->AddSymbol(entry.word, entry.number);
    mbReaderSetup = false;
    return true;
}

bool cKWWinLayoutService::StartDocument(cIKWMarkupReader* reader)
{
    // mpDocumentSymbols is filled only where a table is pushed, and EndDocument relies on that to
    // decide whether there is one to pop.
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
    // Pops take whatever table is on top. The element's table lies above the document's, so it has
    // to go first.
    _PopElementScope(reader);
    if (mbReaderSetup)
        return true;
    if (mpDocumentSymbols)
    {
        reader->PopSymbolTable();
        mpDocumentSymbols.Reset();
    }
    mParents.clear();
    mRefusedLevels = 0;
    mbLastRefused = false;
    mLevelRecords.clear();
    mpLastElement.Reset();
    return true;
}

bool cKWWinLayoutService::StartTag(cIKWMarkupReader* reader, Uint32 elementId)
{
    mpCurrent.Reset();
    // The tag's number is used as a class id. If no such object can be made, mpCurrent stays null
    // and Element treats the tag as one of the service's own, such as children or define.
    if (!_MakeLayoutObject(elementId, kKWWinLayoutElementIID, mpCurrent))
        return false;
    cKWRefPtr<cIKWWinLayoutNode> node;
    if (mpCurrent->QueryInterface(kKWWinLayoutNodeIID, node.AsPPVoid()))
        node->SetGenContent(mpElementContext.get());
    mpCurrent->SetParentNode(mParents.empty() ? nullptr : mParents.back().get());
    // Kept for a children tag that may follow, which makes this element the parent of the records
    // inside.
    mpLastElement = mpCurrent;
    // The element's own words apply while its start tag is read. The result is stored so that a
    // push that failed is not matched by a pop.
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
        cKWRefPtr<cIKWWinLayoutElement> current = std::move(mpCurrent);
        // Inside a refused level the test stops at the first half, so those records are neither
        // counted nor reported. A refused record never reaches CreateFromAttributes or the
        // document.
        mbLastRefused = mRefusedLevels > 0 || !_WithinBounds(reader, attributes);
        if (mbLastRefused)
        {
            mpLastElement.Reset();
            return true;
        }
        char line[24];
        std::snprintf(line, sizeof line, " line %u", reader->GetLine());
        gRecordPlace = mLayoutName + line;
        current->CreateFromAttributes(attributes);
        gRecordPlace.clear();
        mpResult->AddElement(current.get());
        return true;
    }
    switch (elementId)
    {
        case kLayoutTagChildren:
            // Levels under a refused record are counted, not pushed. For a refused record with
            // children, the count goes to 1, the records inside are refused, and the end tag
            // brings it back to 0 with mParents unchanged.
            if (mRefusedLevels > 0 || mbLastRefused)
            {
                ++mRefusedLevels;
                mbLastRefused = false;
                return true;
            }
            if (!mpLastElement)
                return true;
            // Window trees are taken down recursively, so a script cannot nest them without end.
            if (mParents.size() >= kKWWinLayoutMaxDepth)
            {
                // Deeper children tags take the branch above while the level is refused, so this
                // is logged once for the whole subtree.
                KWLogError("Error: cKWWinLayoutService::Element : %s line %u: children nested "
                           "deeper than %u levels are refused\n",
                           mLayoutName.c_str(), reader->GetLine(), kKWWinLayoutMaxDepth);
                ++mRefusedLevels;
                return true;
            }
            mParents.push_back(mpLastElement);
            mpLastElement.Reset();
            // Levels are indexed by mParents.size(): going from one parent to two needs three
            // entries, and index 2 starts at 0. The reset matters because an earlier sibling's
            // children may have used the same index; outer levels keep their counts.
            mLevelRecords.resize(mParents.size() + 1);
            mLevelRecords.back() = 0;
            return true;
        case kLayoutTagEndChildren:
            mbLastRefused = false;
            // Refused levels lie inside accepted ones, so they are taken back before any parent is
            // popped.
            if (mRefusedLevels > 0)
                --mRefusedLevels;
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

bool cKWWinLayoutService::_WithinBounds(cIKWMarkupReader* reader, const KWWinAttrList& attributes)
{
    const std::size_t level = mParents.size();
    if (mLevelRecords.size() <= level)
        mLevelRecords.resize(level + 1);
    // The record is counted before its coordinates are tested, so one refused for its position
    // still uses up a place. Exactly kKWWinLayoutMaxChildren records pass on a level; the next one
    // is refused and logged, and later ones are refused silently.
    if (++mLevelRecords[level] > kKWWinLayoutMaxChildren)
    {
        // Said once a level, not once a record.
        if (mLevelRecords[level] == kKWWinLayoutMaxChildren + 1)
            KWLogError("Error: cKWWinLayoutService::Element : %s line %u: more than %u records "
                       "on one level are refused\n",
                       mLayoutName.c_str(), reader->GetLine(), kKWWinLayoutMaxChildren);
        return false;
    }
    for (const KWWinAttr& attribute : attributes)
    {
        cPXString text;
        // Skips other attributes, missing values, values that are not text, and text within the
        // bound. What gets past this test is a coordinate that is too large.
        if ((attribute.id != kKWWinAttrArea && attribute.id != kKWWinAttrPos &&
             attribute.id != kKWWinAttrSize) ||
            !attribute.value || attribute.value->GetType() != cKWVariant::kTypeString ||
            !attribute.value->GetString(text) || _CoordinatesWithin(text.ToChar()))
            continue;
        KWLogError("Error: cKWWinLayoutService::Element : %s line %u: a window at \"%s\" lies "
                   "past the coordinate %d and is refused\n",
                   mLayoutName.c_str(), reader->GetLine(), text.ToChar(),
                   kKWWinLayoutMaxCoordinate);
        return false;
    }
    return true;
}

void cKWWinLayoutService::_Define(cIKWMarkupReader* reader, const KWWinAttrList& attributes)
{
    // Without a name given as text there is no word to define, and the tag has no effect.
    const KWWinAttr* name = _LastLayoutAttribute(attributes, kLayoutAttrDefineName);
    if (!name || !name->value || name->value->GetType() != cKWVariant::kTypeString)
        return;
    cPXString word;
    name->value->GetString(word);
    // A later definition replaces an earlier one; one without a value only removes it.
    reader->RemoveSymbol(word.ToChar());
    const KWWinAttr* value = _LastLayoutAttribute(attributes, kLayoutAttrDefineValue);
    // cKWMarkupSymbolTable refuses a word it already holds, so the removal above has to come
    // before this.
    if (value && value->value)
        reader->AddSymbolValue(word.ToChar(), value->value.get());
}

void cKWWinLayoutService::_PopElementScope(cIKWMarkupReader* reader)
{
    // Called from both EndStartTag and EndDocument. The flag lets a single pop through for each
    // push, so the tables underneath stay in place.
    if (!mbElementScope)
        return;
    reader->PopSymbolTable();
    mbElementScope = false;
}

std::vector<cIKWWin*> KWWinLayoutChildrenOf(cIKWWin* host)
{
    std::vector<cIKWWin*> children;
    // host is used unchecked, so callers test it first. The lambda captures nothing and receives
    // the list through the context argument instead.
    host->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    return children;
}

void KWWinPlaceLayoutWindows(cIKWWin* host, const std::vector<cIKWWin*>& before,
                             bool drawnForThisScreen)
{
    // There is no host when no parent was given and no main window exists.
    if (!host)
        return;
    for (cIKWWin* added : KWWinLayoutChildrenOf(host))
        if (std::find(before.begin(), before.end(), added) == before.end())
        {
            // Only a layout without a version for this screen size, placed directly on the screen,
            // takes the first way. A layout found under the size group, or a host that is an
            // ordinary window, takes the second.
            if (!drawnForThisScreen && KWWinIsScreen(host))
                KWWinPlaceOnScreen(added);
            else
                KWWinKeepInsideParent(added);
        }
}

const std::string& KWWinLayoutRecordPlace()
{
    // Refers to the shared string, which is empty outside Element's call to CreateFromAttributes;
    // a caller that wants to keep the text must copy it.
    return gRecordPlace;
}

cIKWWin* CreateWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent, Uint32 windowId)
{
    cKWRefPtr<cIKWWinLayoutService> service;
    // Null can mean that the service was not found as well as that the layout gave no such window.
    // A window returned carries a reference the caller must release.
    return GetWindowLayoutService(service) ? service->CreateWindowFromLayout(key, parent, windowId)
                                           : nullptr;
}

bool LoadWindowFromLayout(const cKWPersistResourceKey& key, cIKWWin* parent, Uint32 windowId,
                          Uint32 iid, void** out)
{
    cKWRefPtr<cIKWWinLayoutService> service;
    // Without the service the call returns false and out is not touched.
    return GetWindowLayoutService(service) &&
           service->LoadWindowFromLayout(key, parent, windowId, iid, out);
}

bool GetWindowLayoutService(cKWRefPtr<cIKWWinLayoutService>& out)
{
    return KWGetSystemService(kKWWinLayoutServiceID, kKWWinLayoutServiceIID, out);
}
