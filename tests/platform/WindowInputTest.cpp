/*
 * Feeds made-up SDL events into the real event queue and checks which window messages the platform
 * layer turns them into. The fixture registers a window class whose procedure records what it
 * receives; a test pushes events marked with the window's id, pumps the queue dry and compares the
 * record. That record is global, so it is cleared around each set-up and between the steps that
 * need it. Posted messages, mouse capture, rectangles and text compositions go through the same
 * window. The tests for the cursor, the message box and the key table do without it.
 */
#include "platform/PXMessagePump.h"
#include "platform/PXPlatformCursor.h"
#include "platform/PXPlatformKeyboard.h"
#include "platform/PXPlatformMessageBox.h"
#include "platform/PXPlatformWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace
{

constexpr char kInputTestClass[] = "WindowInputTestClass";
constexpr char kInputTestTitle[] = "window input test";

// Keeps the text as a copy beside the message, because the pointer inside the message need not
// stay valid once the procedure has returned.
struct sInputTestMessage
{
    sPXWindowMessage message;
    std::string text;
};
std::vector<sInputTestMessage> gInputTestMessages;

// A message without text has a null pointer, which must not be turned into a `std::string`; it is
// recorded as "".
std::intptr_t _InputTestProcedure(sPXWindow*, const sPXWindowMessage& message)
{
    gInputTestMessages.push_back({message, message.text ? message.text : ""});
    return 0;
}

class WindowInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a driver already chosen in the environment. It has to be set
        // before the pump starts, and the offscreen driver lets the tests run without a display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        gInputTestMessages.clear();
        // The order matters: the pump is started first, and the class must be registered before a
        // window can name it.
        ASSERT_TRUE(PXMessagePumpStart());
        ASSERT_TRUE(PXRegisterWindowClass(kInputTestClass, _InputTestProcedure));
        sPXWindowDesc desc;
        desc.className = kInputTestClass;
        desc.title = kInputTestTitle;
        desc.x = 40;
        desc.y = 30;
        desc.width = 64;
        desc.height = 48;
        desc.style = kPXWindowStyleFramed;
        mpWindow = PXCreateWindow(desc);
        ASSERT_NE(mpWindow, nullptr);
        // The layer keeps its window system's window to itself: found by the title.
        for (Uint32 id = 1; id < 1000 && !mWindowId; ++id)
            if (SDL_Window* window = SDL_GetWindowFromID(id))
                if (std::strcmp(SDL_GetWindowTitle(window), kInputTestTitle) == 0)
                    mWindowId = id;
        // Zero means that no window had the title. Events pushed with that id would not reach the
        // test window, and the tests would fail for a misleading reason.
        ASSERT_NE(mWindowId, 0u);
        // Drains whatever creating the window has queued, then drops the record, so a test can
        // count its messages from zero.
        Pump();
        gInputTestMessages.clear();
    }
    // Undoes the set-up in reverse: the window before its class, and the pump last.
    void TearDown() override
    {
        PXDestroyWindow(mpWindow);
        PXUnregisterWindowClass(kInputTestClass);
        PXMessagePumpStop();
    }

    // Runs until the queue is empty, so messages queued while another is being dispatched are
    // handled in the same call.
    static void Pump()
    {
        PXMessage message;
        while (PXPeekMessage(message))
            PXDispatchMessage(message);
    }
    // The zeroed event gives the fields not set here a known value. `SDL_PushEvent` returns 1 only
    // if the event was queued. A failing ASSERT in this helper and the ones below leaves the
    // helper but not the test that called it.
    void PushKey(Uint32 type, SDL_Scancode scancode, bool repeat = false) const
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.key.windowID = mWindowId;
        event.key.keysym.scancode = scancode;
        event.key.repeat = repeat ? 1 : 0;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // The event holds its text in a fixed array. The copy stops one byte short, and the zeroed
    // last byte ends the string; a longer text would be cut, possibly inside a UTF-8 character.
    void PushText(const char* text) const
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = mWindowId;
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void PushButton(Uint32 type, Uint8 button, int x, int y) const
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.button.windowID = mWindowId;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // `state` is SDL's mask of the buttons held during the motion, for example `SDL_BUTTON_MMASK`,
    // not a button number.
    void PushMotion(int x, int y, Uint32 state) const
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = mWindowId;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = state;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // What `data1` and `data2` mean depends on `kind`: a position for a move, a size for a resize.
    void PushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0) const
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = mWindowId;
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // The types the window got since the last call.
    static std::vector<std::uint32_t> TakeTypes()
    {
        std::vector<std::uint32_t> types;
        for (const sInputTestMessage& received : gInputTestMessages)
            types.push_back(received.message.type);
        // The texts and other fields go with the types, so a test that needs them has to look
        // before calling this.
        gInputTestMessages.clear();
        return types;
    }

    sPXWindow* mpWindow = nullptr;
    Uint32 mWindowId = 0;
};

} // namespace

