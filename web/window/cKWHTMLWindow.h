#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCallbackClient.h"
#include "ui/window/KWWin.h"
#include "util/cPXCriticalSection.h"
#include "web/html/cKWHTMLLayoutContext.h"
#include "web/url/cPXURL.h"
#include "web/window/cIKWHTMLWindow.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

class cIKWCursor;
class cIKWWinScrollbar;
class cKWHTMLDocument;
class cKWHTMLElement;

// The HTML window: it fetches a page through the WWW system, hands the bytes to a new document,
// lays the page out into its area less the margins, draws it, scrolls it by keys, the wheel and
// optional scroll bars, shows a hand over links and asks its host before it follows one.
class cKWHTMLWindow : public KWWin
{
public:
    // As its HTML window interface, with a count of 0.
    static cIKWUnknown* Create();
    cKWHTMLWindow();
    cKWHTMLWindow(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    bool OnDraw() override;
    void SetFillColor(Uint8 red, Uint8 green, Uint8 blue) override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseWheel(Sint32 x, Sint32 y, Uint32 flags, Sint32 delta) override;
    bool OnNotification(Uint32 code, Uint32 senderID) override;

    // The operations of the HTML window interface.
    bool SetWWWSystem(cIKWWWWSystem* system);
    Uint32 GetState() const { return mState; }
    void GetScrollPosition(Sint32& x, Sint32& y) const;
    void ScrollTo(Sint32 x, Sint32 y);
    bool GetAnchorRect(const cIKWString& name, KWRect& out);
    bool ScrollToAnchor(const cIKWString& name);
    void GetDocumentSize(Sint32 size[2]);
    bool SetBarImage(bool vertical, cIKWBitmap* image, const KWRect& rect);
    bool GetBarImage(bool vertical, cIKWBitmap*& image, KWRect& rect) const;
    bool GetURL(cIKWString& out) const;
    bool GetLoadingURL(cIKWString& out) const;
    bool Navigate(const cPXURL& url, bool reload);
    bool Navigate(const cIKWString& url, bool reload);
    bool SetBaseURL(const cIKWString& url);
    bool NavigateSuffix(const cIKWString& suffix);
    bool GetSource(std::string& out) const;
    bool LoadText(const cIKWString& html, const cIKWString& url);
    void SetMissingImageName(const cIKWString& name) { mMissingImageName.Copy(name); }
    bool CancelLoad();
    bool FollowLink(const cIKWString& url);
    void SetOption(Uint32 bits);
    void SetOptions(Uint32 options) { mOptions = options; }
    void ClearOption(Uint32 bits);
    bool HasOption(Uint32 bits) const { return (mOptions & bits) != 0; }
    Uint32 GetOptions() const { return mOptions; }
    void GetMargins(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom) const;
    void SetMargins(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom);
    void SetFontSizes(const Sint32 sizes[7]);

    // The load completion of the WWW system; it may come on a transfer's worker thread.
    bool DoMessage(cIKWMessage* message);

    cIKWHTMLWindow* GetHTMLInterface() { return &mHTMLPart; }
    cKWHTMLDocument* GetDocument() const { return mDocument.get(); }
    const cKWHTMLLayoutContext& GetContext() const { return mContext; }
    cIKWWinScrollbar* GetVerticalBar() const { return mVerticalBar.get(); }
    cIKWWinScrollbar* GetHorizontalBar() const { return mHorizontalBar.get(); }
    const cPXString& GetMissingImageName() const { return mMissingImageName; }
    // Lays the page out when it is not; the window does it before it draws.
    void EnsureLaidOut();

protected:
    ~cKWHTMLWindow() override;

private:
    class cHTMLPart final : public cIKWHTMLWindow
    {
    public:
        explicit cHTMLPart(cKWHTMLWindow& window) : mWindow(window) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mWindow.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mWindow.AddRef(); }
        Uint32 Release() override { return mWindow.Release(); }

        cIKWWin* GetWindow() override { return &mWindow; }
        bool SetWWWSystem(cIKWWWWSystem* system) override { return mWindow.SetWWWSystem(system); }
        Uint32 GetState() override { return mWindow.GetState(); }
        void GetScrollPosition(Sint32& x, Sint32& y) override { mWindow.GetScrollPosition(x, y); }
        void ScrollTo(Sint32 x, Sint32 y) override { mWindow.ScrollTo(x, y); }
        bool GetAnchorRect(const cIKWString& name, KWRect& out) override
        {
            return mWindow.GetAnchorRect(name, out);
        }
        bool ScrollToAnchor(const cIKWString& name) override
        {
            return mWindow.ScrollToAnchor(name);
        }
        void GetDocumentSize(Sint32 size[2]) override { mWindow.GetDocumentSize(size); }
        bool SetVerticalBarImage(cIKWBitmap* image, const KWRect& rect) override
        {
            return mWindow.SetBarImage(true, image, rect);
        }
        bool SetHorizontalBarImage(cIKWBitmap* image, const KWRect& rect) override
        {
            return mWindow.SetBarImage(false, image, rect);
        }
        bool GetVerticalBarImage(cIKWBitmap*& image, KWRect& rect) override
        {
            return mWindow.GetBarImage(true, image, rect);
        }
        bool GetHorizontalBarImage(cIKWBitmap*& image, KWRect& rect) override
        {
            return mWindow.GetBarImage(false, image, rect);
        }
        bool GetURL(cIKWString& out) override { return mWindow.GetURL(out); }
        bool GetLoadingURL(cIKWString& out) override { return mWindow.GetLoadingURL(out); }
        bool Navigate(const cPXURL& url, bool reload) override
        {
            return mWindow.Navigate(url, reload);
        }
        bool Navigate(const cIKWString& url, bool reload) override
        {
            return mWindow.Navigate(url, reload);
        }
        bool SetBaseURL(const cIKWString& url) override { return mWindow.SetBaseURL(url); }
        bool NavigateSuffix(const cIKWString& suffix) override
        {
            return mWindow.NavigateSuffix(suffix);
        }
        bool GetSource(std::string& out) override { return mWindow.GetSource(out); }
        bool LoadText(const cIKWString& html, const cIKWString& url) override
        {
            return mWindow.LoadText(html, url);
        }
        void SetMissingImageName(const cIKWString& name) override
        {
            mWindow.SetMissingImageName(name);
        }
        bool CancelLoad() override { return mWindow.CancelLoad(); }
        bool FollowLink(const cIKWString& url) override { return mWindow.FollowLink(url); }
        void SetOption(Uint32 bits) override { mWindow.SetOption(bits); }
        void SetOptions(Uint32 options) override { mWindow.SetOptions(options); }
        void ClearOption(Uint32 bits) override { mWindow.ClearOption(bits); }
        bool HasOption(Uint32 bits) override { return mWindow.HasOption(bits); }
        Uint32 GetOptions() override { return mWindow.GetOptions(); }
        void GetMargins(Sint32& left, Sint32& top, Sint32& right, Sint32& bottom) override
        {
            mWindow.GetMargins(left, top, right, bottom);
        }
        void SetMargins(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override
        {
            mWindow.SetMargins(left, top, right, bottom);
        }
        void SetFontSizes(const Sint32 sizes[7]) override { mWindow.SetFontSizes(sizes); }

    private:
        cKWHTMLWindow& mWindow;
    };

    class cTargetPart final : public cIKWMessageTarget
    {
    public:
        explicit cTargetPart(cKWHTMLWindow& window) : mWindow(window) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mWindow.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mWindow.AddRef(); }
        Uint32 Release() override { return mWindow.Release(); }
        bool DoMessage(cIKWMessage* message) override { return mWindow.DoMessage(message); }

    private:
        cKWHTMLWindow& mWindow;
    };

