#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWFont;
class cIKWString;
class cIKWWin;

constexpr Uint32 kKWWinTextEditCID = 0x231a1c58;
constexpr Uint32 kKWWinTextEditIID = 0x231a1c57;
// The flags the class registry and the dialog frame make edits with.
constexpr Uint32 kKWWinTextEditDefaultFlags = 0x11ff;

// Edit flags.
constexpr Uint32 kKWWinTextEditEditable = 0x1;
constexpr Uint32 kKWWinTextEditWrapped = 0x2;
constexpr Uint32 kKWWinTextEditHScrollbar = 0x4;
constexpr Uint32 kKWWinTextEditVScrollbar = 0x8;
constexpr Uint32 kKWWinTextEditOutline = 0x10;
constexpr Uint32 kKWWinTextEditOpaque = 0x20;
constexpr Uint32 kKWWinTextEditCaretVisible = 0x40;
constexpr Uint32 kKWWinTextEditAllowInsert = 0x80;
constexpr Uint32 kKWWinTextEditAllowUndo = 0x100;
constexpr Uint32 kKWWinTextEditSingleLine = 0x200;
constexpr Uint32 kKWWinTextEditNotifyOnReturn = 0x400;
constexpr Uint32 kKWWinTextEditNotifyOnChange = 0x800;
constexpr Uint32 kKWWinTextEditEnableClipboard = 0x1000;
constexpr Uint32 kKWWinTextEditPasswordMode = 0x2000;
constexpr Uint32 kKWWinTextEditOverwrite = 0x4000;
constexpr Uint32 kKWWinTextEditNotifyOnLostFocus = 0x8000;
// The selection stays highlighted without the focus.
constexpr Uint32 kKWWinTextEditHiliteUnfocused = 0x10000;
constexpr Uint32 kKWWinTextEditNotifyOnFocus = 0x20000;

// Colour indices.
constexpr Uint32 kKWWinTextEditColorText = 0;
constexpr Uint32 kKWWinTextEditColorTextBack = 1;
constexpr Uint32 kKWWinTextEditColorHiliteText = 4;
constexpr Uint32 kKWWinTextEditColorHiliteBack = 5;
constexpr Uint32 kKWWinTextEditColorCaret = 6;
constexpr Uint32 kKWWinTextEditColorHighlight = 7;
constexpr Uint32 kKWWinTextEditColorOutline = 8;
constexpr Uint32 kKWWinTextEditColorCount = 9;

// Messages to the notify target; the first word is the edit's interface.
constexpr Uint32 kKWMsgTextEditKey = 0x9b1552d5;
constexpr Uint32 kKWMsgTextEditClick = 0x9b1552d6;
constexpr Uint32 kKWMsgTextEditRightClick = 0x9b1552d7;
constexpr Uint32 kKWMsgTextEditChanged = 0x9b1552d8;
constexpr Uint32 kKWMsgTextEditFocusLost = 0x9b1552d9;
constexpr Uint32 kKWMsgTextEditFocusGained = 0x9b1552da;
// Posted by the edit's timers to itself.
constexpr Uint32 kKWMsgTextEditCaretBlink = 0x631b56cc;
constexpr Uint32 kKWMsgTextEditAutoScroll = 0x631b56cd;

// Sound events.
constexpr Uint32 kKWWinTextEditSoundFiltered = 0;
constexpr Uint32 kKWWinTextEditSoundRefused = 1;
constexpr Uint32 kKWWinTextEditSoundCaretStuck = 2;
constexpr Uint32 kKWWinTextEditSoundNoUndo = 3;