TEST_F(WindowInput, TheProcedureHearsOfTheWindowWhileItIsMade)
{
    sPXWindowDesc desc;
    desc.className = kInputTestClass;
    desc.width = 8;
    desc.height = 8;
    sPXWindow* window = PXCreateWindow(desc);
    ASSERT_NE(window, nullptr);
    // Nothing was pumped since the window was made, so the create message must have come straight
    // from within `PXCreateWindow`, and alone.
    ASSERT_EQ(TakeTypes(), std::vector<std::uint32_t>{kPXWindowMessageCreate});
    PXDestroyWindow(window);
}

TEST_F(WindowInput, KeysComeAsVirtualKeysAndTextAsUTF8)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, true);
    // Two characters in three bytes: they must arrive together as one text message, not one
    // message per character or byte.
    PushText("\xc3\xa4x");
    PushKey(SDL_KEYUP, SDL_SCANCODE_A);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT);
    Pump();
    // Fatal on purpose, because the checks below index into the record; the five events pushed
    // must give five messages.
    ASSERT_EQ(gInputTestMessages.size(), 5u);
    const sPXWindowMessage& first = gInputTestMessages[0].message;
    EXPECT_EQ(first.type, kPXWindowMessageKeyDown);
    EXPECT_EQ(first.key, std::uint32_t{'A'});
    EXPECT_EQ(first.repeatCount, 1u);
    EXPECT_FALSE(first.wasDown);
    // The repeated key-down differs from the first one only in this flag, by which a receiver can
    // tell holding a key from pressing it.
    EXPECT_TRUE(gInputTestMessages[1].message.wasDown);
    EXPECT_EQ(gInputTestMessages[2].message.type, kPXWindowMessageText);
    EXPECT_EQ(gInputTestMessages[2].text, "\xc3\xa4x");
    EXPECT_EQ(gInputTestMessages[3].message.type, kPXWindowMessageKeyUp);
    EXPECT_EQ(gInputTestMessages[3].message.key, std::uint32_t{'A'});
    // Either shift is the one shift key.
    EXPECT_EQ(gInputTestMessages[4].message.key, 0x10u);
}

TEST_F(WindowInput, MouseMessagesCarryTheButtonsHeldAfterTheEvent)
{
    // The held buttons add up over the events: left, then left and right, then right alone once
    // left is up. The motion brings its own mask, which replaces that count, so only middle is
    // reported although right was not released.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 7, 8);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 9, 10);
    PushMotion(11, 12, SDL_BUTTON_MMASK);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1);
    Pump();
    const struct
    {
        std::uint32_t type;
        std::int32_t x;
        std::int32_t y;
        std::uint32_t keyState;
    } expected[] = {
        {kPXWindowMessageLeftButtonDown, 5, 6, kPXMouseKeyLeft},
        {kPXWindowMessageRightButtonDown, 7, 8, kPXMouseKeyLeft | kPXMouseKeyRight},
        {kPXWindowMessageLeftButtonUp, 9, 10, kPXMouseKeyRight},
        {kPXWindowMessageMouseMove, 11, 12, kPXMouseKeyMiddle},
        // A button the layer has no message for comes whole.
        {kPXWindowMessageNative, 0, 0, 0},
    };
    // Checked before the loop, which reads the record by the index of the expected rows.
    ASSERT_EQ(gInputTestMessages.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        const sPXWindowMessage& message = gInputTestMessages[i].message;
        EXPECT_EQ(message.type, expected[i].type) << i;
        EXPECT_EQ(message.x, expected[i].x) << i;
        EXPECT_EQ(message.y, expected[i].y) << i;
        EXPECT_EQ(message.keyState, expected[i].keyState) << i;
    }
    // Right went down without coming up again. A motion with an empty mask leaves the layer with
    // no button held, so nothing carries over into a later test.
    PushMotion(0, 0, 0);
    Pump();
}

