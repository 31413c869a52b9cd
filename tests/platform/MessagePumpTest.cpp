/*
 * Checks the pump that brings SDL events, quit requests and posted calls to the thread running the
 * message loop. A message is taken by peek or get and then handed to PXDispatchMessage, which
 * passes native events to the registered dispatcher, runs a posted call itself and keeps a quit
 * away from the dispatcher. The fixture starts the pump before its tests and stops it after them;
 * the lifetime tests go without it, because they look at the pump while it is stopped.
 */
#include "platform/PXMessagePump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{

class MessagePump : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(PXMessagePumpStart()); }
    void TearDown() override
    {
        // The dispatcher's context is a local of the test body and is gone by now, so the pointer
        // to it is dropped before the stop.
        PXSetMessageDispatcher(nullptr, nullptr);
        PXMessagePumpStop();
    }
};

struct cDispatchRecord
{
    int calls = 0;
    Uint32 eventType = 0;
};

void _RecordDispatch(const PXMessage& message, void* context)
{
    auto* record = static_cast<cDispatchRecord*>(context);
    SDL_Event event;
    // Copied and not cast, so the alignment and type of the native storage do not matter. The
    // message must hold a whole SDL_Event, since that many bytes are read.
    std::memcpy(&event, message.native, sizeof(event));
    ++record->calls;
    record->eventType = event.type;
}

} // namespace

TEST_F(MessagePump, QuitCarriesItsExitCodeAndIsNotDispatched)
{
    // Zero, a negative code and the largest 32-bit int all have to pass unchanged, so no exit code
    // can double as a mark for "no quit".
    const int exitCodes[] = {0, 7, -1, 0x7fffffff};
    cDispatchRecord record;
    PXSetMessageDispatcher(_RecordDispatch, &record);
    for (int exitCode : exitCodes)
    {
        ASSERT_TRUE(PXPostQuitMessage(exitCode));
        PXMessage message;
        ASSERT_TRUE(PXPeekMessage(message));
        EXPECT_EQ(message.type, kPXMessageQuit);
        EXPECT_EQ(message.param, exitCode);
        PXDispatchMessage(message);
    }
    EXPECT_EQ(record.calls, 0);
    PXMessage message;
    // Each quit was delivered once, so nothing is left after the loop.
    EXPECT_FALSE(PXPeekMessage(message));
}

TEST_F(MessagePump, NativeEventsReachTheDispatcher)
{
    cDispatchRecord record;
    PXSetMessageDispatcher(_RecordDispatch, &record);
    // A registered type belongs to this test alone, so no other event can be taken for it.
    const Uint32 userType = SDL_RegisterEvents(1);
    SDL_Event event;
    SDL_zero(event);
    event.type = userType;
    ASSERT_EQ(SDL_PushEvent(&event), 1);

    PXMessage message;
    ASSERT_TRUE(PXGetMessage(message));
    EXPECT_EQ(message.type, kPXMessageNative);
    PXDispatchMessage(message);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.eventType, userType);
}

TEST_F(MessagePump, GetMessageAnswersFalseForQuit)
{
    ASSERT_TRUE(PXPostQuitMessage(3));
    PXMessage message;
    // False ends a message loop, yet the message is still filled, so the loop's owner can read the
    // exit code from it.
    EXPECT_FALSE(PXGetMessage(message));
    EXPECT_EQ(message.type, kPXMessageQuit);
    EXPECT_EQ(message.param, 3);
}

TEST_F(MessagePump, WaitReturnsWhenAnotherThreadPosts)
{
    std::thread poster(
        []
        {
            // The delay makes it likely that the main thread is already waiting, but does not
            // ensure it; a quit posted first has to end the wait too.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            PXPostQuitMessage(11);
        });
    PXWaitMessage();
    poster.join();
    PXMessage message;
    ASSERT_TRUE(PXPeekMessage(message));
    EXPECT_EQ(message.type, kPXMessageQuit);
    EXPECT_EQ(message.param, 11);
}

TEST(MessagePumpLifetime, StartsNestAndStopDropsAPendingQuit)
{
    EXPECT_FALSE(PXMessagePumpIsRunning());
    EXPECT_FALSE(PXPostQuitMessage(1));
    ASSERT_TRUE(PXMessagePumpStart());
    ASSERT_TRUE(PXMessagePumpStart());
    // Two starts need two stops: the pump outlives the first stop, and the second ends it together
    // with the queued quit.
    PXMessagePumpStop();
    EXPECT_TRUE(PXMessagePumpIsRunning());
    ASSERT_TRUE(PXPostQuitMessage(5));
    PXMessagePumpStop();
    EXPECT_FALSE(PXMessagePumpIsRunning());

    ASSERT_TRUE(PXMessagePumpStart());
    PXMessage message;
    EXPECT_FALSE(PXPeekMessage(message));
    PXMessagePumpStop();
}

namespace
{

// Globals, because a posted call carries a word and a value but no context pointer.
std::thread::id gPostedCallThread;
std::uint64_t gPostedCallWord = 0;
std::uint32_t gPostedCallValue = 0;

void _RecordPostedCall(std::uint64_t word, std::uint32_t value)
{
    gPostedCallThread = std::this_thread::get_id();
    gPostedCallWord = word;
    gPostedCallValue = value;
}

} // namespace

// A call posted from another thread runs where the message is dispatched, not at the window
// layer's dispatcher.
TEST_F(MessagePump, PostedCallsRunOnTheDispatchingThread)
{
    cDispatchRecord record;
    PXSetMessageDispatcher(_RecordDispatch, &record);
    // The word needs more than 32 bits and the value has its top bit set, so truncation or sign
    // extension on the way would show.
    std::thread poster(
        [] { EXPECT_TRUE(PXPostCall(_RecordPostedCall, 0x123456789abull, 0xfffe0008u)); });
    // Joined before the peek, which does not wait, so the message is surely queued by then.
    poster.join();
    PXMessage message;
    ASSERT_TRUE(PXPeekMessage(message));
    EXPECT_EQ(message.type, kPXMessageCall);
    EXPECT_EQ(gPostedCallWord, 0u) << "not before the dispatch";
    PXDispatchMessage(message);
    EXPECT_EQ(gPostedCallThread, std::this_thread::get_id());
    EXPECT_EQ(gPostedCallWord, 0x123456789abull);
    EXPECT_EQ(gPostedCallValue, 0xfffe0008u);
    EXPECT_EQ(record.calls, 0);
    // A null function is refused when posted and not left to fail at the dispatch.
    EXPECT_FALSE(PXPostCall(nullptr, 1, 1));
}

TEST(MessagePumpLifetime, PostedCallsNeedARunningPump)
{
    EXPECT_FALSE(PXPostCall(_RecordPostedCall, 1, 1));
}
