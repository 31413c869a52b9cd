// Plays arbitrary bytes as pasted text, character and key messages, clicks, selections and undo
// to a multi-line edit, a single-line edit and a line input, and checks after every step that
// caret, selection, scroll positions and the line table stay within the text.
#include "tests/ui/ClipboardStandIn.h"
#include "tests/ui/FontStandIn.h"

#include "framework/cKWFrameWork.h"
#include "ui/controls/KWWinLineInput.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// Bytes 6 wide, lines 12 high; lines break after the last space that fits.
class cFuzzEditFont final : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // One static font serves all the controls here, so references are not counted and the fixed
    // results never report 0.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    Sint32 GetLineHeight() override { return 12; }
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 6 * length; }
    // Rounds down to whole bytes: a width of 64 holds 10, and a width under 6 holds none.
    Uint32 FitChars(const void*, Uint32 length, Uint32 width, Uint32*) override
    {
        return std::min(length, width / 6);
    }
    Uint32 FitLine(const void* text, Uint32 length, Uint32 width, Uint32*, Uint32) override
    {
        const char* chars = static_cast<const char*>(text);
        const Uint32 room = std::min(length, width / 6);
        // Newlines are sought before the test for text that fits whole, because such text must
        // still break: five bytes with a newline at index 2 yield 3, the newline counted in its
        // own line.
        for (Uint32 i = 0; i < room; ++i)
            if (chars[i] == '\n')
                return i + 1;
        if (room == length)
            return length;
        // For "hello world foo" at width 64, room is 10 and the last space inside it is at index
        // 5, so the line takes 6 bytes and keeps the space. With no space, the line is cut at
        // room.
        for (Uint32 i = room; i > 0; --i)
            if (chars[i - 1] == ' ')
                return i;
        // 0 for a line too narrow for one byte: the edit must still make progress.
        return room;
    }
};

// Aborts rather than asserts, so the checks also hold in builds with NDEBUG and the fuzzer reports
// a failure as a crash.
void FuzzEditCheck(bool condition)
{
    if (!condition)
        std::abort();
}

// The bytes left to play.
struct sFuzzEditStream
{
    // Borrowed from the fuzzer's input, which must outlive the stream.
    const uint8_t* data;
    size_t size;
    bool Empty() const { return size == 0; }
    // Yields 0 once the bytes run out, so a step cut short still finishes with zero operands.
    uint8_t Byte()
    {
        if (!size)
            return 0;
        --size;
        return *data++;
    }
    std::string Bytes()
    {
        // The first byte is the length. min takes size by reference and reads it after Byte() has
        // lowered it, so the count is clipped to what really follows: 5, 'a', 'b' gives "ab".
        const size_t count = std::min<size_t>(Byte(), size);
        std::string out(reinterpret_cast<const char*>(data), count);
        data += count;
        size -= count;
        return out;
    }
};

// The keys both controls bind, with a few they do not.
constexpr Uint32 kFuzzEditKeys[] = {0x08, 0x09, 0x0d, 0x1b, 0x21, 0x22, 0x23,
                                    0x24, 0x25, 0x26, 0x27, 0x28, 0x2d, 0x2e,
                                    'C',  'V',  'X',  'Y',  'Z',  0x70, 0x41};

void FuzzCheckEdit(KWWinTextEdit& edit)
{
    const Uint32 length = edit.GetTextLength();
    Uint32 caret = 0, anchor = 0, end = 0, line = 0, column = 0;
    edit.GetInsertIndex(caret);
    edit.GetSelection(anchor, end);
    edit.GetInsertPos(line, column);
    FuzzEditCheck(caret <= length && anchor <= length && end <= length);
    const std::vector<Uint32>& starts = edit.GetLineStarts();
    // Starts must rise strictly from 0, so no two lines share an offset. A start equal to length
    // is allowed, for an empty last line after a closing newline.
    for (size_t i = 0; i < starts.size(); ++i)
        FuzzEditCheck(starts[i] <= length && (i == 0 ? starts[i] == 0 : starts[i] > starts[i - 1]));
    if (!starts.empty())
        FuzzEditCheck(line < starts.size() && Uint64(starts[line]) + column == caret);
    FuzzEditCheck(edit.GetHScrollPixels() >= 0);
}

