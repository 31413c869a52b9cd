#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

#include <string>

class cIKWBitmap;
class cIKWString;
class cIKWWin;
class cIKWWWWSystem;
class cPXURL;

constexpr Uint32 kKWHTMLWindowCID = 0xaa12e5f5;
constexpr Uint32 kKWHTMLWindowIID = 0x4a11fd4a;

// Notifications the HTML window sends its notify target; word 1 is the window.
// A key reached the window (word 2 the key, word 3 the modifiers); true: the host handled it.
constexpr Uint32 kKWHTMLWindowKeyMsg = 0xe4a85d8d;
// The state changed (word 2 the new state, word 3 the old one).
constexpr Uint32 kKWHTMLWindowStateMsg = 0xe4a85d8f;
// A link is followed (word 2 the address as a cIKWString, valid during the call); true: the
// window may load it.
constexpr Uint32 kKWHTMLWindowLinkMsg = 0xe4a85d91;
// Posted to the window itself: a page or a picture arrived that its own thread takes in.
constexpr Uint32 kKWHTMLWindowArrivalMsg = 0xe4a85d93;

// States of the window.
constexpr Uint32 kKWHTMLStateEmpty = 0;
constexpr Uint32 kKWHTMLStateLoading = 1;
constexpr Uint32 kKWHTMLStateLoaded = 2;

// Options of the window.
constexpr Uint32 kKWHTMLOptionHorizontalBar = 0x04;
constexpr Uint32 kKWHTMLOptionVerticalBar = 0x08;
constexpr Uint32 kKWHTMLOptionKeyScrolling = 0x10;
constexpr Uint32 kKWHTMLOptionLinks = 0x20;
constexpr Uint32 kKWHTMLOptionFrame = 0x40;
constexpr Uint32 kKWHTMLOptionFillBackground = 0x80;
constexpr Uint32 kKWHTMLDefaultOptions = 0xfa;

// A window that shows an HTML page: hosts create it by class id, add it as a child, give it an
// address or a text, and hear of its state, keys and followed links as notifications. Scrolling,
// anchors, the document size and the source need a loaded page (state 2).
class cIKWHTMLWindow : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual bool SetWWWSystem(cIKWWWWSystem* system) = 0;
    virtual Uint32 GetState() = 0;
    virtual void GetScrollPosition(Sint32& x, Sint32& y) = 0;
    virtual void ScrollTo(Sint32 x, Sint32 y) = 0;
    virtual bool GetAnchorRect(const cIKWString& name, KWRect& out) = 0;
    virtual bool ScrollToAnchor(const cIKWString& name) = 0;
    virtual void GetDocumentSize(Sint32 size[2]) = 0;
    virtual bool SetVerticalBarImage(cIKWBitmap* image, const KWRect& rect) = 0;
    virtual bool SetHorizontalBarImage(cIKWBitmap* image, const KWRect& rect) = 0;
    // The image without a reference.
    virtual bool GetVerticalBarImage(cIKWBitmap*& image, KWRect& rect) = 0;
    virtual bool GetHorizontalBarImage(cIKWBitmap*& image, KWRect& rect) = 0;
    virtual bool GetURL(cIKWString& out) = 0;
    virtual bool GetLoadingURL(cIKWString& out) = 0;
    virtual bool Navigate(const cPXURL& url, bool reload) = 0;
    virtual bool Navigate(const cIKWString& url, bool reload) = 0;
    virtual bool SetBaseURL(const cIKWString& url) = 0;
    virtual bool NavigateSuffix(const cIKWString& suffix) = 0;
    virtual bool GetSource(std::string& out) = 0;
    virtual bool LoadText(const cIKWString& html, const cIKWString& url) = 0;
    virtual void SetMissingImageName(const cIKWString& name) = 0;
    virtual bool CancelLoad() = 0;
    virtual bool FollowLink(const cIKWString& url) = 0;
    // Only when none of the bits is set yet.
    virtual void SetOption(Uint32 bits) = 0;
    virtual void SetOptions(Uint32 options) = 0;
    // Only when some of the bits are set.
    virtual void ClearOption(Uint32 bits) = 0;
    virtual bool HasOption(Uint32 bits) = 0;
    virtual Uint32 GetOptions() = 0;
    virtual void GetMargins(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom) = 0;
    virtual void SetMargins(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    // The pixel sizes of the seven HTML font sizes; a first size of 0 keeps the page's own.
    virtual void SetFontSizes(const Sint32 sizes[7]) = 0;
};
