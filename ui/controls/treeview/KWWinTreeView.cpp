/*
 * Shows a scrollable tree of nodes and turns mouse and keyboard input into selection, expansion
 * and drag messages for the notify target. A map from id to node owns the nodes, while child
 * lists, the selection and the row list hold plain pointers into it, so a node must leave those
 * lists before the map drops it. Edits that change the look mark the layout stale, and the next
 * draw, hit test or visibility query rebuilds the rows, the off-screen canvas and the scrollbars.
 * Drawing paints the displayed rows on that canvas and stores in the nodes where box, icon and
 * text landed. The mouse handlers test those stored rectangles, so a press is judged by the last
 * picture drawn. During a drag the selection itself serves as the drop mark.
 */
#include "ui/controls/treeview/KWWinTreeView.h"

#include "framework/KWServiceLookups.h"
#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/treeview/KWWinTreeViewDragWin.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXKeyboard.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{

// A colour equal to this value counts as not chosen. _SetUp replaces it with a default and leaves
// other values alone, so colours given before set-up survive.
constexpr Uint32 kTreeUnsetColor = 0xdeadbeef;
// Both ways of making a surface in TreeMakeSurface pass this code, so the canvas and the icons ask
// for the same format.
constexpr Uint32 kTreeFormatCode = 1;
constexpr Uint32 kTreeDefaultThickness = 16;
// The largest canvas side the tree asks the 2D module for: a script's huge row height or a very
// long text would otherwise ask for gigabytes. Rows beyond it are not drawn.
constexpr Uint64 kTreeCanvasMaxSide = 4096;

// The value given to Lock must also go to the matching Unlock. Where Lock returns false the
// drawing step is skipped.
constexpr Uint32 kTreeLockFill = 0x8001;
constexpr Uint32 kTreeLockLine = 0x8004;
constexpr Uint32 kTreeLockBox = 0x8008;
constexpr Uint32 kTreeLockCopy = 0x8010;

constexpr Uint32 kTreeKeyEnter = 0x0d;
constexpr Uint32 kTreeKeyEscape = 0x1b;
// The codes from here to the down arrow, 0x21 to 0x28, have no gap. OnKeyDown relies on that when
// it rejects other keys with one range test.
constexpr Uint32 kTreeKeyPageUp = 0x21;
constexpr Uint32 kTreeKeyPageDown = 0x22;
constexpr Uint32 kTreeKeyEnd = 0x23;
constexpr Uint32 kTreeKeyHome = 0x24;
constexpr Uint32 kTreeKeyLeft = 0x25;
constexpr Uint32 kTreeKeyUp = 0x26;
constexpr Uint32 kTreeKeyRight = 0x27;
constexpr Uint32 kTreeKeyDown = 0x28;
constexpr Uint32 kTreeKeyControl = 0x11;

// One double-click state for every tree of the program.
struct sTreeClicks
{
    // Counts in milliseconds and is compared with the window builder's double-click time.
    cPXTimer timer{cPXTimer::kMilliseconds};
    bool started = false;
    Uint32 lastId = 0;
    Uint64 lastTime = 0;
    // The box, icon or text rectangle that the previous press hit. A second press must hit an
    // equal one to activate, so icon first and text second is no double click.
    KWRect lastRect;
};

// The state is built on the first call and lives until the program ends, so it outlasts single
// trees.
sTreeClicks& TreeClicks()
{
    static sTreeClicks clicks;
    return clicks;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647. Positions are worked out in 64
// bits and narrowed here just before they go into a rectangle.
Sint32 TreeClamp32(Sint64 value)
{
    return static_cast<Sint32>(std::clamp<Sint64>(value, std::numeric_limits<Sint32>::min(),
                                                  std::numeric_limits<Sint32>::max()));
}

// All four edges count as inside, while filled rectangles leave out their right and bottom edge. A
// rectangle from 0 to 16 therefore also accepts 16.
bool TreeRectContains(const KWRect& r, Sint64 x, Sint64 y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

bool TreeRectEqual(const KWRect& a, const KWRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Unsigned byte-wise; a prefix is less than the longer text.
bool TreeTextLess(const cPXString& a, const cPXString& b)
{
    // The common length is compared first and the shorter text wins a tie: for "ab" and "abc" the
    // two shared bytes are equal, and 2 < 3 makes "ab" the lesser.
    const Uint32 la = a.Strlen();
    const Uint32 lb = b.Strlen();
    const int order = std::memcmp(a.ToChar(), b.ToChar(), std::min(la, lb));
    return order < 0 || (order == 0 && la < lb);
}

// Gives the part when at least one of its sides is positive, otherwise the bounds of the whole
// image. Without an image and a usable part the rectangle stays as constructed.
KWRect TreeWholePart(cIKWBitmap* image, const KWRect* part)
{
    if (part && (part->right > part->left || part->bottom > part->top))
        return *part;
    KWRect whole;
    if (image)
        image->GetBounds(whole);
    return whole;
}

// A surface of the graphic system; one that fonts draw on is the 2D service's when there is
// one, as windows' buffers are.
cKWRefPtr<cIKWBitmap> TreeMakeSurface(Uint64 width, Uint64 height, bool forText = true)
{
    cKWRefPtr<cIKWBitmap> surface;
    // A zero or oversized side yields an empty reference, not an error, so callers have to test
    // the result before they draw.
    if (width == 0 || height == 0 || width > kTreeCanvasMaxSide || height > kTreeCanvasMaxSide)
        return surface;
    cKWRefPtr<cIKW2DGraphicsService> service;
    // Once the 2D service is found its answer is final: a failure there returns empty and does not
    // fall through to the graphic system.
    if (forText && Get2DGraphicsService(service))
    {
        if (!service->CreateContextBitmap(surface.AsOutParam(), Uint32(width), Uint32(height),
                                          kTreeFormatCode))
            surface.Reset();
        return surface;
    }
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    if (!system || !system->CreateBitmap(surface.AsOutParam()) || !surface ||
        !surface->Create(Uint32(width), Uint32(height), cKWPixelFormat(kTreeFormatCode)))
        surface.Reset();
    return surface;
}

} // namespace

cIKWUnknown* KWWinTreeView::Create()
{
    return static_cast<cIKWWinTreeView*>(new KWWinTreeView());
}

KWWinTreeView::KWWinTreeView() : KWWin() {}

KWWinTreeView::KWWinTreeView(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
}

// The call runs this class's Shutdown. After an explicit Shutdown the tree's own part is skipped
// by its flag and just the base is called again.
KWWinTreeView::~KWWinTreeView()
{
    Shutdown();
}

// Success adds a reference that the caller must release. Ids other than the tree's own go to the
// base window.
bool KWWinTreeView::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinTreeViewIID)
        return KWWin::QueryInterface(iid, out);
    if (!out)
        return false;
    *out = static_cast<cIKWWinTreeView*>(this);
    AddRef();
    return true;
}

// Life

void KWWinTreeView::_SetUp()
{
    // Runs once, from Init or from the first insertion, so nodes can be added before the window is
    // initialised. After Shutdown it does nothing; the root stays gone, and insertions then return
    // the no-node id.
    if (mSetUp || mShutDown)
        return;
    mSetUp = 1;
    if (mBackgroundColor == kTreeUnsetColor)
        mBackgroundColor = 0xffffffff;
    // In the order of mDefaultColors: text, background, highlighted text, highlighted background.
    // That gives black on white, and white on black when highlighted.
    const Uint8 defaults[4][3] = {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}};
    for (Uint32 i = 0; i < 4; ++i)
        if (mDefaultColors[i] == kTreeUnsetColor)
            mDefaultColors[i] = MapColor(defaults[i][0], defaults[i][1], defaults[i][2]);
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!mDefaultFont && builder)
        mDefaultFont = builder->GetFontStyle(kKWFontStyleDefault);
    // Comes before the first layout because the icons can widen the icon column and raise the row
    // height.
    _MakeStateImages();
    if (!mpRoot)
    {
        auto root = std::make_unique<KWWinTreeViewNode>();
        root->id = mNextNodeId++;
        // The root starts expanded and has no parent. Other code recognises it by these traits:
        // MoveNode refuses a node without a parent, and RemoveNode empties the root but keeps it.
        root->expanded = 1;
        root->isRoot = 1;
        for (Sint32 state = 0; state < 4; ++state)
            root->images[state] = state;
        root->font = mDefaultFont.get();
        // The defaults and the node's colours are ordered differently, so each index is
        // translated: default 1, the background, lands in slot 2 of the node.
        for (Uint32 which = 0; which < 4; ++which)
            root->colors[_ColorSlot(which)] = mDefaultColors[which];
        // The pointer is read before the move empties root. It stays valid as the map grows,
        // because the map moves the owning pointer and not the node.
        mpRoot = root.get();
        mNodes.emplace(root->id, std::move(root));
    }
    if (!mCanvas)
        mCanvas = TreeMakeSurface(1, 1);
}

// Provides icons for the four node states where none was set: filled squares for entries 0 and 1,
// triangles for 2 and 3. Even entries, the plain states, are blue and odd ones, the selected
// states, red. Without a graphic system or window builder no icons are made.
void KWWinTreeView::_MakeStateImages()
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!KWGetCachedGraphicSystem() || !builder)
        return;
    const Uint32 side = mMaxBoxSize;
    for (Uint32 entry = 0; entry < 4; ++entry)
    {
        // An image set earlier through SetStateImage is kept.
        if (entry < mImages.size() && mImages[entry].image)
            continue;
        cKWRefPtr<cIKWBitmap> image = TreeMakeSurface(side, side, false);
        if (!image)
            continue;
        const Uint32 mark = entry % 2 == 0 ? MapColor(0, 0, 150) : MapColor(220, 0, 0);
        if (entry < 2)
            image->Clear(mark, nullptr);
        else
        {
            // A triangle pointing down: (0, 0), (side / 2, side), (side, 0).
            const Uint32 transparent = builder->GetColor(kKWColorTransparent);
            // The key colour also fills the background, so the corners around the triangle let the
            // row behind show through.
            image->SetColorKey(transparent);
            image->Clear(transparent, nullptr);
            for (Uint32 y = 0; y < side; ++y)
            {
                // Both slanted sides move inward half a pixel per row, measured at the row's
                // middle. With side 16, row 0 has inset 0.25 and fills 0 to 16; row 14 has inset
                // 7.25 and fills 7 to 9; row 15 rounds to an empty span and is skipped.
                const double inset = (double(y) + 0.5) / 2.0;
                Sint32 left = Sint32(inset + 0.5);
                Sint32 right = Sint32(double(side) - inset + 0.5);
                if (right > left)
                    image->FillRect(mark, left, Sint32(y), right, Sint32(y) + 1, nullptr);
            }
        }
        SetStateImage(entry, image.get(), nullptr);
    }
}

