/*
 * Checks how the text texture cache sizes, shares, evicts and redraws its textures, using a font
 * that counts its draws so that a reuse can be told from a redraw. The fixture puts a texture
 * manager, a font builder and a small cache into the framework and takes them out in reverse
 * order. Shared items are held as raw pointers, with one Release owed for each pointer handed out.
 * Cached items are drawn at their first GetTexture and counted against a budget, which OnIdle
 * enforces.
 */
#include "tests/render/TextureTestSupport.h"

#include "framework/KWSystemServices.h"
#include "framework/cKWMessage.h"
#include "render/text/cVYRTextTextureCache.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

// A font whose every text measures the size the test gives and draws as a box of it.
class cSizedFont : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refCount; }
    // Deletes the font at the last release, so it has to live on the heap with a reference held.
    // The fixture's font pointer and the builder's map each hold one.
    Uint32 Release() override
    {
        if (--refCount > 0)
            return refCount;
        delete this;
        return 0;
    }
    Uint32 GetRenderMode() override { return 1; }
    void SetRenderMode(Uint32) override {}
    Uint32 GetTextWidth(const void* text, Uint32 length) override
    {
        // Exactly length bytes are kept, which shows how the cache cuts a text into characters.
        // The text need not end in a zero.
        measured.emplace_back(static_cast<const char*>(text), length);
        // The length plays no part: the test sets the size, and with it the side of the texture,
        // whatever the text is.
        return width;
    }
    Uint32 GetCellHeight(Uint32, Uint32) override { return height; }
    bool DrawText(cIKWBitmap* surface, Sint32 x, Sint32 y, const void*, Uint32, Uint32 color,
                  Uint32, const KWRect*, KWPoint*) override
    {
        ++draws;
        const KWRect box{x, y, x + static_cast<Sint32>(width), y + static_cast<Sint32>(height)};
        return surface->FillRect(color, &box, nullptr);
    }

    // Starts at 0, so the first smart pointer to take the font brings it to 1.
    Uint32 refCount = 0;
    Uint32 width = 6;
    Uint32 height = 10;
    int draws = 0;
    std::vector<std::string> measured;
};

// A window builder whose fonts are the ones the test puts under their ids.
class cFontsByIdBuilder : public cWinBuilderServiceStandIn
{
public:
    // An id without a font gives null, which the tests use to ask for missing fonts. The pointer
    // carries no added reference.
    cIKWFont* GetFontStyle(Uint32 id) override
    {
        const auto found = fonts.find(id);
        return found == fonts.end() ? nullptr : found->second.get();
    }
    std::map<Uint32, cKWRefPtr<cSizedFont>> fonts;
};

constexpr Uint32 kFont = 0x68963c4c;

class TextTextureCache : public TextureManagerFixture
{
protected:
    void SetUp() override
    {
        TextureManagerFixture::SetUp();
        ASSERT_TRUE(frameWork.AddSystemService(manager));
        builder = new cFontsByIdBuilder;
        builder->fonts[kFont] = font;
        ASSERT_TRUE(frameWork.AddSystemService(builder));
        // The argument is in kilobytes while GetBudget answers in bytes: 2 here reads back as
        // 2048.
        cache = new cVYRTextTextureCache(2);
        ASSERT_TRUE(cache->Init());
    }
    void TearDown() override
    {
        cache->Shutdown();
        // SetUp adds the builder and the manager itself, but not the cache, which is a service
        // once Init has run. It is taken off both the idle and the system services before the
        // fixture drops its pointer.
        frameWork.RemoveIdleService(cache);
        frameWork.RemoveSystemService(cache);
        cache.Reset();
        frameWork.RemoveSystemService(builder);
        frameWork.RemoveSystemService(manager);
        TextureManagerFixture::TearDown();
    }
    void Restore()
    {
        // Plays the message sent when textures have been lost. The tests look at the outcome
        // straight after this call, so the cache has to handle the message within Send.
        cKWRefPtr<cKWMessage> restore(new cKWMessage);
        restore->SetType(kPGLMessage_RestoreTextures);
        services.messages->Send(restore);
    }
    cKWRefPtr<cVYRCachedTextItem> Cached(const std::string& text)
    {
        cVYRCachedTextItem* made = nullptr;
        EXPECT_TRUE(cache->CreateCachedItem(kFont, text, &made));
        cKWRefPtr<cVYRCachedTextItem> held;
        // CreateCachedItem hands over a reference, and Attach takes it without adding another.
        // Assigning the pointer instead would leave one reference too many.
        held.Attach(made);
        return held;
    }

    cKWRefPtr<cSizedFont> font{new cSizedFont};
    cKWRefPtr<cFontsByIdBuilder> builder;
    cKWRefPtr<cVYRTextTextureCache> cache;
};

} // namespace

