#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWString;
struct sPXCursor;

constexpr Uint32 kKWCursorManagerCID = 0x4352fef3;
constexpr Uint32 kKWCursorManagerIID = 0xa34c498a;
constexpr Uint32 kKWCursorIID = 0x834c471e;

// Standard cursor ids.
constexpr Uint32 kKWCursorArrow = 1;
constexpr Uint32 kKWCursorCross = 2;
constexpr Uint32 kKWCursorIBeam = 3;
constexpr Uint32 kKWCursorWait = 15;
constexpr Uint32 kKWCursorHelp = 16;
constexpr Uint32 kKWCursorAppStarting = 17;

// A mouse cursor: a system cursor by id or one read from a cursor file.
class cIKWCursor : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Makes the cursor the one shown; false does nothing.
    virtual void Apply(bool show) = 0;
    // One step of the window system's pointer show count.
    virtual void ShowSystemCursor(bool show) = 0;
    virtual void GetHotspot(Sint16& x, Sint16& y) = 0;
    virtual void SetHotspot(Sint16 x, Sint16 y) = 0;
    // Cursors of a standard id load nothing and answer false.
    virtual bool LoadFromFile(const cIKWString& path) = 0;
    virtual void SetHandle(sPXCursor* handle) = 0;
    virtual void SetImage(cIKWBitmap* image) = 0;
    // Whether the graphics system showed the window system's pointer when the cursor was made.
    virtual bool IsSystemCursorMode() = 0;
    // The picture the graphics system draws; no reference added.
    virtual cIKWBitmap* GetImage() = 0;
};

// The window manager's registry of cursors by id, with the cursor shown now and a stack to
// return to.
class cIKWCursorManager : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool AddCursorFromFile(const cIKWString& path, Uint32 id) = 0;
    virtual bool AddCursor(cIKWCursor* cursor, Uint32 id) = 0;
    virtual bool RemoveCursor(Uint32 id) = 0;
    // Both without a reference.
    virtual cIKWCursor* GetCurrentCursor() = 0;
    virtual cIKWCursor* FindCursor(Uint32 id) = 0;
    virtual bool SetCurrentCursor(cIKWCursor* cursor) = 0;
    // False for an id not registered; nothing changes then.
    virtual bool SetCursorByID(Uint32 id) = 0;
    virtual bool PushCursor(Uint32 id) = 0;
    virtual bool PopCursor() = 0;
    virtual void ShowSystemCursor() = 0;
    virtual void HideSystemCursor() = 0;
};
