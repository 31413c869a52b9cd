/*
 * Draws a layer of translucent sprites that drift over an area and are dropped once they pass its
 * right edge. Init fetches the four pictures and seeds the area; each SetSpriteArea call throws
 * the sprites away and seeds again. OnDraw now and then adds a newcomer, draws each sprite where
 * it stands, then moves it by the time since the last frame. Sprite positions are kept in area
 * coordinates; the window's origin and the offset are applied only while drawing.
 */
#include "region/screen/cVYRWinRegionDrift.h"

#include "framework/KWSystemServices.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "render/cIVYRTextureManager.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXClock.h"

#include <algorithm>

cVYRWinRegionDrift::cVYRWinRegionDrift(cIKWWinMgr* manager, cKWKeyboardState* context)
    : KWWin(manager, context)
{
    // The sprites go straight to the screen every frame, over what lies below; clicks pass.
    SetFlag(kKWWinFlagPixelBuffer, false);
    SetFlag(kKWWinFlagIgnoreMouse, true);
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
            // Clearing first leaves a picture that cannot be fetched as null, which
            // AllTexturesPresent reports and OnDraw takes as a reason to draw nothing.
            mTextures[i].Reset();
            cVYRTexture* texture = nullptr;
            if (textures->GetTexture(kVYRDriftFirstTexture + i, &texture) && texture)
                mTextures[i].Attach(texture);
        }
    if (cIKWWinMgr* manager = GetWinMgr())
        if (cIKWWin* root = manager->GetMainWindow())
            SetArea(0, 0, root->GetWidth(), root->GetHeight());
    // Follows SetArea because it reads the width and height set there; an owner can replace this
    // first area later.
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

// Makes a sprite whose right side lies exactly on the area's left edge, so that it drifts in from
// outside. The speed factor starts at 5 and grows with the draw: 0.5 gives 7.5, which then scales
// both parts of the direction.
sVYRDriftSprite cVYRWinRegionDrift::_MakeSprite()
{
    sVYRDriftSprite sprite;
    sprite.x = mArea[0] - 128.0f;
    // The height is spread over the area but moved up by one sprite side: an area from 0 to 600
    // and a draw of 0.5 give -128 + 300 = 172.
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

// The old sprites go because their positions belong to the former area. The cap is applied here
// and again in OnDraw, so the list never grows past kVYRDriftMaxSprites.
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
        // _MakeSprite puts the sprite at the entry edge; x is then replaced so that the first set
        // is already spread out. With left 0, right 1000 and a draw of 0.5, x is -128 + 436 = 308.
        sVYRDriftSprite sprite = _MakeSprite();
        sprite.x =
            (left - 128.0f) + static_cast<Float32>(mRandom.NextDouble()) * (right - left - 128.0f);
        mSprites.push_back(sprite);
    }
}

// A texture counts only with at least one driver name, because _DrawQuad reads names[0] without a
// further test.
bool cVYRWinRegionDrift::AllTexturesPresent() const
{
    for (const cKWRefPtr<cVYRTexture>& texture : mTextures)
        if (!texture || !texture->names || texture->nameCount == 0)
            return false;
    return true;
}

Uint32 cVYRWinRegionDrift::_Now() const
{
    return mClock ? mClock() : PXTickCount();
}

bool cVYRWinRegionDrift::OnDraw()
{
    if (!AllTexturesPresent())
        return true;
    const Uint32 now = _Now();
    // The first frame has no earlier time to measure from and so moves nothing. Later the unsigned
    // difference stays right when the millisecond count wraps: 5 - 0xFFFFFFFB is 10.
    Float32 seconds = 0.0f;
    if (mbTimerRunning)
        seconds = VYRDriftFrameSeconds(now - mLastFrameMs);
    mbTimerRunning = true;
    mLastFrameMs = now;
    // The chance is taken per frame, not per second: 0.003 means about one new sprite in 333
    // frames.
    if (mRandom.NextDouble() < kVYRDriftNewSpriteChance && mSprites.size() < kVYRDriftMaxSprites)
        mSprites.push_back(_MakeSprite());

    cIKWGDriver* driver = KWGetCurrentGraphicDriver();
    // Without a ready driver the sprites still move and leave; only the drawing calls are skipped.
    const bool drawing = driver && driver->IsReady();
    if (drawing)
        _BeginQuads(driver);
    const KWRect* screen = GetScreenAreaRef();
    // Subtracting the offset ties the sprites to the region picture: a sprite at 500 with an
    // offset of 300 and a window at 0 is drawn at 200.
    const Float32 originX = static_cast<Float32>(screen ? screen->left : 0) - mOffset[0];
    const Float32 originY = static_cast<Float32>(screen ? screen->top : 0) - mOffset[1];
    // kept trails i, so the remaining sprites slide down over the dropped ones in the same vector
    // and keep their order; the resize afterwards cuts off the tail.
    size_t kept = 0;
    for (size_t i = 0; i < mSprites.size(); ++i)
    {
        sVYRDriftSprite sprite = mSprites[i];
        // Past the right edge the sprite is gone for good.
        if (!(sprite.x < mArea[2]))
            continue;
        if (drawing)
            _DrawQuad(driver, sprite, originX, originY);
        sprite.x += sprite.vx * seconds;
        sprite.y += sprite.vy * seconds;
        mSprites[kept++] = sprite;
    }
    mSprites.resize(kept);
    if (drawing)
        _EndQuads(driver);
    return true;
}

