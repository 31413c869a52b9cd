/*
 * Drives the input-method code at three levels: the plain server and its UTF-8 conversion alone,
 * the composition and candidate windows on a drawn root window, and the Win32 server with the
 * proxy over a real canvas. On the canvas, a test pushes an SDL text event that carries the
 * canvas's window id and pumps it. The server then updates its composition record and announces
 * the change through the tick message server, where a recorder notes it and a started proxy opens
 * or closes its composition window. Both fixtures keep references to the windows they add and take
 * them off their parent before the manager or world goes down. Recorded notes and log entries pile
 * up until taken, so tests empty them before the step they want to check.
 */
#include "framework/KWTickMessage.h"
#include "framework/cIKWWinMsgTarget.h"
#include "framework/cKWTickMessageServer.h"
#include "tests/gfx/GraphicDriverStandIn.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/KWWinLineInput.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/ime/KWWinIMECandidates.h"
#include "ui/ime/KWWinIMEComposition.h"
#include "ui/ime/cKWIMEProxy.h"
#include "ui/ime/cKWIMEServerWin32.h"
#include "ui/winmgr/cKWWinMgrW32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Listen and Stop both walk this one list, so what was registered is exactly what gets removed. A
// type added here is covered by both.
constexpr Uint32 kIMENotifications[] = {
    kKWIMEMsgStartComposition, kKWIMEMsgEndComposition,    kKWIMEMsgCompositionChanged,
    kKWIMEMsgCursorChanged,    kKWIMEMsgResultCommitted,   kKWIMEMsgCandidatesChanged,
    kKWIMEMsgCandidatesClosed, kKWIMEMsgCandidatesUpdated, kKWIMEMsgQueryInputPos};

// Gives short names so that expected sequences read as words. The three candidate notifications
// have no name of their own and come out as "other".
std::string _IMEName(Uint32 type)
{
    switch (type)
    {
        case kKWIMEMsgStartComposition: return "start";
        case kKWIMEMsgEndComposition: return "end";
        case kKWIMEMsgCompositionChanged: return "changed";
        case kKWIMEMsgCursorChanged: return "cursor";
        case kKWIMEMsgResultCommitted: return "committed";
        case kKWIMEMsgQueryInputPos: return "query";
        default: return "other";
    }
}

// Notes every input-method notification with the record's address; answers the position query
// when told to.
class cIMERecorder final : public cIKWWinMsgTarget
{
public:
    // The recorder is a plain member of its fixture, so the counts are constants and releasing it
    // destroys nothing. It must be taken off the server with Stop before the fixture ends.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(KWTickMessage* record) override
    {
        notes.push_back(_IMEName(record->type));
        // Noted before the answer below overwrites data1, so the list holds what the sender put
        // there.
        records.push_back(record->data1);
        if (record->type == kKWIMEMsgQueryInputPos && answer)
        {
            // A nonzero data1 claims the query, while data2 and data3 give the x and y at which
            // the next composition window is expected.
            record->data1 = 1;
            record->data2 = 300;
            record->data3 = 200;
        }
        // The claim travels in the record itself, so the result stays false even when the query
        // was answered.
        return false;
    }
    void Listen(cIKWTickMessageServer* server)
    {
        for (Uint32 type : kIMENotifications)
            server->AddTarget(this, type);
    }
    void Stop(cIKWTickMessageServer* server)
    {
        for (Uint32 type : kIMENotifications)
            server->RemoveTarget(this, type);
    }
    // Hands over the notes and leaves the list empty, so an expectation covers just what arrived
    // since the previous call. The record addresses are not cleared and keep growing.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(notes);
        return taken;
    }

    std::vector<std::string> notes;
    std::vector<std::uintptr_t> records;
    bool answer = false;
};

// Every character 8 pixels wide, lines 16 high with a descent of 3; drawn text is recorded.
class cMonoFont final : public cCountedFontStandIn
{
public:
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). For e4 b8 ad only e4
    // counts, so three bytes make one character, 8 pixels wide.
    static Uint32 Characters(const void* text, Uint32 length)
    {
        Uint32 count = 0;
        for (Uint32 i = 0; i < length; ++i)
            if ((static_cast<const Uint8*>(text)[i] & 0xc0) != 0x80)
                ++count;
        return count;
    }
    Sint32 GetLineHeight() override { return 16; }
    Sint32 GetDescent() override { return 3; }
    Sint32 GetBaseline() override { return 13; }
    Sint32 GetCharWidth(const void*, Uint32) override { return 8; }
    Uint32 GetTextWidth(const void* text, Uint32 length) override
    {
        return 8 * Characters(text, length);
    }
    // Takes one byte as one character here, unlike GetTextWidth: a width of 20 fits 20 / 8 = 2,
    // and the result is capped at the length.
    Uint32 FitChars(const void*, Uint32 length, Uint32 width, Uint32*) override
    {
        return std::min(length, width / 8);
    }
    bool BeginDraw(cIKWBitmap*) override { return true; }
    bool EndDraw(cIKWBitmap*) override { return true; }
    bool DrawText(cIKWBitmap*, Sint32 x, Sint32, const void* text, Uint32 length, Uint32, Uint32,
                  const KWRect*, KWPoint*) override
    {
        // Nothing is painted, so glyphs add no pixels to the colour counts of the drawing tests.
        drawn.push_back({x, std::string(static_cast<const char*>(text), length)});
        return true;
    }
    std::vector<std::pair<Sint32, std::string>> drawn;
};

