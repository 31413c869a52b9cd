#include "ui/layout/classes/KWWinTreeViewAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/cIKWWinTreeView.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cstdio>
#include <deque>
#include <iterator>
#include <list>
#include <map>
#include <string>
#include <utility>

namespace
{

constexpr Uint32 kTreeAttrIconGutter = 0x1405;
constexpr Uint32 kTreeAttrMinMaxBoxSize = 0x1406;
constexpr Uint32 kTreeAttrRootText = 0x1407;
constexpr Uint32 kTreeAttrRootIcon = 0x1408;
constexpr Uint32 kTreeAttrRootColor = 0x140c;
constexpr Uint32 kTreeAttrRootFont = 0x1410;
constexpr Uint32 kTreeAttrRootExpanded = 0x1411;
constexpr Uint32 kTreeAttrRootSelected = 0x1412;
constexpr Uint32 kTreeAttrRowHeight = 0x1336;
constexpr Uint32 kTreeAttrBackgroundColor = 0x133f;
constexpr Uint32 kTreeAttrNode = 0x1102;

// Where the script's names stay on the window for the writer.
constexpr Uint32 kTreeImageIndexByName = 0x46c207a5;
constexpr Uint32 kTreeImageNameByIndex = 0xc6c207c8;
constexpr Uint32 kTreeImageKeyByName = 0x66c20802;
constexpr Uint32 kTreeNodeFontByName = 0x86c21da0;
constexpr Uint32 kTreeNodeHandleByName = 0xe6c21d83;
constexpr Uint32 kTreeNodeNameByHandle = 0x26c21e35;

constexpr const char* kTreeRootName = "Root";
constexpr Uint32 kTreeNodeFields = 15;

const KWWinWord kTreeViewWords[] = {
    {"displayroot", 0x1401},
    {"displaynodeicons", 0x1402},
    {"displaytreelines", 0x1403},
    {"multiselect", 0x1404},
    {"icongutter", kTreeAttrIconGutter},
    {"minmaxboxsize", kTreeAttrMinMaxBoxSize},
    {"roottext", kTreeAttrRootText},
    {"rooticon", kTreeAttrRootIcon},
    {"rooticonselected", kTreeAttrRootIcon + 1},
    {"rooticonexpanded", kTreeAttrRootIcon + 2},
    {"rooticonexpandedselected", kTreeAttrRootIcon + 3},
    {"rootcolorforeground", kTreeAttrRootColor},
    {"rootcolorbackground", kTreeAttrRootColor + 1},
    {"rootcolorforegroundhilited", kTreeAttrRootColor + 2},
    {"rootcolorbackgroundhilited", kTreeAttrRootColor + 3},
    {"rootfont", kTreeAttrRootFont},
    {"rootexpanded", kTreeAttrRootExpanded},
    {"rootselected", kTreeAttrRootSelected},
};

struct sTreeFlagAttr
{
    Uint32 id;
    const char* name;
    Uint32 bit;
};
const sTreeFlagAttr kTreeFlagAttrs[] = {
    {0x1401, "displayroot", kKWTreeShowRoot},
    {0x1402, "displaynodeicons", kKWTreeShowNodeIcons},
    {0x1403, "displaytreelines", kKWTreeShowLines},
    {0x1404, "multiselect", kKWTreeMultiSelect},
};

const char* const kTreeRootIconNames[] = {"rooticon", "rooticonselected", "rooticonexpanded",
                                          "rooticonexpandedselected"};
const char* const kTreeRootColorNames[] = {"rootcolorforeground", "rootcolorbackground",
                                           "rootcolorforegroundhilited",
                                           "rootcolorbackgroundhilited"};

// One of the window's name tables: names to numbers (image indexes, font ids, node handles),
// numbers to names, or names to resource keys. Names are ordered byte-wise, numbers signed.
class cKWWinTreeNames final : public cKWRefCountOf<cIKWUnknown>
{
public:
    static constexpr Uint32 kIID = 0x46c207a4;

    cKWWinTreeNames() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }

