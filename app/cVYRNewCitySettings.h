#pragma once

#include <memory>
#include <utility>

class cIKWPixelSurface;

// What the next new city starts from: a pending height map that it takes as its terrain, none
// for the default terrain.
class cVYRNewCitySettings
{
public:
    const std::shared_ptr<cIKWPixelSurface>& GetPendingTerrain() const { return mPendingTerrain; }
    void SetPendingTerrain(std::shared_ptr<cIKWPixelSurface> image) { mPendingTerrain = std::move(image); }
    void ClearPendingTerrain() { mPendingTerrain.reset(); }

private:
    std::shared_ptr<cIKWPixelSurface> mPendingTerrain;
};
