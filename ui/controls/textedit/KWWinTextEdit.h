#pragma once

#include "framework/cKWCallbackClient.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <vector>

class cIKWClipboardService;
class cIKWFont;
class cIKWWinScrollbar;

// Caret line, column and index with the two ends of the selection.
struct KWCaretState
{
    Uint32 line = 0;
    Uint32 column = 0;
    Uint32 index = 0;
    Uint32 anchor = 0;
    Uint32 end = 0;
};

// One recorded edit; a replacement sets both flags with one position.
struct KWWinUndoRecord
{
    bool inserted = false;
    Uint32 insertPosition = 0;
    Uint32 insertLength = 0;
    bool removed = false;
    Uint32 removePosition = 0;
    cPXString removedText;
    KWCaretState caretBefore;
};

// The multi-line text edit: a window holding an editable byte string that it breaks into display
// lines through its font, with a blinking caret, a selection, undo and redo lists and the
// clipboard. It tells its notify target about Enter, changes and focus changes. Texts are UTF-8;
// positions are byte indices.
class KWWinTextEdit : public KWWin, public cIKWWinTextEdit
{
public:
    // As its window, with a count of 0 and the default flags.
    static cIKWUnknown* Create();
    explicit KWWinTextEdit(Uint32 flags = kKWWinTextEditDefaultFlags);
    KWWinTextEdit(cIKWWinMgr* manager, cKWKeyboardState* context,
                  Uint32 flags = kKWWinTextEditDefaultFlags);

    // The window
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    Uint32 SetFlag(Uint32 mask, bool on) override;
    void Show() override;
    cIKWString& GetCaption() override { return mText; }
    void SetCaption(const cIKWString& text) override { SetTextString(text, false); }
    bool OnDraw() override;
    bool SetFillColorPacked(Uint32 rgb) override;
    void SetFillColorNative(Uint32 native) override;
    bool OnChar(Uint8 ch) override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnFocusGained(cIKWWin* previous) override;
    bool OnFocusLost(cIKWWin* next) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseWheel(Sint32 x, Sint32 y, Uint32 flags, Sint32 delta) override;

    // Gives every field its default; meant for a fresh object.
    virtual void Reset(Uint32 flags);
    // One step of the horizontal view; always true.
    virtual bool ScrollLeft();
    virtual bool ScrollRight();
    // By text elements.
    virtual void MoveCaretBy(Sint32 count);
    // The sound stored for the event, through the sound system.
    virtual bool PlaySound(Uint32 event);

