#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWWin;

constexpr Uint32 kKWWinSkinScrollbarCID = 0x4b42da5d;
constexpr Uint32 kKWWinSkinScrollbarIID = 0x4b42da53;

// Sent to the notify target as the record {this type, the bar window, its id, the new position}.
constexpr Uint32 kKWSkinScrollbarPosChanged = 0x4b42dcc7;
// Posted by the repeat timer to the bar itself while an arrow or the track is held.
constexpr Uint32 kKWSkinScrollbarRepeat = 0x8b443261;

constexpr Uint32 kKWSkinScrollbarHorizontal = 0;
constexpr Uint32 kKWSkinScrollbarVertical = 1;

// Parts of the bar, as the hit test answers them.
enum eKWSkinScrollPart : Uint8
{
    kKWSkinPartNone = 0,
    kKWSkinPartFirstArrow = 1,
    kKWSkinPartTrackBefore = 2,
    kKWSkinPartTrackAfter = 3,
    kKWSkinPartSecondArrow = 4,
    kKWSkinPartThumb = 5,
};

// A scroll bar whose arrows, track and thumb come from three image strips holding every state.
// Setters and by-reference getters answer true; images go in and out without a reference.
class cIKWWinSkinScrollbar : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    // 0 horizontal, 1 vertical; other values are ignored.
    virtual bool SetOrientation(Uint32 orientation) = 0;
    virtual bool GetOrientation(Uint32& out) = 0;
    // Clamped into [minimum, maximum - page size], an empty range giving the minimum.
    virtual bool SetPosition(Sint32 position, bool notify) = 0;
    virtual bool GetPosition(Sint32& out) = 0;
    virtual Sint32 GetPositionValue() = 0;
    virtual bool SetMinimum(Sint32 minimum) = 0;
    virtual bool GetMinimum(Sint32& out) = 0;
    virtual bool SetMaximum(Sint32 maximum) = 0;
    virtual bool GetMaximum(Sint32& out) = 0;
    virtual bool SetPageSize(Sint32 size) = 0;
    virtual bool GetPageSize(Sint32& out) = 0;
    virtual bool SetPageOverlap(Sint32 overlap) = 0;
    virtual bool GetPageOverlap(Sint32& out) = 0;
    virtual bool SetLineStep(Sint32 step) = 0;
    virtual bool GetLineStep(Sint32& out) = 0;
    virtual bool SetArrowImage(cIKWBitmap* image) = 0;
    virtual cIKWBitmap* GetArrowImage() = 0;
    virtual bool SetTrackImage(cIKWBitmap* image) = 0;
    virtual cIKWBitmap* GetTrackImage() = 0;
    virtual bool SetThumbImage(cIKWBitmap* image) = 0;
    virtual cIKWBitmap* GetThumbImage() = 0;
    // Width and height the images ask for.
    virtual bool GetPreferredSize(Sint32 out[2]) = 0;
};