// A second call returns true without doing anything. The base must succeed first; the layout then
// creates the scrollbars that the nodes inserted so far call for.
bool KWWinTreeView::Init()
{
    if (IsInitialized())
        return true;
    if (!KWWin::Init())
        return false;
    _SetUp();
    Layout();
    return true;
}

bool KWWinTreeView::Shutdown()
{
    if (!mShutDown)
    {
        // Set before the clearing so that a later insertion cannot build a new root in a tree that
        // is closing.
        mShutDown = 1;
        // The selection, the rows and the dragged list point into mNodes, so they are emptied
        // before the nodes are destroyed.
        mSelection.clear();
        mDisplayRows.clear();
        mDragged.clear();
        mNodes.clear();
        mpRoot = nullptr;
        mImages.clear();
        mDefaultFont.Reset();
        mCanvas.Reset();
        _DropScrollbar(kKWWinTreeViewHScrollID);
        _DropScrollbar(kKWWinTreeViewVScrollID);
    }
    return KWWin::Shutdown();
}

// The new size is not laid out here; the next draw or query does it, so several size changes in a
// row cost one layout.
void KWWinTreeView::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    KWWin::SetArea(left, top, right, bottom);
    mLayoutDirty = 1;
}

// Look

void KWWinTreeView::_FlagLayout()
{
    // Setting a flag instead of laying out at once lets a caller insert thousands of nodes for the
    // price of one layout.
    mLayoutDirty = 1;
    Invalidate();
}

// The word order depends on the message. Expanded, collapsed, activate and selection-changed carry
// the tree's id first; click and right-click carry the node's id first and 0 second.
void KWWinTreeView::_Notify(Uint32 type, Uint32 word1, Uint32 word2)
{
    SendWinMsgFields(GetNotifyTarget(), type, word1, word2, 0);
}

Uint32 KWWinTreeView::_ColorSlot(Uint32 which)
{
    // Operations name background before highlighted foreground; the node keeps them the other
    // way round.
    static const Uint32 slots[4] = {0, 2, 1, 3};
    // No range check here; the callers make sure that the index is below 4. Index 1, the
    // background, maps to slot 2, and index 2, the highlighted text, to slot 1.
    return slots[which];
}

void KWWinTreeView::SetStyle(Uint32 mask, bool on)
{
    const Uint32 before = mStyle;
    // A mask of several bits is added only while none of them is set: with style 1, switching on
    // mask 3 changes nothing. Switching off clears every bit of the mask.
    if (on && (mStyle & mask) == 0)
        mStyle |= mask;
    else if (!on && (mStyle & mask) != 0)
        mStyle &= ~mask;
    if (mStyle != before)
        _FlagLayout();
}

void KWWinTreeView::SetMargins(Uint32 x, Uint32 y)
{
    if (x == mMarginX && y == mMarginY)
        return;
    mMarginX = x;
    mMarginY = y;
    _FlagLayout();
}

void KWWinTreeView::GetMargins(Uint32& x, Uint32& y)
{
    x = mMarginX;
    y = mMarginY;
}

void KWWinTreeView::SetIconGutter(Uint32 pixels)
{
    if (pixels == mIconGutter)
        return;
    mIconGutter = pixels;
    _FlagLayout();
}

// Neither marks the layout nor repaints, so the new line shows with the next draw. The pixel goes
// to the canvas unconverted, and a width of 0 is drawn as 1.
void KWWinTreeView::SetLineStyle(Uint32 pixel, Uint32 width)
{
    mLineColor = pixel;
    mLineWidth = width;
}

void KWWinTreeView::GetLineStyle(Uint32& pixel, Uint32& width)
{
    pixel = mLineColor;
    width = mLineWidth;
}

void KWWinTreeView::SetRowHeight(Uint32 pixels)
{
    // Rows are found by dividing by their height.
    pixels = std::max<Uint32>(pixels, 1);
    if (pixels == mRowHeight)
        return;
    // A height below what the present icons and fonts need is accepted. It grows again when a
    // taller image, or a node with a taller font, is added later.
    mRowHeight = pixels;
    _FlagLayout();
}

void KWWinTreeView::SetMinMaxBoxSize(Uint32 pixels)
{
    // The upper limit is also the side of the built-in state icons. A size of 0 is allowed; nodes
    // then get no visible box.
    pixels = std::min(pixels, mMaxBoxSize);
    if (pixels == mBoxSize)
        return;
    mBoxSize = pixels;
    _FlagLayout();
}

void KWWinTreeView::SetBackgroundColor(Uint32 pixel)
{
    // The pixel is the display's, as the layout reader makes it; the window's own surface may
    // have another format, so the display splits it.
    Uint8 rgb[3] = {};
    cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
    // Kept as opaque ARGB, the form the draw context takes: a pixel that splits into 255, 0, 0
    // becomes 0xffff0000. If the display cannot split it, the window's own conversion is used.
    const Uint32 color = system && system->SplitDisplayColor(pixel, rgb[0], rgb[1], rgb[2])
                             ? 0xff000000 | (Uint32(rgb[0]) << 16) | (Uint32(rgb[1]) << 8) | rgb[2]
                             : UnmapColor(pixel) | 0xff000000;
    if (color == mBackgroundColor)
        return;
    mBackgroundColor = color;
    _FlagLayout();
}

Uint32 KWWinTreeView::GetBackgroundColor()
{
    // A display pixel, as SetBackgroundColor takes it, whatever the window's own surface is.
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        return system->MakeDisplayColor(Uint8(mBackgroundColor >> 16), Uint8(mBackgroundColor >> 8),
                                        Uint8(mBackgroundColor));
    return MapColorValue(mBackgroundColor & 0xffffff);
}

void KWWinTreeView::SetHighlightColor(Uint32 pixel)
{
    if (pixel == mDefaultColors[3])
        return;
    // Changes the bar drawn behind selected text in the whole tree. A node's own highlight
    // background is just handed to the font, so a repaint is needed only while something is
    // selected.
    mDefaultColors[3] = pixel;
    if (!mSelection.empty())
        _FlagLayout();
}

// Images

bool KWWinTreeView::SetStateImage(Uint32 index, cIKWBitmap* image, const KWRect* part)
{
    // Entries 0 to 3 are reserved for the node states; further images come in through AddImage.
    if (index > 3)
        return false;
    if (mImages.size() < index + 1)
        mImages.resize(index + 1);
    // A null image empties the slot, and nodes that use it are then drawn without an icon.
    mImages[index].image = image;
    mImages[index].part = TreeWholePart(image, part);
    if (image)
    {
        const KWRect& r = mImages[index].part;
        // The icon column only grows. Replacing or removing a wide image does not narrow it again.
        mIconWidth = std::max(mIconWidth, Uint32(std::max(0, r.right - r.left)));
        const Uint32 height = Uint32(std::max(0, r.bottom - r.top));
        // The two extra pixels leave one above and one below the centred icon: a 20 pixel icon in
        // 16 pixel rows makes them 22 high.
        if (height > mRowHeight)
            mRowHeight = height + 2;
    }
    return true;
}

// Returns the new entry's index for use in nodes, or -1 for a null image. With just the four state
// entries present the first added image gets index 4.
Sint32 KWWinTreeView::AddImage(cIKWBitmap* image, const KWRect* part)
{
    if (!image)
        return -1;
    sImage entry{image, TreeWholePart(image, part)};
    mIconWidth = std::max(mIconWidth, Uint32(std::max(0, entry.part.right - entry.part.left)));
    const Uint32 height = Uint32(std::max(0, entry.part.bottom - entry.part.top));
    if (height > mRowHeight)
        mRowHeight = height + 2;
    mImages.push_back(entry);
    return Sint32(mImages.size() - 1);
}

bool KWWinTreeView::GetImage(Uint32 index, cIKWBitmap*& image, KWRect& part)
{
    if (index >= mImages.size())
        return false;
    // Handed out without an added reference; the list keeps its own.
    image = mImages[index].image.get();
    part = mImages[index].part;
    return true;
}

void KWWinTreeView::ClearImages()
{
    // The four state images stay. Nodes that still name a dropped index are drawn without an icon,
    // because DrawNodeContent checks the range.
    if (mImages.size() > 4)
        mImages.resize(4);
}

// Nodes

KWWinTreeViewNode* KWWinTreeView::FindNode(Uint32 id) const
{
    // Gives null for an unknown id. The pointer is good until the node is removed, so code that
    // may run an owner's handler should keep the id and look it up again.
    const auto found = mNodes.find(id);
    return found == mNodes.end() ? nullptr : found->second.get();
}

Uint32 KWWinTreeView::InsertNodeWithImages(Uint32 parentId, Sint32 position, const cIKWString& text,
                                           Sint32 image0, Sint32 image1, Sint32 image2,
                                           Sint32 image3)
{
    KWWinTreeViewNewNode record;
    record.parentId = parentId;
    record.position = position;
    record.info.text = cPXString(text);
    const Sint32 images[4] = {image0, image1, image2, image3};
    std::copy(std::begin(images), std::end(images), record.info.images);
    // Must precede the lines below, which copy the default font and colours; before set-up these
    // may still be unset.
    _SetUp();
    record.info.font = mDefaultFont.get();
    record.info.foreground = mDefaultColors[0];
    record.info.background = mDefaultColors[1];
    record.info.highlightForeground = mDefaultColors[2];
    record.info.highlightBackground = mDefaultColors[3];
    record.info.expanded = 0;
    return InsertNodeRecord(record);
}

Uint32 KWWinTreeView::InsertNode(Uint32 parentId, Sint32 position, const cIKWString& text,
                                 Uint32 data)
{
    _SetUp();
    KWWinTreeViewNewNode record;
    record.parentId = parentId;
    record.position = position;
    record.info.text = cPXString(text);
    record.info.data = data;
    // Each state uses the tree's image of the same number, so a plain node shows the four state
    // icons.
    for (Sint32 state = 0; state < 4; ++state)
        record.info.images[state] = state;
    record.info.font = mDefaultFont.get();
    record.info.foreground = mDefaultColors[0];
    record.info.background = mDefaultColors[1];
    record.info.highlightForeground = mDefaultColors[2];
    record.info.highlightBackground = mDefaultColors[3];
    record.info.expanded = 0;
    return InsertNodeRecord(record);
}