// The multi-line text edit's own interface. Positions are byte indices into the text, lines are
// display lines and columns byte offsets inside a line; positions beyond the text are clamped.
class cIKWWinTextEdit : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Without a reference.
    virtual cIKWWin* GetWindow() = 0;
    virtual void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) = 0;
    // Where the text goes, in window coordinates.
    virtual void GetTextRect(KWRect& out) = 0;
    // Without a reference.
    virtual cIKWFont* GetFontStyle() = 0;
    virtual void SetFontStyle(cIKWFont* font) = 0;
    // The window builder's font under the id; 0 stands for the default font.
    virtual bool SetFont(Uint32 fontId) = 0;
    // False while no font id is set.
    virtual bool GetFont(Uint32& fontId) = 0;
    // Colours 0 normal, 2 disabled and 4 hilited text, each followed by its background, then the
    // caret, the selection highlight and the outline. Indices above 8 are refused.
    virtual void SetColorNative(Uint32 index, Uint32 native) = 0;
    virtual bool SetTextColorNative(Uint32 native) = 0;
    virtual bool GetColorNative(Uint32 index, Uint32& native) = 0;
    virtual bool SetColor(Uint32 index, Uint32 argb) = 0;
    virtual bool GetColor(Uint32 index, Uint32& argb) = 0;
    virtual bool ResetColor(Uint32 index) = 0;
    virtual void SetCaretColorNative(Uint32 native) = 0;
    virtual bool GetCaretColorNative(Uint32& native) = 0;
    virtual bool SetFillColorPacked(Uint32 rgb) = 0;
    virtual void SetFillColorNative(Uint32 native) = 0;
    virtual Uint32 GetHighlightColorNative() = 0;
    virtual void SetHighlightColorNative(Uint32 native) = 0;
    // The image without a reference; edge mode true draws it as nine cells, false tiles it.
    virtual void GetBackgroundImage(cIKWBitmap*& image, bool& edgeMode) = 0;
    virtual void SetBackgroundImage(cIKWBitmap* image, bool edgeMode) = 0;
    // False when there is nowhere to go.
    virtual bool ScrollLineUp() = 0;
    virtual bool ScrollLineDown() = 0;
    virtual bool ScrollToTop() = 0;
    virtual bool ScrollToBottom() = 0;
    virtual bool ScrollPageUp() = 0;
    virtual bool ScrollPageDown() = 0;
    // 0xffffffff for no limit.
    virtual Uint32 GetMaxText() = 0;
    // A text already longer stays.
    virtual void SetMaxText(Uint32 count) = 0;
    virtual Uint32 GetFirstVisibleLine() = 0;
    virtual Uint32 GetLineCount() = 0;
    virtual Uint32 GetLineHeight() = 0;
    virtual void SetOutline(bool on, Uint32 native) = 0;
    virtual void GetOutline(bool& on, Uint32& native) = 0;
    virtual Sint32 GetGutterX() = 0;
    virtual void SetGutterX(Sint32 gutter) = 0;
    virtual Sint32 GetGutterY() = 0;
    virtual void SetGutterY(Sint32 gutter) = 0;
    // Snaps the window height to whole text lines, at least one, plus twice the vertical gutter.
    virtual bool AutoFit() = 0;
    // count is cut to the text; no terminator is written.
    virtual void CopyText(char* dest, Uint32& count) = 0;
    virtual void GetText(cIKWString& out) = 0;
    // Valid until the next change.
    virtual const char* GetTextData() = 0;
    virtual Uint32 GetTextLength() = 0;
    virtual void SetTextString(const cIKWString& text, bool notify) = 0;
    // A length of 0 measures a zero-terminated text. Empties the undo and redo lists.
    virtual bool SetText(const char* text, Uint32 length, bool notify) = 0;
    virtual void InsertTextAt(const char* text, Uint32 length, Uint32 line, Uint32 column) = 0;
    // The bytes inserted, after the input filters and the maximum length.
    virtual Uint32 InsertText(const char* text, Uint32 length, Uint32 index) = 0;
    // One text element, or one plain character; removed (when given) receives the bytes.
    virtual bool DeleteChar(Uint32 index, bool plainCharacter, cIKWString* removed) = 0;
    virtual void DeleteBetween(Uint32 line1, Uint32 column1, Uint32 line2, Uint32 column2) = 0;
    virtual void DeleteRangeAt(Uint32 line, Uint32 column, Uint32 count, cIKWString* removed) = 0;
    // The bytes deleted.
    virtual Uint32 DeleteRange(Uint32 index, Uint32 count, cIKWString* removed) = 0;
    // Byte-exact; 0xffffffff when not found.
    virtual Uint32 Find(const char* pattern, Uint32 patternLength, Uint32 start, bool forward) = 0;
    virtual void PointToIndex(Uint32& index, Sint32 x, Sint32 y) = 0;
    // The start of the first character that the point touches.
    virtual void XToColumn(Uint32 line, Uint32& column, Sint32 x) = 0;
    // The nearer side of the character under the point.
    virtual void PointToLineCol(Uint32& line, Uint32& column, Sint32 x, Sint32 y) = 0;
    virtual void LineColToPoint(Uint32 line, Uint32 column, Sint32& x, Sint32& y) = 0;
    virtual void IndexToLineCol(Uint32& line, Uint32& column, Uint32 index) = 0;
    // False when the position was clamped to the text.
    virtual bool LineColToIndex(Uint32 line, Uint32 column, Uint32& index) = 0;
    // With the line's line feed.
    virtual Uint32 GetLineLength(Uint32 line) = 0;
    // False selects overwrite mode.
    virtual bool SetInsertMode(bool insert) = 0;
    virtual bool IsInsertMode() = 0;
    // An index beyond the text, or 0xffffffff, stands for its end.
    virtual bool SetInsertIndex(Uint32 index) = 0;
    virtual bool GetInsertIndex(Uint32& index) = 0;
    // Clamped to the last line and that line's length.
    virtual bool SetInsertPos(Uint32 line, Uint32 column) = 0;
    virtual bool GetInsertPos(Uint32& line, Uint32& column) = 0;
    // By characters; the selection stays.
    virtual void MoveInsertPos(Sint32 count) = 0;
    // To the start of the next or previous word; spaces and line feeds separate words.
    virtual void MoveInsertPosByWords(Sint32 count) = 0;
    // Clamped to 250..10000.
    virtual bool SetCaretPeriod(Uint32 milliseconds) = 0;
    virtual bool GetCaretPeriod(Uint32& milliseconds) = 0;
    virtual bool GetSelection(Uint32& anchor, Uint32& end) = 0;
    // The caret goes to the end.
    virtual bool SetSelection(Uint32 anchor, Uint32 end) = 0;
    // Only when no bit of the mask is set yet.
    virtual void AddFlags(Uint32 mask) = 0;
    // Password mode forces single line; single line clears wrapping and the horizontal bar;
    // wrapping clears the horizontal bar.
    virtual void SetFlags(Uint32 flags) = 0;
    // Only when some bit of the mask is set.
    virtual void RemoveFlags(Uint32 mask) = 0;
    // Any bit of the mask.
    virtual bool HasFlags(Uint32 mask) = 0;
    virtual Uint32 GetFlags() = 0;
    virtual void SetMaxUndo(Uint32 count) = 0;
    virtual Uint32 GetMaxUndo() = 0;
    virtual bool Undo() = 0;
    virtual bool Redo() = 0;
    // The image without a reference; false without one.
    virtual bool GetVScrollImage(cIKWBitmap*& image, KWRect& rect) = 0;
    virtual bool GetHScrollImage(cIKWBitmap*& image, KWRect& rect) = 0;
    // An empty rectangle stands for the whole image.
    virtual bool SetVScrollImage(cIKWBitmap* image, const KWRect& rect) = 0;
    virtual bool SetHScrollImage(cIKWBitmap* image, const KWRect& rect) = 0;
    // Events 0..3; 0 plays nothing.
    virtual bool SetSound(Uint32 event, Uint32 soundId) = 0;
};
