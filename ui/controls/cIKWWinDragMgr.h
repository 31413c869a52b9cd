#pragma once

#include "gfx/2d/cIKWBitmap.h"
#include "ui/window/cIKWWin.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

constexpr Uint32 kKWWinDragMgrClassID = 0xac0874d8;
constexpr Uint32 kKWWinDragMgrIID = 0x4c0874d7;
constexpr Uint32 kKWWinDragMgrSysServiceID = 0x0c0874c6;
// One below the window manager's, so that it starts after it and stops before it.
constexpr Sint32 kKWWinDragMgrPriority = 1249999;

// What a drag started from a registered source window carries: the window itself.
constexpr Uint32 kKWWinDragKindWindow = 0xcc0cae33;
// The button whose release ends the drag.
constexpr Uint32 kKWWinDragButtonLeft = 0xac0c7f4a;
constexpr Uint32 kKWWinDragButtonRight = 0x0c0c7f51;

// Records sent to the target, then the source: {type, the manager's record, cursor x, cursor y}.
constexpr Uint32 kKWWinDragMsgBegin = 0xac0fe76d;
constexpr Uint32 kKWWinDragMsgLeave = 0x6c085f45;
constexpr Uint32 kKWWinDragMsgEnter = 0xac085f43;
constexpr Uint32 kKWWinDragMsgOver = 0xac085f47;
constexpr Uint32 kKWWinDragMsgDrop = 0x8c085f48;
constexpr Uint32 kKWWinDragMsgCancel = 0x8c0a1fcc;

// One drag operation, copied by value. Kind 0 means that no drag runs.
struct KWWinDragRecord
{
    Uint32 kind = 0;
    cKWVariant data;
    cKWRefPtr<cIKWWin> source;
    // The grab point in the source's coordinates.
    Sint32 hotX = 0;
    Sint32 hotY = 0;
    cKWRefPtr<cIKWWin> target;
    // The last cursor position in the drag window's coordinates.
    Sint32 cursorX = 0;
    Sint32 cursorY = 0;
    cKWRefPtr<cIKWBitmap> image;
    cKWRefPtr<cIKWBitmap> altImage;
    // 1 draws the second image.
    Uint32 imageChoice = 0;
    // Armed, not yet begun: nothing shown, nothing sent.
    Uint8 pending = 0;
    Uint32 button = kKWWinDragButtonLeft;

    // After a drop or cancel; the other fields keep their values.
    void Reset()
    {
        kind = 0;
        source.Reset();
        target.Reset();
        image.Reset();
        altImage.Reset();
    }
};

// Drags something with the mouse from one window onto another. Windows registered as drag
// sources arm a drag when pressed; the windows involved hear of it by the records above.
class cIKWWinDragMgr : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    // False before Init.
    virtual bool Shutdown() = 0;
    // Cancels a running drag, then arms (pending) or starts the record's drag when its kind is
    // not 0. False before Init.
    virtual bool StartDrag(const KWWinDragRecord* record, bool pending) = 0;
    virtual bool CancelDrag() = 0;
    virtual bool Drop() = 0;
    virtual bool IsDragging() = 0;
    // Owned by the manager; null before Init.
    virtual KWWinDragRecord* GetDragRecord() = 0;
    virtual void SetDragRecord(const KWWinDragRecord& record) = 0;
    // Fills the record from the arguments, with no target, cursor (0, 0), image choice 0.
    virtual void InitDragRecord(KWWinDragRecord* record, Uint32 kind, const cKWVariant& data,
                                cIKWWin* source, Uint32 button, Sint32 hotX, Sint32 hotY,
                                cIKWBitmap* image, cIKWBitmap* altImage) = 0;
    // A null root means the window manager's main window.
    virtual bool EnableDragSourceByID(Uint32 windowID, cIKWWin* root, bool on) = 0;
    // False exactly when the window was newly registered.
    virtual bool EnableDragSource(cIKWWin* window, bool on) = 0;
};