// The other insert calls end here. The position is one of the reserved values or the id of a
// sibling; the new node goes before that sibling, whereas MoveNode places a node after the one
// named.
Uint32 KWWinTreeView::InsertNodeRecord(const KWWinTreeViewNewNode& record)
{
    _SetUp();
    KWWinTreeViewNode* parent = FindNode(record.parentId);
    if (!mpRoot || !parent)
        return kKWWinTreeViewNoNode;
    std::list<KWWinTreeViewNode*>& siblings = parent->children;
    auto at = siblings.end();
    switch (record.position)
    {
        case kKWWinTreeViewInsertFirst:
            at = siblings.begin();
            break;
        case kKWWinTreeViewInsertLast:
            break;
        case kKWWinTreeViewInsertSorted:
            // Goes before the first sibling that is not less, which presumes a list already in
            // order. Into "a", "c" a "b" goes before "c", and a second "b" goes before the first
            // one.
            at = std::find_if(siblings.begin(), siblings.end(),
                              [&record](const KWWinTreeViewNode* sibling)
                              { return !TreeTextLess(sibling->text, record.info.text); });
            break;
        default:
        {
            const KWWinTreeViewNode* named = FindNode(Uint32(record.position));
            if (!named)
                return kKWWinTreeViewNoNode;
            // A node that exists but has another parent is not found in this list, so the new node
            // is appended at the end. An id that does not exist makes the insertion fail.
            at = std::find(siblings.begin(), siblings.end(), named);
            break;
        }
    }
    auto node = std::make_unique<KWWinTreeViewNode>();
    // Ids come from a counter that just counts up, so the id of a removed node is not handed out
    // again until the counter wraps.
    node->id = mNextNodeId++;
    node->insertPosition = record.position;
    node->text = record.info.text;
    node->data = record.info.data;
    std::copy(std::begin(record.info.images), std::end(record.info.images), node->images);
    node->expanded = record.info.expanded != 0;
    node->font = record.info.font ? record.info.font : mDefaultFont.get();
    // Rows share one height, so the tallest font sets it. A node left without a font has a text
    // width of 0 and no text drawn.
    if (node->font)
        mRowHeight = std::max(mRowHeight, node->font->GetCellHeight(0, 0));
    node->colors[0] = record.info.foreground;
    node->colors[1] = record.info.highlightForeground;
    node->colors[2] = record.info.background;
    node->colors[3] = record.info.highlightBackground;
    node->parent = parent;
    siblings.insert(at, node.get());
    // childCount mirrors the length of the child list and must change with it; boxes and child
    // counts are taken from it.
    ++parent->childCount;
    // Read before the move below, after which node is empty.
    const Uint32 id = node->id;
    mNodes.emplace(id, std::move(node));
    _FlagLayout();
    return id;
}

bool KWWinTreeView::_IsDescendantOrSelf(const KWWinTreeViewNode* node,
                                        const KWWinTreeViewNode* of) const
{
    // Walks upward from the first argument, so the question is whether node lies in the branch of
    // the second. A null node gives false.
    for (; node; node = node->parent)
        if (node == of)
            return true;
    return false;
}

void KWWinTreeView::MoveNode(Uint32 id, Uint32 newParentId, Sint32 position)
{
    KWWinTreeViewNode* node = FindNode(id);
    KWWinTreeViewNode* parent = FindNode(newParentId);
    // Below itself the node would leave the tree with its whole branch.
    if (!node || !parent || !node->parent || _IsDescendantOrSelf(parent, node))
        return;
    // Taken out of the old list before the new place is sought, so a move within one parent looks
    // at the remaining siblings.
    node->parent->children.remove(node);
    --node->parent->childCount;
    std::list<KWWinTreeViewNode*>& siblings = parent->children;
    auto at = siblings.begin();
    // A positive position names the sibling to stand behind: with children 5, 6, 7, moving 7 to
    // position 5 gives 5, 7, 6. An unknown sibling, or another value that is not positive, puts
    // the node first.
    if (position == kKWWinTreeViewInsertLast)
        at = siblings.end();
    else if (position > 0)
    {
        at = std::find_if(siblings.begin(), siblings.end(),
                          [position](const KWWinTreeViewNode* s)
                          { return s->id == Uint32(position); });
        at = at == siblings.end() ? siblings.begin() : std::next(at);
    }
    siblings.insert(at, node);
    ++parent->childCount;
    node->parent = parent;
    _FlagLayout();
}

// Removes the node with its whole branch. For the root just the branch goes; the root stays,
// empty, and the call still returns true.
bool KWWinTreeView::RemoveNode(Uint32 id)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node)
        return false;
    if (node->parent)
    {
        // Cutting the link first keeps the branch out of any layout that runs while it is being
        // taken apart.
        node->parent->children.remove(node);
        --node->parent->childCount;
        node->parent = nullptr;
    }
    // Depth first without recursion: a script may nest its nodes in one long chain.
    std::vector<KWWinTreeViewNode*> pending{node};
    std::vector<KWWinTreeViewNode*> doomed;
    while (!pending.empty())
    {
        KWWinTreeViewNode* visited = pending.back();
        pending.pop_back();
        // Pushed in reverse because the stack gives back the last entry first; children are then
        // visited in their display order.
        for (auto child = visited->children.rbegin(); child != visited->children.rend(); ++child)
            pending.push_back(*child);
        for (KWWinTreeViewNode* child : visited->children)
            child->parent = nullptr;
        visited->children.clear();
        visited->childCount = 0;
        // Sends one selection message for each selected node of the branch, before the nodes are
        // freed.
        if (visited->selected)
            DeselectNode(visited->id);
        if (!visited->isRoot)
        {
            // Freeing waits until the end. The flag lets the selection and the dragged list drop
            // all dead nodes in one pass each.
            visited->doomed = 1;
            doomed.push_back(visited);
        }
    }
    // Nodes deselected by a collapse wait in the selection for the next draw; none may stay.
    const auto isDoomed = [](const KWWinTreeViewNode* n) { return n->doomed != 0; };
    mSelection.erase(std::remove_if(mSelection.begin(), mSelection.end(), isDoomed),
                     mSelection.end());
    mDragged.erase(std::remove_if(mDragged.begin(), mDragged.end(), isDoomed), mDragged.end());
    // The rows still point at the doomed nodes. With no rows the next layout does not touch freed
    // nodes when it resets their listed flags.
    mDisplayRows.clear();
    mRowCount = 0;
    for (KWWinTreeViewNode* gone : doomed)
        mNodes.erase(gone->id);
    _FlagLayout();
    return true;
}

bool KWWinTreeView::GetNodeInfo(Uint32 id, KWWinTreeViewNodeInfo& out)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node)
        return false;
    out.text = node->text;
    out.data = node->data;
    std::copy(std::begin(node->images), std::end(node->images), out.images);
    out.font = node->font;
    out.foreground = node->colors[0];
    out.highlightForeground = node->colors[1];
    out.background = node->colors[2];
    out.highlightBackground = node->colors[3];
    out.expanded = node->expanded;
    out.isRoot = node->isRoot;
    // May run a pending layout, so reading a node can create or remove scrollbars.
    out.visible = IsNodeVisible(id);
    out.selected = node->selected;
    // Emptied first so that a record used for several nodes does not pile up children.
    out.childIds.clear();
    for (const KWWinTreeViewNode* child : node->children)
        out.childIds.push_back(child->id);
    return true;
}

bool KWWinTreeView::SetNodeInfo(Uint32 id, const KWWinTreeViewNodeInfo& info)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node)
        return false;
    // Expansion, visibility and selection go first and send their messages just for real changes;
    // the look of the node follows and shares one layout.
    if ((node->expanded != 0) != (info.expanded != 0))
    {
        node->expanded = info.expanded != 0;
        _Notify(node->expanded ? kKWWinTreeViewMsgExpanded : kKWWinTreeViewMsgCollapsed, GetID(),
                id);
    }
    // True scrolls the node into view and opens collapsed parents. False does not hide anything,
    // so a record read from a hidden node can be written back.
    if (info.visible)
        EnsureNodeVisible(id);
    if ((node->selected != 0) != (info.selected != 0))
    {
        // The node joins the present selection only in multi-select style; otherwise it replaces
        // it.
        if (info.selected)
            SelectNode(id, false);
        else
            DeselectNode(id);
    }
    std::copy(std::begin(info.images), std::end(info.images), node->images);
    // A null font in the record selects the default font.
    SetNodeFont(id, info.font);
    node->text = info.text;
    node->data = info.data;
    node->colors[0] = info.foreground;
    node->colors[1] = info.highlightForeground;
    node->colors[2] = info.background;
    node->colors[3] = info.highlightBackground;
    _FlagLayout();
    return true;
}

const cIKWString& KWWinTreeView::GetNodeText(Uint32 id)
{
    const KWWinTreeViewNode* node = FindNode(id);
    // The reference points into the node, so it is good until the node is removed or its text
    // changes.
    return node ? static_cast<const cIKWString&>(node->text) : mEmptyText;
}

bool KWWinTreeView::SetNodeText(Uint32 id, const cIKWString& text)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node)
        return false;
    node->text = cPXString(text);
    _FlagLayout();
    return true;
}

Uint32 KWWinTreeView::GetNodeData(Uint32 id)
{
    const KWWinTreeViewNode* node = FindNode(id);
    // 0 stands for an unknown id as well as for data of 0; FindNode tells them apart.
    return node ? node->data : 0;
}

bool KWWinTreeView::SetNodeData(Uint32 id, Uint32 data)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node)
        return false;
    node->data = data;
    return true;
}

Sint32 KWWinTreeView::GetNodeImage(Uint32 id, Uint32 state)
{
    const KWWinTreeViewNode* node = FindNode(id);
    // An unknown id or state gives -1, the value that also marks a state without an image.
    return node && state < 4 ? node->images[state] : -1;
}

bool KWWinTreeView::SetNodeImage(Uint32 id, Uint32 state, Sint32 index)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node || state > 3)
        return false;
    node->images[state] = index;
    _FlagLayout();
    return true;
}

void KWWinTreeView::SetDefaultFont(cIKWFont* font)
{
    // Reaches nodes inserted later and those whose font is set to null. Existing nodes keep the
    // font they have.
    mDefaultFont = font;
}

cIKWFont* KWWinTreeView::GetNodeFont(Uint32 id)
{
    const KWWinTreeViewNode* node = FindNode(id);
    return node ? node->font : nullptr;
}

bool KWWinTreeView::SetNodeFont(Uint32 id, cIKWFont* font)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node)
        return false;
    if (!font)
        font = mDefaultFont.get();
    if (font != node->font)
    {
        // The row height is raised for a taller font but not lowered for a smaller one.
        node->font = font;
        if (font)
            mRowHeight = std::max(mRowHeight, font->GetCellHeight(0, 0));
    }
    _FlagLayout();
    return true;
}