TEST_F(TextTextureCache, IsAServiceOfTheFrameworkUnderItsOwnInterfaceOnly)
{
    cKWRefPtr<cIVYRTextTextureCache> found;
    ASSERT_TRUE(KWGetSystemService(kVYRTextTextureCacheServiceID, kVYRTextTextureCacheIID, found));
    EXPECT_EQ(found.get(), static_cast<cIVYRTextTextureCache*>(cache.get()));
    void* other = nullptr;
    EXPECT_FALSE(cache->QueryInterface(kKWSystemServiceIID, &other));
    EXPECT_EQ(cache->GetBudget(), 2048) << "the configured kilobytes";
    EXPECT_TRUE(cache->Init()) << "a second start does nothing";
    // A cache made without an argument has a budget of 1 MiB.
    EXPECT_EQ(cKWRefPtr<cVYRTextTextureCache>(new cVYRTextTextureCache)->GetBudget(), 0x100000);
}

TEST(TextTextureSides, APowerOfTwoHoldsTheTextAndItsBorder)
{
    // The side is the smallest power of two that holds the text plus 2: 14 + 2 fits 16 exactly, 15
    // + 2 = 17 needs 32, and an empty text still gets 2.
    const Uint32 cases[][2] = {{14, 16}, {30, 32}, {15, 32}, {31, 64}, {0, 2}, {62, 64}, {63, 128}};
    for (const auto& [text, side] : cases)
        EXPECT_EQ(VYRTextTextureSide(text), side) << text;
}

TEST_F(TextTextureCache, SharedTexturesAreMadeOncePerTextAndFont)
{
    font->width = 14;
    font->height = 30;
    cVYRSharedTextTexture* first = nullptr;
    ASSERT_TRUE(cache->GetNamedTexture({"Main", kFont}, &first));
    ASSERT_NE(first->GetTexture(), nullptr);
    EXPECT_EQ(first->GetTextureWidth(), 16);
    EXPECT_EQ(first->GetTextureHeight(), 32);
    EXPECT_EQ(first->GetTextWidth(), 14);
    EXPECT_EQ(first->GetTextHeight(), 30);
    // The rectangle is left, top, right, bottom as fractions of the texture. Across, it runs from
    // texel 2 to texel 16, the 14 of the text; down, the test fixes only its height of 30 texels
    // out of 32.
    const Float32* rect = first->GetTextureRect();
    EXPECT_FLOAT_EQ(rect[0], 2.0f / 16);
    EXPECT_FLOAT_EQ(rect[2], 16.0f / 16);
    EXPECT_LT(rect[1], rect[3]);
    EXPECT_FLOAT_EQ(rect[3] - rect[1], 30.0f / 32);
    const size_t made = driver->created.size();

    cVYRSharedTextTexture* again = nullptr;
    // The same item comes back with a reference of its own, so first and again each owe a Release
    // although they are equal.
    ASSERT_TRUE(cache->GetNamedTexture({"Main", kFont}, &again));
    EXPECT_EQ(again, first);
    EXPECT_EQ(driver->created.size(), made) << "the second request draws nothing";

    // Another font or another case is another texture; a font the builder lacks is none.
    builder->fonts[7] = new cSizedFont;
    cVYRSharedTextTexture* otherFont = nullptr;
    cVYRSharedTextTexture* otherCase = nullptr;
    ASSERT_TRUE(cache->GetNamedTexture({"Main", 7}, &otherFont));
    ASSERT_TRUE(cache->GetNamedTexture({"main", kFont}, &otherCase));
    EXPECT_NE(otherFont, first);
    EXPECT_NE(otherCase, first);
    cVYRSharedTextTexture* none = nullptr;
    EXPECT_FALSE(cache->GetNamedTexture({"Main", 8}, &none));
    EXPECT_EQ(none, nullptr);
    // "Main" in two fonts and "main" in one; the failed request has left no entry behind.
    EXPECT_EQ(cache->GetSharedCount(), 3u);

    // The map's own hold does not keep a texture nobody else holds.
    again->Release();
    // first still holds the item that again has let go. Only its own release, next, takes the
    // entry out of the map.
    EXPECT_EQ(cache->GetSharedCount(), 3u);
    first->Release();
    EXPECT_EQ(cache->GetSharedCount(), 2u);
    otherFont->Release();
    otherCase->Release();
    EXPECT_EQ(cache->GetSharedCount(), 0u);
    const int draws = font->draws;
    cVYRSharedTextTexture* fresh = nullptr;
    ASSERT_TRUE(cache->GetNamedTexture({"Main", kFont}, &fresh));
    EXPECT_EQ(font->draws, draws + 1) << "a forgotten text is drawn anew";
    fresh->Release();
}