// Builds a record as the server would hand it out. The stores are filled first and RefreshView
// comes last, because the text and length that readers see are brought up to date from the stores
// there.
KWIMECompositionState _State(const std::u16string& text, const std::vector<Uint8>& attributes,
                             Uint32 cursor)
{
    KWIMECompositionState state;
    state.textStore.assign(text.begin(), text.end());
    state.attributeStore = attributes;
    state.cursor = cursor;
    state.RefreshView();
    return state;
}

// A plain server that counts how often it is switched on.
class cCountingServer final : public cKWIMEServer
{
public:
    // Counts requests to switch on, not changes of state, so a repeated activation would show up
    // even if the server was already active.
    void SetActive(bool on) override
    {
        if (on)
            ++activations;
        cKWIMEServer::SetActive(on);
    }
    int activations = 0;
};

} // namespace

TEST(IMEServer, PlainServerRecordsAndAnswers)
{
    const cKWRefPtr<cCountingServer> server(new cCountingServer());
    EXPECT_FALSE(server->IsOperational());
    EXPECT_TRUE(server->IsOpen());
    EXPECT_TRUE(server->Init());
    EXPECT_TRUE(server->Init());
    // The second Init succeeded as well but did not switch the server on again.
    EXPECT_EQ(server->activations, 1);
    EXPECT_TRUE(server->IsActive());

    KWIMECompositionState* state = server->GetComposition();
    const Uint16 text[] = {0x4e2d, 0x6587};
    // The string goes into the store; the view that readers use is refreshed separately below,
    // after the cursor is set.
    EXPECT_TRUE(server->SetCompositionString(text, 2));
    EXPECT_EQ(state->textStore.size(), 2u);
    state->cursor = 2;
    state->RefreshView();
    EXPECT_EQ(state->length, 2u);
    state->Clear();
    EXPECT_EQ(state->text, nullptr);
    EXPECT_EQ(state->attributes, nullptr);
    EXPECT_EQ(state->length, 0u);
    // Clear drops text, attributes and length but leaves the cursor where it was, so a reader must
    // not take the cursor as an index without looking at the length.
    EXPECT_EQ(state->cursor, 2u);
    server->SetCompositionString(text, 2);
    // Null text empties the store even though a length of 2 is passed with it.
    EXPECT_TRUE(server->SetCompositionString(nullptr, 2));
    EXPECT_TRUE(state->textStore.empty());

    KWIMECandidateList* list = server->GetCandidateList();
    // The stored strings carry no terminator. After RefreshView, strings[1] reads 0x3044 followed
    // by 0, so the view supplies the end that readers rely on.
    list->stringStore = {{0x3042}, {0x3044}};
    list->RefreshView();
    ASSERT_EQ(list->count, 2u);
    EXPECT_EQ(list->strings[1][0], 0x3044);
    EXPECT_EQ(list->strings[1][1], 0);
    EXPECT_TRUE(server->SelectCandidate(1));
    // With two candidates the valid indices are 0 and 1, so 2 is the first one refused.
    EXPECT_FALSE(server->SelectCandidate(2));
    list->Clear();
    EXPECT_EQ(list->strings, nullptr);
    EXPECT_EQ(list->count, 0u);

    cKWRefPtr<cIKWSystemService> service;
    EXPECT_TRUE(server->QueryInterface(kKWSystemServiceIID, service.AsPPVoid()));
    // An unknown interface id has to fail even though the pointer passed in was filled by the
    // query before.
    EXPECT_FALSE(server->QueryInterface(0x12345678, service.AsPPVoid()));
    server->Shutdown();
    EXPECT_FALSE(server->IsActive());
}