    // A finished load, copied off the record of the thread that delivered it.
    struct Arrival
    {
        Uint32 request;
        Uint32 status;
        std::string data;
    };

    bool ComputeArea();
    void Relayout();
    bool HitLink(Sint32 x, Sint32 y, cKWHTMLElement*& found);
    bool InstallDocument(const std::string& html, const std::string& url);
    void TakeArrival();
    void Complete(const Arrival& arrival);
    void ChangeState(Uint32 state);
    bool Notify(Uint32 type, std::uintptr_t word2, std::uintptr_t word3);
    void UpdateScrollBarPresence();
    void CreateScrollBars(bool vertical, bool horizontal);
    void RemoveScrollBars(bool vertical, bool horizontal);
    void PlaceScrollBars();
    void UpdateScrollBars(bool setRange);
    void MoveView(Sint32 x, Sint32 y);
    bool DocumentEdges(Sint32& right, Sint32& bottom) const;
    static void BlinkRepaint(void* context);

    cHTMLPart mHTMLPart{*this};
    cTargetPart mTargetPart{*this};
    cKWHTMLLayoutContext mContext;
    // The document area in the window's own coordinates.
    KWRect mArea;
    cKWRefPtr<cKWHTMLDocument> mDocument;
    cPXCriticalSection mLock;
    cKWRefPtr<cIKWCursor> mLinkCursor;
    cKWRefPtr<cIKWCursor> mNormalCursor;
    cPXString mMissingImageName;
    Uint32 mOptions = kKWHTMLDefaultOptions;
    Sint32 mMargins[4] = {4, 4, 22, 4};
    cKWRefPtr<cIKWWinScrollbar> mVerticalBar;
    cKWRefPtr<cIKWWinScrollbar> mHorizontalBar;
    cKWRefPtr<cIKWBitmap> mVerticalBarImage;
    cKWRefPtr<cIKWBitmap> mHorizontalBarImage;
    KWRect mVerticalBarImageRect;
    KWRect mHorizontalBarImageRect;
    Uint32 mFrameColour = 0;
    cKWCallbackClient mBlinkTimer{cKWCallbackClient::eThread::kMain};
    Sint32 mFontSizes[7] = {};
    cPXURL mBaseURL;
    cPXURL mCurrentURL;
    cPXURL mLoadingURL;
    cKWRefPtr<cIKWWWWSystem> mWWWSystem;
    Uint32 mState = kKWHTMLStateEmpty;
    std::thread::id mOwnerThread = std::this_thread::get_id();
    // The request of the load under way; 0 while none is.
    Uint32 mRequestId = 0;
    // Inside the WWW system's Load: a completion on this thread then is that request's, told
    // before the call gives its id.
    bool mbStarting = false;
    std::optional<Arrival> mStartArrival;
    // Completions from transfer workers, in their order. Guarded by mLock.
    std::vector<Arrival> mArrivals;
};
