// The drift layer's pictures, taken from the texture manager as the layer starts.

#include "framework/cKWFrameWork.h"
#include "framework/cKWSystemService.h"
#include "region/screen/cVYRWinRegionDrift.h"
#include "render/cIVYRTextureManager.h"
#include "tests/render/TextureManagerDefaults.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

// Hands out a texture of its own for each id it has, the caller's reference on it.
class cDriftTextures final : public cKWSystemService, public cTextureManagerDefaults
{
public:
    cDriftTextures() : cKWSystemService(kVYRTextureManagerServiceID, 0) {}
    ~cDriftTextures() override
    {
        for (cVYRTexture* texture : handed)
            texture->Release();
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRTextureManagerIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIVYRTextureManager*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool GetTextureByKey(const cKWPersistResourceKey*, cVYRTexture**) override { return false; }
    bool GetTexture(Uint32 id, cVYRTexture** out) override
    {
        asked.push_back(id);
        if (missing.count(id))
            return false;
        auto* texture = new cVYRTexture;
        texture->refCount = 2;
        handed.push_back(texture);
        *out = texture;
        return true;
    }
    std::vector<Uint32> asked;
    std::set<Uint32> missing;
    std::vector<cVYRTexture*> handed;
};

} // namespace

// The four pictures come by id from the texture manager, one the manager lacks stays empty,
// a second Init asks nothing more, and the layer lets go of them when it goes.
TEST(RegionDrift, InitTakesTheFourSpritePicturesOnce)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cDriftTextures> textures(new cDriftTextures());
    textures->missing.insert(kVYRDriftFirstTexture + 2);
    frameWork.AddSystemService(textures.get());
    {
        cKWRefPtr<cVYRWinRegionDrift> drift(new cVYRWinRegionDrift(nullptr, nullptr));
        ASSERT_TRUE(drift->Init());
        ASSERT_TRUE(drift->Init());
        EXPECT_EQ(textures->asked,
                  (std::vector<Uint32>{0x4a624656, 0x4a624657, 0x4a624658, 0x4a624659}));
        ASSERT_EQ(textures->handed.size(), 3u);
        EXPECT_EQ(drift->GetTexture(0), textures->handed[0]);
        EXPECT_EQ(drift->GetTexture(1), textures->handed[1]);
        EXPECT_EQ(drift->GetTexture(2), nullptr);
        EXPECT_EQ(drift->GetTexture(3), textures->handed[2]);
        EXPECT_EQ(drift->GetTexture(4), nullptr);
        drift->Shutdown();
    }
    for (const cVYRTexture* texture : textures->handed)
        EXPECT_EQ(texture->refCount, 1u) << "released with the layer";
    frameWork.RemoveSystemService(textures.get());
    KWSetFrameWork(nullptr);
}
