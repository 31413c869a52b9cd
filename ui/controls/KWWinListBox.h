#pragma once

#include "ui/controls/cIKWWinListBox.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <list>

class cIKWWinScrollbar;

// One line: its text as stored (a colour prefix included) and the caller's data word.
struct KWListBoxLine
{
    cPXString text;
    Uint32 data = 0;
};

// A vertical list of one-line texts of which at most one is selected. Embedded it has a sunken
// frame and a vertical scroll bar while its lines overflow; in drop mode it is the pop-up of a
// drop-down control, run modally, holding the mouse capture and ending the run with the chosen
// line.
class KWWinListBox : public KWWin, public cIKWWinListBox
{
public:
    // As its list box interface, with a count of 0.
    static cIKWUnknown* Create();
    explicit KWWinListBox(bool drop = false);
    KWWinListBox(cIKWWinMgr* manager, cKWKeyboardState* context, bool drop = false);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }

    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    Uint32 SetFlag(Uint32 mask, bool on) override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // The list box interface.
    cIKWWin* GetWindow() override { return this; }
    bool RemoveLine(Sint32 index) override;
    bool RemoveLineByText(const cIKWString& text) override;
    void Clear() override;
    bool InsertLine(const cIKWString& text, Sint32 index, Uint32 data) override;
    bool SetLineText(const cIKWString& text, Sint32 index) override;
    bool FitHeightToLines() override;
    bool SetSelection(Sint32 index, bool notify) override;
    bool SelectByData(Uint32 data, bool notify) override;
    Sint32 GetSelection() override { return mSelection; }
    Uint32 GetSelectedData() override;
    void SortOnce() override;
    bool IsSorted() override { return mSorted != 0; }
    void Sort() override;
    void SetDrop(bool on) override { mDrop = on; }
    bool IsDrop() override { return mDrop != 0; }
    void GetTextRect(KWRect& out) override;
    bool SelectPrevious() override;
    bool SelectNext() override;
    bool ScrollToTop() override;
    bool ScrollToEnd() override;
    bool PageUp() override;
    bool PageDown() override;
    bool IsLineVisible(Sint32 index) override;
    void EnsureVisible(Sint32 index) override;
    bool SelectByFirstChar(char c) override;
    void SetTopLine(Sint32 line) override;
    Sint32 GetLineCount() override { return Sint32(mLineCount); }
    Sint32 GetLineHeight() override { return mLineHeight; }
    Sint32 GetVisibleCount() override { return mVisibleCount; }
    Sint32 GetTopLine() override { return mTopLine; }
    Sint32 LineFromPoint(Sint32 x, Sint32 y, bool clamp) override;
    bool SetScrollbars(bool vertical, bool horizontal) override;
    bool GetScrollbars(bool& vertical, bool& horizontal) override;
    void SetBackgroundImage(cIKWBitmap* image) override { mBackgroundImage = image; }
    void SetFont(cIKWFont* font) override;
    bool SetTextColor(Uint32 state, Uint32 color) override;
    bool GetTextColor(Uint32 state, Uint32& color) override;
    void ResetTextColor(Uint32 state) override;
    void SetHighlightColor(Uint32 color) override;
    bool GetHighlightColor(Uint32& color) override;
    void SetHighlightEnabled(bool on) override { mHighlightEnabled = on; }
    bool IsHighlightEnabled() override { return mHighlightEnabled != 0; }
    void SetHighlightAlpha(float alpha) override;
    bool FitDropHeight() override;
    bool FitDropWidth() override;
    bool GetLineText(Sint32 index, cIKWString& out) override;
    bool FindLine(Sint32& index, const cIKWString& text) override;
    void SetOutline(bool on) override;
    bool IsOutline() override { return mOutline != 0; }
    void SetSunken(bool on) override;
    bool IsSunken() override { return mSunken != 0; }
    void SetOutlineColors(Uint32 dark, Uint32 light) override;
    bool GetOutlineColors(Uint32& dark, Uint32& light) override;
    bool SetScrollbarGutters(Sint8 x, Sint8 y) override;
    bool GetScrollbarGutters(Sint8& x, Sint8& y) override;
    bool SetGutters(Sint8 x, Sint8 y) override;
    bool GetGutters(Sint8& x, Sint8& y) override;
    bool SetMinLineHeight(Uint8 height) override;
    bool SetScrollbarImage(cIKWBitmap* image, const KWRect& part) override;
    bool SetHScrollbarImage(cIKWBitmap*, const KWRect&) override { return false; }
    bool SetPostNotifications(bool on) override;
    bool GetPostNotifications() override { return mPostNotifications != 0; }

    // The window's own operations.
    virtual bool RemoveLineByTextString(const cPXString& text);
    // Always false, so that the key goes on.
    virtual bool TypeAhead(char c);
    virtual void SetFrameImage(cIKWBitmap* image) { mFrameImage = image; }
    virtual bool GetLineString(Sint32 index, cPXString& out);
    virtual bool FindLineByText(Sint32& index, const cPXString& text);
    virtual void UpdateMetrics();
    virtual bool GetLineRecord(Sint32 index, KWListBoxLine*& out);
    // The record only, without selection or scrolling.
    virtual bool EraseLine(Sint32 index);
    virtual bool InsertRecord(Sint32 index, const KWListBoxLine& line);
    virtual void UpdateScrollbarRange();
    virtual void LayoutScrollbar();
    virtual bool CreateScrollbars(bool vertical, bool horizontal);
    virtual void RemoveScrollbars(bool vertical, bool horizontal);
    virtual bool NotifySelectionChanged();
    virtual bool NotifyChosen();
    // Drop mode only: ends the pop-up's modal run with the index.
    virtual bool EndDrop(Sint32 index);
    virtual void FireSelectionChanged() { NotifySelectionChanged(); }
    virtual void FireChosen() { NotifyChosen(); }

