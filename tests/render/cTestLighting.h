/*
 * Answers every lighting call with a fixed value and keeps no state, so code that needs a lighting
 * manager can run in a test without real lighting. Nothing set through it has an effect: the hour
 * stays at 12 and overrides are dropped.
 */
#pragma once

// A lighting whose every operation gives the neutral answer (white light, nothing written):
// stand-ins of the tests override what they need.

#include "render/cIVYRLightingManager.h"

class cTestLighting : public cIVYRLightingManager
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // References are not counted and Release never deletes. The object lives as long as the test
    // that declares it, and must outlast whatever holds a pointer to it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Float32 GetHour() const override { return 12.0f; }
    // Returns false and keeps nothing, so GetHour gives 12 afterwards too.
    bool SetHour(Float32) override { return false; }
    void SetLightOverride(const Float32 (&)[3], Float32) override {}
    void ClearLightOverride() override {}
    bool IsNight() const override { return false; }
    void GetLightColour(Float32 (&rgb)[3]) const override { rgb[0] = rgb[1] = rgb[2] = 1.0f; }
    bool GetOccupantLightColour(cIKWUnknown*, Float32 (&)[3]) override { return false; }
    void GetTerrainPointColour(const Float32 (&)[3], Uint8 (&)[3]) const override {}
    void GetSunDirection(Float32 (&)[3]) const override {}
    void GetProjectedTextureScale(Float32&, Float32&, Float32 (&)[3]) const override {}
    Float32 GetShadowFactor(const Float32 (&)[2]) const override { return 1.0f; }
    void GetProjectedTextureParams(const cIKWPropertyHolder*, Uint32&, Float32&, Float32&, Float32&,
                                   Float32 (&)[2], Float32 (&)[3]) const override
    {
    }
    bool FitShadowProjection(Uint32, const Float32*, const Float32*, const cVYRModelTransform&,
                             Float32 (&)[16]) const override
    {
        return false;
    }
    // Reports success without writing the four numbers, unlike FitShadowProjection, which reports
    // failure. A caller that uses the extent sees whatever it held before.
    bool GetShadowExtent(const Float32 (&)[6], Sint32 (&)[4]) const override { return true; }
    void GetShadedColourBytes(Uint8 (&)[3], const Float32 (&)[3],
                              const Float32 (&)[3]) const override
    {
    }
    void GetColourBytes(Uint8 (&)[3], const Float32 (&)[3]) const override {}
    void GetFlatColourBytes(Uint8 (&)[3]) const override {}
    void GetShadedColour(Float32 (&)[3], const Float32 (&)[3], const Float32 (&)[3]) const override
    {
    }
    void ShadeNormal(Float32 (&)[3], const Float32 (&)[3]) const override {}
    void GetFlatColour(Float32 (&)[3]) const override {}
    void GetHazedColourBytes(Uint8 (&)[3], const Float32 (&)[3],
                             const Float32 (&)[3]) const override
    {
    }
    void GetSecondaryColourBytes(Uint8 (&)[3], const Float32 (&)[3],
                                 const Float32 (&)[3]) const override
    {
    }
    void ShadeModelVertices(Uint32, const Float32*, Uint32, Uint8*, Uint32,
                            const Float32 (&)[9]) const override
    {
    }
    void ShadeTerrainVertices(Sint32, Sint32, Uint32, const Float32*, Uint32, Uint8*,
                              Uint32) const override
    {
    }
};