Uint32 KWWinTreeView::GetDefaultColor(Uint32 index)
{
    return index < 4 ? mDefaultColors[index] : 0;
}

void KWWinTreeView::SetDefaultColor(Uint32 index, Uint32 pixel)
{
    // Existing nodes keep their copied colours and nothing is repainted. Index 3 is the exception:
    // the selection bar reads it anew at each draw.
    if (index < 4)
        mDefaultColors[index] = pixel;
}

Uint32 KWWinTreeView::GetNodeColor(Uint32 id, Uint32 which)
{
    const KWWinTreeViewNode* node = FindNode(id);
    return node && which < 4 ? node->colors[_ColorSlot(which)] : 0;
}

bool KWWinTreeView::SetNodeColor(Uint32 id, Uint32 which, Uint32 pixel)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node || which > 3)
        return false;
    node->colors[_ColorSlot(which)] = pixel;
    _FlagLayout();
    return true;
}

bool KWWinTreeView::IsNodeExpanded(Uint32 id)
{
    const KWWinTreeViewNode* node = FindNode(id);
    return node && node->expanded;
}

bool KWWinTreeView::SetNodeExpanded(Uint32 id, bool on)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node)
        return false;
    if ((node->expanded != 0) != on)
    {
        // Selected nodes below a collapsed one stay selected here; the deselecting belongs to
        // _Toggle, which handles clicks and Enter. The message is sent only when the state really
        // changes.
        node->expanded = on;
        _FlagLayout();
        _Notify(on ? kKWWinTreeViewMsgExpanded : kKWWinTreeViewMsgCollapsed, GetID(), id);
    }
    return true;
}

bool KWWinTreeView::IsNodeVisible(Uint32 id)
{
    const KWWinTreeViewNode* node = FindNode(id);
    if (!node)
        return false;
    if (mLayoutDirty)
        Layout();
    // A row cut off at the lower edge does not count. With first row 3 and five full rows, rows 3
    // to 7 are visible. The sum is made in 64 bits so that it cannot wrap.
    return node->listed && mFirstRow <= node->row &&
           Uint64(node->row) < Uint64(mFirstRow) + mRowsFullyVisible;
}

bool KWWinTreeView::EnsureNodeVisible(Uint32 id)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node)
        return false;
    if (mLayoutDirty)
        Layout();
    if (!node->listed)
    {
        // Every collapsed ancestor is opened, each with its own expanded message, since one closed
        // parent is enough to keep the node off the rows.
        for (KWWinTreeViewNode* up = node->parent; up; up = up->parent)
            if (!up->expanded)
                SetNodeExpanded(up->id, true);
        Layout();
        // Still not listed is the case for a root that the style hides.
        if (!node->listed)
            return false;
    }
    if (_Scrollbar(kKWWinTreeViewVScrollID))
    {
        // Scrolls as little as possible: a row above becomes the first, a row below the last full
        // one. With five full rows, row 9 gives first row 5 and shows 5 to 9.
        if (node->row < mFirstRow)
            _ScrollTo(node->row);
        else if (Uint64(node->row) >= Uint64(mFirstRow) + mRowsFullyVisible)
            _ScrollTo(Uint32(std::max<Sint64>(0, Sint64(node->row) - mRowsFullyVisible + 1)));
    }
    return true;
}

Uint32 KWWinTreeView::GetChildCount(Uint32 id)
{
    const KWWinTreeViewNode* node = FindNode(id);
    return node ? node->childCount : 0;
}

bool KWWinTreeView::GetChildIds(Uint32 id, Uint32* out)
{
    const KWWinTreeViewNode* node = FindNode(id);
    // The array needs room for GetChildCount entries; nothing here limits the writing.
    if (!node || !out)
        return false;
    for (const KWWinTreeViewNode* child : node->children)
        *out++ = child->id;
    return true;
}

bool KWWinTreeView::IsNodeSelected(Uint32 id)
{
    const KWWinTreeViewNode* node = FindNode(id);
    return node && node->selected;
}

Uint32 KWWinTreeView::GetParentId(Uint32 id)
{
    const KWWinTreeViewNode* node = FindNode(id);
    // The root and an unknown id both give the no-node id.
    return node && node->parent ? node->parent->id : kKWWinTreeViewNoNode;
}

Sint32 KWWinTreeView::GetInsertPosition(Uint32 id)
{
    const KWWinTreeViewNode* node = FindNode(id);
    // The position as given at insertion. Moving the node later does not change it.
    return node ? node->insertPosition : -1;
}

// Selection

Uint32 KWWinTreeView::GetFirstSelectedId()
{
    return mSelection.empty() ? kKWWinTreeViewNoNode : mSelection.front()->id;
}

bool KWWinTreeView::GetSelectedIds(Uint32* out)
{
    if (!out)
        return false;
    for (const KWWinTreeViewNode* node : mSelection)
        *out++ = node->id;
    return true;
}

bool KWWinTreeView::SelectNode(Uint32 id, bool exclusive)
{
    KWWinTreeViewNode* node = FindNode(id);
    if (!node)
        return false;
    // Already the sole selected node: no message and no repaint. The flag is tested too, because a
    // node deselected by a collapse may still be in the list.
    if (mSelection.size() == 1 && mSelection.front() == node && node->selected)
        return true;
    bool changed = false;
    // An exclusive call on one of several selected nodes clears its flag here too, so the step
    // below puts it back as the only one.
    if (!mSelection.empty() && (exclusive || !GetStyle(kKWTreeMultiSelect)))
    {
        for (KWWinTreeViewNode* selected : mSelection)
            selected->selected = 0;
        mSelection.clear();
        changed = true;
    }
    if (!node->selected)
    {
        // Done before the flag is set; it may open parents and scroll.
        EnsureNodeVisible(id);
        node->selected = 1;
        // A node deselected by a collapse may still wait in the list.
        mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), node), mSelection.end());
        // The newest goes to the back. OnKeyDown takes the back as the current node, and a drop
        // takes the front as its target.
        mSelection.push_back(node);
        changed = true;
    }
    if (changed)
    {
        Invalidate();
        // Replacing one selection by another sends a single message, not one for each node.
        _Notify(kKWWinTreeViewMsgSelectionChanged, GetID(), 0);
    }
    return true;
}

bool KWWinTreeView::DeselectNode(Uint32 id)
{
    KWWinTreeViewNode* node = FindNode(id);
    // A node that is not selected gives false and sends no message.
    if (!node || !node->selected)
        return false;
    node->selected = 0;
    mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), node), mSelection.end());
    Invalidate();
    _Notify(kKWWinTreeViewMsgSelectionChanged, GetID(), 0);
    return true;
}

bool KWWinTreeView::ClearSelection()
{
    if (!mSelection.empty())
    {
        for (KWWinTreeViewNode* node : mSelection)
            node->selected = 0;
        mSelection.clear();
        Invalidate();
        _Notify(kKWWinTreeViewMsgSelectionChanged, GetID(), 0);
    }
    return true;
}

// Layout

Uint32 KWWinTreeView::_Pad() const
{
    // Half of what the icon is wider than the box, so that a child's box sits centred under its
    // parent's icon. Icon 16 and box 9 give 3; without icons, or with a wider box, it is 0.
    return (mStyle & kKWTreeShowNodeIcons) && mIconWidth > mBoxSize ? (mIconWidth - mBoxSize) / 2
                                                                    : 0;
}

Uint32 KWWinTreeView::_Step() const
{
    // The indent for one level of depth. Box 9, gutter 4 and pad 3 give 16.
    return mBoxSize + mIconGutter + _Pad();
}

Uint32 KWWinTreeView::_TextWidth(const KWWinTreeViewNode& node) const
{
    return node.font ? node.font->GetTextWidth(node.text.ToChar(), node.text.Strlen()) : 0;
}

KWWinTreeViewNode* KWWinTreeView::GetDisplayRow(Uint32 row) const
{
    return row < mDisplayRows.size() ? mDisplayRows[row] : nullptr;
}

// Turns the tree into the list of displayed rows and gives each listed node its row number.
// Children of a collapsed node are left out; a hidden root takes no row, and its children are
// listed even when it is collapsed.
void KWWinTreeView::_Flatten()
{
    const bool showRoot = GetStyle(kKWTreeShowRoot);
    const Uint64 step = _Step();
    Uint64 widest = 0;
    Uint32 counter = 0;
    // Depth first without recursion: a script may nest its nodes in one long chain.
    std::vector<std::pair<KWWinTreeViewNode*, Uint32>> pending;
    if (mpRoot)
        pending.emplace_back(mpRoot, 0);
    while (!pending.empty())
    {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const bool hiddenRoot = node->isRoot && !showRoot;
        if (!hiddenRoot)
        {
            node->row = counter;
            node->listed = 1;
            mDisplayRows.push_back(node);
            const Uint64 x = node->isRoot ? 0 : step * (Uint64(depth) + 1);
            // Right edge of the row's text, with the same 3 pixels of inset as in DrawNodeContent.
            // At depth 0 with step 16, gutter 4, icon 16 and text 50 this is 16 + 4 + 16 + 50 + 3
            // = 89.
            widest = std::max(widest, x + mIconGutter + mIconWidth + _TextWidth(*node) + 3);
            ++counter;
        }
        if (hiddenRoot || node->expanded)
        {
            // The root's children share its depth 0, so the first level is indented alike whether
            // or not the root is shown.
            const Uint32 childDepth = node->isRoot ? depth : depth + 1;
            for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
                pending.emplace_back(*child, childDepth);
        }
    }
    mRowCount = counter;
    mContentWidth = widest;
}

void KWWinTreeView::_SizeCanvas(Uint64 width, Uint64 height)
{
    width = std::clamp<Uint64>(width, 1, kTreeCanvasMaxSide);
    height = std::clamp<Uint64>(height, 1, kTreeCanvasMaxSide);
    // Surfaces are rebuilt only for a new size. Making one can fail, so code that uses the canvas
    // has to allow for null.
    if (mCanvas && mCanvas->GetWidth() == width && mCanvas->GetHeight() == height)
        return;
    mCanvas = TreeMakeSurface(width, height);
}

cKWRefPtr<cIKWWinScrollbar> KWWinTreeView::_Scrollbar(Uint32 id)
{
    cKWRefPtr<cIKWWinScrollbar> bar;
    // The reference stays empty while the tree has no such bar, and callers use that as the test
    // for being scrollable.
    GetChildByIDAs(id, kKWWinScrollbarIID, bar.AsPPVoid());
    return bar;
}

