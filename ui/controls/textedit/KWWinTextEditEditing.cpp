#include "ui/controls/textedit/KWWinTextEdit.h"

#include "ui/services/cIKWClipboardService.h"
#include "util/PXText.h"
#include "util/PXThai.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <cstring>
#include <string>

// Filters and the length limit

Uint32 KWWinTextEdit::_StripLineFeeds(std::string& text) const
{
    if (!(mFlags & kKWWinTextEditSingleLine))
        return 0;
    std::string kept;
    const Uint8* bytes = reinterpret_cast<const Uint8*>(text.data());
    const Uint32 length = static_cast<Uint32>(text.size());
    for (Uint32 at = 0; at < length;)
    {
        const Uint32 step =
            std::max<Uint32>(PXCharByteLength(bytes + at, length - at, mEncoding), 1);
        if (bytes[at] != '\n')
            kept.append(text, at, step);
        at += step;
    }
    const Uint32 dropped = length - static_cast<Uint32>(kept.size());
    text.swap(kept);
    return dropped;
}

Uint32 KWWinTextEdit::_FilterInput(std::string& text, Uint32 index) const
{
    Uint16 previous = 0;
    if (index > 0)
    {
        Uint32 before = index;
        previous = PXDecodePrevChar(reinterpret_cast<const Uint8*>(mText.data()) + index, before,
                                    mEncoding);
    }
    std::string kept;
    const Uint8* bytes = reinterpret_cast<const Uint8*>(text.data());
    const Uint32 length = static_cast<Uint32>(text.size());
    for (Uint32 at = 0; at < length;)
    {
        Uint32 step = length - at;
        const Uint16 character = PXDecodeNextChar(bytes + at, step, mEncoding);
        // What does not decode ends the text.
        if (step == 0 || step > length - at)
            break;
        if (PXThaiInputCheck(character, previous, 0) != 0)
        {
            kept.append(text, at, step);
            previous = character;
        }
        at += step;
    }
    const Uint32 dropped = length - static_cast<Uint32>(kept.size());
    text.swap(kept);
    return dropped;
}

void KWWinTextEdit::_PrepareInsertion(std::string& text, Uint32 index)
{
    const Uint32 dropped = _StripLineFeeds(text) + _FilterInput(text, index);
    if (dropped > 0)
        PlaySound(kKWWinTextEditSoundFiltered);
    const Uint64 length = mText.Strlen();
    if (text.empty() || length + text.size() <= mMaxText)
        return;
    PlaySound(kKWWinTextEditSoundRefused);
    if (length >= mMaxText)
    {
        text.clear();
        return;
    }
    if (mEncoding != 8 && mEncoding != 100)
    {
        text.resize(mMaxText - length);
        return;
    }
    // Whole characters while the text is still below the limit.
    const Uint8* bytes = reinterpret_cast<const Uint8*>(text.data());
    const Uint32 size = static_cast<Uint32>(text.size());
    Uint32 taken = 0;
    while (taken < size && length + taken < mMaxText)
        taken += std::max<Uint32>(PXCharByteLength(bytes + taken, size - taken, mEncoding), 1);
    text.resize(taken);
}

void KWWinTextEdit::_EnsureFirstLine()
{
    if (mLineStarts.empty())
        mLineStarts.push_back(0);
}

// Inserting and deleting

Uint32 KWWinTextEdit::InsertText(const char* text, Uint32 length, Uint32 index)
{
    index = std::min(index, mText.Strlen());
    std::string copy(text ? text : "", text ? length : 0);
    _PrepareInsertion(copy, index);
    if (copy.empty())
        return 0;
    const Uint32 inserted = static_cast<Uint32>(copy.size());
    _EnsureFirstLine();
    mText.Insert(index, copy.data(), inserted);
    MoveInsertPos(static_cast<Sint32>(
        PXCharCount(reinterpret_cast<const Uint8*>(copy.data()), inserted, mEncoding)));
    if (!IsVisible())
        return inserted;
    Uint32 line = 0;
    Uint32 column = 0;
    IndexToLineCol(line, column, index);
    _BreakLines(line > 0 ? line - 1 : 0);
    IndexToLineCol(mCaretLine, mCaretColumn, mCaretIndex);
    _UpdateScrollbars(true);
    _Refresh();
    return inserted;
}