TEST(IMEServer, UTF8ConvertsWithReplacementAndNeverReadsPastTheEnd)
{
    struct sCase
    {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // A byte that cannot be decoded gives one U+FFFD by itself and decoding goes on at the next
    // byte. So e4 b8 without its third byte gives two replacements, and the overlong c0 af gives
    // two as well.
    const sCase cases[] = {
        {"ascii", "ab", u"ab"},
        {"three bytes", "\xe4\xb8\xad", u"\u4e2d"},
        {"four bytes", "\xf0\x9f\x98\x80", u"\U0001F600"},
        {"cut at the end", "a\xe4\xb8", u"a\ufffd\ufffd"},
        {"stray continuation", "\x80z", u"\ufffdz"},
        {"overlong", "\xc0\xaf", u"\ufffd\ufffd"},
    };
    for (const sCase& c : cases)
    {
        std::vector<Uint16> out;
        std::vector<Uint32> starts;
        KWIMEUTF8ToUTF16(c.utf8, out, &starts);
        EXPECT_EQ(std::u16string(out.begin(), out.end()), c.utf16) << c.name;
        // The list of starts closes with an entry for the end of the text. For "ab" that last
        // entry is 2, the number of UTF-16 units written.
        EXPECT_EQ(starts.back(), out.size()) << c.name;
    }
    // A cursor past the characters stops at the end of the text.
    EXPECT_EQ(KWIMEUTF8Offset("\xe4\xb8\xad\xe6\x96\x87", 6, 2), 6u);
    EXPECT_EQ(KWIMEUTF8Offset("\xe4\xb8\xad\xe6\x96\x87", 6, 9), 6u);
    // The lead byte promises three bytes but only two are there, so the offset after one character
    // stops at 2.
    EXPECT_EQ(KWIMEUTF8Offset("\xe4\xb8", 2, 1), 2u);
}

// The composition and candidate windows over a root window drawn in pixels.
class IMEWindows : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        builder->fonts[kKWFontStyleDefault] = font.get();
        cControlDrawWorld::SetUp();
    }
    // Windows leave the root while it still exists. The references are dropped next, and the world
    // is torn down last.
    void TearDown() override
    {
        for (const cKWRefPtr<cIKWWin>& window : windows)
            root->RemoveChild(window.get());
        windows.clear();
        cControlDrawWorld::TearDown();
    }
    // The returned raw pointer stays valid for the whole test because the windows list keeps a
    // reference until TearDown. A null style leaves the window without a font of its own, which
    // the tests of the fallback fonts need.
    KWWinIMEComposition* Composition(cIKWFont* style)
    {
        cKWRefPtr<KWWinIMEComposition> window(
            new KWWinIMEComposition(&manager, manager.GetKeyboardState()));
        window->GetComposition()->SetFontStyle(style);
        root->AddChild(window.get());
        windows.emplace_back(window.get());
        return window.get();
    }
    KWWinIMECandidates* Candidates(cIKWFont* style)
    {
        cKWRefPtr<KWWinIMECandidates> window(
            new KWWinIMECandidates(&manager, manager.GetKeyboardState()));
        window->GetCandidates()->SetFontStyle(style);
        root->AddChild(window.get());
        windows.emplace_back(window.get());
        return window.get();
    }
    // Rows of the column that hold the colour, inside the window's area.
    int RowsOf(Uint32 colour, Sint32 x, const KWRect& area)
    {
        int rows = 0;
        // Counting stops at row 60 even if the area reaches lower, so a count equals the area's
        // height only for a window that ends above that row.
        for (Sint32 y = area.top; y < area.bottom && y < 60; ++y)
            rows += Pixel(Uint32(x), Uint32(y)) == colour ? 1 : 0;
        return rows;
    }

    cKWRefPtr<cMonoFont> font{new cMonoFont};
    std::vector<cKWRefPtr<cIKWWin>> windows;
};

TEST_F(IMEWindows, CompositionDrawsInPlaceWithUnderlinesByAttribute)
{
    KWWinIMEComposition* window = Composition(font.get());
    IKWWinIMEComposition* composition = window->GetComposition();
    KWRect area;
    window->GetArea(area);
    EXPECT_EQ(area.left, 2);
    EXPECT_EQ(area.top, 2);
    // 7 is no attribute of the server's: it is stored as none.
    const KWIMECompositionState state = _State(u"abcde", {1, 2, 2, 0, 7}, 5);
    composition->SetCompositionText(&state);
    EXPECT_EQ(window->GetAttributes(), (std::vector<Uint8>{1, 2, 2, 0, 0}));
    EXPECT_EQ(std::string(composition->GetTextData(), composition->GetTextLength()), "abcde");
    // The new width is looked at only after Layout, since setting the text alone is not relied on
    // to resize the window.
    composition->Layout();
    window->GetArea(area);
    // Five characters of 8 pixels plus 4 pixels of margin make 44.
    EXPECT_EQ(area.right - area.left, 5 * 8 + 4);
    // Forgets earlier drawing, so the first entry below belongs to this frame.
    font->drawn.clear();
    Frame();
    ASSERT_FALSE(font->drawn.empty());
    EXPECT_EQ(font->drawn.front().second, "abcde");
    // Underlines in black over white: once, twice, twice, not at all.
    const int expected[] = {1, 2, 2, 0, 0};
    // Samples one column for each character, 8 pixels apart: i = 2 reads the column at left + 20.
    // The font paints nothing, so the black rows in a column are the underlines alone.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RowsOf(0x000000, area.left + 8 * i + 4, area), expected[i]) << "character " << i;
    EXPECT_EQ(Pixel(Uint32(area.left + 4), Uint32(area.top + 1)), 0xffffffu);
}

