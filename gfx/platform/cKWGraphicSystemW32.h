#pragma once

#include "gfx/platform/cIKWGraphicDriverList.h"
#include "gfx/platform/cKWGraphicSystem.h"

struct sPXWindow;

constexpr Uint32 kKWCLSIDGraphicSystemW32 = 0xa499932c;

// The graphics system of the platform director: the desktop mode, video memory, message boxes
// and the cursor through the platform layer, and the ties to the canvas window, which it hands
// to the framework as the application's main window.
class cKWGraphicSystemW32 : public cKWGraphicSystem, public cIKWGraphicDriverList
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWGraphicSystem::AddRef(); }
    Uint32 Release() override { return cKWGraphicSystem::Release(); }

    void GetDesktopMode(Uint32 out[3]) override;
    void EnterModal() override { ++mModalDepth; }
    Sint32 ShowMessageBox(const cIKWString& text, const cIKWString& caption) override;
    // What the driver's device reports; 16 MiB when it does not say.
    Uint32 GetVideoMemory(Uint32 kind, bool free) override;
    // While the window is minimised, the middle of the restored window.
    bool GetCursorPosition(Sint32* x, Sint32* y) override;
    void OnCanvasCreated() override;
    void OnCanvasDestroyed() override;
    void OnCanvasRecreated() override;

    // cIKWGraphicDriverList
    Uint32 GetCount() override { return GetDriverCount(); }
    bool GetName(Uint32 index, cIKWString& out) override;
    bool IsValid(Uint32 index) override { return GetDriverAt(index) != nullptr; }
    bool SelectDriver(Uint32 index, Uint32 mode) override;

private:
    // Set when the canvas reports its window, kept after the window is gone.
    sPXWindow* mpWindow = nullptr;
};