void KWWinTreeView::_MakeScrollbar(Uint32 id, Uint32 orientation)
{
    if (HasChildWithID(id))
        return;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    cKWRefPtr<cIKWWinScrollbar> bar;
    if (builder)
        bar.Attach(builder->CreateScrollbar(id, orientation, 0, 0, 0));
    if (!bar)
        return;
    cIKWWin* window = bar->GetWindow();
    KWRect cell;
    cIKWBitmap* image = nullptr;
    Uint32 reserved = 0;
    // A bar with an image keeps its own size and so decides the thickness; one without is set to
    // 16 pixels. Orientation 1 is the horizontal bar, whose thickness is its height, and 2 the
    // vertical one.
    if (bar->GetImage(cell, image, reserved))
        mScrollBarThickness =
            Uint32(std::max(0, orientation == 1 ? window->GetHeight() : window->GetWidth()));
    else
    {
        mScrollBarThickness = kTreeDefaultThickness;
        if (orientation == 1)
            window->SetHeight(Sint32(kTreeDefaultThickness));
        else
            window->SetWidth(Sint32(kTreeDefaultThickness));
    }
    // Makes the bar report its changes to the tree, where DoWinMsg moves the view.
    window->SetNotifyTarget(this);
    AddChild(window);
}

void KWWinTreeView::_DropScrollbar(Uint32 id)
{
    if (cIKWWin* bar = GetChildByID(id))
        DestroyChild(bar);
}

void KWWinTreeView::_PlaceScrollbars()
{
    const Sint64 width = GetWidth();
    const Sint64 height = GetHeight();
    const Sint64 canvasWidth = mCanvas ? mCanvas->GetWidth() : 1;
    mHScrollShown = mVScrollShown = 0;
    // The horizontal overflow is counted in pixels, the vertical one in rows. Positive means that
    // the content does not fit.
    const Sint64 overflowX = canvasWidth + 2 * Sint64(mMarginX) - width;
    const Sint64 rowsFit = (height - 2 * Sint64(mMarginY)) / Sint64(mRowHeight);
    const Sint64 overflowY = Sint64(mRowCount) - rowsFit;
    if (overflowX > 0)
    {
        _MakeScrollbar(kKWWinTreeViewHScrollID, 1);
        mHScrollShown = 1;
    }
    if (overflowY > 0)
    {
        _MakeScrollbar(kKWWinTreeViewVScrollID, 2);
        mVScrollShown = 1;
    }
    // Worked out after the bars above are made, since making one sets the thickness. One bar takes
    // room from the other direction: five rows of 20 just fit in 100 pixels, but a 16 pixel
    // horizontal bar costs (16 + 19) / 20 = 1 row, and the vertical bar is needed as well.
    const Sint64 barRows = (Sint64(mScrollBarThickness) + mRowHeight - 1) / mRowHeight;
    if (mHScrollShown && !mVScrollShown && overflowY + barRows > 0)
    {
        _MakeScrollbar(kKWWinTreeViewVScrollID, 2);
        mVScrollShown = 1;
    }
    else if (mVScrollShown && !mHScrollShown && Sint64(mScrollBarThickness) + overflowX > 0)
    {
        _MakeScrollbar(kKWWinTreeViewHScrollID, 1);
        mHScrollShown = 1;
    }
    if (!mHScrollShown)
        _DropScrollbar(kKWWinTreeViewHScrollID);
    if (!mVScrollShown)
        _DropScrollbar(kKWWinTreeViewVScrollID);
    const Sint64 t = mScrollBarThickness;
    // With both bars shown each one stops short of the corner, so they do not overlap.
    if (cIKWWin* bar = GetChildByID(kKWWinTreeViewVScrollID))
        bar->SetArea(TreeClamp32(width - t), 0, TreeClamp32(width),
                     TreeClamp32(height - (mHScrollShown ? t : 0)));
    if (cIKWWin* bar = GetChildByID(kKWWinTreeViewHScrollID))
        bar->SetArea(0, TreeClamp32(height - t), TreeClamp32(width - (mVScrollShown ? t : 0)),
                     TreeClamp32(height));
}

void KWWinTreeView::_UpdateScrollRanges()
{
    const Sint64 width = GetWidth();
    const Sint64 height = GetHeight();
    const Sint64 t = mScrollBarThickness;
    if (const cKWRefPtr<cIKWWinScrollbar> bar = _Scrollbar(kKWWinTreeViewHScrollID))
    {
        const Sint64 canvasWidth = mCanvas ? mCanvas->GetWidth() : 1;
        // The pixels that stick out, including what the vertical bar covers: canvas 300, margins
        // 5, width 200 and bar 16 give 126.
        const Sint32 most = TreeClamp32(std::max<Sint64>(0, canvasWidth + 2 * Sint64(mMarginX) -
                                                                width + (mVScrollShown ? t : 0)));
        Sint32 low = 0;
        Sint32 high = 0;
        bar->GetRange(low, high);
        // The bar is changed only when its upper end differs, which keeps its value across an
        // ordinary layout.
        if (high != most)
        {
            bar->SetRange(0, most);
            bar->SetLinePageCount(Uint32(most), Uint32(most));
            if (bar->GetValue() > most)
                bar->SetValue(most);
        }
        mHScrollOffset = std::clamp(bar->GetValue(), 0, most);
    }
    if (const cKWRefPtr<cIKWWinScrollbar> bar = _Scrollbar(kKWWinTreeViewVScrollID))
    {
        // Can be 0 or negative in a window smaller than one row; the page count below tests for
        // that before it divides.
        const Sint64 fit = (height - 2 * Sint64(mMarginY)) / Sint64(mRowHeight);
        const Sint64 barRows = mHScrollShown ? (t + mRowHeight - 1) / mRowHeight : 0;
        // The highest first row. Fifty rows with ten fitting and one lost to the horizontal bar
        // give 41, and the pages come to (50 + 9) / 10 = 5.
        const Sint32 most = TreeClamp32(std::max<Sint64>(0, Sint64(mRowCount) - fit + barRows));
        Sint32 low = 0;
        Sint32 high = 0;
        bar->GetRange(low, high);
        if (high != most)
        {
            bar->SetRange(0, most);
            bar->SetLinePageCount(
                Uint32(most), fit > 0 ? Uint32((Sint64(mRowCount) + fit - 1) / fit) : Uint32(most));
            if (bar->GetValue() > most)
                bar->SetValue(most);
        }
        mFirstRow = Uint32(std::clamp(bar->GetValue(), 0, most));
    }
}

void KWWinTreeView::Layout()
{
    // Reads the old rows, so these must point at living nodes; RemoveNode empties the list for
    // this reason. A node that is not listed again below counts as hidden.
    for (KWWinTreeViewNode* node : mDisplayRows)
        node->listed = 0;
    mDisplayRows.clear();
    mRowCount = 0;
    _Flatten();
    // Sizes in 64 bits: a script's row height or a node's text may be huge.
    const Uint64 height = Uint64(std::max(0, GetHeight()));
    Uint64 canvasHeight = Uint64(mRowCount) * mRowHeight;
    // The canvas needs no more than the window's height plus one row for a row cut off at the
    // edge. A thousand rows of 20 in a window of 300 use a canvas of 320, not 20000.
    if (height < canvasHeight)
        canvasHeight = height + mRowHeight;
    if (mRowCount == 0)
        _SizeCanvas(1, 1);
    else
        _SizeCanvas(mContentWidth, canvasHeight);
    // The order matters: the bars are chosen from the canvas size and the row count, and the
    // ranges depend on which bars are shown.
    _PlaceScrollbars();
    _UpdateScrollRanges();
    // Without a bar there is no way to scroll back, so the view returns to the start.
    if (!mHScrollShown)
        mHScrollOffset = 0;
    if (!mVScrollShown)
        mFirstRow = 0;
    const Sint64 canvasWidth = mCanvas ? mCanvas->GetWidth() : 1;
    const Sint64 canvasTall = mCanvas ? mCanvas->GetHeight() : 1;
    const Sint64 t = mScrollBarThickness;
    // The room left after margins and bars, but no more than the canvas holds. Both limits keep it
    // from going negative in a tiny window.
    const Sint64 viewWidth = std::clamp<Sint64>(
        Sint64(GetWidth()) - 2 * Sint64(mMarginX) - (mVScrollShown ? t : 0), 0, canvasWidth);
    const Sint64 viewHeight = std::clamp<Sint64>(
        Sint64(GetHeight()) - 2 * Sint64(mMarginY) - (mHScrollShown ? t : 0), 0, canvasTall);
    // The first rectangle counts from the canvas's own corner, without margins; the second is the
    // same area in the window's drawing coordinates.
    mViewRect = {0, 0, Sint32(viewWidth), Sint32(viewHeight)};
    const KWRect& drawing = GetDrawRect();
    mDrawRect = {TreeClamp32(Sint64(drawing.left) + mMarginX),
                 TreeClamp32(Sint64(drawing.top) + mMarginY),
                 TreeClamp32(Sint64(drawing.left) + mMarginX + viewWidth),
                 TreeClamp32(Sint64(drawing.top) + mMarginY + viewHeight)};
    // A view of 90 with rows of 20 holds 4 full rows and 5 when the cut one counts. With first row
    // 3 the last row is 7.
    mRowsFullyVisible = Uint32(viewHeight / mRowHeight);
    mRowsPartlyVisible = Uint32((viewHeight + mRowHeight - 1) / mRowHeight);
    mLastRow = Uint32(std::max<Sint64>(0, Sint64(mFirstRow) + mRowsPartlyVisible - 1));
    mLayoutDirty = 0;
}

void KWWinTreeView::_ScrollTo(Uint32 row)
{
    const cKWRefPtr<cIKWWinScrollbar> bar = _Scrollbar(kKWWinTreeViewVScrollID);
    if (!bar)
        return;
    bar->SetValue(TreeClamp32(row));
    // The bar's report does the same; a bar already at the value sends none.
    mFirstRow = Uint32(std::max(0, bar->GetValue()));
    mLastRow = Uint32(std::clamp<Sint64>(Sint64(mFirstRow) + mRowsPartlyVisible - 1, 0,
                                         std::max<Sint64>(0, Sint64(mRowCount) - 1)));
    Invalidate();
}

KWWinTreeViewNode* KWWinTreeView::NodeAtPoint(Sint32 x, Sint32 y)
{
    // Rows of a stale layout may name nodes removed since.
    if (mLayoutDirty)
        Layout();
    // The horizontal scroll offset is left out on purpose: a row answers over its whole width.
    const Sint64 px = Sint64(x) - mMarginX;
    const Sint64 py = Sint64(y) - mMarginY;
    if (!TreeRectContains(mViewRect, px, py))
        return nullptr;
    const Sint64 row = py / mRowHeight;
    // The view's lower edge still counts as inside, so a point there can name a row too many. In a
    // view of 40 with rows of 20, y = 40 gives row 2, while the last is row 1.
    if (row > Sint64(mLastRow) - Sint64(mFirstRow) || Sint64(mFirstRow) + row >= Sint64(mRowCount))
        return nullptr;
    return GetDisplayRow(Uint32(mFirstRow + row));
}