void KWWinTextEdit::_AfterDeletion()
{
    // A selection reaching past the shortened text would outlive it.
    mAnchor = std::min(mAnchor, mText.Strlen());
    mEnd = std::min(mEnd, mText.Strlen());
    IndexToLineCol(mCaretLine, mCaretColumn, mCaretIndex);
    _BreakLines(mCaretLine - 1);
    _UpdateScrollbars(true);
    IndexToLineCol(mCaretLine, mCaretColumn, mCaretIndex);
    const Sint64 lines = GetLineCount();
    const Sint64 excess = Sint64(mFirstVisibleLine) + mVisibleLineCount - lines;
    if (excess > 0 && mFirstVisibleLine > 0)
    {
        mFirstVisibleLine -= static_cast<Uint32>(std::min<Sint64>(excess, mFirstVisibleLine));
        _UpdateScrollbars(false);
    }
    _ScrollCaretIntoView();
    _UpdateScrollbarPresence();
}

bool KWWinTextEdit::DeleteChar(Uint32 index, bool plainCharacter, cIKWString* removed)
{
    const Uint32 length = mText.Strlen();
    // Nothing to delete; the index would otherwise be taken from before the text.
    if (length == 0)
        return false;
    if (index >= length)
        index = length - 1;
    const Uint8* bytes = reinterpret_cast<const Uint8*>(mText.data()) + index;
    Uint32 count = plainCharacter ? PXCharByteLength(bytes, length - index, mEncoding)
                                  : PXNextElementLength(bytes, length - index, mEncoding);
    count = std::clamp<Uint32>(count, 1, length - index);
    if (removed)
        removed->FromChar(mText.data() + index, count);
    mText.Erase(index, static_cast<Sint32>(count));
    mCaretIndex = index;
    _AfterDeletion();
    if (GetLineCount() <= mVisibleLineCount)
    {
        mFirstVisibleLine = 0;
        _UpdateScrollbars(false);
    }
    Invalidate();
    return true;
}

Uint32 KWWinTextEdit::DeleteRange(Uint32 index, Uint32 count, cIKWString* removed)
{
    const Uint32 length = mText.Strlen();
    if (index >= length)
        return 0;
    count = std::min(count, length - index);
    if (removed)
        removed->FromChar(mText.data() + index, count);
    mText.Erase(index, static_cast<Sint32>(count));
    mCaretIndex = index;
    _AfterDeletion();
    Invalidate();
    return count;
}

bool KWWinTextEdit::SetText(const char* text, Uint32 length, bool notify)
{
    if (!text)
        text = "";
    if (length == 0)
        length = static_cast<Uint32>(std::strlen(text));
    mText.Clear();
    std::string copy(text, length);
    _PrepareInsertion(copy, 0);
    if (copy.empty())
    {
        _Relayout();
        Invalidate();
    }
    else
    {
        mText.Assign(copy.data(), static_cast<Uint32>(copy.size()));
        _BreakLines(0);
        _UpdateScrollbars(true);
        mCaretLine = mCaretColumn = mCaretIndex = mAnchor = mEnd = 0;
        _UpdateScrollbarPresence();
        Invalidate();
    }
    mUndo.clear();
    mRedo.clear();
    if (notify)
        _SendChanged();
    return true;
}

void KWWinTextEdit::_SendChanged()
{
    _SendToTarget(kKWMsgTextEditChanged, _Self(), 0, 0);
}

// Undo and redo

void KWWinTextEdit::_TrimUndo()
{
    if (mUndo.size() >= mMaxUndo)
        mUndo.erase(mUndo.begin(), mUndo.begin() + static_cast<std::ptrdiff_t>(mUndo.size() / 4));
}

void KWWinTextEdit::_Record(KWWinUndoRecord&& record)
{
    // Deletions keep the list within its bound as insertions do.
    _TrimUndo();
    mUndo.push_back(std::move(record));
    mRedo.clear();
}