TEST_F(TextTextureCache, EachCharacterOfATextIsOneSharedTexture)
{
    std::vector<cVYRSharedTextTexture*> items;
    // The literal is split because a hex escape takes in every hex digit after it: an "a" directly
    // behind \xa9 would become part of the escape. The text is three characters in four bytes.
    cache->GetNamedTextures({"", kFont}, "a\xc3\xa9" "a", items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], items[2]) << "a repeated character is the same item";
    EXPECT_NE(items[0], items[1]);
    EXPECT_EQ(cache->GetSharedCount(), 2u);
    EXPECT_EQ(font->measured, (std::vector<std::string>{"a", "\xc3\xa9"}))
        << "a two-byte character is measured whole, a repeated one once";
    // Each place in the vector owns a reference, so the repeated "a" is released twice.
    for (cVYRSharedTextTexture* item : items)
        item->Release();
    EXPECT_EQ(cache->GetSharedCount(), 0u);

    // Without the font no character can be had; the vector is emptied first.
    items.assign(1, nullptr);
    cache->GetNamedTextures({"", 99}, "abc", items);
    EXPECT_TRUE(items.empty());
}

TEST_F(TextTextureCache, CachedTexturesAreMadeOnFirstUseAndCounted)
{
    font->width = 14;
    font->height = 30;
    const auto item = Cached("Route 66");
    // The sizes come from measuring alone: 14 + 2 and 30 + 2, each already a power of two.
    EXPECT_EQ(item->GetTextureWidth(), 16);
    EXPECT_EQ(item->GetTextureHeight(), 32);
    EXPECT_EQ(cache->GetEntryCount(), 0u) << "nothing is drawn before the first use";
    const int draws = font->draws;
    cVYRTexture* texture = item->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(item->GetTexture(), texture);
    EXPECT_EQ(font->draws, draws + 1);
    // Four bytes a texel make 2048, which is just the fixture's budget.
    EXPECT_EQ(cache->GetUsed(), 16 * 32 * 4);
    EXPECT_EQ(cache->GetEntryCount(), 1u);

    // An item without a font still has a size; a texture that cannot be made leaves no entry.
    cVYRCachedTextItem* fontless = nullptr;
    ASSERT_TRUE(cache->CreateCachedItem(99, "x", &fontless));
    // Without a font the text measures 0, and the smallest side is 2.
    EXPECT_EQ(fontless->GetTextureWidth(), 2);
    // From here no bitmap can be made to draw into, so the item itself is still created but its
    // GetTexture gives null.
    system->makesBitmaps = false;
    EXPECT_EQ(Cached("other")->GetTexture(), nullptr);
    EXPECT_EQ(cache->GetEntryCount(), 1u);
    fontless->Release();
}

TEST_F(TextTextureCache, EvictionGivesRecentlyUsedTexturesASecondChance)
{
    // 16 x 16 textures of 1 KiB each under a budget of 2 KiB.
    font->width = 10;
    // 10 + 2 = 12 rounds up to a side of 16, and 16 * 16 * 4 is 1024 bytes.
    font->height = 10;
    std::vector<cKWRefPtr<cVYRCachedTextItem>> items;
    for (const char* text : {"a", "b", "c"})
    {
        items.push_back(Cached(text));
        ASSERT_NE(items.back()->GetTexture(), nullptr);
    }
    EXPECT_EQ(cache->GetUsed(), 3072);

    cache->OnIdle(50);
    EXPECT_EQ(cache->GetEntryCount(), 3u) << "checked at most once per 50";
    // The first value more than 50 past the start, so a pass runs. It takes the used mark from all
    // three and evicts none.
    cache->OnIdle(51);
    EXPECT_EQ(cache->GetEntryCount(), 3u) << "all were used since: each gets a second chance";
    // Marks "c" as used again, while "a" and "b" stay unmarked for the next pass.
    items[2]->GetTexture();
    cache->OnIdle(102);
    // Used 3072 > 1.1 x budget: the target is 3072 - 204.8, so one unused entry goes.
    EXPECT_EQ(cache->GetEntryCount(), 2u);
    // Dropping "a" brings 3072 down to 2048, under the target of 2867.2, so the pass stops there
    // and "b" stays although it is unmarked too.
    EXPECT_EQ(cache->GetUsed(), 2048);
    const int draws = font->draws;
    items[0]->GetTexture();
    EXPECT_EQ(font->draws, draws + 1) << "the oldest went and is drawn again";

    // A smaller value starts the count again.
    cache->OnIdle(10);
    // 60 is only 50 past the restarted count, so no pass is due. One would show: "b" is still
    // unmarked and the cache is over its budget again.
    cache->OnIdle(60);
    EXPECT_EQ(cache->GetEntryCount(), 3u);
}