// Messages and drawing

bool KWWinTreeView::DoWinMsg(const KWWinMsg& msg)
{
    // The second word is the id of the bar that moved. The message also goes on to the base window
    // afterwards.
    if (msg.type == kKWWinMsgNotify && Uint32(msg.word1) == kKWSliderChanged)
    {
        if (Uint32(msg.word2) == kKWWinTreeViewHScrollID)
        {
            if (const cKWRefPtr<cIKWWinScrollbar> bar = _Scrollbar(kKWWinTreeViewHScrollID))
                mHScrollOffset = std::max(0, bar->GetValue());
            Invalidate();
        }
        else if (Uint32(msg.word2) == kKWWinTreeViewVScrollID)
        {
            if (const cKWRefPtr<cIKWWinScrollbar> bar = _Scrollbar(kKWWinTreeViewVScrollID))
            {
                mFirstRow = Uint32(std::max(0, bar->GetValue()));
                mLastRow = Uint32(std::clamp<Sint64>(Sint64(mFirstRow) + mRowsPartlyVisible - 1, 0,
                                                     std::max<Sint64>(0, Sint64(mRowCount) - 1)));
            }
            Invalidate();
        }
    }
    return KWWin::DoWinMsg(msg);
}

bool KWWinTreeView::OnDraw()
{
    if (mLayoutDirty)
        Layout();
    cIKW2DDrawContext* context = GetDrawContext();
    const bool fill = GetStyle(kKWWinTreeViewStyleFillBackground);
    if (fill && context)
    {
        context->SetColor(mBackgroundColor);
        context->FillRect({0, 0, GetWidth(), GetHeight()});
    }
    if (mRowCount == 0)
        return true;
    // Completes the deselecting that _Toggle left open: the dead entries go, and the owner gets
    // one message for all of them.
    if (mSelectionDirty)
    {
        const auto before = mSelection.size();
        mSelection.erase(std::remove_if(mSelection.begin(), mSelection.end(),
                                        [](const KWWinTreeViewNode* n) { return !n->selected; }),
                         mSelection.end());
        mSelectionDirty = 0;
        if (mSelection.size() != before)
            _Notify(kKWWinTreeViewMsgSelectionChanged, GetID(), 0);
    }
    if (!mCanvas)
        return true;
    if (fill && mCanvas->Lock(kTreeLockFill))
    {
        const Uint32 rgb = mBackgroundColor;
        // The canvas may have another pixel format than the window, so the colour is built by the
        // canvas itself.
        mCanvas->Clear(mCanvas->MakeColor(Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb)), nullptr);
        mCanvas->Unlock(kTreeLockFill);
    }
    _DrawRows();
    if (context)
    {
        // Scrolling sideways moves the part that is copied. Scrolling by rows does not appear
        // here, because _DrawRows already puts the first visible row at the top of the canvas.
        const KWRect source{mHScrollOffset, 0,
                            TreeClamp32(Sint64(mHScrollOffset) + mViewRect.right),
                            mViewRect.bottom};
        const KWRect target{Sint32(mMarginX), Sint32(mMarginY),
                            TreeClamp32(Sint64(mMarginX) + mViewRect.right),
                            TreeClamp32(Sint64(mMarginY) + mViewRect.bottom)};
        context->DrawBitmap(mCanvas.get(), source, target);
    }
    return true;
}

void KWWinTreeView::_Line(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1)
{
    // Every line runs across or down; drawn as a rectangle, its end is exclusive, so that a row's
    // segments meet the next row's without overlapping.
    const Sint32 width = Sint32(std::max<Uint32>(mLineWidth, 1));
    KWRect line;
    // The ends are sorted, so callers may draw in either direction. Thickness grows downward for a
    // level line and to the right for an upright one; a line from 4 to 12 at width 1 fills pixels
    // 4 to 11.
    if (y0 == y1)
        line = {std::min(x0, x1), y0, std::max(x0, x1), y0 + width};
    else
        line = {x0, std::min(y0, y1), x0 + width, std::max(y0, y1)};
    if (line.right <= line.left || line.bottom <= line.top || !mCanvas->Lock(kTreeLockLine))
        return;
    mCanvas->FillRect(mLineColor, &line, nullptr);
    mCanvas->Unlock(kTreeLockLine);
}

void KWWinTreeView::_DrawNodeLines(KWWinTreeViewNode& node, Sint32 x, Sint32 y, Uint32 counter,
                                   const std::vector<Uint8>& levelBits, Uint32 depth, bool last)
{
    const Sint32 box = Sint32(mBoxSize);
    const Sint32 rowHeight = TreeClamp32(mRowHeight);
    const Sint64 step = _Step();
    // A set bit means that the ancestor at this level has a later sibling, so its upright line
    // passes through this row. The node's own level is left to the code below.
    for (std::size_t level = 0; level < levelBits.size(); ++level)
        if (levelBits[level] && level != depth)
        {
            const Sint32 lx = TreeClamp32(step * Sint64(level) + _Pad() + box / 2);
            _Line(lx, y, lx, TreeClamp32(Sint64(y) + rowHeight));
        }
    // Centres the box in the row: height 20 and box 9 put it 5 pixels down.
    const Sint32 boxTop = TreeClamp32(Sint64(y) + (Sint64(rowHeight) - box) / 2);
    const Sint32 c = box / 2;
    if (node.childCount > 0)
    {
        // In canvas coordinates, for OnMouseDownL. Nodes without children get no box and so cannot
        // be toggled by a click there.
        node.boxRect = {x, boxTop, x + box, boxTop + box};
        node.hasBox = 1;
        if (box > 0 && mCanvas->Lock(kTreeLockBox))
        {
            // Limited to the box so that thick lines do not spill out of it.
            const Sint32 width = std::min(Sint32(std::max<Uint32>(mLineWidth, 1)), box);
            const KWRect edges[4] = {{x, boxTop, x + box, boxTop + width},
                                     {x, boxTop + box - width, x + box, boxTop + box},
                                     {x, boxTop, x + width, boxTop + box},
                                     {x + box - width, boxTop, x + box, boxTop + box}};
            for (const KWRect& edge : edges)
                mCanvas->FillRect(mLineColor, &edge, nullptr);
            mCanvas->Unlock(kTreeLockBox);
        }
        // An odd remainder centres the sign.
        Sint32 length = box / 2;
        // In a box of 11 the first length 5 leaves 6, so it becomes 4 and starts 3 pixels in. A
        // box of 9 keeps length 4 and starts at 2.
        if ((box - length) % 2 == 0)
            --length;
        const Sint32 off = (box - length) / 2;
        _Line(x + off, boxTop + c, x + off + length, boxTop + c);
        // The upright stroke turns the minus into a plus while the node is collapsed.
        if (!node.expanded)
            _Line(x + c, boxTop + off, x + c, boxTop + off + length);
        return;
    }
    _Line(x + c, boxTop + c, x + box, boxTop + c);
    // The top row of a tree without a shown root has nothing above it to connect to.
    if (GetStyle(kKWTreeShowRoot) || counter > 0)
    {
        _Line(x + c, boxTop, x + c, boxTop + c);
        _Line(x + c, y, x + c, boxTop);
    }
    // For the last child the upright line ends at the elbow.
    if (!last)
    {
        _Line(x + c, boxTop + c, x + c, boxTop + box);
        _Line(x + c, boxTop + box, x + c, TreeClamp32(Sint64(y) + rowHeight));
    }
    // Without icons the line is one box longer, to bridge part of the space the icon would have
    // taken.
    const Sint64 reach = Sint64(x) + box + mIconGutter + (GetStyle(kKWTreeShowNodeIcons) ? 0 : box);
    _Line(x + box, boxTop + c, TreeClamp32(reach), boxTop + c);
}

void KWWinTreeView::_DrawRows()
{
    // One level of the walk: the node, the depth of its children and the child to visit next. The
    // bit flag tells whether leaving the level must also remove an entry from levelBits; the
    // root's frame has none.
    struct sFrame
    {
        KWWinTreeViewNode* node;
        Uint32 childDepth;
        std::list<KWWinTreeViewNode*>::iterator next;
        bool ownsBit;
    };
    const bool showRoot = GetStyle(kKWTreeShowRoot);
    const bool lines = GetStyle(kKWTreeShowLines);
    const Sint64 step = _Step();
    const Sint64 canvasHeight = mCanvas->GetHeight();
    Uint32 counter = 0;
    bool stop = false;
    std::vector<Uint8> levelBits;
    std::vector<sFrame> frames;
    // Draws one node; true when its children follow.
    const auto visit = [&](KWWinTreeViewNode& node, Uint32 depth, bool last, Uint32& childDepth)
    {
        // Cleared before drawing so that the mouse handlers do not hit a rectangle from an earlier
        // picture.
        node.hasBox = node.textDrawn = node.imageDrawn = 0;
        childDepth = node.isRoot ? depth : depth + 1;
        if (node.isRoot && !showRoot)
            return true;
        const Sint64 x = node.isRoot ? 0 : step * Sint64(depth) + _Pad();
        // Relative to the first visible row: row 7 with first row 5 and height 20 is drawn at 40.
        const Sint64 y = (Sint64(counter) - Sint64(mFirstRow)) * Sint64(mRowHeight);
        // Rows above the view are not drawn but still walked, because the row count and the level
        // bits must be right when the view begins.
        if (counter >= mFirstRow)
        {
            if (y >= canvasHeight)
            {
                // Below the canvas: no later row can be drawn.
                stop = true;
                return false;
            }
            // A row indented beyond the canvas is counted but not drawn.
            if (x <= Sint64(kTreeCanvasMaxSide))
            {
                const Sint32 nx = Sint32(x);
                const Sint32 ny = Sint32(y);
                if (lines)
                {
                    _DrawNodeLines(node, nx, ny, counter, levelBits, depth, last);
                    if (node.expanded && node.childCount > 0)
                    {
                        // The centre of the children's boxes, one step further in. This short line
                        // runs from the middle of the row to its bottom, where the first child's
                        // line takes over.
                        const Sint32 lx =
                            TreeClamp32(x + mIconGutter + mBoxSize + _Pad() + mBoxSize / 2);
                        const Sint32 half = TreeClamp32(mRowHeight / 2);
                        _Line(lx, TreeClamp32(y + half), lx, TreeClamp32(y + 2 * Sint64(half)));
                    }
                }
                DrawNodeContent(mCanvas.get(), node, TreeClamp32(x + mBoxSize + mIconGutter), ny);
            }
        }
        ++counter;
        // The last visible row ends the whole walk, so the cost does not grow with the nodes below
        // the view.
        if (counter > mLastRow)
        {
            stop = true;
            return false;
        }
        return node.expanded && node.childCount > 0;
    };
    Uint32 childDepth = 0;
    if (visit(*mpRoot, 0, false, childDepth) && !stop)
        frames.push_back({mpRoot, childDepth, mpRoot->children.begin(), false});
    // Depth first without recursion: a script may nest its nodes in one long chain.
    while (!frames.empty() && !stop)
    {
        const std::size_t top = frames.size() - 1;
        if (frames[top].next == frames[top].node->children.end())
        {
            if (frames[top].ownsBit)
                levelBits.pop_back();
            frames.pop_back();
            continue;
        }
        KWWinTreeViewNode* child = *frames[top].next;
        // Advanced before the child is visited: the end of the list then shows that this child is
        // the last one.
        ++frames[top].next;
        const bool last = frames[top].next == frames[top].node->children.end();
        const Uint32 depth = frames[top].childDepth;
        // Pushed before the visit so that the bit's index equals the child's depth. It stays while
        // the child's own children are walked and is removed with that frame, or at once when
        // there are none.
        levelBits.push_back(last ? 0 : 1);
        if (visit(*child, depth, last, childDepth) && !stop)
            frames.push_back({child, childDepth, child->children.begin(), true});
        else
            levelBits.pop_back();
    }
}