TEST_F(IMEWindows, KoreanIsHighlightedWithoutUnderlinesAndKeepsItsHeight)
{
    KWWinIMEComposition* window = Composition(font.get());
    // Both characters have attribute 2, which would give double underlines in another language.
    // That makes the missing lines further down a result of the language.
    KWIMECompositionState state = _State(u"ab", {2, 2}, 0);
    window->GetComposition()->SetCompositionText(&state);
    window->GetComposition()->Layout();
    // Measured before the language changes, as the reference for the Korean height.
    const Sint32 plainHeight = window->GetHeight();
    state.language = kKWIMELanguageKorean;
    // The notification carries the record's address in data1, so the record has to outlive the
    // call.
    window->DoWinMsg({kKWIMEMsgCompositionChanged, reinterpret_cast<std::uintptr_t>(&state)});
    window->GetComposition()->Layout();
    // The Korean window is 2 pixels lower than the plain one with the same text and font.
    EXPECT_EQ(window->GetHeight(), plainHeight - 2);
    Frame();
    KWRect area;
    window->GetArea(area);
    EXPECT_EQ(RowsOf(0x000000, area.left + 4, area), 0);
    // The highlight fills the column from top to bottom: as many grey rows as the area is high.
    EXPECT_EQ(RowsOf(0x808080, area.left + 4, area), area.bottom - area.top);
}

TEST_F(IMEWindows, CompositionCursorColoursAndCaretPeriod)
{
    KWWinIMEComposition* window = Composition(font.get());
    IKWWinIMEComposition* composition = window->GetComposition();
    const KWIMECompositionState state = _State(u"\u4e2d\u6587", {1, 1}, 2);
    composition->SetCompositionText(&state);
    Uint32 index = 0;
    window->GetInsertIndex(index);
    // The record counts the cursor in characters, the edit in UTF-8 bytes. Two characters of three
    // bytes each put it at 6.
    EXPECT_EQ(index, 6u);
    const KWIMECompositionState past = _State(u"\u4e2d\u6587", {1, 1}, 7);
    composition->SetCompositionCursor(&past);
    window->GetInsertIndex(index);
    // A cursor of 7 in a text of two characters is held at the end, again byte 6.
    EXPECT_EQ(index, 6u);

    Uint32 native = 0;
    EXPECT_TRUE(composition->GetColorNative(1, native));
    // Colour index 8 is out of range, and setting and reading must both refuse it.
    EXPECT_FALSE(composition->SetColorNative(8, 0x123456));
    EXPECT_FALSE(composition->GetColorNative(8, native));
    // The period is kept between 250 and 10000: 100 rises to 250, 20000 falls to 10000, and 600
    // passes unchanged.
    for (auto [asked, kept] : {std::pair<Uint32, Uint32>{100, 250}, {20000, 10000}, {600, 600}})
    {
        composition->SetCaretPeriod(asked);
        Uint32 period = 0;
        composition->GetCaretPeriod(period);
        EXPECT_EQ(period, kept) << asked;
    }
    // Flag 1 of the composition interface stands for the outline flag of the text edit beneath it,
    // so it is checked there, once set and once removed.
    composition->SetFlags(1);
    EXPECT_TRUE(window->HasFlags(kKWWinTextEditOutline));
    composition->RemoveFlags(1);
    EXPECT_FALSE(window->HasFlags(kKWWinTextEditOutline));
}