// Sets the state shared by the whole batch. Depth always passes and is not written, so sprites
// cover each other in list order. The remembered texture is cleared because other drawing may have
// bound its own since the last frame.
void cVYRWinRegionDrift::_BeginQuads(cIKWGDriver* driver)
{
    if (const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost())
        host->Set2DRenderState();
    driver->ActiveTexture(0);
    driver->Enable(kKWGDriverCap_Texture);
    // The vertex colour's alpha fades the picture: white times the texel, alpha times its alpha.
    driver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Modulate);
    driver->Disable(kKWGDriverCap_AlphaTest);
    driver->Enable(kKWGDriverCap_Blend);
    driver->BlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
    driver->DepthMask(false);
    driver->DepthFunc(kKWGDriverCompare_Always);
    mBoundTexture = 0;
    mbTextureBound = false;
}

void cVYRWinRegionDrift::_DrawQuad(cIKWGDriver* driver, const sVYRDriftSprite& sprite,
                                   Float32 originX, Float32 originY)
{
    // The remainder keeps the index within the four pictures: a value of 4 would pick picture 0.
    const cVYRTexture* texture = mTextures[static_cast<Uint32>(sprite.texture) % 4].get();
    // The separate flag tells "nothing bound yet" apart from a texture whose name is 0.
    if (!mbTextureBound || mBoundTexture != texture->names[0])
    {
        mBoundTexture = texture->names[0];
        mbTextureBound = true;
        driver->BindTextureToUnit(mBoundTexture, 0);
        driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MinFilter,
                              kKWGDriverTextureValue_Linear);
        driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MagFilter,
                              kKWGDriverTextureValue_Linear);
        driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_WrapS,
                              kKWGDriverTextureValue_Clamp);
        driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_WrapT,
                              kKWGDriverTextureValue_Clamp);
    }
    const Float32 x0 = sprite.x + originX;
    const Float32 y0 = sprite.y + originY;
    const Float32 x1 = x0 + kVYRDriftSpriteSide;
    const Float32 y1 = y0 + kVYRDriftSpriteSide;
    // Alpha fills the top byte over white: 0x20 gives 0x20ffffff.
    const Uint32 colour = Uint32{sprite.alpha} << 24 | 0x00ffffffu;
    mQuad[0] = {x0, y0, 0.0f, colour, 0.0f, 0.0f};
    mQuad[1] = {x0, y1, 0.0f, colour, 0.0f, 1.0f};
    mQuad[2] = {x1, y1, 0.0f, colour, 1.0f, 1.0f};
    mQuad[3] = {x1, y0, 0.0f, colour, 1.0f, 0.0f};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static const Uint16 kIndices[6] = {0, 1, 2, 0, 2, 3};
    driver->SetVertexArray(kVYRDriftVertexFormat, 0, mQuad);
    driver->DrawElements(kKWGDriverPrimitive_Triangles, 6, kKWGDriverType_UnsignedShort, kIndices);
}

void cVYRWinRegionDrift::_EndQuads(cIKWGDriver* driver)
{
    driver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Replace);
    // The windows drawn next expect the plain 2D state.
    if (const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost())
    {
        host->Set2DRenderState();
        host->MarkScreenDirty();
    }
    else
        driver->Disable(kKWGDriverCap_Blend);
}
