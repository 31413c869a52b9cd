/*
 * Carries a generic window's settings between its record and the window. The first pass sets the
 * flags, the user data, the background image and the gutters and installs a message handler; the
 * second adds the dividers and blue bars. The image key is kept on the window for the writer,
 * which asks the window object itself for the blit type, user data, flags and gutters. One flag
 * table serves both reading and writing.
 */
#include "ui/layout/classes/KWWinGenAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/cIKWMarkupSymbolTable.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/layout/classes/cKWWinGenDefaultHandler.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <iterator>
#include <limits>

namespace
{

constexpr Uint32 kGenAttrUserData = 0x10000;
constexpr Uint32 kGenAttrBltType = 0x10001;
constexpr Uint32 kGenAttrDivider = 0x10002;
constexpr Uint32 kGenAttrBlueBar = 0x10003;
// First of twelve ids in a row, up to "sidebar" at plus 11. kGenWords and kGenFlagAttrs both count
// from here, so an offset changed in one table must change in the other: "titlebar" is plus 9,
// 0x1000d, in both.
constexpr Uint32 kGenAttrMoveable = 0x10004;
// The height of a divider.
constexpr Sint64 kGenDividerHeight = 8;

// "tiled" and "edge" carry the blit constants themselves, so the value of a "blttype" can be
// compared with the modes directly.
const KWWinWord kGenWords[] = {
    {"userdata", kGenAttrUserData},
    {"blttype", kGenAttrBltType},
    {"tiled", kKWWinGenBltTiled},
    {"edge", kKWWinGenBltEdge},
    {"divider", kGenAttrDivider},
    {"bluebar", kGenAttrBlueBar},
    {"moveable", kGenAttrMoveable},
    {"sizeable", kGenAttrMoveable + 1},
    {"defaultkeys", kGenAttrMoveable + 2},
    {"closevisible", kGenAttrMoveable + 3},
    {"gobackvisible", kGenAttrMoveable + 4},
    {"minmaxvisible", kGenAttrMoveable + 5},
    {"closedisabled", kGenAttrMoveable + 6},
    {"gobackdisabled", kGenAttrMoveable + 7},
    {"minmaxdisabled", kGenAttrMoveable + 8},
    {"titlebar", kGenAttrMoveable + 9},
    {"paint", kGenAttrMoveable + 10},
    {"sidebar", kGenAttrMoveable + 11},
};

// The fourth field is true in just those rows where a positive word is tied to a negative flag,
// such as "titlebar" to kKWWinGenFlagNoTitleBar. "fill" and "outline" use shared ids and so have
// no entry in kGenWords.
const KWWinBitAttr kGenFlagAttrs[] = {
    {kGenAttrMoveable, "moveable", kKWWinGenFlagMoveable, false, false},
    {kGenAttrMoveable + 1, "sizeable", kKWWinGenFlagSizeable, false, false},
    {kGenAttrMoveable + 2, "defaultkeys", kKWWinGenFlagDefaultKeys, false, false},
    {kGenAttrMoveable + 3, "closevisible", kKWWinGenFlagCloseVisible, false, false},
    {kGenAttrMoveable + 4, "gobackvisible", kKWWinGenFlagGoBackVisible, false, false},
    {kGenAttrMoveable + 5, "minmaxvisible", kKWWinGenFlagMinMaxVisible, false, false},
    {kGenAttrMoveable + 6, "closedisabled", kKWWinGenFlagCloseDisabled, false, false},
    {kGenAttrMoveable + 7, "gobackdisabled", kKWWinGenFlagGoBackDisabled, false, false},
    {kGenAttrMoveable + 8, "minmaxdisabled", kKWWinGenFlagMinMaxDisabled, false, false},
    {kGenAttrMoveable + 9, "titlebar", kKWWinGenFlagNoTitleBar, true, false},
    {kKWWinAttrFill, "fill", kKWWinGenFlagNoFill, true, false},
    {kKWWinAttrOutline, "outline", kKWWinGenFlagNoOutline, true, false},
    {kGenAttrMoveable + 10, "paint", kKWWinGenFlagNoPaint, true, false},
    {kGenAttrMoveable + 11, "sidebar", kKWWinGenFlagSideBar, false, false},
};

// The words the writer writes for the blit types.
const char* const kGenBltNames[] = {"tiled", "normal", "edge"};

// The blit type counts only together with an image: without a readable "image" the function leaves
// before looking at it, and no key is kept.
void _ReadGenImage(cIKWWin* window, cIKWWinGen* generic, const KWWinAttrList& attributes)
{
    Uint32 group = 0;
    Uint32 instance = 0;
    cKWRefPtr<cIKWBitmap> image;
    if (!KWWinReadImageAttr(attributes, group, instance, image))
        return;
    Uint32 bltType = kKWWinGenBltTiled;
    GetAttrUint32(attributes, kGenAttrBltType, bltType);
    if (image)
    {
        // Brings the number down to one of three modes. An absent "blttype" is tiled, because the
        // variable starts so, while a number that is neither tiled nor edge becomes normal.
        const Uint32 mode = bltType == kKWWinGenBltTiled  ? kKWWinGenBltTiled
                            : bltType == kKWWinGenBltEdge ? kKWWinGenBltEdge
                                                          : kKWWinGenBltNormal;
        generic->SetImageAndBltType(mode, image.get());
    }
    // This is the key the writer looks up. It is kept outside the test for a bitmap, so a record
    // whose picture did not load still writes its "image" back.
    KeepKeyProperty(window, kKWWinPropertyGenImageKey,
                    cKWPersistResourceKey(kKWWinImageResourceType, group, instance));
    KeepPairProperty(window, 0, group, instance);
}

void _ReadGenFirstPass(cIKWWin* window, cIKWWinGen* generic, const KWWinAttrList& attributes)
{
    KWWinReadBitAttrs(attributes, kGenFlagAttrs,
                      [generic](Uint32 mask, bool on) { generic->SetGenFlag(mask, on); });
    Uint32 userData = 0;
    // Absent user data leaves the window's own number as it is.
    if (GetAttrUint32(attributes, kGenAttrUserData, userData))
        generic->SetUserData(userData);
    _ReadGenImage(window, generic, attributes);
    Sint32 x = 0;
    Sint32 y = 0;
    // Only the low eight bits of each number are passed on, so a gutter lies between 0 and 255;
    // 260 would arrive as 4.
    if (GetAttrPoint(attributes, kKWWinAttrGutters, x, y))
        generic->SetGutters(static_cast<Uint8>(x), static_cast<Uint8>(y));
    // Each first pass makes a new handler, whatever the record holds; the reference taken here
    // ends with the function.
    cKWRefPtr<cIKWWinGenHandler> handler(new cKWWinGenDefaultHandler());
    generic->SetMsgHandler(handler.get());
}

// Every "divider" and "bluebar" adds a bar once the window is in its parent.
void _ReadGenBars(cIKWWin*, cIKWWinGen* generic, const KWWinAttrList& attributes)
{
    // The list is walked by hand because both words may occur many times, and this way the bars
    // are made in the order of the record, dividers and blue bars mixed.
    for (const KWWinAttr& attribute : attributes)
    {
        cPXString text;
        if ((attribute.id != kGenAttrDivider && attribute.id != kGenAttrBlueBar) ||
            !attribute.value || attribute.value->GetType() != cKWVariant::kTypeString ||
            !attribute.value->GetString(text))
            continue;
        // Made new for each attribute, so numbers from a half-read bar cannot reach the next one.
        Uint32 id = 0;
        KWRect area;
        if (attribute.id == kGenAttrBlueBar)
        {
            // All five numbers are needed. "(7,0,20,200,24)" makes bar 7 with left 0, top 20,
            // right 200 and bottom 24; a shorter text makes none.
            if (KWScanText(text.ToChar(), "(%u,%d,%d,%d,%d)",
                           {&id, &area.left, &area.top, &area.right, &area.bottom}) == 5)
                generic->AddFlatRect(id, 0, 0, area);
            continue;
        }
        // A divider reaches down eight pixels from its top; one whose bottom would lie past
        // the numbers a window has is not made.
        if (KWScanText(text.ToChar(), "(%u,%d)", {&id, &area.top}) == 2 &&
            area.top + kGenDividerHeight <= std::numeric_limits<Sint32>::max())
            generic->AddDivider(id, area.top);
    }
}

} // namespace

