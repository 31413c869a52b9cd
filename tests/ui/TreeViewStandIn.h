#pragma once

// Defaults for test stand-ins of the tree view: every operation does nothing and answers false,
// 0, -1 (kKWWinTreeViewNoNode for ids) or an empty text.
#include "ui/controls/cIKWWinTreeView.h"
#include "util/cPXString.h"

class cTreeViewStandIn : public cIKWWinTreeView
{
public:
    void SetStyle(Uint32, bool) override {}
    bool GetStyle(Uint32) override { return false; }
    void SetMargins(Uint32, Uint32) override {}
    void GetMargins(Uint32& x, Uint32& y) override { x = y = 0; }
    void SetIconGutter(Uint32) override {}
    Uint32 GetIconGutter() override { return 0; }
    void SetLineStyle(Uint32, Uint32) override {}
    void GetLineStyle(Uint32& pixel, Uint32& width) override { pixel = width = 0; }
    void SetRowHeight(Uint32) override {}
    Uint32 GetRowHeight() override { return 0; }
    void SetMinMaxBoxSize(Uint32) override {}
    Uint32 GetMinMaxBoxSize() override { return 0; }
    void SetBackgroundColor(Uint32) override {}
    Uint32 GetBackgroundColor() override { return 0; }
    void SetHighlightColor(Uint32) override {}
    Uint32 GetHighlightColor() override { return 0; }
    bool SetStateImage(Uint32, cIKWBitmap*, const KWRect*) override { return false; }
    Sint32 AddImage(cIKWBitmap*, const KWRect*) override { return -1; }
    bool GetImage(Uint32, cIKWBitmap*&, KWRect&) override { return false; }
    void ClearImages() override {}
    Uint32 InsertNodeWithImages(Uint32, Sint32, const cIKWString&, Sint32, Sint32, Sint32,
                                Sint32) override
    {
        return kKWWinTreeViewNoNode;
    }
    Uint32 InsertNode(Uint32, Sint32, const cIKWString&, Uint32) override
    {
        return kKWWinTreeViewNoNode;
    }
    Uint32 InsertNodeRecord(const KWWinTreeViewNewNode&) override { return kKWWinTreeViewNoNode; }
    void MoveNode(Uint32, Uint32, Sint32) override {}
    bool RemoveNode(Uint32) override { return false; }
    bool RemoveAllNodes() override { return false; }
    bool GetNodeInfo(Uint32, KWWinTreeViewNodeInfo&) override { return false; }
    bool SetNodeInfo(Uint32, const KWWinTreeViewNodeInfo&) override { return false; }
    const cIKWString& GetNodeText(Uint32) override { return emptyText; }
    bool SetNodeText(Uint32, const cIKWString&) override { return false; }
    Uint32 GetNodeData(Uint32) override { return 0; }
    bool SetNodeData(Uint32, Uint32) override { return false; }
    Sint32 GetNodeImage(Uint32, Uint32) override { return -1; }
    bool SetNodeImage(Uint32, Uint32, Sint32) override { return false; }
    void SetDefaultFont(cIKWFont*) override {}
    cIKWFont* GetNodeFont(Uint32) override { return nullptr; }
    bool SetNodeFont(Uint32, cIKWFont*) override { return false; }
    Uint32 GetDefaultColor(Uint32) override { return 0; }
    void SetDefaultColor(Uint32, Uint32) override {}
    Uint32 GetNodeColor(Uint32, Uint32) override { return 0; }
    bool SetNodeColor(Uint32, Uint32, Uint32) override { return false; }
    bool IsNodeExpanded(Uint32) override { return false; }
    bool SetNodeExpanded(Uint32, bool) override { return false; }
    bool IsNodeVisible(Uint32) override { return false; }
    bool EnsureNodeVisible(Uint32) override { return false; }
    Uint32 GetChildCount(Uint32) override { return 0; }
    bool GetChildIds(Uint32, Uint32*) override { return false; }
    bool IsNodeSelected(Uint32) override { return false; }
    Uint32 GetParentId(Uint32) override { return kKWWinTreeViewNoNode; }
    Sint32 GetInsertPosition(Uint32) override { return -1; }
    Uint32 GetSelectionCount() override { return 0; }
    Uint32 GetFirstSelectedId() override { return kKWWinTreeViewNoNode; }
    bool GetSelectedIds(Uint32*) override { return false; }
    bool SelectNode(Uint32, bool) override { return false; }
    bool DeselectNode(Uint32) override { return false; }
    bool ClearSelection() override { return false; }
    cIKWWin* GetWindow() override { return nullptr; }

    cPXString emptyText;
};
