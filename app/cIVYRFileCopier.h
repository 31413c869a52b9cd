#pragma once

#include "util/cIKWUnknown.h"

class cPXString;

constexpr Uint32 kVYRFileCopierIID = 0x6a43347d;
// The background file copier's class id, which it also answers as an interface id.
constexpr Uint32 kVYRBackgroundFileCopierCID = 0x8a433690;

// Copies the files of a list from the installation media into the game's data folder in the
// background, resumably across runs, while the player's preferences ask for it.
class cIVYRFileCopier : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool IsRunning() = 0;
    virtual bool IsEnabled() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual Uint32 AdjustCounter(bool up) = 0;
    // A percentage: 0 copies slowest, 100 fastest.
    virtual Uint32 GetSpeed() = 0;
    virtual void SetSpeed(Uint32 percentage) = 0;
    virtual bool GetListFilePath(cPXString& out) = 0;
    virtual void SetListFilePath(const cPXString& path) = 0;
};
