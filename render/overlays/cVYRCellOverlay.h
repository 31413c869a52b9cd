#pragma once

#include "render/cIVYRRenderLayer.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/view/VYRViewTypes.h"
#include "util/cKWRefCount.h"

#include <deque>
#include <list>
#include <vector>

struct cVYRTexture;

// Paths drawn as flat ribbons of constant width, optionally textured and with arrow heads at
// either end, in key order: the query tool's routes and the network code's lines over the
// ground.
class cVYRCellOverlay final : public cKWRefCountOf<cIVYRRenderLayer>
{
public:
    // Flags of a path.
    static constexpr Uint32 kArrowAtFirst = 1;
    static constexpr Uint32 kArrowAtLast = 2;

    struct sPath
    {
        Uint32 colour = 0;
        Uint32 flags = 0;
        Float32 key = 0.0f;
        std::deque<Vec3> points;
        cVYRTexture* texture = nullptr;
        Float32 textureLength = 0.0f;
    };
    // 24 bytes: position, colour 0xAARRGGBB, texture coordinates.
    struct sRibbonVertex
    {
        Float32 x, y, z;
        Uint32 colour;
        Float32 u, v;
    };

    cVYRCellOverlay() { mbHeap = true; }
    ~cVYRCellOverlay() override { Clear(); }

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Draw(cVYRDrawContext& context) override;
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }

    // After every path of a smaller key; the new path becomes the current one.
    void BeginPath(Uint32 colour, Float32 key, Uint32 flags);
    // Points within 1e-5 (squared, in x and z) of the last one are dropped.
    void AddPoint(const Vec3& p);
    // The texture of that resource instance for the current path; u runs length / (2 width)
    // per world unit.
    void SetTexture(Uint32 textureId, Float32 length);
    void Clear();
    bool EnsureBuilt();

    // Half the ribbon's width.
    void SetWidth(Float32 halfWidth) { mWidth = halfWidth; }
    Float32 GetWidth() const { return mWidth; }
    const std::list<sPath>& GetPaths() const { return mPaths; }

private:
    void _DrawPath(cVYRDrawContext& context, const sPath& path);
    bool _DrawArrow(cVYRDrawContext& context, const sPath& path, Vec3& end, const Vec3& toward);

    bool mbBuilt = false;
    Float32 mWidth = 2.0f;
    std::list<sPath> mPaths;
    sPath* mpCurrent = nullptr;
    cVYRDrawStateBits mUntextured{0, 0};
    cVYRDrawStateBits mTextured{0, 0};
    // Kept between draws so that drawing allocates only as paths grow.
    std::vector<Vec3> mScratchPoints;
    std::vector<sRibbonVertex> mStrip;
};
