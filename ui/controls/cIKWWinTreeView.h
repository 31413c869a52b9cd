#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinTreeViewCID = 0x3ae8bae1;
constexpr Uint32 kKWWinTreeViewIID = 0x3ae8bad2;

// Tree flags; a new tree view has node icons, tree lines and 0x20.
constexpr Uint32 kKWTreeShowRoot = 0x2;
constexpr Uint32 kKWTreeShowNodeIcons = 0x4;
constexpr Uint32 kKWTreeShowLines = 0x8;
constexpr Uint32 kKWTreeMultiSelect = 0x10;

// Where a node goes among its parent's children; any other value names the sibling before
// which it goes.
constexpr Sint32 kKWTreeFirstChild = -2;
constexpr Sint32 kKWTreeLastChild = -3;
constexpr Sint32 kKWTreeSorted = -4;

// The tree view's interface as far as its callers use it, in its slot order. The root is
// handle 0. Node icons are image indexes by state (normal, selected, expanded, expanded and
// selected); node colours foreground, background, highlighted foreground and background.
class cIKWWinTreeView : public cIKWUnknown
{
public:
    virtual void SetTreeFlag(Uint32 mask, bool on) = 0;
    // True when any bit of the mask is set.
    virtual bool GetTreeFlag(Uint32 mask) = 0;
    virtual void SetIconGutter(Uint32 pixels) = 0;
    virtual Uint32 GetIconGutter() = 0;
    virtual void SetLinePen(Uint32 color, Uint32 width) = 0;
    virtual void SetRowHeight(Uint32 pixels) = 0;
    virtual Uint32 GetRowHeight() = 0;
    // Sizes above 11 become 11.
    virtual void SetMinMaxBoxSize(Uint32 pixels) = 0;
    virtual Uint32 GetMinMaxBoxSize() = 0;
    virtual void SetBackgroundColor(Uint32 color) = 0;
    virtual Uint32 GetBackgroundColor() = 0;
    // The highlighted background given to nodes inserted afterwards.
    virtual void SetHighlightColor(Uint32 color) = 0;
    virtual Uint32 GetHighlightColor() = 0;
    // The index of the image in the tree's list; -1 for none. An empty rectangle takes the
    // whole image.
    virtual Sint32 AddImage(cIKWBitmap* image, const KWRect& rect) = 0;
    // No reference added; false past the end of the list.
    virtual bool GetImage(Sint32 index, cIKWBitmap*& image, KWRect& rect) = 0;
    // The new node's handle; -1 when the parent (or the sibling given as position) is none.
    virtual Sint32 InsertNode(Uint32 parent, Sint32 position, const cIKWString& text,
                              Uint32 data) = 0;
    virtual void GetNodeText(Uint32 handle, cIKWString& out) = 0;
    virtual bool SetNodeText(Uint32 handle, const cIKWString& text) = 0;
    virtual Sint32 GetNodeIcon(Uint32 handle, Uint32 state) = 0;
    virtual bool SetNodeIcon(Uint32 handle, Uint32 state, Sint32 index) = 0;
    // None gives the tree's default font.
    virtual bool SetNodeFont(Uint32 handle, cIKWFont* font) = 0;
    virtual Uint32 GetNodeColor(Uint32 handle, Uint32 which) = 0;
    virtual bool SetNodeColor(Uint32 handle, Uint32 which, Uint32 color) = 0;
    virtual bool IsNodeExpanded(Uint32 handle) = 0;
    virtual bool SetNodeExpanded(Uint32 handle, bool on) = 0;
    virtual bool IsNodeSelected(Uint32 handle) = 0;
    // -1 for the root or none.
    virtual Sint32 GetNodeParent(Uint32 handle) = 0;
    // The position the node was inserted with; -1 for none.
    virtual Sint32 GetNodePosition(Uint32 handle) = 0;
    // Clears the other nodes' selection when exclusive or without multiple selection, and
    // expands the node's collapsed ancestors.
    virtual bool SelectNode(Uint32 handle, bool exclusive) = 0;
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
};