TEST_F(WindowInput, TheWheelCountsInHundredTwentiethsAtTheScreenPoint)
{
    int left = 0;
    int top = 0;
    // The position is asked for instead of assuming the 40, 30 of the set-up, as the window system
    // may place the window elsewhere.
    SDL_GetWindowPosition(SDL_GetWindowFromID(mWindowId), &left, &top);
    // One notch counts 120, so -2 gives -240, and a flipped wheel reverses the sign. A million
    // notches would make 120000000, which is held at the 16-bit limit instead of wrapping to an
    // arbitrary value.
    const struct
    {
        int notches;
        Uint32 direction;
        std::int32_t delta;
    } cases[] = {
        {1, SDL_MOUSEWHEEL_NORMAL, 120},
        {-2, SDL_MOUSEWHEEL_NORMAL, -240},
        {1, SDL_MOUSEWHEEL_FLIPPED, -120},
        // A wheel word holds 16 bits.
        {1000000, SDL_MOUSEWHEEL_NORMAL, 32767},
        {-1000000, SDL_MOUSEWHEEL_NORMAL, -32768},
    };
    for (const auto& c : cases)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = mWindowId;
        event.wheel.y = c.notches;
        event.wheel.direction = c.direction;
        event.wheel.mouseX = 3;
        event.wheel.mouseY = 4;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        Pump();
        ASSERT_EQ(gInputTestMessages.size(), 1u);
        const sPXWindowMessage& message = gInputTestMessages[0].message;
        EXPECT_EQ(message.type, kPXWindowMessageWheel);
        EXPECT_EQ(message.wheelDelta, c.delta);
        // Wheel events give the mouse within the window, but the message carries a screen point:
        // the window's corner plus 3 and 4.
        EXPECT_EQ(message.x, left + 3);
        EXPECT_EQ(message.y, top + 4);
        gInputTestMessages.clear();
    }
}

TEST_F(WindowInput, WindowEventsAndTheMinimisedState)
{
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 100, 120);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    // A resize is reported as the end of sizing or moving, so the message at index 5 is
    // `kPXWindowMessageExitSizeMove`.
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 70, 50);
    Pump();
    ASSERT_EQ(gInputTestMessages.size(), 6u);
    EXPECT_EQ(gInputTestMessages[0].message.type, kPXWindowMessageMove);
    EXPECT_EQ(gInputTestMessages[0].message.x, 100);
    EXPECT_EQ(gInputTestMessages[0].message.y, 120);
    EXPECT_EQ(gInputTestMessages[1].message.type, kPXWindowMessageActivate);
    EXPECT_TRUE(gInputTestMessages[1].message.active);
    EXPECT_FALSE(gInputTestMessages[2].message.active);
    EXPECT_EQ(gInputTestMessages[3].message.type, kPXWindowMessagePaint);
    EXPECT_EQ(gInputTestMessages[4].message.type, kPXWindowMessageClose);
    EXPECT_EQ(gInputTestMessages[5].message.type, kPXWindowMessageExitSizeMove);

    EXPECT_FALSE(PXIsWindowMinimized(mpWindow));
    // Only an event is pushed; SDL's own window is not minimised. The layer must therefore take
    // the state from the event and not from the window's flags.
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    EXPECT_TRUE(PXIsWindowMinimized(mpWindow));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PXGetWindowRestoredSize(mpWindow, width, height);
    // While minimised, the window still reports the size it will return to. The bounds are lower
    // limits, which leaves room for a size that includes the frame.
    EXPECT_GE(width, 64u);
    EXPECT_GE(height, 48u);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    Pump();
    EXPECT_FALSE(PXIsWindowMinimized(mpWindow));
}

