#include "effects/VYREffectCellRect.h"
#include "effects/cVYRDecalEffect.h"
#include "render/VYRCurrentView.h"
#include "render/overlays/cVYRCellOverlay.h"
#include "script/cParseError.h"
#include "tests/render/RenderTestSupport.h"
#include "util/KWRect.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace
{

cKWTokenList Tokens(std::initializer_list<const char*> words)
{
    cKWTokenList tokens;
    for (const char* word : words)
        tokens.emplace_back(word);
    return tokens;
}

} // namespace

// The block's colour switch takes three channels and an optional alpha, each 0 to 255; without
// it the marked ground keeps its yellow.
TEST(DecalEffect, TheColourSwitchGivesTheChannelsAndTheAlpha)
{
    const struct
    {
        std::initializer_list<const char*> words;
        Uint32 colour;
    } cases[] = {
        {{"decalEffect"}, 0x80ffd820u},
        {{"decalEffect", "-color", "10", "20", "30"}, 0x800a141eu},
        {{"decalEffect", "-color", "10", "20", "30", "255"}, 0xff0a141eu},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRDecalEffectDescription> description(new cVYRDecalEffectDescription());
        cKWTokenList tokens = Tokens(c.words);
        description->ParseSwitches(tokens);
        EXPECT_EQ(description->colour, c.colour) << tokens.size();
    }
    cKWRefPtr<cVYRDecalEffectDescription> description(new cVYRDecalEffectDescription());
    cKWTokenList bad = Tokens({"decalEffect", "-color", "10", "300", "30"});
    EXPECT_THROW(description->ParseSwitches(bad), cParseError);
}

// A playing decal washes the cells of its rectangle, a ribbon a cell wide for each row from
// the first cell's edge to the last one's, hooked into the renderer until it stops; without a
// rectangle, or with one of no cells, it draws nothing, and a new rectangle moves it.
TEST(DecalEffect, ItWashesEachRowOfItsCellsWhileItPlays)
{
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    cKWRefPtr<cVYRDecalEffectDescription> description(new cVYRDecalEffectDescription());
    cKWRefPtr<cIVYREffectInstance> effect;
    effect.Attach(description->CreateInstance());
    auto* decal = static_cast<cVYRDecalEffectInstance*>(effect.get());
    effect->Start(0);
    EXPECT_TRUE(effect->IsActive());
    EXPECT_TRUE(scene.hooks.empty()) << "no cells yet";
    // The cells 2..4 and 3..4, their far edges outside, as a tutorial's task gives them.
    ASSERT_TRUE(VYRSetEffectCellRect(effect.get(), KWRect{2, 3, 5, 5}));
    ASSERT_EQ(scene.hooks.size(), 1u);
    const cVYRCellOverlay* overlay = decal->GetOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(scene.hooks[0].hook, overlay);
    EXPECT_EQ(overlay->GetWidth(), 8.0f) << "half a cell";
    ASSERT_EQ(overlay->GetPaths().size(), 2u);
    std::set<Float32> rows;
    for (const cVYRCellOverlay::sPath& path : overlay->GetPaths())
    {
        EXPECT_EQ(path.colour, description->colour);
        ASSERT_EQ(path.points.size(), 4u);
        EXPECT_EQ(path.points.front().x, 32.0f);
        EXPECT_EQ(path.points.back().x, 80.0f);
        EXPECT_EQ(path.points.front().z, path.points.back().z);
        rows.insert(path.points.front().z);
    }
    EXPECT_EQ(rows, (std::set<Float32>{3.5f * 16.0f, 4.5f * 16.0f})) << "the middles of the rows";
    // Another rectangle takes its place.
    ASSERT_TRUE(VYRSetEffectCellRect(effect.get(), KWRect{0, 0, 1, 1}));
    ASSERT_EQ(scene.hooks.size(), 1u);
    EXPECT_EQ(decal->GetOverlay()->GetPaths().size(), 1u);
    effect->Stop(0);
    EXPECT_FALSE(effect->IsActive());
    EXPECT_TRUE(scene.hooks.empty());
    EXPECT_EQ(decal->GetOverlay(), nullptr);
    // Cells that are none, or corners that are no numbers, draw nothing.
    effect->Start(0);
    EXPECT_EQ(scene.hooks.size(), 1u) << "it plays its last rectangle again";
    ASSERT_TRUE(VYRSetEffectCellRect(effect.get(), KWRect{4, 4, 4, 6}));
    EXPECT_TRUE(scene.hooks.empty());
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    Uint32 words[4];
    const Float32 corners[4] = {nan, 0.0f, 2.0f, 2.0f};
    std::memcpy(words, corners, sizeof words);
    EXPECT_FALSE(effect->SetParameter(kVYREffectParameterCellRect, words, 4));
    EXPECT_FALSE(effect->SetParameter(kVYREffectParameterCellRect + 1, words, 4));
    effect->Stop(0);
    effect.Reset();
    VYRSetCurrent3DRender(nullptr);
}
