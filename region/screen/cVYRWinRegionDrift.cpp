#include "region/screen/cVYRWinRegionDrift.h"

#include "framework/KWSystemServices.h"
#include "render/cIVYRTextureManager.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <algorithm>

cVYRWinRegionDrift::cVYRWinRegionDrift(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
}

bool cVYRWinRegionDrift::Init()
{
    if (IsInitialized())
        return true;
    KWWin::Init();
    SetID(kVYRWinRegionDriftID);
    cKWRefPtr<cIVYRTextureManager> textures;
    if (KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures) &&
        textures)
        for (Uint32 i = 0; i < kVYRDriftTextureCount; ++i)
        {
            mTextures[i].Reset();
            cVYRTexture* texture = nullptr;
            if (textures->GetTexture(kVYRDriftFirstTexture + i, &texture) && texture)
                mTextures[i].Attach(texture);
        }
    if (cIKWWinMgr* manager = GetWinMgr())
        if (cIKWWin* root = manager->GetMainWindow())
            SetArea(0, 0, root->GetWidth(), root->GetHeight());
    SetSpriteArea(0.0f, 0.0f, static_cast<Float32>(GetWidth()), static_cast<Float32>(GetHeight()));
    return true;
}

void cVYRWinRegionDrift::SetAlphaRange(Uint8 low, Uint8 high)
{
    mAlpha[0] = low;
    mAlpha[1] = high;
}

void cVYRWinRegionDrift::SetOffset(Sint32 x, Sint32 y)
{
    mOffset[0] = x;
    mOffset[1] = y;
}

sVYRDriftSprite cVYRWinRegionDrift::_MakeSprite()
{
    sVYRDriftSprite sprite;
    sprite.x = mArea[0] - 128.0f;
    sprite.y =
        (mArea[1] - 128.0f) + static_cast<Float32>(mRandom.NextDouble()) * (mArea[3] - mArea[1]);
    const Float32 speed = (static_cast<Float32>(mRandom.NextDouble()) + 1.0f) * 5.0f;
    sprite.vx = speed * mDirection.GetX();
    sprite.vy = speed * mDirection.GetY();
    sprite.texture = static_cast<Sint32>(mRandom.Range(Uint32{0}, Uint32{4}));
    // An empty range gives its low end.
    sprite.alpha = mAlpha[1] > mAlpha[0]
                       ? static_cast<Uint8>(mRandom.Range(Uint32{mAlpha[0]}, Uint32{mAlpha[1]}))
                       : mAlpha[0];
    return sprite;
}

void cVYRWinRegionDrift::SetSpriteArea(Float32 left, Float32 top, Float32 right, Float32 bottom)
{
    mArea[0] = left;
    mArea[1] = top;
    mArea[2] = right;
    mArea[3] = bottom;
    mSprites.clear();
    const Uint32 count =
        std::min(VYRDriftSpriteCount(static_cast<Sint32>(left), static_cast<Sint32>(top),
                                     static_cast<Sint32>(right), static_cast<Sint32>(bottom)),
                 kVYRDriftMaxSprites);
    mSprites.reserve(count);
    for (Uint32 i = 0; i < count; ++i)
    {
        sVYRDriftSprite sprite = _MakeSprite();
        sprite.x =
            (left - 128.0f) + static_cast<Float32>(mRandom.NextDouble()) * (right - left - 128.0f);
        mSprites.push_back(sprite);
    }
}

bool cVYRWinRegionDrift::OnDraw()
{
    // Waits for gfx/: with all four textures, the frame time (VYRDriftFrameSeconds) moves the
    // sprites, one new sprite comes with probability 0.003, and each sprite left of the area's
    // right edge is drawn as a 128 x 128 quad at its place less the offset; without them no
    // sprite moves.
    return true;
}
