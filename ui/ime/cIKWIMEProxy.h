#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class IKWWinIMECandidates;
class IKWWinIMEComposition;

constexpr Uint32 kKWIMEProxyClassID = 0x2ac4516d;
constexpr Uint32 kKWIMEProxyDefaultServiceID = 0x2ac45449;
constexpr Sint32 kKWIMEProxyServicePriority = -1000000;
constexpr Uint32 kKWIMEProxyIID = 0x2ac44ae9;

// Connects the input-method server to the window system: it opens and closes the composition
// and candidate windows and switches the system's input method off while no text input has the
// focus.
class cIKWIMEProxy : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsCompositionWindowEnabled() = 0;
    // Takes effect at the next composition.
    virtual void SetCompositionWindowEnabled(bool on) = 0;
    // No reference added; null when none.
    virtual IKWWinIMEComposition* GetCompositionWindow() = 0;
    virtual cIKWFont* GetCompositionFont() = 0;
    virtual void SetCompositionFont(cIKWFont* font) = 0;
    virtual bool IsCandidateWindowEnabled() = 0;
    virtual void SetCandidateWindowEnabled(bool on) = 0;
    virtual IKWWinIMECandidates* GetCandidateWindow() = 0;
    virtual cIKWFont* GetCandidateFont() = 0;
    virtual void SetCandidateFont(cIKWFont* font) = 0;
};