protected:
    ~KWWinListBox() override;

private:
    cKWRefPtr<cIKWWinScrollbar> _VScrollbar();
    void _HandScrollbarImage(cIKWWinScrollbar& bar);
    bool _Notify(Uint32 code);
    // Hands a mouse record to the scroll bar, which may take the capture, and takes it back.
    bool _ForwardToScrollbar(Uint32 type, Sint32 x, Sint32 y, Uint32 flags, bool giveCapture);
    // Drop mode: hands the record to the scroll bar while it tracks or when the point is on it;
    // false, leaving the result, when neither.
    bool _DropMouseToScrollbar(Uint32 type, Sint32 x, Sint32 y, Uint32 flags, bool& result);
    // The point converted into the scroll bar, and whether it lies on it.
    bool _OnScrollbar(Sint32& x, Sint32& y);
    void _AutoFitDrop();

    std::list<KWListBoxLine> mLines;
    float mHighlightAlpha = 1.0f;
    Uint32 mHighlightColor;
    cKWRefPtr<cIKWFont> mFont;
    Uint32 mTextColor[3];
    Sint32 mSelection = -1;
    Sint32 mVisibleCount = 0;
    Sint32 mTopLine = 0;
    Sint32 mLineHeight = 10;
    Uint32 mMinLineHeight = 0;
    Uint8 mSorted = 0;
    Uint8 mOutline = 0;
    Uint8 mSunken = 0;
    Uint8 mDrop = 0;
    Uint8 mAutoFitHeight = 1;
    Uint8 mAutoFitWidth = 0;
    cKWRefPtr<cIKWBitmap> mFrameImage;
    cKWRefPtr<cIKWBitmap> mBackgroundImage;
    Uint8 mDoubleClickPending = 0;
    Sint32 mLastPressedLine = -1;
    Uint32 mFrameDark;
    Uint32 mFrameLight;
    Sint8 mScrollbarGutter = 3;
    Sint8 mScrollbarGutter2 = 0;
    Sint8 mGutterH = 3;
    Sint8 mGutterV = 1;
    Uint8 mVScrollbarAllowed = 1;
    Uint8 mHScrollbarAllowed = 0;
    Uint8 mHighlightEnabled = 1;
    cKWRefPtr<cIKWBitmap> mScrollbarImage;
    KWRect mScrollbarImageRect;
    cPXTimer mClickTimer{cPXTimer::kMilliseconds};
    Uint8 mPostNotifications = 0;
    Uint8 mScrollbarTracking = 0;
    Uint32 mLineCount = 0;
};