void FuzzPlayEdit(KWWinTextEdit& edit, cClipboardStandIn& clipboard, sFuzzEditStream stream)
{
    while (!stream.Empty())
    {
        // Each pass uses up at least this byte, which is what ends the loop.
        switch (stream.Byte() % 8)
        {
            case 0:
                edit.DoWinMsg({kKWWinMsgChar, stream.Byte(), 0, 0});
                break;
            case 1:
            {
                const Uint32 key = kFuzzEditKeys[stream.Byte() % std::size(kFuzzEditKeys)];
                // The mask passes every combination of the three lowest modifier bits.
                edit.DoWinMsg({kKWWinMsgKeyDown, key, stream.Byte() & 7u, 0});
                break;
            }
            case 2:
                // The clipboard has to be filled before the key message that pastes from it. The
                // text may be empty or hold zero bytes.
                clipboard.text = stream.Bytes();
                clipboard.hasText = true;
                edit.DoWinMsg({kKWWinMsgKeyDown, 'V', kKWWinModControl, 0});
                break;
            case 3:
            {
                // Gives -20 to 235, so that clicks also land outside the 64 by 40 area, on every
                // side.
                const Sint32 x = Sint32(stream.Byte()) - 20;
                const Sint32 y = Sint32(stream.Byte()) - 20;
                edit.OnMouseDownL(x, y, stream.Byte() & 1u);
                // The drag is one more than a byte's width of 6 and a line's height of 12, so it
                // crosses into another column and row.
                edit.OnMouseMove(x + 7, y + 13, 0);
                edit.OnMouseUpL(x, y, 0);
                break;
            }
            case 4:
                // Offsets go up to 255, may lie past the end of the text and may come in either
                // order; the edit has to bring them into range.
                edit.SetSelection(stream.Byte(), stream.Byte());
                break;
            case 5:
            {
                const std::string text = stream.Bytes();
                edit.InsertText(text.data(), Uint32(text.size()), stream.Byte());
                break;
            }
            case 6:
                edit.DeleteRange(stream.Byte(), stream.Byte(), nullptr);
                edit.DeleteChar(stream.Byte(), stream.Byte() & 1u, nullptr);
                break;
            default:
                (stream.Byte() & 1u) ? edit.Redo() : edit.Undo();
                // The cast to Sint8 makes the wheel turn both ways: byte 0xff becomes -1 and
                // scrolls by -10.
                edit.OnMouseWheel(0, 0, 0, Sint32(Sint8(stream.Byte())) * 10);
                edit.DoWinMsg({kKWMsgTextEditAutoScroll, 0, 0, 0});
                break;
        }
        // Checked before drawing, so that a bad caret or line table shows up as a failed check and
        // not as a stray read while drawing.
        FuzzCheckEdit(edit);
        edit.OnDraw();
    }
}

void FuzzCheckInput(KWWinLineInput& input)
{
    cPXString text;
    const Uint32 length = input.GetText(text);
    Uint32 caret = 0, start = 0;
    Sint32 selection = 0;
    input.GetCaretPos(caret);
    input.GetSelection(start, selection);
    FuzzEditCheck(caret <= length && start <= length);
    // The selection is a signed length from start, so it may reach backwards: start 5 with -3 ends
    // at 2. Widening to 64 bits keeps the sum from wrapping.
    FuzzEditCheck(Sint64(start) + selection >= 0 && Sint64(start) + selection <= length);
    FuzzEditCheck(input.GetFirstVisible() <= length);
}

void FuzzPlayInput(KWWinLineInput& input, sFuzzEditStream stream)
{
    while (!stream.Empty())
    {
        switch (stream.Byte() % 5)
        {
            case 0:
                input.DoWinMsg({kKWWinMsgChar, stream.Byte(), 0, 0});
                break;
            case 1:
            {
                const Uint32 key = kFuzzEditKeys[stream.Byte() % std::size(kFuzzEditKeys)];
                input.DoWinMsg({kKWWinMsgKeyDown, key, stream.Byte() & 7u, 0});
                break;
            }
            case 2:
            {
                const std::string text = stream.Bytes();
                // Passed as a C string, so the text ends at the first zero byte, unlike the text
                // inserted into the edit.
                input.SetTextC(text.c_str());
                break;
            }
            case 3:
            {
                const Sint32 x = Sint32(stream.Byte()) - 20;
                input.OnMouseDownL(x, 0, stream.Byte() & 1u);
                input.OnMouseMove(x + 9, 0, 0);
                input.OnMouseUpL(x + 9, 0, 0);
                break;
            }
            default:
                input.SetSelection(stream.Byte(), stream.Byte());
                // The first byte chooses between a limit of 0 to 255 and the largest value. The
                // limit may be shorter than the text already held, and the check below must still
                // pass.
                input.SetCharLimit(stream.Byte() < 64 ? stream.Byte() : 0xffffffff);
                break;
        }
        FuzzCheckInput(input);
        input.OnDraw();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 14))
        return 0;
    static cKWFrameWork frameWork;
    static cKWRefPtr<cClipboardStandIn> clipboard{new cClipboardStandIn};
    static cFuzzEditFont font;
    // The initializer of a static runs once, so the services are registered for the first input
    // only and serve all later ones.
    static const bool started = [&]
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(clipboard.get());
        return true;
    }();
    (void)started;
    // Passed by value to each player, so every control plays the same bytes from the start.
    const sFuzzEditStream stream{data, size};
    for (const Uint32 flags :
         {kKWWinTextEditDefaultFlags, kKWWinTextEditDefaultFlags | kKWWinTextEditSingleLine,
          kKWWinTextEditDefaultFlags | kKWWinTextEditPasswordMode})
    {
        cKWRefPtr<KWWinTextEdit> edit(
            new KWWinTextEdit(nullptr, nullptr, kKWWinTextEditDefaultFlags));
        // Room for at most 10 bytes across and three whole lines, so that short inputs already
        // wrap and scroll.
        edit->SetArea(0, 0, 64, 40);
        edit->Init();
        edit->SetFontStyle(&font);
        // The edit is built with the default flags and switched here, after Init and the font, so
        // changing modes on a live control is covered too.
        edit->SetFlags(flags);
        edit->SetMaxUndo(6);
        // The parity of the input size picks the limit, so no input byte is spent on it.
        edit->SetMaxText(size % 2 ? 48 : 0xffffffff);
        FuzzPlayEdit(*edit, *clipboard, stream);
        edit->Shutdown();
    }
    cKWRefPtr<KWWinLineInput> input(new KWWinLineInput(nullptr, nullptr, true));
    input->SetArea(0, 0, 40, 16);
    input->Init();
    input->SetFontStyle(&font);
    FuzzPlayInput(*input, stream);
    input->Shutdown();
    return 0;
}