// Draws icon, highlight and text for a row of the canvas and also for the drag image; x is the
// position behind the box. Only drawing on the canvas records rectangles, since places in the drag
// image mean nothing to the mouse.
void KWWinTreeView::DrawNodeContent(cIKWBitmap* surface, KWWinTreeViewNode& node, Sint32 x,
                                    Sint32 y)
{
    if (!surface)
        return;
    const bool canvas = surface == mCanvas.get();
    const Sint64 rowHeight = mRowHeight;
    if (GetStyle(kKWTreeShowNodeIcons))
    {
        // An expanded node without children counts as closed. States 0 and 1 are closed, 2 and 3
        // open, the second of each pair for a selected node; -1 there keeps the plain icon.
        const bool open = node.expanded && node.childCount > 0;
        Sint32 index = open ? node.images[2] : node.images[0];
        const Sint32 selectedIndex = open ? node.images[3] : node.images[1];
        if (node.selected && selectedIndex != -1)
            index = selectedIndex;
        if (index >= 0 && std::size_t(index) < mImages.size() && mImages[std::size_t(index)].image)
        {
            const sImage& entry = mImages[std::size_t(index)];
            const Sint64 width = Sint64(entry.part.right) - entry.part.left;
            const Sint64 height = Sint64(entry.part.bottom) - entry.part.top;
            // Centres the icon in the shared column: an image 10 wide in a column of 16 starts 3
            // pixels in, so the texts of a level line up.
            const Sint32 left = TreeClamp32(x + (Sint64(mIconWidth) - width) / 2);
            const Sint32 top = TreeClamp32(y + (rowHeight - height) / 2);
            const KWRect target{left, top, TreeClamp32(left + width), TreeClamp32(top + height)};
            if (surface->Lock(kTreeLockCopy))
            {
                surface->Blit(entry.image.get(), &entry.part, &target, nullptr);
                surface->Unlock(kTreeLockCopy);
            }
            if (canvas)
            {
                node.imageRect = target;
                node.imageDrawn = 1;
            }
        }
    }
    const Sint64 tx = Sint64(x) + mIconGutter + mIconWidth;
    const Uint32 textWidth = _TextWidth(node);
    const KWRect textRect{TreeClamp32(tx), y, TreeClamp32(tx + textWidth + 3),
                          TreeClamp32(y + rowHeight)};
    Uint32 color = node.colors[0];
    Uint32 back = node.colors[2];
    if (node.selected)
    {
        color = node.colors[1];
        back = node.colors[3];
        if (surface->Lock(kTreeLockFill))
        {
            // The bar takes the tree's highlight colour, not the node's own, which is why
            // SetDefaultColor and SetHighlightColor act on all selected rows.
            Uint32 bar = mDefaultColors[3];
            if (mDropBetween)
            {
                Uint8 a[3] = {};
                Uint8 b[3] = {};
                surface->SplitColor(mDefaultColors[1], a[0], a[1], a[2]);
                surface->SplitColor(mDefaultColors[3], b[0], b[1], b[2]);
                // While a drop would go between rows, the bar is weakened to the mean of
                // background and highlight: channels 255 and 0 give 127. The strong colour is left
                // for the band above.
                bar = surface->MakeColor(Uint8((a[0] + b[0]) / 2), Uint8((a[1] + b[1]) / 2),
                                         Uint8((a[2] + b[2]) / 2));
            }
            surface->FillRect(bar, &textRect, nullptr);
            if (mDropBetween)
            {
                // A quarter of the row, rounded: y 40 and height 20 give (120 + 60 + 2) / 4 = 45.
                // The band spans the surface and marks the gap above the target.
                const Sint64 bandBottom = (3 * Sint64(y) + (Sint64(y) + rowHeight) + 2) / 4;
                surface->FillRect(mDefaultColors[3], 0, y, Sint32(surface->GetWidth()),
                                  TreeClamp32(bandBottom), nullptr);
            }
            surface->Unlock(kTreeLockFill);
        }
    }
    if (node.font && node.text.Strlen() > 0)
    {
        Uint32 length = node.text.Strlen();
        // What is left of the surface for the text. One character more than fits is drawn, so the
        // cut falls inside a character; the limit below keeps that from running past the text.
        const Sint64 room = Sint64(surface->GetWidth()) - (tx + 3);
        if (room <= 0)
            length = 0;
        else if (textWidth > room)
            length = node.font->FitChars(node.text.ToChar(), length, Uint32(room), nullptr) + 1;
        length = std::min(length, node.text.Strlen());
        if (length > 0)
        {
            node.font->BeginDraw(surface);
            node.font->DrawText(surface, TreeClamp32(tx + 3), y + 1, node.text.ToChar(), length,
                                color, back, nullptr, nullptr);
            node.font->EndDraw(surface);
        }
    }
    if (canvas)
    {
        node.textRect = textRect;
        node.textDrawn = 1;
    }
}

// Input

void KWWinTreeView::_Toggle(KWWinTreeViewNode& node, bool click)
{
    node.expanded = !node.expanded;
    if (!node.expanded)
    {
        // Nodes that vanish in the collapsed branch must not stay selected. Their flags are
        // cleared here, but the selection list is left for OnDraw, which sends one message in
        // place of many.
        std::vector<KWWinTreeViewNode*> pending(node.children.begin(), node.children.end());
        while (!pending.empty())
        {
            KWWinTreeViewNode* below = pending.back();
            pending.pop_back();
            below->selected = 0;
            pending.insert(pending.end(), below->children.begin(), below->children.end());
        }
        mSelectionDirty = 1;
    }
    _FlagLayout();
    _Notify(node.expanded ? kKWWinTreeViewMsgExpanded : kKWWinTreeViewMsgCollapsed, GetID(),
            node.id);
    if (click)
        _Notify(kKWWinTreeViewMsgClick, node.id, 0);
}

void KWWinTreeView::_ClickSelect(KWWinTreeViewNode& node, bool ctrl)
{
    // Control adds or removes a single node only in multi-select style; otherwise a click selects
    // just this node. The click message follows the selection message.
    if (ctrl && GetStyle(kKWTreeMultiSelect))
    {
        if (node.selected)
            DeselectNode(node.id);
        else
            SelectNode(node.id, false);
    }
    else
        SelectNode(node.id, true);
    _Notify(kKWWinTreeViewMsgClick, node.id, 0);
}

void KWWinTreeView::_Activate(KWWinTreeViewNode& node)
{
    _Notify(kKWWinTreeViewMsgActivate, GetID(), node.id);
    // hasBox comes from the last draw: a node with children opens or closes, a leaf is just
    // selected.
    if (node.hasBox || node.isRoot)
        _Toggle(node, true);
    else
        _ClickSelect(node, false);
}

bool KWWinTreeView::OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags)
{
    // The record's own modifier counts as well as the key's state.
    const bool ctrl = PXIsKeyDown(kTreeKeyControl) || (flags & kKWWinModControl) != 0;
    KWWinTreeViewNode* node = NodeAtPoint(x, y);
    if (!node)
        return false;
    // A press on a row that is cut off scrolls it fully into view. The tests below still use the
    // rectangles stored by drawing.
    EnsureNodeVisible(node->id);
    sTreeClicks& clicks = TreeClicks();
    bool doubleClick = false;
    // The first press of the program only starts the timer and cannot count as a double click.
    if (!clicks.started)
    {
        clicks.started = true;
        clicks.timer.Start();
        clicks.lastTime = 1;
    }
    else
    {
        const Uint64 now = clicks.timer.GetElapsed();
        cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
        const Uint64 limit = builder ? builder->GetDoubleClickTime() : 0;
        // Needs the same node id and less time than the limit. Without a window builder the limit
        // is 0, so no press qualifies.
        doubleClick =
            node->id == clicks.lastId && now >= clicks.lastTime && now - clicks.lastTime < limit;
        clicks.lastTime = now;
    }
    clicks.lastId = node->id;
    // Into canvas coordinates: the sideways scroll is added and the margin removed. No vertical
    // scroll is added, because the canvas begins at the first visible row.
    const Sint64 px = Sint64(x) + mHScrollOffset - mMarginX;
    const Sint64 py = Sint64(y) - mMarginY;
    if (node->hasBox && TreeRectContains(node->boxRect, px, py))
    {
        // Remembering the box keeps a quick press on box and then text from activating the node.
        clicks.lastRect = node->boxRect;
        _Toggle(*node, true);
    }
    else if ((node->imageDrawn && TreeRectContains(node->imageRect, px, py)) ||
             (node->textDrawn && TreeRectContains(node->textRect, px, py)))
    {
        const KWRect& hit = node->imageDrawn && TreeRectContains(node->imageRect, px, py)
                                ? node->imageRect
                                : node->textRect;
        if (doubleClick && TreeRectEqual(clicks.lastRect, hit))
            _Activate(*node);
        else
        {
            clicks.lastRect = hit;
            _ClickSelect(*node, ctrl);
        }
    }
    else
        _Notify(kKWWinTreeViewMsgClick, node->id, 0);
    return true;
}

