#pragma once

#include "ui/window/KWWin.h"

class KWWinTreeView;

// The small window that carries the image of the dragged rows under the pointer while a tree
// view's drag runs modally. It holds the mouse capture, so the button's release ends the run
// wherever the pointer is; its moves drive the tree's drop target. It holds no references: the
// tree's drag outlives it.
class KWWinTreeViewDragWin : public KWWin
{
public:
    KWWinTreeViewDragWin(cIKWWinMgr* manager, cKWKeyboardState* context, KWWinTreeView* tree,
                         cIKWBitmap* image);

    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

protected:
    ~KWWinTreeViewDragWin() override;

private:
    KWWinTreeView* mpTree;
    cIKWBitmap* mpImage;
    Sint32 mGrabX = 0;
    Sint32 mGrabY = 0;
};