TEST_F(IMEWindows, CompositionFollowsTheFocusedEditAndPassesCharactersOn)
{
    cKWRefPtr<KWWinTextEdit> edit(new KWWinTextEdit(
        &manager, manager.GetKeyboardState(),
        kKWWinTextEditEditable | kKWWinTextEditSingleLine | kKWWinTextEditAllowInsert));
    edit->SetArea(20, 10, 100, 30);
    root->AddChild(edit.get());
    windows.emplace_back(edit.get());
    edit->SetFontStyle(font.get());
    edit->SetText("xyz", 3, false);
    // Puts the caret between y and z. It decides both where the composition window opens, 2 * 8 =
    // 16 pixels into the text, and where the passed-on character lands.
    edit->SetInsertIndex(2);
    // The edit needs the focus before the composition window is made, because that window takes
    // its place and its font from the focused edit.
    manager.SetFocus(edit.get());
    KWWinIMEComposition* window = Composition(nullptr);
    KWRect area;
    window->GetArea(area);
    // At the caret, after two characters of the edit.
    EXPECT_EQ(area.left, 20 + edit->GetGutterX() + 16);
    EXPECT_EQ(area.top, 10);
    EXPECT_EQ(window->GetComposition()->GetFontStyle(), font.get());
    // The composition window gets the character, but the text of the focused edit changes: q goes
    // in at index 2 and xyz becomes xyqz.
    window->DoWinMsg({kKWWinMsgChar, 'q', 0, 0});
    cPXString text;
    edit->GetText(text);
    EXPECT_STREQ(text.ToChar(), "xyqz");
}

TEST_F(IMEWindows, CandidateGridSizesScrollsAndStaysInside)
{
    struct sCase
    {
        const char* name;
        Uint32 count;
        Uint32 selection;
        Sint32 gridHeight;
    };
    // Without a font of its own nor the builder's: line height 16, so m = 2.
    builder->fonts.erase(kKWFontStyleDefault);
    // Rows are 20 high here. Three candidates take 3 * 20 = 60, while twelve are held at nine
    // visible rows, 180, and the rest are reached by scrolling.
    const sCase cases[] = {{"three", 3, 0, 60}, {"twelve", 12, 10, 9 * 20}};
    for (const sCase& c : cases)
    {
        KWWinIMECandidates* window = Candidates(nullptr);
        KWIMECandidateList list;
        for (Uint32 i = 0; i < c.count; ++i)
            list.stringStore.push_back({Uint16(0x3042 + i)});
        list.selection = c.selection;
        list.RefreshView();
        // This goes in by the notification, the refill further down by a direct call, so both ways
        // of filling the grid are covered.
        window->DoWinMsg({kKWIMEMsgCandidatesUpdated, reinterpret_cast<std::uintptr_t>(&list)});
        cIKWWinGrid* grid = window->GetGrid();
        ASSERT_NE(grid, nullptr) << c.name;
        EXPECT_EQ(grid->GetWin()->GetHeight(), c.gridHeight) << c.name;
        // The window is 12 higher than its grid, whatever the number of rows.
        EXPECT_EQ(window->GetHeight(), c.gridHeight + 12) << c.name;
        KWRect used{};
        EXPECT_TRUE(grid->GetUsedExtent(used)) << c.name;
        // The extent is inclusive: twelve candidates end at row 11.
        EXPECT_EQ(used.bottom, Sint32(c.count) - 1) << c.name;
        cPXString number;
        grid->GetCellText(0, 0, number);
        // The first column shows numbers that start at 1, while rows and the selection count from
        // 0.
        EXPECT_STREQ(number.ToChar(), "1") << c.name;
        EXPECT_TRUE(grid->IsSelected(0, Sint32(c.selection))) << c.name;
        KWRect visible;
        grid->GetVisibleRange(visible);
        // Selection 10 lies past the first nine rows, 0 to 8, so the longer list passes only if
        // the grid scrolled to it.
        EXPECT_LE(visible.top, Sint32(c.selection)) << c.name;
        EXPECT_GE(visible.bottom, Sint32(c.selection)) << c.name;
        // The root is 120 wide: the window's right edge ends one pixel inside.
        KWRect area;
        window->GetArea(area);
        EXPECT_LE(area.right, 119) << c.name;
        EXPECT_GE(area.left, 1) << c.name;
        // Refilled with fewer, the rows of the longer list go.
        KWIMECandidateList shorter;
        shorter.stringStore = {{0x3093}};
        shorter.RefreshView();
        window->GetCandidates()->UpdateCandidates(&shorter);
        EXPECT_TRUE(grid->GetUsedExtent(used)) << c.name;
        EXPECT_EQ(used.bottom, 0) << c.name;
    }
    KWWinIMECandidates* window = Candidates(nullptr);
    Uint32 native = 0;
    // Colour 5 is the last valid index. Index 6 is refused for setting and for reading.
    EXPECT_TRUE(window->GetCandidates()->SetColor(5, 0x00ff00));
    EXPECT_FALSE(window->GetCandidates()->SetColor(6, 0x00ff00));
    EXPECT_TRUE(window->GetCandidates()->GetColor(5, native));
    EXPECT_EQ(native, 0x00ff00u);
    EXPECT_FALSE(window->GetCandidates()->GetColor(6, native));
}