void RegisterKWWinGen(cIKWMarkupSymbolTable& table)
{
    // A second name for the same class id; the words and the reader are registered once, under
    // "KWWinGen".
    table.AddSymbol("TRHWinGen", kKWWinGenCID);
    KWWinRegisterClass(table, "KWWinGen", kKWWinGenCID, kKWWinGenIID, ReadKWWinGenAttrs, kGenWords,
                       std::size(kGenWords));
}

void ReadKWWinGenAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinGen>(window, kKWWinGenIID, attributes, firstPass, _ReadGenFirstPass,
                                   _ReadGenBars);
}

void WriteKWWinGenAttrs(cIKWWinGen* generic, cPXString& out)
{
    cKWPersistResourceKey image;
    if (GetKeptKey(generic->GetWindow(), kKWWinPropertyGenImageKey, image))
        WriteAttrKey(out, "image", image.group, image.instance);
    Uint32 bltType = 0;
    cIKWBitmap* held = nullptr;
    // The type is used as an index, so the constants must number tiled 0, normal 1 and edge 2 to
    // match the names. A type past the table is not written.
    if (generic->GetImageAndBltType(bltType, held) && bltType < std::size(kGenBltNames))
        WriteAttrWord(out, "blttype", kGenBltNames[bltType]);
    // The same 32 bits as a signed number: 0xffffffff is passed on as -1.
    WriteAttrInt(out, "userdata", static_cast<Sint32>(generic->GetUserData()));
    KWWinWriteBitAttrs(out, kGenFlagAttrs,
                       [generic](Uint32 mask) { return generic->GetGenFlag(mask); });
    Uint32 x = 0;
    Uint32 y = 0;
    generic->GetGutters(x, y);
    WriteAttrPoint(out, "gutters", static_cast<Sint32>(x), static_cast<Sint32>(y));
}
