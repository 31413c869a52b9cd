/*
 * Checks that the service cache finds the sound system once the framework has it, holds no
 * reference to it and forgets it when cleared.
 */
#include "app/VYRServiceCache.h"
#include "framework/cKWFrameWork.h"
#include "tests/effects/SoundCommandsStandIn.h"

#include <gtest/gtest.h>

TEST(ServiceCache, KeepsTheSoundSystemWithoutAReferenceUntilCleared)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    CacheSystemServices();
    EXPECT_EQ(VYRGetCachedSoundSystem(), nullptr) << "no sound system yet";

    cKWRefPtr<cSoundCommandsStandIn> sounds(new cSoundCommandsStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(sounds));
    CacheSystemServices();
    EXPECT_EQ(VYRGetCachedSoundSystem(), static_cast<cISndEventService*>(sounds.get()));
    // One reference is the test's and one the framework's, so dropping one leaves 1; the AddRef
    // below restores it.
    EXPECT_EQ(sounds->Release(), 1u) << "the cache holds no reference";
    sounds->AddRef();

    VYRClearServiceCache();
    EXPECT_EQ(VYRGetCachedSoundSystem(), nullptr);
    frameWork.RemoveSystemService(sounds);
    KWSetFrameWork(nullptr);
}