TEST_F(TextTextureCache, EvictionTargetFollowsHowFarTheBudgetIsExceeded)
{
    // Textures of 1 KiB. Far over budget (more than a tenth) the pass stops a tenth of the budget
    // below what is used; a little over, at the budget; exactly on budget nothing goes.
    struct sCase
    {
        Uint32 kilobytes;
        int textures;
        Uint32 left;
    };
    // With 2 KiB and 4 textures, 4096 is over 2252.8, so the target is 4096 - 204.8 = 3891.2 and
    // one eviction reaches it, leaving 3. With 20 KiB and 21 textures, 21504 is under 22528, so
    // the target is the budget of 20480 and 20 are left.
    const sCase cases[] = {{2, 3, 2}, {2, 4, 3}, {3, 4, 3}, {20, 21, 20}, {4, 4, 4}, {1000, 1, 1}};
    font->width = 10;
    font->height = 10;
    // Each case starts a cache of its own in the fixture's place.
    cache->Shutdown();
    // TearDown makes the same calls on this cache once more, so shutting it down and removing it
    // must both bear being repeated.
    frameWork.RemoveIdleService(cache);
    frameWork.RemoveSystemService(cache);
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.kilobytes);
        cKWRefPtr<cVYRTextTextureCache> own(new cVYRTextTextureCache(c.kilobytes));
        ASSERT_TRUE(own->Init());
        std::vector<cVYRCachedTextItem*> items;
        for (int i = 0; i < c.textures; ++i)
        {
            cVYRCachedTextItem* item = nullptr;
            ASSERT_TRUE(own->CreateCachedItem(kFont, std::to_string(i), &item));
            ASSERT_NE(item->GetTexture(), nullptr);
            items.push_back(item);
        }
        // Two passes: the first takes every entry's used mark.
        own->OnIdle(100);
        // Both values lie more than 50 past the one before, so each call runs a pass. After the
        // first alone, every entry would still be there.
        own->OnIdle(200);
        EXPECT_EQ(own->GetEntryCount(), c.left);
        for (cVYRCachedTextItem* item : items)
            item->Release();
        own->Shutdown();
        frameWork.RemoveIdleService(own);
        frameWork.RemoveSystemService(own);
    }
}

TEST_F(TextTextureCache, ALostDeviceDropsCachedTexturesAndRedrawsSharedOnes)
{
    const auto item = Cached("cached");
    ASSERT_NE(item->GetTexture(), nullptr);
    cVYRSharedTextTexture* shared = nullptr;
    ASSERT_TRUE(cache->GetNamedTexture({"shared", kFont}, &shared));
    const size_t uploads = driver->uploads.size();
    const Uint32 width = shared->GetTextureWidth();
    // Width and rectangle are noted because holders may have placed the text by them: the redraw
    // has to keep the same layout.
    const Float32 left = shared->GetTextureRect()[0];
    const int draws = font->draws;

    Restore();
    EXPECT_EQ(cache->GetEntryCount(), 0u);
    EXPECT_EQ(cache->GetUsed(), 0);
    ASSERT_NE(shared->GetTexture(), nullptr);
    EXPECT_EQ(driver->uploads.size(), uploads + 1) << "the shared text has a fresh texture";
    EXPECT_EQ(font->draws, draws + 1) << "only the shared text is drawn again";
    EXPECT_EQ(shared->GetTextureWidth(), width);
    EXPECT_EQ(shared->GetTextureRect()[0], left);
    // The item outlives the loss of its entry. It makes the texture again when asked, and the
    // entry is counted once more.
    EXPECT_NE(item->GetTexture(), nullptr) << "a cached text is made again at its next use";
    EXPECT_EQ(cache->GetEntryCount(), 1u);

    // Without a running driver the shared textures wait.
    graphics->current = nullptr;
    // With no driver, a restore still drops the cached entries but draws nothing.
    const int driverless = font->draws;
    Restore();
    EXPECT_EQ(font->draws, driverless);
    EXPECT_EQ(cache->GetEntryCount(), 0u);
    // The driver is put back before the rest of the test, which makes textures again.
    graphics->current = driver;
    shared->Release();

    // Stopped, the cache no longer listens and its shared items stand alone.
    ASSERT_TRUE(cache->GetNamedTexture({"held", kFont}, &shared));
    cache->Shutdown();
    // Shutdown empties the map without destroying items that are still held: the texture stays
    // usable, and the caller's Release is still owed afterwards.
    EXPECT_EQ(cache->GetSharedCount(), 0u);
    const int stopped = font->draws;
    Restore();
    EXPECT_EQ(font->draws, stopped);
    EXPECT_NE(shared->GetTexture(), nullptr);
    shared->Release();
}