TEST_F(WindowInput, PostedMessagesArriveWithTheirWords)
{
    // A name gets one number for the whole process: asking again returns the same one, another
    // name gets a different one, and 0 reports the missing name.
    const std::uint32_t registered = PXRegisterWindowMessage("window input test message");
    EXPECT_GE(registered, kPXFirstRegisteredWindowMessage);
    EXPECT_EQ(PXRegisterWindowMessage("window input test message"), registered);
    EXPECT_NE(PXRegisterWindowMessage("window input test other"), registered);
    EXPECT_EQ(PXRegisterWindowMessage(nullptr), 0u);

    EXPECT_FALSE(PXPostWindowMessage(nullptr, registered, 1, 2));
    // The second word has its top bit set; a signed conversion on the way would widen it to
    // another value.
    ASSERT_TRUE(PXPostWindowMessage(mpWindow, registered, 0x1234, 0xfffe0003));
    // Types below the registered range can be posted as well and pass through unchanged.
    ASSERT_TRUE(PXPostWindowMessage(mpWindow, 0x400, 5, 6));
    Pump();
    ASSERT_EQ(gInputTestMessages.size(), 2u);
    EXPECT_EQ(gInputTestMessages[0].message.type, registered);
    EXPECT_EQ(gInputTestMessages[0].message.param1, 0x1234u);
    EXPECT_EQ(gInputTestMessages[0].message.param2, 0xfffe0003u);
    EXPECT_EQ(gInputTestMessages[1].message.type, 0x400u);
    EXPECT_EQ(gInputTestMessages[1].message.param2, 6u);
}

TEST_F(WindowInput, KeyboardMessagesAreTakenInOrderAndPutBackBehindTheRest)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_B);
    PushMotion(2, 3, 0);
    PushText("b");
    PushKey(SDL_KEYUP, SDL_SCANCODE_B);
    sPXQueuedKeyMessage taken[2];
    // The call picks the keyboard messages out of the queue and steps over the mouse motion
    // between them, which stays queued.
    ASSERT_EQ(PXTakeKeyboardMessages(taken, 2), 2u);
    EXPECT_EQ(taken[0].type, kPXWindowMessageKeyDown);
    EXPECT_EQ(taken[0].key, std::uint32_t{'B'});
    EXPECT_EQ(taken[1].type, kPXWindowMessageText);
    // Beyond the room given, the keyboard messages are gone.
    EXPECT_EQ(PXTakeKeyboardMessages(taken, 2), 0u);

    // Put back in reverse, text before key-down, to show that each goes to the end of the queue:
    // the motion that was skipped comes first, then the two in the order of these calls.
    ASSERT_TRUE(PXRepostKeyboardMessage(taken[1]));
    ASSERT_TRUE(PXRepostKeyboardMessage(taken[0]));
    Pump();
    ASSERT_EQ(TakeTypes(),
              (std::vector<std::uint32_t>{kPXWindowMessageMouseMove, kPXWindowMessageText,
                                          kPXWindowMessageKeyDown}));
}

TEST_F(WindowInput, TheCaptureIsHeldUntilReleasedOrTheWindowGoes)
{
    EXPECT_EQ(PXGetCapture(), nullptr);
    PXSetCapture(mpWindow);
    EXPECT_EQ(PXGetCapture(), mpWindow);
    PXReleaseCapture();
    EXPECT_EQ(PXGetCapture(), nullptr);

    sPXWindowDesc desc;
    desc.className = kInputTestClass;
    desc.width = 8;
    desc.height = 8;
    sPXWindow* other = PXCreateWindow(desc);
    ASSERT_NE(other, nullptr);
    // Destroying the window that holds the capture must release it. Otherwise `PXGetCapture` would
    // hand out a pointer to a window that no longer exists.
    PXSetCapture(other);
    PXDestroyWindow(other);
    EXPECT_EQ(PXGetCapture(), nullptr);
}