    std::map<std::string, Sint64> numbers;
    std::map<Sint64, std::string> names;
    std::map<std::string, std::pair<Uint32, Uint32>> keys;
};

cKWRefPtr<cKWWinTreeNames> _TreeNames(cIKWWin* window, Uint32 key)
{
    cKWRefPtr<cIKWUnknown> object;
    cKWRefPtr<cKWWinTreeNames> names;
    if (window && window->GetAttachedObject(key, object.AsOutParam()) && object)
        object->QueryInterface(cKWWinTreeNames::kIID, names.AsPPVoid());
    return names;
}

bool _TreeString(const KWWinAttr& attribute, Uint32 id, cPXString& out)
{
    return attribute.id == id && attribute.value &&
           attribute.value->GetType() == cKWVariant::kTypeString && attribute.value->GetString(out);
}

// The name's image index, or the state's own number for a name that is no image.
Sint32 _TreeIconIndex(const cKWWinTreeNames& byName, const std::string& name, Uint32 state)
{
    const auto found = byName.numbers.find(name);
    return found == byName.numbers.end() ? Sint32(state) : Sint32(found->second);
}

Uint32 _TreeColor(const std::string& text)
{
    Sint32 rgb[3] = {};
    KWScanText(text.c_str(), "(%d,%d,%d)", {&rgb[0], &rgb[1], &rgb[2]});
    return KWLayoutColorFromRGB(Uint8(rgb[0]), Uint8(rgb[1]), Uint8(rgb[2]));
}

struct sTreeNodeRecord
{
    std::string name;
    std::string text;
    std::string parent;
    Sint32 position = kKWWinTreeViewInsertLast;
    Sint32 icons[4] = {};
    Uint32 colors[4] = {};
    cIKWFont* font = nullptr;
    bool expanded = false;
    bool selected = false;
};

sTreeNodeRecord _TreeNodeRecord(const cPXString& value, const cKWWinTreeNames& images,
                                Uint32& fontId)
{
    cPXString rest = value;
    std::string fields[kTreeNodeFields];
    for (Uint32 i = 0; i + 1 < kTreeNodeFields; ++i)
        fields[i] = rest.ExtractToken(":").ToChar();
    fields[kTreeNodeFields - 1] = rest.ToChar();
    sTreeNodeRecord record;
    record.name = fields[0];
    record.text = fields[1];
    record.parent = fields[2];
    if (fields[3] == "first")
        record.position = kKWWinTreeViewInsertFirst;
    else if (fields[3] == "sorted")
        record.position = kKWWinTreeViewInsertSorted;
    for (Uint32 state = 0; state < 4; ++state)
    {
        record.icons[state] = _TreeIconIndex(images, fields[4 + state], state);
        record.colors[state] = _TreeColor(fields[8 + state]);
    }
    fontId = KWLayoutFontIdForName(fields[12].c_str());
    record.font = KWLayoutFontForId(fontId);
    record.expanded = fields[13] == "yes";
    record.selected = fields[14] == "yes";
    return record;
}

void _ReadTreeFirstPass(cIKWWin*, cIKWWinTreeView* tree, const KWWinAttrList& attributes)
{
    for (const sTreeFlagAttr& flag : kTreeFlagAttrs)
    {
        Uint32 value = 0;
        if (GetAttrUint32(attributes, flag.id, value))
            tree->SetStyle(flag.bit, value != 0);
    }
    Uint32 value = 0;
    if (GetAttrUint32(attributes, kTreeAttrIconGutter, value))
        tree->SetIconGutter(value);
    if (GetAttrUint32(attributes, kTreeAttrRowHeight, value))
        tree->SetRowHeight(value);
    if (GetAttrUint32(attributes, kTreeAttrMinMaxBoxSize, value))
        tree->SetMinMaxBoxSize(value);
    Uint32 color = 0;
    if (KWWinReadColorAttr(attributes, kTreeAttrBackgroundColor, color))
        tree->SetBackgroundColor(color);
    if (KWWinReadColorAttr(attributes, kKWWinAttrHighlightColor, color))
        tree->SetHighlightColor(color);
}

