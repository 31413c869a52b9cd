#pragma once

#include "ui/winmgr/cIKWCursorManager.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWGraphicSystem;
struct cKWCursorPicture;

// What both kinds of cursor share: the picture the graphics system draws with its hot spot, the
// window system's cursor, and which of the two the graphics system showed when it was made.
class cKWCursor : public cIKWCursor
{
public:
    cKWCursor();
    cKWCursor(const cKWCursor&) = delete;
    cKWCursor& operator=(const cKWCursor&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void Apply(bool show) override;
    void ShowSystemCursor(bool show) override;
    void GetHotspot(Sint16& x, Sint16& y) override;
    void SetHotspot(Sint16 x, Sint16 y) override;
    void SetImage(cIKWBitmap* image) override;
    bool IsSystemCursorMode() override { return mbSystemCursorMode; }
    cIKWBitmap* GetImage() override { return mpImage.get(); }

    sPXCursor* GetHandle() const { return mpHandle; }

protected:
    virtual ~cKWCursor();

    bool mbSystemCursorMode = false;
    // Kept without a reference, as found when the cursor was made.
    cIKWGraphicSystem* mpGraphicSystem = nullptr;
    cPXString mFileName;
    sPXCursor* mpHandle = nullptr;

private:
    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWBitmap> mpImage;
    Sint16 mHotX = 0;
    Sint16 mHotY = 0;
};

// One of the window system's standard cursors, by its standard id; ids without one give a
// cursor without a handle.
class cKWSystemCursor final : public cKWCursor
{
public:
    explicit cKWSystemCursor(Uint32 id);

    // The handle is fetched once the window system runs, which may be after the cursor is made.
    void Apply(bool show) override;
    bool LoadFromFile(const cIKWString&) override { return false; }
    // Standard cursors are shared; none is ever destroyed.
    void SetHandle(sPXCursor* handle) override { mpHandle = handle; }

private:
    ~cKWSystemCursor() override;

    Uint32 mId;
};

// A cursor read from a cursor file when it is made: the window system's cursor in
// system-cursor mode, otherwise a 32-bit picture for the graphics system.
class cKWFileCursor final : public cKWCursor
{
public:
    explicit cKWFileCursor(const cIKWString& path);
    // One without a picture yet, as the cursor resources hold them.
    cKWFileCursor() = default;
    static cIKWUnknown* Create();

    // True when the file gave a handle (system-cursor mode) or a picture.
    bool LoadFromFile(const cIKWString& path) override;
    void SetHandle(sPXCursor* handle) override;

private:
    ~cKWFileCursor() override;
};

// The picture in pixel format 9: palette colours made opaque, pixels of the transparency mask 0.
// False when the picture carries no masks or the image cannot be made.
bool KWMakeCursorImage(const cKWCursorPicture& picture, cIKWBitmap& image);
