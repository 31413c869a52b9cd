#pragma once

#include "framework/cKWServiceAllocator.h"
#include "util/KWRect.h"
#include "util/cIKWUnknown.h"
#include "util/cPXString.h"

#include <list>

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinTreeViewCID = 0x3ae8bae1;
constexpr Uint32 kKWWinTreeViewIID = 0x3ae8bad2;

// What operations answer for an unknown node, and the parent of the root.
constexpr Uint32 kKWWinTreeViewNoNode = 0xffffffff;

// Style bits; a new tree view has node icons, tree lines and the background fill.
constexpr Uint32 kKWTreeShowRoot = 0x2;
constexpr Uint32 kKWTreeShowNodeIcons = 0x4;
constexpr Uint32 kKWTreeShowLines = 0x8;
constexpr Uint32 kKWTreeMultiSelect = 0x10;
constexpr Uint32 kKWWinTreeViewStyleFillBackground = 0x20;

// Where a node goes among its parent's children; any other value names a sibling by id.
constexpr Sint32 kKWWinTreeViewInsertFirst = -2;
constexpr Sint32 kKWWinTreeViewInsertLast = -3;
constexpr Sint32 kKWWinTreeViewInsertSorted = -4;

// The records the tree sends its notify target: {type, d1, d2, d3}.
constexpr Uint32 kKWWinTreeViewMsgSelectionChanged = 0x1af5a13a; // window id
constexpr Uint32 kKWWinTreeViewMsgActivate = 0x1af5a13b;         // window id, node id
constexpr Uint32 kKWWinTreeViewMsgExpanded = 0x1af5a13c;         // window id, node id
constexpr Uint32 kKWWinTreeViewMsgCollapsed = 0x1af5a13d;        // window id, node id
constexpr Uint32 kKWWinTreeViewMsgRightClick = 0x1af5a13e;       // node id
constexpr Uint32 kKWWinTreeViewMsgClick = 0x1af5a13f;            // node id
// Window id and the address of a byte that is 0; the target sets it to allow the drag.
constexpr Uint32 kKWWinTreeViewMsgDragQuery = 0x1af5a140;
// Window id, the proposed parent id and the proposed position for MoveNode.
constexpr Uint32 kKWWinTreeViewMsgDrop = 0x1af5a141;

// The window ids of the tree's scroll bars.
constexpr Uint32 kKWWinTreeViewHScrollID = 0x1756bac7;
constexpr Uint32 kKWWinTreeViewVScrollID = 0x1756bac6;

// One node as GetNodeInfo fills it and SetNodeInfo takes it. Images by state: normal, selected,
// expanded, expanded and selected (-1 none); colours are display pixels.
struct KWWinTreeViewNodeInfo
{
    cPXString text;
    Uint32 data = 0;
    Sint32 images[4] = {-1, -1, -1, -1};
    cIKWFont* font = nullptr;
    Uint32 foreground = 0;
    Uint32 highlightForeground = 0xffffffff;
    Uint32 background = 0xffffffff;
    Uint32 highlightBackground = 0;
    Uint8 expanded = 1;
    Uint8 isRoot = 0;
    Uint8 visible = 1;
    Uint8 selected = 0;
    // Built in one module and freed in another, so its cells come from the memory service.
    std::list<Uint32, cKWServiceAllocator<Uint32>> childIds;
};

// What InsertNodeRecord takes; the info's isRoot, visible, selected and childIds are ignored.
struct KWWinTreeViewNewNode
{
    Uint32 parentId = 0;
    Sint32 position = kKWWinTreeViewInsertLast;
    KWWinTreeViewNodeInfo info;
};