// The server and proxy as -IME starts them, over the real canvas and window manager.
class IMEOnCanvas : public cGraphicSystemFixture
{
protected:
    void SetUp() override
    {
        cGraphicSystemFixture::SetUp();
        display.desktop = {1024, 768, 32, 60};
        com.drivers[kKWGDriverSoftwareID].modes = {_Mode(800, 600, 32)};
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(true);
        system->SetDefaultMode(KWDisplayMode{800, 600, 32});
        ASSERT_TRUE(StartSystem());
        ASSERT_TRUE(StartCanvas());
        // The pushed SDL events have to name the canvas's window, so its id is fetched once the
        // canvas runs and before a test can send anything.
        windowId = CanvasWindowId("ime");
        ASSERT_NE(windowId, 0u);
        frameWork.AddSystemService(ticks.get());
        // The recorder listens before the manager and the server start. What their start causes is
        // therefore in the log and queue, which are drained at the end of SetUp.
        recorder.Listen(ticks.get());
        manager = new cKWWinMgrW32();
        frameWork.AddSystemService(manager.get());
        ASSERT_TRUE(manager->Init());
        frameWork.AddSystemService(server.get());
        ASSERT_TRUE(server->Init());
        // Delivers what starting up left in the queue and throws away its log, so a test begins
        // with an empty log.
        Pump();
        TakeLog();
    }
    // Takes things down roughly in reverse: the proxy, which only some tests start, then the
    // windows, the server, the manager and last the tick server. The recorder must leave the tick
    // server before both are destroyed.
    void TearDown() override
    {
        if (proxy)
        {
            proxy->Shutdown();
            frameWork.RemoveSystemService(proxy.get());
        }
        // Needs the main window, so it runs before the manager shuts down.
        for (const cKWRefPtr<cIKWWin>& window : windows)
            manager->GetMainWindow()->RemoveChild(window.get());
        windows.clear();
        server->Shutdown();
        frameWork.RemoveSystemService(server.get());
        manager->Shutdown();
        frameWork.RemoveSystemService(manager.get());
        manager.Reset();
        recorder.Stop(ticks.get());
        frameWork.RemoveSystemService(ticks.get());
        PXMessage message;
        // Empties the message queue, so nothing posted during shutdown is left over for the next
        // test.
        while (PXPeekMessage(message))
        {
        }
        cGraphicSystemFixture::TearDown();
    }
    // Sends a composition update and delivers it at once; an empty text ends the composition.
    // Start and length count characters, not bytes. A failed assertion ends only this helper, and
    // the calling test goes on.
    void Editing(const char* text, Sint32 start, Sint32 length)
    {
        SDL_Event event{};
        event.type = SDL_TEXTEDITING;
        event.edit.windowID = windowId;
        // The event was zeroed and one byte is held back, so the text stays terminated even when
        // it is cut.
        std::strncpy(event.edit.text, text, sizeof(event.edit.text) - 1);
        event.edit.start = start;
        event.edit.length = length;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        Pump();
    }
    // Sends finished text, as SDL does for plain typing and for the result of a composition alike.
    // Whether a composition is running decides who delivers it.
    void Text(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId;
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        Pump();
    }
    std::vector<std::string> Keys()
    {
        std::vector<std::string> keys;
        // Keeps the entries that begin with "key 4 " and cuts them after the value, at the first
        // space from position 6 on. An entry without a further space is kept whole.
        for (const std::string& entry : TakeLog())
            if (entry.rfind("key 4 ", 0) == 0)
                keys.push_back(entry.substr(0, entry.find(' ', 6)));
        return keys;
    }
    std::u16string Composed() const
    {
        const KWIMECompositionState* state = server->GetComposition();
        // The text is null while nothing is composed, and a string must not be built from a null
        // pointer.
        return state->text ? std::u16string(state->text, state->text + state->length)
                           : std::u16string();
    }
    // Started by the tests that need it and not in SetUp, so the server tests run without a proxy
    // reacting to the same notifications.
    void StartProxy()
    {
        proxy = new cKWIMEProxy();
        frameWork.AddSystemService(proxy.get());
        ASSERT_TRUE(proxy->Init());
    }
    // Adds the window to the main window and keeps a reference, which lets TearDown remove it. The
    // caller's pointer is returned for convenience.
    template <typename T>
    T* Add(T* window, const KWRect& area)
    {
        window->SetArea(area.left, area.top, area.right, area.bottom);
        manager->GetMainWindow()->AddChild(window);
        windows.emplace_back(window);
        return window;
    }