bool KWWinTreeView::OnMouseDownR(Sint32 x, Sint32 y, Uint32)
{
    // Unlike the left button this neither toggles nor touches the double-click state. A press
    // beside icon and text is taken but sends nothing.
    KWWinTreeViewNode* node = NodeAtPoint(x, y);
    if (!node)
        return false;
    EnsureNodeVisible(node->id);
    const Sint64 px = Sint64(x) + mHScrollOffset - mMarginX;
    const Sint64 py = Sint64(y) - mMarginY;
    if ((node->imageDrawn && TreeRectContains(node->imageRect, px, py)) ||
        (node->textDrawn && TreeRectContains(node->textRect, px, py)))
    {
        SelectNode(node->id, true);
        _Notify(kKWWinTreeViewMsgRightClick, node->id, 0);
        _Notify(kKWWinTreeViewMsgClick, node->id, 0);
    }
    return true;
}

bool KWWinTreeView::OnMouseWheel(Sint32, Sint32, Uint32, Sint32 delta)
{
    if (!_Scrollbar(kKWWinTreeViewVScrollID))
        return true;
    if (delta < 0)
    {
        // One row for each event, whatever the size of delta, and no further once the last row is
        // fully visible.
        if (Uint64(mFirstRow) + mRowsFullyVisible < mRowCount)
            _ScrollTo(mFirstRow + 1);
    }
    else if (mFirstRow > 0)
        _ScrollTo(mFirstRow - 1);
    return true;
}

// Every key is reported as handled, including those that do nothing here.
bool KWWinTreeView::OnKeyDown(Uint32 key, Uint32)
{
    if (key == kTreeKeyEscape)
    {
        ClearSelection();
        return true;
    }
    if (key == kTreeKeyEnter)
    {
        // The ids are copied because toggling and the owner's reaction to the messages can change
        // the selection. Each id is looked up again, so a node removed meanwhile is passed over.
        const std::vector<Uint32> ids = [this]
        {
            std::vector<Uint32> out;
            for (const KWWinTreeViewNode* node : mSelection)
                out.push_back(node->id);
            return out;
        }();
        for (Uint32 id : ids)
        {
            KWWinTreeViewNode* node = FindNode(id);
            if (!node)
                continue;
            _Notify(kKWWinTreeViewMsgActivate, GetID(), id);
            if (node->hasBox || node->isRoot)
                _Toggle(*node, false);
        }
        return true;
    }
    if (key < kTreeKeyPageUp || key > kTreeKeyDown)
        return true;
    if (mLayoutDirty)
        Layout();
    if (mRowCount == 0)
        return true;
    const bool any = !mSelection.empty();
    // The most recently selected node is the starting point. If it is not on display, or nothing
    // is selected, counting starts at row 0.
    const KWWinTreeViewNode* current = any ? mSelection.back() : nullptr;
    Sint64 cur = current && current->listed ? current->row : 0;
    const Sint64 page = mRowsFullyVisible;
    switch (key)
    {
        case kTreeKeyPageUp:
            cur -= page;
            break;
        case kTreeKeyPageDown:
            cur += page;
            break;
        case kTreeKeyEnd:
            cur = Sint64(mRowCount) - 1;
            break;
        case kTreeKeyHome:
            cur = 0;
            break;
        case kTreeKeyUp:
            cur -= 1;
            break;
        case kTreeKeyDown:
            cur += 1;
            break;
        case kTreeKeyLeft:
            // Left closes an open node and otherwise goes to its parent; a hidden root as parent
            // leads to row 0. After closing, cur still fits, because only rows below the node
            // disappear.
            if (KWWinTreeViewNode* node = any ? GetDisplayRow(Uint32(cur)) : nullptr)
            {
                if (node->expanded)
                    SetNodeExpanded(node->id, false);
                else if (node->parent)
                    cur = node->parent->listed ? node->parent->row : 0;
            }
            break;
        case kTreeKeyRight:
            if (KWWinTreeViewNode* node = any ? GetDisplayRow(Uint32(cur)) : nullptr)
            {
                // Right on an open node moves one row down, to its first child when it has one; on
                // a closed node it just opens it.
                if (node->expanded)
                    cur += 1;
                else
                    SetNodeExpanded(node->id, true);
            }
            break;
    }
    // Opening or closing has changed the rows, so they are rebuilt before cur is used as an index.
    if (mLayoutDirty)
        Layout();
    if (mRowCount == 0)
        return true;
    // Page steps may overshoot: row 2 less a page of 5 becomes 0, and beyond the end the last row
    // is taken.
    cur = std::clamp<Sint64>(cur, 0, Sint64(mRowCount) - 1);
    if (KWWinTreeViewNode* node = GetDisplayRow(Uint32(cur)))
        SelectNode(node->id, true);
    return true;
}

bool KWWinTreeView::OnMouseMove(Sint32 x, Sint32 y, Uint32 flags)
{
    // A drag starts when the left button is held and the pointer has left the selected rows. While
    // one runs, mDragging keeps a second from starting.
    if (mDragging || mSelection.empty() || !(flags & kKWWinModLButton))
        return true;
    if (const KWWinTreeViewNode* node = NodeAtPoint(x, y); node && node->selected)
        return true;
    cIKWWin* target = GetNotifyTarget();
    if (!target)
        return true;
    Uint8 allowed = 0;
    KWWinMsg query;
    query.type = kKWWinTreeViewMsgDragQuery;
    query.word1 = GetID();
    // The owner answers by writing a non-zero byte through this address during the call. It points
    // at a local variable and must not be kept.
    query.word2 = reinterpret_cast<std::uintptr_t>(&allowed);
    if (!target->DoWinMsg(query) || !allowed)
        return true;
    _RunDrag();
    return true;
}

void KWWinTreeView::_RunDrag()
{
    // The modal run pumps messages: the owner may let go of the tree meanwhile.
    const cKWRefPtr<cIKWWin> hold(static_cast<cIKWWin*>(this));
    Sint64 left = 0;
    Sint64 right = 0;
    for (const KWWinTreeViewNode* node : mSelection)
    {
        // Collects the horizontal extent of what was really drawn. Both bounds start at 0, so the
        // image also covers the indent from the canvas's left edge.
        const auto take = [&](bool drawn, const KWRect& r)
        {
            if (!drawn)
                return;
            left = std::min<Sint64>(left, r.left);
            right = std::max<Sint64>(right, r.right);
        };
        take(node->hasBox, node->boxRect);
        take(node->imageDrawn, node->imageRect);
        take(node->textDrawn, node->textRect);
    }
    const Uint64 height = Uint64(mRowHeight) * mSelection.size();
    cKWRefPtr<cIKWBitmap> image = TreeMakeSurface(Uint64(right - left), height);
    // An empty or oversized image cancels the drag before the selection has been touched.
    if (!image)
        return;
    image->Clear(0xffffffff, nullptr);
    mDragged = mSelection;
    // Ids, not pointers, because a node may be removed while the modal run lasts; RemoveNode also
    // takes it out of mDragged.
    std::vector<Uint32> draggedIds;
    for (const KWWinTreeViewNode* node : mDragged)
        draggedIds.push_back(node->id);
    // The selection is needed as the drop mark from here on. Clearing it first also makes the
    // dragged rows appear without highlight in the image.
    ClearSelection();
    for (std::size_t i = 0; i < mDragged.size(); ++i)
        DrawNodeContent(image.get(), *mDragged[i], 0, TreeClamp32(Sint64(i) * mRowHeight));
    mDragging = 1;
    if (cIKWWinMgr* manager = GetWinMgr())
    {
        const cKWRefPtr<KWWinTreeViewDragWin> window(
            new KWWinTreeViewDragWin(manager, GetWinMgrContext(), this, image.get()));
        manager->DoModal(window.get());
    }
    mDragging = 0;
    // What is selected after the run is the drop target. An empty selection means the drag ended
    // over no valid place: no drop message, and the dragged nodes stay deselected.
    if (!mSelection.empty())
    {
        KWWinTreeViewNode* target = mSelection.front();
        Uint32 parent = target->id;
        Sint32 position = kKWWinTreeViewInsertFirst;
        // Dropping between rows means before the target, under its parent. The position is the id
        // of the sibling in front, as MoveNode expects it: with children 5, 6, 7 and the mark
        // above 7 it is 6. Before the first child it stays insert-first.
        if (mDropBetween)
        {
            parent = GetParentId(target->id);
            if (target->parent && target->parent->children.front() != target)
            {
                auto at = std::find(target->parent->children.begin(),
                                    target->parent->children.end(), target);
                position = Sint32((*std::prev(at))->id);
            }
        }
        ClearSelection();
        // Brings back the dragged selection. Without the multi-select style each call replaces the
        // one before, so the last node remains.
        for (Uint32 id : draggedIds)
            SelectNode(id, false);
        // The tree moves nothing itself; the owner decides and can pass parent and position on to
        // MoveNode.
        SendWinMsgFields(GetNotifyTarget(), kKWWinTreeViewMsgDrop, GetID(), parent,
                         Uint32(position));
    }
    mDragged.clear();
    mDropBetween = 0;
    Invalidate();
}

void KWWinTreeView::TrackDropTarget(Sint32 x, Sint32 y)
{
    // The pointer is shifted by a quarter row. With rows of 20, from 5 pixels above a row's top to
    // 4 below it means between, and 5 to 14 below means on the row itself.
    const Sint64 quarter = mRowHeight / 4;
    KWWinTreeViewNode* target = NodeAtPoint(x, TreeClamp32(Sint64(y) + quarter));
    const Sint64 offset = Sint64(y) + quarter - mMarginY;
    // The second remainder keeps the result positive above the first row: -3 with rows of 20 gives
    // 17.
    const Sint64 within = ((offset % Sint64(mRowHeight)) + Sint64(mRowHeight)) % Sint64(mRowHeight);
    const bool between = within < Sint64(mRowHeight / 2);
    const KWWinTreeViewNode* shown = mSelection.empty() ? nullptr : mSelection.front();
    // Leaves early when nothing has changed, which spares a repaint and a selection message for
    // every small move.
    if (between == (mDropBetween != 0) && target == shown)
        return;
    // A node cannot be dropped on itself or into its own branch, so such a target counts as none.
    for (const KWWinTreeViewNode* dragged : mDragged)
        if (target && _IsDescendantOrSelf(target, dragged))
        {
            target = nullptr;
            break;
        }
    // Set before the selection changes, so that the redraw shows the band and the target that
    // belong together.
    mDropBetween = between;
    if (target)
        SelectNode(target->id, true);
    else
        ClearSelection();
    Invalidate();
}