    // The interface
    cIKWWin* GetWindow() override { return this; }
    void GetTextRect(KWRect& out) override;
    cIKWFont* GetFontStyle() override { return mFont.get(); }
    void SetFontStyle(cIKWFont* font) override;
    bool SetFont(Uint32 fontId) override;
    bool GetFont(Uint32& fontId) override;
    void SetColorNative(Uint32 index, Uint32 native) override;
    bool SetTextColorNative(Uint32 native) override;
    bool GetColorNative(Uint32 index, Uint32& native) override;
    bool SetColor(Uint32 index, Uint32 argb) override;
    bool GetColor(Uint32 index, Uint32& argb) override;
    bool ResetColor(Uint32 index) override;
    void SetCaretColorNative(Uint32 native) override;
    bool GetCaretColorNative(Uint32& native) override;
    Uint32 GetHighlightColorNative() override;
    void SetHighlightColorNative(Uint32 native) override;
    void GetBackgroundImage(cIKWBitmap*& image, bool& edgeMode) override;
    void SetBackgroundImage(cIKWBitmap* image, bool edgeMode) override;
    bool ScrollLineUp() override;
    bool ScrollLineDown() override;
    bool ScrollToTop() override;
    bool ScrollToBottom() override;
    bool ScrollPageUp() override;
    bool ScrollPageDown() override;
    Uint32 GetMaxText() override { return mMaxText; }
    void SetMaxText(Uint32 count) override { mMaxText = count; }
    Uint32 GetFirstVisibleLine() override { return mFirstVisibleLine; }
    Uint32 GetLineCount() override { return static_cast<Uint32>(mLineStarts.size()); }
    Uint32 GetLineHeight() override { return mLineHeight; }
    void SetOutline(bool on, Uint32 native) override;
    void GetOutline(bool& on, Uint32& native) override;
    Sint32 GetGutterX() override { return mGutterX; }
    void SetGutterX(Sint32 gutter) override;
    Sint32 GetGutterY() override { return mGutterY; }
    void SetGutterY(Sint32 gutter) override;
    bool AutoFit() override;
    void CopyText(char* dest, Uint32& count) override;
    void GetText(cIKWString& out) override { out.Copy(mText); }
    const char* GetTextData() override { return mText.ToChar(); }
    Uint32 GetTextLength() override { return mText.Strlen(); }
    void SetTextString(const cIKWString& text, bool notify) override;
    bool SetText(const char* text, Uint32 length, bool notify) override;
    void InsertTextAt(const char* text, Uint32 length, Uint32 line, Uint32 column) override;
    Uint32 InsertText(const char* text, Uint32 length, Uint32 index) override;
    bool DeleteChar(Uint32 index, bool plainCharacter, cIKWString* removed) override;
    void DeleteBetween(Uint32 line1, Uint32 column1, Uint32 line2, Uint32 column2) override;
    void DeleteRangeAt(Uint32 line, Uint32 column, Uint32 count, cIKWString* removed) override;
    Uint32 DeleteRange(Uint32 index, Uint32 count, cIKWString* removed) override;
    Uint32 Find(const char* pattern, Uint32 patternLength, Uint32 start, bool forward) override;
    void PointToIndex(Uint32& index, Sint32 x, Sint32 y) override;
    void XToColumn(Uint32 line, Uint32& column, Sint32 x) override;
    void PointToLineCol(Uint32& line, Uint32& column, Sint32 x, Sint32 y) override;
    void LineColToPoint(Uint32 line, Uint32 column, Sint32& x, Sint32& y) override;
    void IndexToLineCol(Uint32& line, Uint32& column, Uint32 index) override;
    bool LineColToIndex(Uint32 line, Uint32 column, Uint32& index) override;
    Uint32 GetLineLength(Uint32 line) override;
    bool SetInsertMode(bool insert) override;
    bool IsInsertMode() override { return (mFlags & kKWWinTextEditOverwrite) == 0; }
    bool SetInsertIndex(Uint32 index) override;
    bool GetInsertIndex(Uint32& index) override;
    bool SetInsertPos(Uint32 line, Uint32 column) override;
    bool GetInsertPos(Uint32& line, Uint32& column) override;
    void MoveInsertPos(Sint32 count) override;
    void MoveInsertPosByWords(Sint32 count) override;
    bool SetCaretPeriod(Uint32 milliseconds) override;
    bool GetCaretPeriod(Uint32& milliseconds) override;
    bool GetSelection(Uint32& anchor, Uint32& end) override;
    bool SetSelection(Uint32 anchor, Uint32 end) override;
    void AddFlags(Uint32 mask) override;
    void SetFlags(Uint32 flags) override;
    void RemoveFlags(Uint32 mask) override;
    bool HasFlags(Uint32 mask) override { return (mFlags & mask) != 0; }
    Uint32 GetFlags() override { return mFlags; }
    void SetMaxUndo(Uint32 count) override { mMaxUndo = count; }
    Uint32 GetMaxUndo() override { return mMaxUndo; }
    bool Undo() override;
    bool Redo() override;
    bool GetVScrollImage(cIKWBitmap*& image, KWRect& rect) override;
    bool GetHScrollImage(cIKWBitmap*& image, KWRect& rect) override;
    bool SetVScrollImage(cIKWBitmap* image, const KWRect& rect) override;
    bool SetHScrollImage(cIKWBitmap* image, const KWRect& rect) override;
    bool SetSound(Uint32 event, Uint32 soundId) override;

