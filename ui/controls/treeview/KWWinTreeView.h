#pragma once

#include "ui/controls/cIKWWinTreeView.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <list>
#include <map>
#include <memory>
#include <vector>

class cIKWFont;
class cIKWWinScrollbar;

// One node of the tree. Colours are kept foreground, highlighted foreground, background,
// highlighted background; the rectangles are in view coordinates, valid while their flag is set.
struct KWWinTreeViewNode
{
    Uint32 id = 0;
    Sint32 insertPosition = kKWWinTreeViewInsertLast;
    cPXString text;
    Uint32 data = 0;
    cIKWFont* font = nullptr;
    Uint32 colors[4] = {};
    Sint32 images[4] = {};
    Uint8 expanded = 0;
    Uint8 isRoot = 0;
    Uint8 selected = 0;
    Uint8 listed = 0;
    Uint8 hasBox = 0;
    Uint8 textDrawn = 0;
    Uint8 imageDrawn = 0;
    Uint8 doomed = 0;
    KWRect boxRect;
    KWRect textRect;
    KWRect imageRect;
    Uint32 row = 0;
    KWWinTreeViewNode* parent = nullptr;
    std::list<KWWinTreeViewNode*> children;
    Uint32 childCount = 0;
};

// The toolkit's tree control: one row per visible node with its plus/minus box, state image and
// text, drawn through an offscreen canvas that holds the rows in view. The owner learns of
// clicks, keys, expansion, selection and drags through records sent to the notify target; the
// tree never moves nodes on a drop itself.
class KWWinTreeView : public KWWin, public cIKWWinTreeView
{
public:
    // As its tree view interface, with a count of 0.
    static cIKWUnknown* Create();
    KWWinTreeView();
    KWWinTreeView(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }

    // The window part.
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseWheel(Sint32 x, Sint32 y, Uint32 flags, Sint32 delta) override;

    // The tree view interface.
    void SetStyle(Uint32 mask, bool on) override;
    bool GetStyle(Uint32 mask) override { return (mStyle & mask) != 0; }
    void SetMargins(Uint32 x, Uint32 y) override;
    void GetMargins(Uint32& x, Uint32& y) override;
    void SetIconGutter(Uint32 pixels) override;
    Uint32 GetIconGutter() override { return mIconGutter; }
    void SetLineStyle(Uint32 pixel, Uint32 width) override;
    void GetLineStyle(Uint32& pixel, Uint32& width) override;
    void SetRowHeight(Uint32 pixels) override;
    Uint32 GetRowHeight() override { return mRowHeight; }
    void SetMinMaxBoxSize(Uint32 pixels) override;
    Uint32 GetMinMaxBoxSize() override { return mBoxSize; }
    void SetBackgroundColor(Uint32 pixel) override;
    Uint32 GetBackgroundColor() override;
    void SetHighlightColor(Uint32 pixel) override;
    Uint32 GetHighlightColor() override { return mDefaultColors[3]; }
    bool SetStateImage(Uint32 index, cIKWBitmap* image, const KWRect* part) override;
    Sint32 AddImage(cIKWBitmap* image, const KWRect* part) override;
    bool GetImage(Uint32 index, cIKWBitmap*& image, KWRect& part) override;
    void ClearImages() override;
    Uint32 InsertNodeWithImages(Uint32 parentId, Sint32 position, const cIKWString& text,
                                Sint32 image0, Sint32 image1, Sint32 image2,
                                Sint32 image3) override;
    Uint32 InsertNode(Uint32 parentId, Sint32 position, const cIKWString& text,
                      Uint32 data) override;
    Uint32 InsertNodeRecord(const KWWinTreeViewNewNode& record) override;
    void MoveNode(Uint32 id, Uint32 newParentId, Sint32 position) override;
    bool RemoveNode(Uint32 id) override;
    bool RemoveAllNodes() override { return RemoveNode(0); }
    bool GetNodeInfo(Uint32 id, KWWinTreeViewNodeInfo& out) override;
    bool SetNodeInfo(Uint32 id, const KWWinTreeViewNodeInfo& info) override;
    const cIKWString& GetNodeText(Uint32 id) override;
    bool SetNodeText(Uint32 id, const cIKWString& text) override;
    Uint32 GetNodeData(Uint32 id) override;
    bool SetNodeData(Uint32 id, Uint32 data) override;
    Sint32 GetNodeImage(Uint32 id, Uint32 state) override;
    bool SetNodeImage(Uint32 id, Uint32 state, Sint32 index) override;
    void SetDefaultFont(cIKWFont* font) override;
    cIKWFont* GetNodeFont(Uint32 id) override;
    bool SetNodeFont(Uint32 id, cIKWFont* font) override;
    Uint32 GetDefaultColor(Uint32 index) override;
    void SetDefaultColor(Uint32 index, Uint32 pixel) override;
    Uint32 GetNodeColor(Uint32 id, Uint32 which) override;
    bool SetNodeColor(Uint32 id, Uint32 which, Uint32 pixel) override;
    bool IsNodeExpanded(Uint32 id) override;
    bool SetNodeExpanded(Uint32 id, bool on) override;
    bool IsNodeVisible(Uint32 id) override;
    bool EnsureNodeVisible(Uint32 id) override;
    // The window's own count of child windows stays reachable beside the node's.
    using KWWin::GetChildCount;
    Uint32 GetChildCount(Uint32 id) override;
    bool GetChildIds(Uint32 id, Uint32* out) override;
    bool IsNodeSelected(Uint32 id) override;
    Uint32 GetParentId(Uint32 id) override;
    Sint32 GetInsertPosition(Uint32 id) override;
    Uint32 GetSelectionCount() override { return Uint32(mSelection.size()); }
    Uint32 GetFirstSelectedId() override;
    bool GetSelectedIds(Uint32* out) override;
    bool SelectNode(Uint32 id, bool exclusive) override;
    bool DeselectNode(Uint32 id) override;
    bool ClearSelection() override;
    cIKWWin* GetWindow() override { return this; }