// The named images; every name keeps its key, loaded ones their index both ways.
void _ReadTreeImages(cIKWWin* window, cIKWWinTreeView* tree, const KWWinAttrList& attributes,
                     cKWWinTreeNames& byName, cKWWinTreeNames& byIndex, cKWWinTreeNames& keys)
{
    for (const KWWinAttr& attribute : attributes)
    {
        cPXString rest;
        if (!_TreeString(attribute, kKWWinAttrImage, rest))
            continue;
        const std::string name = rest.ExtractToken(":").ToChar();
        const cPXString keyText = rest.ExtractToken(":");
        Uint32 group = 0;
        Uint32 instance = 0;
        cKWRefPtr<cIKWBitmap> image;
        if (KWScanResourceKey(keyText.ToChar(), group, instance) == 2)
            image.Attach(LoadLayoutImage(group, instance));
        keys.keys.emplace(name, std::make_pair(group, instance));
        KWRect rect;
        KWScanText(rest.ToChar(), "(%d,%d,%d,%d)",
                   {&rect.left, &rect.top, &rect.right, &rect.bottom});
        if (!image)
            continue;
        if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0)
            image->GetBounds(rect);
        const Sint32 index = tree->AddImage(image.get(), &rect);
        byName.numbers.emplace(name, index);
        byIndex.names.emplace(index, name);
    }
    window->SetAttachedObject(kTreeImageIndexByName, &byName);
    window->SetAttachedObject(kTreeImageNameByIndex, &byIndex);
    window->SetAttachedObject(kTreeImageKeyByName, &keys);
}

void _ReadTreeRoot(cIKWWin* window, cIKWWinTreeView* tree, const KWWinAttrList& attributes,
                   const cKWWinTreeNames& images)
{
    cPXString text;
    if (GetAttrString(attributes, kTreeAttrRootText, text))
        tree->SetNodeText(0, text);
    for (Uint32 state = 0; state < 4; ++state)
        if (GetAttrString(attributes, kTreeAttrRootIcon + state, text))
            tree->SetNodeImage(0, state, _TreeIconIndex(images, text.ToChar(), state));
    for (Uint32 which = 0; which < 4; ++which)
    {
        Uint32 color = 0;
        if (KWWinReadColorAttr(attributes, kTreeAttrRootColor + which, color))
            tree->SetNodeColor(0, which, color);
    }
    Uint32 fontId = 0;
    if (KWWinReadFontAttr(window, attributes, fontId, kTreeAttrRootFont, 0) == eKWWinFontAttr::kId)
        tree->SetNodeFont(0, KWLayoutFontForId(fontId));
    Uint32 value = 0;
    if (GetAttrUint32(attributes, kTreeAttrRootExpanded, value))
        tree->SetNodeExpanded(0, value == 1);
    if (GetAttrUint32(attributes, kTreeAttrRootSelected, value) && value == 1)
        tree->SelectNode(0, false);
    tree->SetLineStyle(KWLayoutColorFromRGB(0, 0, 0), 1);
}

