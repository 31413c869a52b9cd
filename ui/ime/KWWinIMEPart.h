#pragma once

#include "util/PXTypes.h"

class cIKWWin;

// The interface part of an input method window: one reference count with the window, which it
// answers for and which starts and ends it.
template <class tInterface, class tWindow>
class cKWWinIMEPartOf : public tInterface
{
public:
    explicit cKWWinIMEPartOf(tWindow& window) : mWindow(window) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        return mWindow.QueryInterface(iid, out);
    }
    Uint32 AddRef() override { return mWindow.AddRef(); }
    Uint32 Release() override { return mWindow.Release(); }
    cIKWWin* GetWindow() override { return &mWindow; }
    bool Init() override { return mWindow.Init(); }
    bool Shutdown() override { return mWindow.Shutdown(); }

protected:
    tWindow& mWindow;
};