    Uint32 windowId = 0;
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cIMERecorder recorder;
    cKWRefPtr<cKWWinMgrW32> manager;
    cKWRefPtr<cKWIMEServerWin32> server{new cKWIMEServerWin32()};
    cKWRefPtr<cKWIMEProxy> proxy;
    std::vector<cKWRefPtr<cIKWWin>> windows;
};

TEST_F(IMEOnCanvas, EditingEventsFillTheRecordAndAnnounceRealChanges)
{
    EXPECT_TRUE(server->IsOperational());
    Editing("ni", 2, 0);
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"start", "changed", "cursor"}));
    // The notifications so far carry the address of the server's one composition record, so a
    // listener reads the live state and not a copy.
    for (std::uintptr_t record : recorder.records)
        EXPECT_EQ(record, reinterpret_cast<std::uintptr_t>(server->GetComposition()));
    EXPECT_TRUE(server->IsComposing());
    EXPECT_EQ(Composed(), u"ni");
    EXPECT_EQ(server->GetComposition()->cursor, 2u);
    // The same again changes nothing; a converted range marks its characters as the target.
    Editing("ni", 2, 0);
    EXPECT_TRUE(recorder.Take().empty());
    Editing("\xe4\xbd\xa0\xe5\xa5\xbd", 0, 1);
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"changed", "cursor"}));
    // Fetched once and read again after later events, since the server keeps using the same
    // record.
    const KWIMECompositionState* state = server->GetComposition();
    EXPECT_EQ(Composed(), u"\u4f60\u597d");
    // The range starts at 0 and is one character long, so the first character gets 2, the target,
    // and the second keeps 1.
    EXPECT_EQ(std::vector<Uint8>(state->attributes, state->attributes + 2),
              (std::vector<Uint8>{2, 1}));
    // A range and a cursor past the text are kept inside it.
    Editing("ab", 7, 40);
    // The start of 7 is held at the length of 2. The range begins past the text as well, so
    // neither character is marked as target.
    EXPECT_EQ(state->cursor, 2u);
    EXPECT_EQ(std::vector<Uint8>(state->attributes, state->attributes + 2),
              (std::vector<Uint8>{1, 1}));
    // The literal is split because a hex escape takes in all hex digits that follow: written
    // together, the a would become part of the escape.
    Editing("\xff" "a", 1, 1);
    EXPECT_EQ(Composed(), u"\ufffd" u"a");
    recorder.Take();
    Editing("", 0, 0);
    // An empty text gives the end alone, with no changed or cursor notification before it.
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"end"}));
    EXPECT_FALSE(server->IsComposing());
    EXPECT_EQ(state->length, 0u);
    EXPECT_TRUE(TakeLog().empty() || Keys().empty());
}

TEST_F(IMEOnCanvas, AResultGoesOutAsCharacterBytesOncePlainTypingPassesOn)
{
    struct sCase
    {
        const char* name;
        const char* result;
        std::vector<std::string> keys;
    };
    // Bytes arrive as signed characters: 0xe4 is 228, and 228 - 256 = -28. In the same way 0xb8
    // gives -72 and 0xad gives -83.
    const sCase cases[] = {
        {"ascii", "ab", {"key 4 97", "key 4 98"}},
        {"three bytes", "\xe4\xb8\xad", {"key 4 -28", "key 4 -72", "key 4 -83"}},
    };
    for (const sCase& c : cases)
    {
        // The result has to arrive during a composition, otherwise the canvas would deliver it as
        // plain typing. The notes and log entries of this step are dropped before the result is
        // sent.
        Editing("zh", 2, 0);
        recorder.Take();
        TakeLog();
        Text(c.result);
        EXPECT_EQ(Keys(), c.keys) << c.name;
        EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"committed"})) << c.name;
        Editing("", 0, 0);
        // Committing does not end the composition. The end is announced when the empty editing
        // event follows.
        EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"end"})) << c.name;
    }
    // Outside a composition the canvas delivers typing itself, and the server says nothing.
    Text("k");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"key 4 107"}));
    EXPECT_TRUE(recorder.Take().empty());
}

TEST_F(IMEOnCanvas, WithoutTheCanvasEveryRequestFailsAndTheFlagStays)
{
    // A second server, apart from the one in the fixture, so that switching it off and on does not
    // disturb what TearDown shuts down.
    const cKWRefPtr<cKWIMEServerWin32> loose(new cKWIMEServerWin32());
    loose->SetActive(false);
    StopAll();
    // With the canvas gone the request reaches nothing, yet the active flag is still set, while
    // the calls below report failure.
    loose->SetActive(true);
    EXPECT_TRUE(loose->IsActive());
    EXPECT_FALSE(loose->IsOpen());
    EXPECT_FALSE(loose->SetOpen(true));
    EXPECT_FALSE(loose->SetComposing(false));
    EXPECT_FALSE(loose->SelectCandidate(0));
}