// Breadth first from the root: a parent's children go in in the script order of their records,
// each by its own position rule. Records whose parent never becomes a node are dropped.
void _ReadTreeNodes(cIKWWin* window, cIKWWinTreeView* tree, const KWWinAttrList& attributes,
                    const cKWWinTreeNames& images)
{
    cKWRefPtr<cKWWinTreeNames> fonts(new cKWWinTreeNames());
    std::list<sTreeNodeRecord> pending;
    for (const KWWinAttr& attribute : attributes)
    {
        cPXString value;
        if (!_TreeString(attribute, kTreeAttrNode, value))
            continue;
        Uint32 fontId = 0;
        pending.push_back(_TreeNodeRecord(value, images, fontId));
        fonts->numbers.emplace(pending.back().name, fontId);
    }
    window->SetAttachedObject(kTreeNodeFontByName, fonts.get());
    cKWRefPtr<cKWWinTreeNames> handles(new cKWWinTreeNames());
    std::deque<std::pair<std::string, Uint32>> queue{{kTreeRootName, 0}};
    while (!queue.empty())
    {
        const auto [parentName, parent] = queue.front();
        auto child = pending.begin();
        while (child != pending.end() && child->parent != parentName)
            ++child;
        if (child == pending.end())
        {
            queue.pop_front();
            continue;
        }
        const Uint32 handle =
            tree->InsertNode(parent, child->position, cPXString(child->text.c_str()), 0);
        if (handle != kKWWinTreeViewNoNode)
        {
            for (Uint32 state = 0; state < 4; ++state)
                tree->SetNodeImage(handle, state, child->icons[state]);
            tree->SetNodeFont(handle, child->font);
            for (Uint32 which = 0; which < 4; ++which)
                tree->SetNodeColor(handle, which, child->colors[which]);
            tree->SetNodeExpanded(handle, child->expanded);
            if (child->selected)
                tree->SelectNode(handle, false);
            handles->numbers.emplace(child->name, handle);
            handles->names.emplace(handle, child->name);
            queue.emplace_back(child->name, handle);
        }
        pending.erase(child);
    }
    cKWRefPtr<cKWWinTreeNames> names(new cKWWinTreeNames());
    names->names = handles->names;
    window->SetAttachedObject(kTreeNodeHandleByName, handles.get());
    window->SetAttachedObject(kTreeNodeNameByHandle, names.get());
}

void _ReadTreeSecondPass(cIKWWin* window, cIKWWinTreeView* tree, const KWWinAttrList& attributes)
{
    cKWRefPtr<cKWWinTreeNames> byName(new cKWWinTreeNames());
    cKWRefPtr<cKWWinTreeNames> byIndex(new cKWWinTreeNames());
    cKWRefPtr<cKWWinTreeNames> keys(new cKWWinTreeNames());
    _ReadTreeImages(window, tree, attributes, *byName, *byIndex, *keys);
    _ReadTreeRoot(window, tree, attributes, *byName);
    _ReadTreeNodes(window, tree, attributes, *byName);
}

void _WriteTreeColor(cPXString& out, const char* name, Uint32 color)
{
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    KWLayoutRGBFromColor(color, red, green, blue);
    WriteAttrColor(out, name, red, green, blue);
}

std::string _TreeNameOf(const cKWRefPtr<cKWWinTreeNames>& table, Sint64 number,
                        const char* otherwise)
{
    if (!table)
        return otherwise;
    const auto found = table->names.find(number);
    return found == table->names.end() ? otherwise : found->second;
}

const char* _TreePositionWord(Sint32 position)
{
    switch (position)
    {
        case kKWWinTreeViewInsertSorted:
            return "sorted";
        case kKWWinTreeViewInsertLast:
            return "last";
        case kKWWinTreeViewInsertFirst:
            return "first";
        default:
            return "Last";
    }
}

void _WriteTreeNode(cIKWWinTreeView* tree, cIKWWin* window, const std::string& name, Uint32 handle,
                    cPXString& out)
{
    const cKWRefPtr<cKWWinTreeNames> imageNames = _TreeNames(window, kTreeImageNameByIndex);
    const cKWRefPtr<cKWWinTreeNames> nodeNames = _TreeNames(window, kTreeNodeNameByHandle);
    const cKWRefPtr<cKWWinTreeNames> fonts = _TreeNames(window, kTreeNodeFontByName);
    const Uint32 parent = tree->GetParentId(handle);
    std::string record =
        name + ":" + tree->GetNodeText(handle).ToChar() + ":" +
        (parent != kKWWinTreeViewNoNode ? _TreeNameOf(nodeNames, parent, kTreeRootName)
                                        : std::string(kTreeRootName)) +
        ":" + _TreePositionWord(tree->GetInsertPosition(handle));
    for (Uint32 state = 0; state < 4; ++state)
    {
        record += ':';
        record += _TreeNameOf(imageNames, tree->GetNodeImage(handle, state), "Default");
    }
    for (Uint32 which = 0; which < 4; ++which)
    {
        Uint8 rgb[3] = {};
        KWLayoutRGBFromColor(tree->GetNodeColor(handle, which), rgb[0], rgb[1], rgb[2]);
        char color[40];
        std::snprintf(color, sizeof(color), ":(%d,%d,%d)", rgb[0], rgb[1], rgb[2]);
        record += color;
    }
    std::string font = "main9";
    if (fonts)
        if (const auto found = fonts->numbers.find(name); found != fonts->numbers.end())
            if (cIKWString* fontName = KWLayoutFontNameForId(Uint32(found->second)))
                font = fontName->ToChar();
    record += ":" + font;
    record += tree->IsNodeExpanded(handle) ? ":yes" : ":no";
    record += tree->IsNodeSelected(handle) ? ":yes" : ":no";
    WriteAttrString(out, "node", record.c_str());
}

} // namespace