    // What the tests and the composition window read.
    const std::vector<Uint32>& GetLineStarts() const { return mLineStarts; }
    Uint32 GetUndoCount() const { return static_cast<Uint32>(mUndo.size()); }
    Uint32 GetRedoCount() const { return static_cast<Uint32>(mRedo.size()); }
    bool IsCaretPhaseOn() const { return mCaretPhase != 0; }
    Sint32 GetTextAreaWidth() const { return mTextAreaWidth; }
    Uint32 GetVisibleLineCount() const { return mVisibleLineCount; }
    Sint32 GetHScrollPixels();
    cIKWWinScrollbar* GetVScrollbar() const { return mScrollbars[kEditVertical].get(); }
    cIKWWinScrollbar* GetHScrollbar() const { return mScrollbars[kEditHorizontal].get(); }

    // The timer callbacks: each only posts a message to the edit.
    static void OnCaretTimer(void* edit);
    static void OnAutoScrollTimer(void* edit);

protected:
    ~KWWinTextEdit() override;

private:
    // Model
    void _StepBackFromLineFeed();
    void _ClampCaretAndSelection();
    void _SetCaretIndex(Uint32 index);
    // Units of the next or previous character or element, as the text library counts them.
    using tEditStep = Uint32 (*)(const Uint8* text, Uint32 available, Sint32 encoding);
    // By count of the steps' units, or by count bytes.
    void _StepCaret(Sint32 count, bool byUnits, tEditStep forward, tEditStep backward);
    // From a line and column, stepping back from a line feed.
    void _SetCaretLineCol(Uint32 line, Uint32 column);
    void _CollapseSelection() { mAnchor = mEnd = mCaretIndex; }
    KWCaretState _CaretState() const;
    void _RestoreCaretState(const KWCaretState& state);
    Uint32 _SelectionLow() const { return mAnchor < mEnd ? mAnchor : mEnd; }
    Uint32 _SelectionHigh() const { return mAnchor < mEnd ? mEnd : mAnchor; }
    bool _UsesElements() const { return mEncoding == 8 || mEncoding >= 100; }
    bool _IsMultiLine() const { return (mFlags & kKWWinTextEditSingleLine) == 0; }
    cIKWFont* _BuilderFont(Uint32 fontId, bool fallBack) const;
    void _SetColorWord(Uint32 index, Uint32 argb);

    // Editing
    Uint32 _StripLineFeeds(std::string& text) const;
    Uint32 _FilterInput(std::string& text, Uint32 index) const;
    // The filters and the length limit on a copy; sounds for what they drop or cut.
    void _PrepareInsertion(std::string& text, Uint32 index);
    void _EnsureFirstLine();
    void _AfterDeletion();
    void _RecordInsert(const KWCaretState& before, Uint32 position, Uint32 insertedLength,
                       const cPXString& removed);
    void _RecordDelete(const KWCaretState& before, Uint32 position, const cPXString& removed);
    void _TrimUndo();
    // Appends to the undo list after the trim and empties the redo list.
    void _Record(KWWinUndoRecord&& record);
    bool _UndoFrom(std::vector<KWWinUndoRecord>& source, std::vector<KWWinUndoRecord>& target);
    void _Copy();
    void _Paste();
    void _SendChanged();

    // Input
    void _TypeText(const std::string& text);
    bool _DeleteSelectionKey();
    void _FinishA(bool shift);
    void _FinishB(bool shift);
    void _FinishD();
    void _SendToTarget(Uint32 type, std::uintptr_t word1, std::uintptr_t word2,
                       std::uintptr_t word3);
    std::uintptr_t _Self()
    {
        return reinterpret_cast<std::uintptr_t>(static_cast<cIKWWinTextEdit*>(this));
    }
    void _VerticalMove(bool up, bool page);
    // Up, Down and PageUp: the sound at the edge, else the move.
    void _MoveByLines(bool atEdge, bool up, bool page, bool shift);
    void _SelectWordAtCaret();
    void _PlaceCaretAt(Sint32 x, Sint32 y);
    bool _EnableCaretBlink(bool on);
    void _UpdateCaretBlink();
    void _ToggleCaretPhase();
    void _ShowCaretNow();
    void _StartAutoScroll();
    void _StopAutoScroll();
    void _AutoScrollStep();
    void _SetEditCursor();

