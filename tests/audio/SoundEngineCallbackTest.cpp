/*
 * Checks how the engine's tick callback list is filled, emptied and run. The test callbacks append
 * a letter each to one shared trace string, so a tick leaves its calling order as text to compare
 * with the table in gSoundEngine. The trace outlives a test, so it is cleared before a tick whose
 * calls are compared.
 */
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineTick.h"
#include "tests/audio/SoundEngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::string gCallbackTrace;

void CallbackA()
{
    gCallbackTrace += 'a';
}
void CallbackB()
{
    gCallbackTrace += 'b';
}
void CallbackC()
{
    gCallbackTrace += 'c';
}

// Takes itself off the list from inside the tick, through the lock the tick already runs under.
void CallbackRemovingItself()
{
    gCallbackTrace += 'r';
    SoundEngineRemoveTickCallback(CallbackRemovingItself);
}

std::string ListedCallbacks()
{
    std::string listed;
    for (Uint8 i = 0; i < gSoundEngine.tickCallbackCount; ++i)
    {
        const tSoundEngineTickCallback callback = gSoundEngine.tickCallbacks[i];
        // A callback outside the three shows as '?', so CallbackRemovingItself still listed would
        // turn "bc" into "?bc".
        listed += callback == CallbackA   ? 'a'
                  : callback == CallbackB ? 'b'
                  : callback == CallbackC ? 'c'
                                          : '?';
    }
    return listed;
}

} // namespace

TEST_F(SoundEngineTest, CallbacksAreAddedOnlyWhileInitialisedAndUpToTwelve)
{
    gSoundEngine.initialised = 0;
    EXPECT_EQ(SoundEngineAddTickCallback(CallbackA), kSoundEngineNotInitialised);
    EXPECT_EQ(SoundEngineRemoveTickCallback(CallbackA), kSoundEngineNotInitialised);
    EXPECT_EQ(gSoundEngine.tickCallbackCount, 0);

    gSoundEngine.initialised = 1;
    // Duplicates take entries of their own: twelve times the same function fills the list, and
    // CallbackB as the thirteenth finds no room.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(SoundEngineAddTickCallback(CallbackA), kSoundEngineOK) << i;
    EXPECT_EQ(SoundEngineAddTickCallback(CallbackB), kSoundEngineNoFreeEntry);
    EXPECT_EQ(ListedCallbacks(), std::string(12, 'a'));
}

TEST_F(SoundEngineTest, RemovingACallbackMovesTheLaterOnesDown)
{
    struct sCase
    {
        std::vector<tSoundEngineTickCallback> added;
        tSoundEngineTickCallback removed;
        const char* left;
    };
    // One removal takes out the first match and no more: A, B, A without A is "ba", not "b".
    // Removing a callback that is not listed returns OK and changes nothing.
    const sCase cases[] = {
        {{CallbackA, CallbackB, CallbackC}, CallbackB, "ac"},
        {{CallbackA, CallbackB, CallbackC}, CallbackA, "bc"},
        {{CallbackA, CallbackB, CallbackC}, CallbackC, "ab"},
        {{CallbackA, CallbackB, CallbackA}, CallbackA, "ba"},
        {{CallbackA, CallbackB}, CallbackC, "ab"},
        {{}, CallbackA, ""},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.left);
        UseVoices(0);
        for (const tSoundEngineTickCallback callback : c.added)
            ASSERT_EQ(SoundEngineAddTickCallback(callback), kSoundEngineOK);
        EXPECT_EQ(SoundEngineRemoveTickCallback(c.removed), kSoundEngineOK);
        EXPECT_EQ(ListedCallbacks(), c.left);
        gCallbackTrace.clear();
        SoundEngineTick();
        EXPECT_EQ(gCallbackTrace, c.left);
    }
}

TEST_F(SoundEngineTest, ACallbackMayCallLockingEngineOperationsUnderTheMixersLock)
{
    ASSERT_EQ(SoundEngineAddTickCallback(CallbackRemovingItself), kSoundEngineOK);
    ASSERT_EQ(SoundEngineAddTickCallback(CallbackB), kSoundEngineOK);
    ASSERT_EQ(SoundEngineAddTickCallback(CallbackC), kSoundEngineOK);
    gCallbackTrace.clear();
    // The removal inside the tick takes this lock again, so its holder must be able to take it
    // twice. The count of 0 afterwards shows that takes and releases balance.
    SoundEngineLock();
    SoundEngineTick();
    SoundEngineUnlock();
    EXPECT_EQ(gSoundEngine.lock.GetLockCount(), 0);
    EXPECT_EQ(ListedCallbacks(), "bc");
    gCallbackTrace.clear();
    SoundEngineTick();
    EXPECT_EQ(gCallbackTrace, "bc");
}
