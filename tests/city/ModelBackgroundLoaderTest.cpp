/*
 * Checks how far the model loader widens a rectangle of cells at each zoom level, and where it
 * takes those margins from. Built-in margins apply until a tuning exemplar replaces some of them,
 * and the player's preference picks which exemplar a new request reads. ExpectMargins compares the
 * results for all five zooms, so each test states its outcome as five numbers.
 */
#include "app/VYRServiceCache.h"
#include "city/cVYRModelBackgroundLoader.h"
#include "framework/cKWFrameWork.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "tests/city/FakeApp.h"
#include "tests/resdb/ExemplarFixture.h"
#include "util/KWRect.h"

#include <gtest/gtest.h>

namespace
{

// The rectangle grows by the margin of each zoom level on all four sides.
void ExpectMargins(cVYRModelBackgroundLoader& loader, const Sint32 (&margins)[5])
{
    for (Sint32 zoom = 0; zoom < 5; ++zoom)
    {
        KWRect cells{10, 20, 30, 40};
        loader.ExpandRectangle(cells, zoom);
        // A margin of 8 turns {10, 20, 30, 40} into {2, 12, 38, 48}.
        const Sint32 m = margins[zoom];
        EXPECT_TRUE(KWRectEquals(cells, KWRect{10 - m, 20 - m, 30 + m, 40 + m})) << zoom;
    }
}

} // namespace

// Levels outside 1 to 3, negative ones included, share the exemplar of level 0.
TEST(ModelBackgroundLoader, TuningLevelsOneToThreeHaveExemplarsOfTheirOwn)
{
    const struct
    {
        Sint32 level;
        Uint32 instance;
    } cases[] = {{-1, 0xB579C20}, {0, 0xB579C20}, {1, 0xB579C21}, {2, 0xB579C22},
                 {3, 0xB579C23},  {4, 0xB579C20}, {99, 0xB579C20}};
    for (const auto& c : cases)
        EXPECT_EQ(cVYRModelBackgroundLoader::TuningInstance(c.level), c.instance) << c.level;
}

TEST(ModelBackgroundLoader, ExpandsByTheMarginMinimumOfTheZoom)
{
    cKWRefPtr<cVYRModelBackgroundLoader> loader(new cVYRModelBackgroundLoader());
    // These are the margins without any tuning; their last three return below wherever an exemplar
    // gives two values.
    ExpectMargins(*loader, {8, 8, 6, 6, 4});
    KWRect unknown{1, 2, 3, 4};
    loader->ExpandRectangle(unknown, 5);
    EXPECT_TRUE(KWRectEquals(unknown, KWRect{1, 2, 3, 4})) << "no margin for an unknown zoom";
}

TEST(ModelBackgroundLoader, TakesTheMarginsFromTheTuningExemplar)
{
    cExemplarServices services;
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    const cKWPersistResourceKey key(0x6534284A, 0x7A4A8458, 0xB579C20);
    exemplar->SetKey(key);
    // Added before the loader is made, since this test starts no request that would read the
    // tuning again.
    ASSERT_TRUE(services.manager->AddResourceWithKey(key, exemplar));
    cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
    // Two zoom levels given: the others keep their defaults.
    ASSERT_TRUE(SetPropertyUint32Array(tuning, 0xB579C28, {1, 2}));
    // A factor too small to add a cell.
    ASSERT_TRUE(SetPropertyFloat32Array(tuning, 0xB579C29, {1e-12f}));

    cKWRefPtr<cVYRModelBackgroundLoader> loader(new cVYRModelBackgroundLoader());
    ExpectMargins(*loader, {1, 2, 6, 6, 4});
}

// A new request reads the tuning of the level the player's preferences name; one without
// tuning of its own reads level 0's.
TEST(ModelBackgroundLoader, ANewRequestTakesTheTuningLevelOfThePreferences)
{
    cExemplarServices services;
    const auto addMargins = [&](Uint32 instance, std::vector<Uint32> margins)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284A, 0x7A4A8458, instance);
        exemplar->SetKey(key);
        ASSERT_TRUE(services.manager->AddResourceWithKey(key, exemplar));
        ASSERT_TRUE(SetPropertyUint32Array(exemplar->GetPropertySet(), 0xB579C28, margins));
    };
    // Levels 0 and 2 get different margins, so the result tells which exemplar was read. Level 7
    // has none and must give the 1s.
    addMargins(0xB579C20, {1, 1});
    addMargins(0xB579C22, {5, 5});
    cFakeApp app;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    // The application has to be set first, because the cached services come from it.
    CacheAppServices();
    const struct
    {
        Sint32 level;
        Sint32 margins[5];
    } cases[] = {{2, {5, 5, 6, 6, 4}}, {7, {1, 1, 6, 6, 4}}, {0, {1, 1, 6, 6, 4}}};
    // One loader serves all cases, so the step from level 2 to 7 shows that the 5s of the earlier
    // request do not linger.
    cKWRefPtr<cVYRModelBackgroundLoader> loader(new cVYRModelBackgroundLoader());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        app.preferences.SetValue(cVYRPreferences::kValueModelLoaderTuning, c.level);
        loader->NewRequest(0, 0, KWRect{0, 0, 4, 4}, 2, 2);
        ExpectMargins(*loader, c.margins);
    }
    // The cache and the application pointer refer to the local app, so both are cleared before it
    // is destroyed.
    VYRClearServiceCache();
    KWSetApplication(nullptr);
}
