#pragma once

// The region screen's top layer of translucent sprites drifting across the region picture.

#include "region/screen/VYRRegionPanning.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <functional>
#include <vector>

class cIKWGDriver;
struct cVYRTexture;

constexpr Uint32 kVYRWinRegionDriftID = 0x6a0af41d;
// However large the region, no more sprites than this are kept.
constexpr Uint32 kVYRDriftMaxSprites = 4096;
// The sprites' four pictures, by texture id of the default texture group.
constexpr Uint32 kVYRDriftFirstTexture = 0x4a624656;
constexpr Uint32 kVYRDriftTextureCount = 4;
constexpr Float32 kVYRDriftSpriteSide = 128.0f;
// The chance, each frame, that one more sprite enters at the left.
constexpr double kVYRDriftNewSpriteChance = 0.003;
// Position, colour and texture coordinates: the driver's format 10.
constexpr Sint32 kVYRDriftVertexFormat = 10;

struct sVYRDriftSprite
{
    Float32 x = 0.0f;
    Float32 y = 0.0f;
    Float32 vx = 0.0f;
    Float32 vy = 0.0f;
    Sint32 texture = 0;
    Uint8 alpha = 0;
};

class cVYRWinRegionDrift final : public KWWin
{
public:
    cVYRWinRegionDrift(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool Init() override;
    // Draws and moves the sprites once their pictures exist.
    bool OnDraw() override;

    void SetDriftDirection(Float32 x, Float32 y) { mDirection.Set(x, y); }
    void SetAlphaRange(Uint8 low, Uint8 high);
    // Stores the area and seeds it afresh, about one sprite per 16384 square pixels.
    void SetSpriteArea(Float32 left, Float32 top, Float32 right, Float32 bottom);
    void SetOffset(Sint32 x, Sint32 y);

    const cVYRDriftDirection& GetDriftDirection() const { return mDirection; }
    const std::vector<sVYRDriftSprite>& GetSprites() const { return mSprites; }
    // Without all four pictures nothing is drawn and no sprite moves.
    bool AllTexturesPresent() const;
    // Milliseconds of the frame clock; the tick count unless a test gives one.
    void SetClock(std::function<Uint32()> clock) { mClock = std::move(clock); }
    Sint32 GetOffsetX() const { return mOffset[0]; }
    Sint32 GetOffsetY() const { return mOffset[1]; }
    // Null for a picture the texture manager does not have.
    cVYRTexture* GetTexture(Uint32 index) const
    {
        return index < kVYRDriftTextureCount ? mTextures[index].get() : nullptr;
    }

private:
    struct sQuadVertex
    {
        Float32 x, y, z;
        Uint32 colour;
        Float32 u, v;
    };
    static_assert(sizeof(sQuadVertex) == 24);

    sVYRDriftSprite _MakeSprite();
    Uint32 _Now() const;
    void _BeginQuads(cIKWGDriver* driver);
    void _DrawQuad(cIKWGDriver* driver, const sVYRDriftSprite& sprite, Float32 originX,
                   Float32 originY);
    void _EndQuads(cIKWGDriver* driver);

    cPXRandom mRandom{0xFFFFFFFFu};
    cVYRDriftDirection mDirection;
    Uint8 mAlpha[2] = {0x20, 0x40};
    Float32 mArea[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Sint32 mOffset[2] = {0, 0};
    std::vector<sVYRDriftSprite> mSprites;
    cKWRefPtr<cVYRTexture> mTextures[kVYRDriftTextureCount];
    std::function<Uint32()> mClock;
    bool mbTimerRunning = false;
    Uint32 mLastFrameMs = 0;
    // The texture last bound while drawing, so that a run of one picture binds it once.
    Uint32 mBoundTexture = 0;
    bool mbTextureBound = false;
    sQuadVertex mQuad[4] = {};
};