    // The node of the display row under a point in window coordinates, or null.
    KWWinTreeViewNode* NodeAtPoint(Sint32 x, Sint32 y);
    // Rows, canvas, scroll bars and the view, when anything changed.
    void Layout();
    // While a drag runs: the drag image's top-left in this window's coordinates.
    void TrackDropTarget(Sint32 x, Sint32 y);
    // The row's box, image and text at (x, y) of the surface; also the drag image's rows.
    void DrawNodeContent(cIKWBitmap* surface, KWWinTreeViewNode& node, Sint32 x, Sint32 y);

    Uint32 GetFirstRow() const { return mFirstRow; }
    Uint32 GetLastRow() const { return mLastRow; }
    Uint32 GetRowCount() const { return mRowCount; }
    Uint32 GetRowsFullyVisible() const { return mRowsFullyVisible; }
    // Without a reference; null while there is none.
    cIKWBitmap* GetCanvas() const { return mCanvas.get(); }
    const KWRect& GetViewRect() const { return mViewRect; }
    // The node of a display row, or null.
    KWWinTreeViewNode* GetDisplayRow(Uint32 row) const;
    // The node record, or null.
    KWWinTreeViewNode* FindNode(Uint32 id) const;

protected:
    ~KWWinTreeView() override;

private:
    void _SetUp();
    void _MakeStateImages();
    void _FlagLayout();
    void _Notify(Uint32 type, Uint32 word1, Uint32 word2);
    void _Flatten();
    void _SizeCanvas(Uint64 width, Uint64 height);
    void _PlaceScrollbars();
    void _UpdateScrollRanges();
    cKWRefPtr<cIKWWinScrollbar> _Scrollbar(Uint32 id);
    void _MakeScrollbar(Uint32 id, Uint32 orientation);
    void _DropScrollbar(Uint32 id);
    void _DrawRows();
    void _Line(Sint32 x0, Sint32 y0, Sint32 x1, Sint32 y1);
    void _DrawNodeLines(KWWinTreeViewNode& node, Sint32 x, Sint32 y, Uint32 counter,
                        const std::vector<Uint8>& levelBits, Uint32 depth, bool last);
    void _Toggle(KWWinTreeViewNode& node, bool click);
    void _Activate(KWWinTreeViewNode& node);
    void _ClickSelect(KWWinTreeViewNode& node, bool ctrl);
    void _ScrollTo(Uint32 row);
    bool _IsDescendantOrSelf(const KWWinTreeViewNode* node, const KWWinTreeViewNode* of) const;
    void _RunDrag();
    Uint32 _Step() const;
    Uint32 _Pad() const;
    Uint32 _TextWidth(const KWWinTreeViewNode& node) const;
    static Uint32 _ColorSlot(Uint32 which);

    struct sImage
    {
        cKWRefPtr<cIKWBitmap> image;
        KWRect part;
    };

    Uint32 mNextNodeId = 0;
    std::map<Uint32, std::unique_ptr<KWWinTreeViewNode>> mNodes;
    std::vector<KWWinTreeViewNode*> mDisplayRows;
    std::vector<KWWinTreeViewNode*> mSelection;
    KWWinTreeViewNode* mpRoot = nullptr;
    cKWRefPtr<cIKWFont> mDefaultFont;
    Uint32 mMaxBoxSize = 11;
    Uint8 mSetUp = 0;
    Uint8 mLayoutDirty = 0;
    Uint8 mSelectionDirty = 0;
    Uint8 mHScrollShown = 0;
    Uint8 mVScrollShown = 0;
    Uint8 mDropBetween = 0;
    Uint8 mShutDown = 0;
    Uint8 mDragging = 0;
    Uint32 mBackgroundColor = 0xdeadbeef;
    Uint32 mRowHeight = 16;
    Uint32 mIconWidth = 0;
    Uint32 mBoxSize = 9;
    Uint32 mIconGutter = 3;
    Uint32 mMarginX = 3;
    Uint32 mMarginY = 3;
    Sint32 mHScrollOffset = 0;
    Uint32 mScrollBarThickness = 0;
    Uint32 mStyle = 0x2c;
    cKWRefPtr<cIKWBitmap> mCanvas;
    Uint32 mFirstRow = 0;
    Uint32 mLastRow = 0;
    Uint32 mRowCount = 0;
    Uint32 mRowsPartlyVisible = 0;
    Uint32 mRowsFullyVisible = 0;
    Uint32 mLineColor = 0;
    Uint32 mLineWidth = 1;
    Uint32 mDefaultColors[4] = {0xdeadbeef, 0xdeadbeef, 0xdeadbeef, 0xdeadbeef};
    KWRect mViewRect;
    KWRect mDrawRect;
    Uint64 mContentWidth = 0;
    cPXString mEmptyText;
    std::vector<sImage> mImages;
    // The nodes being dragged, while a drag runs.
    std::vector<KWWinTreeViewNode*> mDragged;
};