void KWWinTextEdit::_RecordInsert(const KWCaretState& before, Uint32 position,
                                  Uint32 insertedLength, const cPXString& removed)
{
    if (!(mFlags & kKWWinTextEditAllowUndo))
        return;
    KWWinUndoRecord record;
    record.inserted = true;
    record.insertPosition = position;
    record.insertLength = insertedLength;
    record.removed = !removed.IsEmpty();
    record.removePosition = record.removed ? position : 0;
    record.removedText = removed;
    record.caretBefore = before;
    _Record(std::move(record));
}

void KWWinTextEdit::_RecordDelete(const KWCaretState& before, Uint32 position,
                                  const cPXString& removed)
{
    if (!(mFlags & kKWWinTextEditAllowUndo))
        return;
    KWWinUndoRecord record;
    record.removed = true;
    record.removePosition = position;
    record.removedText = removed;
    record.caretBefore = before;
    _Record(std::move(record));
}

bool KWWinTextEdit::_UndoFrom(std::vector<KWWinUndoRecord>& source,
                              std::vector<KWWinUndoRecord>& target)
{
    if (!(mFlags & kKWWinTextEditAllowUndo) || source.empty())
        return false;
    const KWWinUndoRecord record = source.back();
    source.pop_back();
    const Uint32 length = mText.Strlen();
    KWWinUndoRecord inverse;
    if (record.removed)
    {
        inverse.inserted = true;
        inverse.insertPosition = record.removePosition;
        inverse.insertLength = record.removedText.Strlen();
    }
    // A record that no longer fits the text takes only what is there.
    const Uint32 at = std::min(record.insertPosition, length);
    const Uint32 count = std::min(record.insertLength, length - at);
    if (record.inserted)
    {
        inverse.removed = true;
        inverse.removePosition = at;
        inverse.removedText.Assign(mText.data() + at, count);
    }
    inverse.caretBefore = _CaretState();
    target.push_back(std::move(inverse));
    if (record.inserted)
        mText.Erase(at, static_cast<Sint32>(count));
    if (record.removed)
    {
        _EnsureFirstLine();
        mText.Insert(std::min(record.removePosition, mText.Strlen()), record.removedText.data(),
                     record.removedText.Strlen());
    }
    _RestoreCaretState(record.caretBefore);
    _Relayout();
    _ScrollCaretIntoView();
    Invalidate();
    return true;
}

bool KWWinTextEdit::Undo()
{
    return _UndoFrom(mUndo, mRedo);
}

bool KWWinTextEdit::Redo()
{
    return _UndoFrom(mRedo, mUndo);
}

// Typing and the clipboard

void KWWinTextEdit::_TypeText(const std::string& text)
{
    if ((mFlags & kKWWinTextEditSingleLine) && !text.empty() && text[0] == '\n')
    {
        _CollapseSelection();
        Invalidate();
        return;
    }
    const KWCaretState before = _CaretState();
    Uint32 position = mCaretIndex;
    cPXString removed;
    if (mAnchor != mEnd)
    {
        position = _SelectionLow();
        DeleteRange(position, _SelectionHigh() - position, &removed);
        SetInsertIndex(position);
        _CollapseSelection();
    }
    if ((mFlags & kKWWinTextEditOverwrite) && removed.IsEmpty() && mCaretIndex < mText.Strlen())
        DeleteChar(mCaretIndex, false, &removed);
    const Uint32 inserted = InsertText(text.data(), static_cast<Uint32>(text.size()), mCaretIndex);
    if (inserted == 0)
        PlaySound(kKWWinTextEditSoundRefused);
    else
        _RecordInsert(before, position, inserted, removed);
    mDesiredX = -1;
    _CollapseSelection();
    _ScrollCaretIntoView();
    if (mFlags & kKWWinTextEditNotifyOnChange)
        _SendChanged();
}

void KWWinTextEdit::_Copy()
{
    if ((mFlags & kKWWinTextEditPasswordMode) || !mClipboard || mAnchor == mEnd)
        return;
    const Uint32 low = std::min(_SelectionLow(), mText.Strlen());
    const Uint32 high = std::min(_SelectionHigh(), mText.Strlen());
    const cPXString selected(mText.data() + low, static_cast<Sint32>(high - low));
    mClipboard->SetText(selected, true, 0);
}

void KWWinTextEdit::_Paste()
{
    cPXString text;
    if (mClipboard && mClipboard->GetText(text, 0))
        _TypeText(text.str());
}