void RegisterKWWinTreeView(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinTreeView", kKWWinTreeViewCID, kKWWinTreeViewIID,
                       ReadKWWinTreeViewAttrs, kTreeViewWords, std::size(kTreeViewWords));
}

void ReadKWWinTreeViewAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinTreeView>(window, kKWWinTreeViewIID, attributes, firstPass,
                                        _ReadTreeFirstPass, _ReadTreeSecondPass);
}

void WriteKWWinTreeViewAttrs(cIKWWinTreeView* tree, cPXString& out)
{
    cIKWWin* window = tree->GetWindow();
    for (const sTreeFlagAttr& flag : kTreeFlagAttrs)
        WriteAttrWord(out, flag.name, tree->GetStyle(flag.bit) ? "yes" : "no");
    WriteAttrInt(out, "icongutter", Sint32(tree->GetIconGutter()));
    WriteAttrInt(out, "rowheight", Sint32(tree->GetRowHeight()));
    WriteAttrInt(out, "minmaxboxsize", Sint32(tree->GetMinMaxBoxSize()));
    _WriteTreeColor(out, "backgroundcolor", tree->GetBackgroundColor());
    _WriteTreeColor(out, "highlightcolor", tree->GetHighlightColor());
    if (const cKWRefPtr<cKWWinTreeNames> images = _TreeNames(window, kTreeImageIndexByName))
    {
        const cKWRefPtr<cKWWinTreeNames> keys = _TreeNames(window, kTreeImageKeyByName);
        for (const auto& [name, index] : images->numbers)
        {
            std::pair<Uint32, Uint32> key;
            if (keys)
                if (const auto found = keys->keys.find(name); found != keys->keys.end())
                    key = found->second;
            cIKWBitmap* image = nullptr;
            KWRect rect;
            tree->GetImage(Uint32(index), image, rect);
            char text[64];
            std::snprintf(text, sizeof(text), ":{%08x,%08x}:(%d,%d,%d,%d)", key.first, key.second,
                          rect.left, rect.top, rect.right, rect.bottom);
            WriteAttrString(out, "image", (name + text).c_str());
        }
    }
    WriteAttrString(out, "roottext", tree->GetNodeText(0).ToChar());
    if (const cKWRefPtr<cKWWinTreeNames> names = _TreeNames(window, kTreeImageNameByIndex))
        for (Uint32 state = 0; state < 4; ++state)
            if (const auto found = names->names.find(tree->GetNodeImage(0, state));
                found != names->names.end())
                WriteAttrString(out, kTreeRootIconNames[state], found->second.c_str());
    for (Uint32 which = 0; which < 4; ++which)
        _WriteTreeColor(out, kTreeRootColorNames[which], tree->GetNodeColor(0, which));
    cPXString font;
    if (FormatKeptFont(window, font, 0))
        WriteAttrWord(out, "rootfont", font.ToChar());
    WriteAttrWord(out, "rootexpanded", tree->IsNodeExpanded(0) ? "yes" : "no");
    WriteAttrWord(out, "rootselected", tree->IsNodeSelected(0) ? "yes" : "no");
    if (const cKWRefPtr<cKWWinTreeNames> handles = _TreeNames(window, kTreeNodeHandleByName))
        for (const auto& [name, handle] : handles->numbers)
            _WriteTreeNode(tree, window, name, Uint32(handle), out);
}
