#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWWin;
class cIKWWinGenHandler;

constexpr Uint32 kKWWinGenCID = 0x4386d516;
constexpr Uint32 kKWWinGenIID = 0x5386d516;

// Generic window flags; the title bar, fill, outline and paint bits are set when the feature is
// off.
constexpr Uint32 kKWWinGenFlagMoveable = 0x1;
constexpr Uint32 kKWWinGenFlagSizeable = 0x2;
constexpr Uint32 kKWWinGenFlagDefaultKeys = 0x4;
constexpr Uint32 kKWWinGenFlagCloseVisible = 0x10;
constexpr Uint32 kKWWinGenFlagGoBackVisible = 0x20;
constexpr Uint32 kKWWinGenFlagMinMaxVisible = 0x40;
constexpr Uint32 kKWWinGenFlagCloseDisabled = 0x100;
constexpr Uint32 kKWWinGenFlagGoBackDisabled = 0x200;
constexpr Uint32 kKWWinGenFlagMinMaxDisabled = 0x400;
constexpr Uint32 kKWWinGenFlagNoTitleBar = 0x1000;
constexpr Uint32 kKWWinGenFlagNoFill = 0x2000;
constexpr Uint32 kKWWinGenFlagNoOutline = 0x4000;
constexpr Uint32 kKWWinGenFlagNoPaint = 0x8000;
constexpr Uint32 kKWWinGenFlagSideBar = 0x10000;

// How the background image is drawn.
constexpr Uint32 kKWWinGenBltTiled = 0;
constexpr Uint32 kKWWinGenBltNormal = 1;
constexpr Uint32 kKWWinGenBltEdge = 2;

// Window ids of the frame's children.
constexpr Uint32 kKWWinGenTitleBarID = 0x42b7c351;
constexpr Uint32 kKWWinGenSideBarID = 0x42b7c352;
constexpr Uint32 kKWWinGenCloseID = 0x42b7c353;
constexpr Uint32 kKWWinGenMinMaxID = 0x42b7c354;
constexpr Uint32 kKWWinGenGoBackID = 0x42b7c355;

// The generic window's own interface, in its slot order.
class cIKWWinGen : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual Uint32 GetClassID() = 0;
    // True when any bit of the mask is set.
    virtual bool GetGenFlag(Uint32 mask) = 0;
    virtual bool SetGenFlag(Uint32 mask, bool on) = 0;
    // Replaces the message handler (null removes it), telling the old one and the new one.
    virtual bool SetMsgHandler(cIKWWinGenHandler* handler) = 0;
    // Without a reference.
    virtual cIKWWinGenHandler* GetMsgHandler() = 0;
    // False without a handler.
    virtual bool QueryMsgHandler(Uint32 iid, void** out) = 0;
    virtual bool GetClientRect(KWRect& out) = 0;
    // Stored without a layout.
    virtual bool SetClientRect(const KWRect& rect) = 0;
    virtual bool SetImage(cIKWBitmap* image) = 0;
    virtual bool SetImageAndBltType(Uint32 bltType, cIKWBitmap* image) = 0;
    // With a reference; null when there is none.
    virtual bool GetImage(cIKWBitmap** out) = 0;
    // The image without a reference.
    virtual bool GetImageAndBltType(Uint32& bltType, cIKWBitmap*& image) = 0;
    virtual bool SetBltType(Uint32 bltType) = 0;
    virtual bool GetBltType(Uint32& bltType) = 0;
    // Any object kept under the key for its owner; null removes it.
    virtual bool SetNamedObject(Uint32 key, cIKWUnknown* object) = 0;
    virtual bool SetUserData(Uint32 value) = 0;
    // Index 0 only.
    virtual bool SetUserDataAt(Uint32 index, Uint32 value) = 0;
    // False for a key not held.
    virtual bool QueryNamedObject(Uint32 key, Uint32 iid, void** out) = 0;
    virtual Uint32 GetUserData() = 0;
    // Index 0 only; out is left alone otherwise.
    virtual bool GetUserDataAt(Uint32 index, Uint32& out) = 0;
    virtual bool RemoveNamedObject(Uint32 key) = 0;
    virtual bool SetGuttersAlias(Uint8 x, Uint8 y) = 0;
    // The two margins, without a layout.
    virtual bool SetGutters(Uint8 x, Uint8 y) = 0;
    virtual bool GetGutterRect(Uint32& left, Uint32& top, Uint32& right, Uint32& bottom) = 0;
    virtual bool GetGutters(Uint32& x, Uint32& y) = 0;
    // A flat rectangle child with the id; false when a child has the id already.
    virtual bool AddFlatRect(Uint32 id, Uint8 style, Uint8 edges, const KWRect& area) = 0;
    // An eight-pixel flat rectangle from y down, across the window inside its gutters.
    virtual bool AddDivider(Uint32 id, Sint32 y) = 0;
    // False when no direct child has the id.
    virtual bool DestroyChildByID(Uint32 id) = 0;
};