    // Layout
    void _Relayout();
    void _ComputeTextAreaWidth();
    void _BreakLines(Uint32 from);
    void _UpdateScrollbars(bool withRanges);
    void _UpdateScrollbarPresence();
    void _Refresh();
    void _ScrollCaretIntoView();
    void _ScrollCaretSideways();
    Uint32 _GetWidestLine();
    // Bars and images are kept by direction: the vertical one first, as the bars' window ids.
    enum eEditBar : Uint32
    {
        kEditVertical = 0,
        kEditHorizontal = 1,
    };
    void _CreateScrollbars(bool vertical, bool horizontal);
    void _DestroyScrollbars(bool vertical, bool horizontal);
    void _PlaceScrollbars();
    void _HandScrollImage(Uint32 bar);
    // The vertical bar's width and the horizontal bar's height; 0 without the bar.
    Sint32 _VScrollbarWidth() const;
    Sint32 _HScrollbarHeight() const;
    // A wrapped multi-line edit without a horizontal bar never scrolls sideways.
    bool _ShowsWholeLines() const;
    Uint32 _Width(const char* text, Uint32 length);
    // The text drawn and measured: the mask in password mode.
    const cPXString& _SourceText();
    Sint32 _SourceEncoding() const;
    // A byte index of the text as an index into the source.
    Uint32 _ToSource(Uint32 index);
    void _GetVisibleRange(Uint32 line, Sint32 h, Uint32& first, Uint32& end, Sint32& dx);
    Uint32 _LineEnd(Uint32 line) const;
    void _DrawPart(Sint32 x, Sint32 y, Uint32 partStart, Uint32 partEnd, const KWRect& clip,
                   bool focused);

    cPXString mText;
    cPXString mMaskText;
    Uint8 mPasswordChar = '*';
    std::vector<Uint32> mLineStarts;
    Uint32 mCaretLine = 0;
    Uint32 mCaretColumn = 0;
    Uint32 mCaretIndex = 0;
    Uint32 mAnchor = 0;
    Uint32 mEnd = 0;
    Uint32 mFlags = 0;
    Sint32 mEncoding = 8;
    std::string mPending;
    cPXString mSpare;
    Sint32 mGutterX = 5;
    Sint32 mGutterY = 0;
    Sint32 mTextAreaWidth = 0;
    Sint32 mTextAreaHeight = 0;
    Uint32 mVisibleLineCount = 0;
    Uint32 mFirstVisibleLine = 0;
    Sint32 mDesiredX = -1;
    Uint32 mFirstVisibleByte = 0;
    Sint32 mHScroll = 0;
    cKWRefPtr<cIKWBitmap> mBackground;
    Uint8 mBackgroundEdgeMode = 1;
    Uint32 mMaxUndo = 0x4000;
    std::vector<KWWinUndoRecord> mUndo;
    std::vector<KWWinUndoRecord> mRedo;
    cKWRefPtr<cIKWFont> mFont;
    Uint32 mFontID = 0;
    Uint32 mColors[kKWWinTextEditColorCount] = {};
    Uint32 mLineHeight = 1;
    Uint32 mMaxText = 0xffffffff;
    cKWRefPtr<cIKWWinScrollbar> mScrollbars[2];
    cKWRefPtr<cIKWBitmap> mScrollImages[2];
    KWRect mScrollImageRects[2];
    cPXTimer mClickWatch{cPXTimer::kMilliseconds};
    Uint32 mDoubleClickTime = 500;
    Uint32 mCaretPeriod = 1000;
    Uint8 mCaretPhase = 0;
    cKWCallbackClient mCaretTimer;
    cKWCallbackClient mAutoScrollTimer;
    Uint32 mSounds[4] = {};
    cKWRefPtr<cIKWClipboardService> mClipboard;
};