// The tree control as its owner drives it, in its slot order. The root is node 0 and ids are
// never reused. Colours by `which`: 0 foreground, 1 background, 2 highlighted foreground,
// 3 highlighted background. Operations on an unknown id answer false, -1, 0 or null.
class cIKWWinTreeView : public cIKWUnknown
{
public:
    // On sets the mask when none of its bits is set; off clears it when any is.
    virtual void SetStyle(Uint32 mask, bool on) = 0;
    // True when any bit of the mask is set.
    virtual bool GetStyle(Uint32 mask) = 0;
    virtual void SetMargins(Uint32 x, Uint32 y) = 0;
    virtual void GetMargins(Uint32& x, Uint32& y) = 0;
    virtual void SetIconGutter(Uint32 pixels) = 0;
    virtual Uint32 GetIconGutter() = 0;
    // Tree lines and box outlines; no redraw.
    virtual void SetLineStyle(Uint32 pixel, Uint32 width) = 0;
    virtual void GetLineStyle(Uint32& pixel, Uint32& width) = 0;
    // A height of 0 is stored as 1.
    virtual void SetRowHeight(Uint32 pixels) = 0;
    virtual Uint32 GetRowHeight() = 0;
    // Sizes above 11 become 11.
    virtual void SetMinMaxBoxSize(Uint32 pixels) = 0;
    virtual Uint32 GetMinMaxBoxSize() = 0;
    virtual void SetBackgroundColor(Uint32 pixel) = 0;
    virtual Uint32 GetBackgroundColor() = 0;
    virtual void SetHighlightColor(Uint32 pixel) = 0;
    virtual Uint32 GetHighlightColor() = 0;
    // Index 0 to 3; an empty or null part takes the whole image.
    virtual bool SetStateImage(Uint32 index, cIKWBitmap* image, const KWRect* part) = 0;
    // The new image's index, or -1 for none.
    virtual Sint32 AddImage(cIKWBitmap* image, const KWRect* part) = 0;
    // No reference added; false past the end of the list.
    virtual bool GetImage(Uint32 index, cIKWBitmap*& image, KWRect& part) = 0;
    // Keeps the four state images.
    virtual void ClearImages() = 0;
    // New nodes are collapsed, with the default font and colours; kKWWinTreeViewNoNode when
    // the parent (or the sibling named as position) is unknown.
    virtual Uint32 InsertNodeWithImages(Uint32 parentId, Sint32 position, const cIKWString& text,
                                        Sint32 image0, Sint32 image1, Sint32 image2,
                                        Sint32 image3) = 0;
    virtual Uint32 InsertNode(Uint32 parentId, Sint32 position, const cIKWString& text,
                              Uint32 data) = 0;
    virtual Uint32 InsertNodeRecord(const KWWinTreeViewNewNode& record) = 0;
    // After the sibling named by position; the root never moves, nor a node below itself.
    virtual void MoveNode(Uint32 id, Uint32 newParentId, Sint32 position) = 0;
    // The root only loses its descendants.
    virtual bool RemoveNode(Uint32 id) = 0;
    virtual bool RemoveAllNodes() = 0;
    virtual bool GetNodeInfo(Uint32 id, KWWinTreeViewNodeInfo& out) = 0;
    virtual bool SetNodeInfo(Uint32 id, const KWWinTreeViewNodeInfo& info) = 0;
    // An empty text for an unknown id.
    virtual const cIKWString& GetNodeText(Uint32 id) = 0;
    virtual bool SetNodeText(Uint32 id, const cIKWString& text) = 0;
    virtual Uint32 GetNodeData(Uint32 id) = 0;
    virtual bool SetNodeData(Uint32 id, Uint32 data) = 0;
    virtual Sint32 GetNodeImage(Uint32 id, Uint32 state) = 0;
    virtual bool SetNodeImage(Uint32 id, Uint32 state, Sint32 index) = 0;
    // Nodes keep the fonts they have.
    virtual void SetDefaultFont(cIKWFont* font) = 0;
    virtual cIKWFont* GetNodeFont(Uint32 id) = 0;
    // None gives the default font.
    virtual bool SetNodeFont(Uint32 id, cIKWFont* font) = 0;
    // By index 0 foreground, 1 background, 2 highlighted foreground, 3 highlight.
    virtual Uint32 GetDefaultColor(Uint32 index) = 0;
    // For nodes made afterwards.
    virtual void SetDefaultColor(Uint32 index, Uint32 pixel) = 0;
    virtual Uint32 GetNodeColor(Uint32 id, Uint32 which) = 0;
    virtual bool SetNodeColor(Uint32 id, Uint32 which, Uint32 pixel) = 0;
    virtual bool IsNodeExpanded(Uint32 id) = 0;
    virtual bool SetNodeExpanded(Uint32 id, bool on) = 0;
    // Whole in view.
    virtual bool IsNodeVisible(Uint32 id) = 0;
    // Expands the ancestors and scrolls the node's row into view.
    virtual bool EnsureNodeVisible(Uint32 id) = 0;
    virtual Uint32 GetChildCount(Uint32 id) = 0;
    // out holds GetChildCount entries.
    virtual bool GetChildIds(Uint32 id, Uint32* out) = 0;
    virtual bool IsNodeSelected(Uint32 id) = 0;
    // kKWWinTreeViewNoNode for the root.
    virtual Uint32 GetParentId(Uint32 id) = 0;
    // The position the node was inserted with; -1 for an unknown id.
    virtual Sint32 GetInsertPosition(Uint32 id) = 0;
    virtual Uint32 GetSelectionCount() = 0;
    virtual Uint32 GetFirstSelectedId() = 0;
    // In selection order; out holds GetSelectionCount entries.
    virtual bool GetSelectedIds(Uint32* out) = 0;
    // Adds to the selection only with multiple selection and not exclusive.
    virtual bool SelectNode(Uint32 id, bool exclusive) = 0;
    virtual bool DeselectNode(Uint32 id) = 0;
    virtual bool ClearSelection() = 0;
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
};