TEST_F(IMEOnCanvas, ComposedTextShowsInPlaceAndTheResultLandsInTheField)
{
    cKWRefPtr<KWWinLineInput> input(
        new KWWinLineInput(manager.get(), manager->GetKeyboardState(), true));
    Add(input.get(), {40, 40, 240, 64});
    input->Init();
    manager->SetFocus(input.get());
    StartProxy();

    // The proxy reacts to the start of the composition by opening its window, which is why the
    // window can be fetched right after the event.
    Editing("\xe4\xb8\xad", 0, 1);
    IKWWinIMEComposition* composition = proxy->GetCompositionWindow();
    ASSERT_NE(composition, nullptr);
    EXPECT_EQ(std::string(composition->GetTextData(), composition->GetTextLength()),
              "\xe4\xb8\xad");
    KWRect area;
    composition->GetWindow()->GetArea(area);
    // At (2, 2) of the focused line input, which is no text edit.
    EXPECT_EQ(area.left, 42);
    EXPECT_EQ(area.top, 42);
    // The composition window must not take the focus, because the result is delivered to the
    // focused window.
    EXPECT_EQ(manager->GetFocus(), input.get());

    Text("\xe4\xb8\xad\xe6\x96\x87");
    Editing("", 0, 0);
    EXPECT_EQ(proxy->GetCompositionWindow(), nullptr);
    // Lets the queued work run before the field is read and the focus is checked again.
    Pump();
    cPXString text;
    input->GetText(text);
    EXPECT_STREQ(text.ToChar(), "\xe4\xb8\xad\xe6\x96\x87");
    // The proxy's window went through the manager's deferred destruction.
    EXPECT_EQ(manager->GetFocus(), input.get());
}

TEST_F(IMEOnCanvas, ThePollClosesTheInputMethodOnlyWithoutATextWindow)
{
    cKWRefPtr<cHookWin> button(new cHookWin(manager.get(), nullptr, "button"));
    Add(button.get(), {10, 10, 50, 30});
    cKWRefPtr<KWWinTextEdit> edit(new KWWinTextEdit(manager.get(), manager->GetKeyboardState()));
    Add(edit.get(), {60, 10, 200, 30});
    StartProxy();
    // Opened first, so that still being open or having been closed later is due to the poll.
    server->SetOpen(true);
    manager->SetFocus(edit.get());
    // Sixteen passes are enough for the poll to look at the focus more than once, and with a text
    // edit focused it leaves the input method open.
    for (Uint32 pass = 0; pass < 16; ++pass)
        proxy->OnIdle(pass);
    EXPECT_TRUE(server->IsOpen());
    recorder.Take();

    manager->SetFocus(button.get());
    // A new focus is not acted on at once: passes 0 to 2 leave the input method open, and the
    // fourth pass, number 3, closes it. The position query is sent once and stays unanswered.
    for (Uint32 pass = 0; pass < 3; ++pass)
        proxy->OnIdle(pass);
    EXPECT_TRUE(server->IsOpen());
    proxy->OnIdle(3);
    EXPECT_FALSE(server->IsOpen());
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"query"}));
    // Unchanged, the focus is looked at again every 8 passes.
    for (Uint32 pass = 0; pass < 16; ++pass)
        proxy->OnIdle(pass);
    // Sixteen passes with a look every 8 give two queries.
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"query", "query"}));

    // A receiver that claims the query opens it again and places the next composition.
    recorder.answer = true;
    for (Uint32 pass = 0; pass < 8; ++pass)
        proxy->OnIdle(pass);
    EXPECT_TRUE(server->IsOpen());
    Editing("a", 1, 0);
    ASSERT_NE(proxy->GetCompositionWindow(), nullptr);
    KWRect area;
    proxy->GetCompositionWindow()->GetWindow()->GetArea(area);
    // The place comes from the recorder's answer, 300 and 200, and not from the focused button.
    EXPECT_EQ(area.left, 300);
    EXPECT_EQ(area.top, 200);
    // Switched off during a composition, the window stays until the composition ends.
    proxy->SetCompositionWindowEnabled(false);
    Editing("ab", 2, 0);
    EXPECT_NE(proxy->GetCompositionWindow(), nullptr);
    Editing("", 0, 0);
    EXPECT_EQ(proxy->GetCompositionWindow(), nullptr);
    // With the window switched off, a new composition runs without one.
    Editing("c", 1, 0);
    EXPECT_EQ(proxy->GetCompositionWindow(), nullptr);
    // Ends the open composition, so that none is running when the fixture shuts the server down.
    Editing("", 0, 0);
}