TEST_F(WindowInput, ScreenPointsAndRectanglesMeetAtTheClientCorner)
{
    // Width and height are those of the client area: the rectangle read back must measure 80 by 40
    // without any frame.
    PXSetWindowRect(mpWindow, 50, 60, 80, 40);
    sPXRect client;
    PXGetWindowClientRect(mpWindow, client);
    EXPECT_EQ(client.right - client.left, 80);
    EXPECT_EQ(client.bottom - client.top, 40);
    // The client rectangle is in screen coordinates, so a point 7 right and 9 below its corner
    // must convert to exactly (7, 9).
    std::int32_t x = client.left + 7;
    std::int32_t y = client.top + 9;
    PXScreenToClient(mpWindow, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    sPXRect frame;
    ASSERT_TRUE(PXGetWindowFrameRect(mpWindow, frame));
    // Inclusive comparisons, because a window system without decorations gives a frame no larger
    // than the client area.
    EXPECT_LE(frame.left, client.left);
    EXPECT_GE(frame.bottom, client.bottom);
    sPXRect work;
    ASSERT_TRUE(PXGetWorkArea(work));
    EXPECT_GT(work.right, work.left);
}

TEST(PlatformCursor, TheWheelSettingIsKeptAndTheCursorCanBeHidden)
{
    // This test has no fixture, so it chooses the driver itself, again without overriding one that
    // is already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Expects the default of 3 lines. The setting lasts as long as the process, so it is put back
    // to 3 below, as is the visible cursor at the end.
    EXPECT_EQ(PXGetWheelScrollLines(), 3u);
    PXSetWheelScrollLines(7);
    EXPECT_EQ(PXGetWheelScrollLines(), 7u);
    PXSetWheelScrollLines(3);
    std::int32_t x = -1;
    std::int32_t y = -1;
    EXPECT_TRUE(PXGetCursorScreenPosition(x, y));
    PXShowSystemCursor(false);
    EXPECT_FALSE(PXIsSystemCursorShown());
    PXShowSystemCursor(true);
    EXPECT_TRUE(PXIsSystemCursorShown());
}

TEST(PlatformMessageBox, WithoutADisplayNoBoxIsShown)
{
    // A display of the desktop would show a real box and wait for a player.
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "a desktop display is reachable";
    // The result 0 means that no button was pressed, so a caller must not read it as an answer.
    EXPECT_EQ(PXShowMessageBox("text", "caption"), 0);
}

TEST(Keyboard, ScancodesNameTheirVirtualKeys)
{
    // Letters and digits share their ASCII codes. Left and right modifiers fall together, both
    // shifts giving 0x10, while the keypad's 0 stays apart from the digit key. A key without a
    // virtual key gives 0, and that holds for a known scancode such as `SDL_SCANCODE_APP1` too.
    const struct
    {
        int scancode;
        std::uint32_t virtualKey;
    } cases[] = {
        {SDL_SCANCODE_A, 'A'},       {SDL_SCANCODE_0, '0'},       {SDL_SCANCODE_F1, 0x70},
        {SDL_SCANCODE_LSHIFT, 0x10}, {SDL_SCANCODE_RSHIFT, 0x10}, {SDL_SCANCODE_RCTRL, 0x11},
        {SDL_SCANCODE_LALT, 0x12},   {SDL_SCANCODE_KP_0, 0x60},   {SDL_SCANCODE_SPACE, 0x20},
        {SDL_SCANCODE_UNKNOWN, 0},   {SDL_SCANCODE_APP1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PXPlatformVirtualKeyOfScancode(c.scancode), c.virtualKey) << c.scancode;
}

TEST_F(WindowInput, CompositionsArriveWholeShortOrLong)
{
    // Twenty characters of three bytes: past the 32 bytes an editing event holds.
    std::string longText;
    // 20 times 3 bytes makes 60, which cannot fit the fixed array of the short event, so the long
    // form has to carry it.
    for (int i = 0; i < 20; ++i)
        longText += "\xe4\xb8\xad";
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_TEXTEDITING;
    event.edit.windowID = mWindowId;
    std::strncpy(event.edit.text, "ni", sizeof event.edit.text - 1);
    event.edit.start = 2;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    SDL_zero(event);
    event.type = SDL_TEXTEDITING_EXT;
    event.editExt.windowID = mWindowId;
    // The long event holds a pointer instead of an array. The text is allocated by SDL because
    // whoever takes the event from the queue frees it with `SDL_free`; the test must not free it
    // or pass a string of its own.
    event.editExt.text = SDL_strdup(longText.c_str());
    event.editExt.start = 5;
    event.editExt.length = 3;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    Pump();
    ASSERT_EQ(gInputTestMessages.size(), 2u);
    // Each row gives the text, the start, the length and the index of the message expected. Both
    // event forms must give the same kind of message, with start in `param1` and length in
    // `param2`: 5 and 3 for the long text.
    for (const auto& [text, start, length, received] :
         {std::tuple<std::string, std::uintptr_t, std::uintptr_t, size_t>{"ni", 2, 0, 0},
          {longText, 5, 3, 1}})
    {
        const auto& message = gInputTestMessages[received];
        EXPECT_EQ(message.message.type, kPXWindowMessageComposition) << received;
        EXPECT_EQ(message.text, text) << received;
        EXPECT_EQ(message.message.param1, start) << received;
        EXPECT_EQ(message.message.param2, length) << received;
    }
}
