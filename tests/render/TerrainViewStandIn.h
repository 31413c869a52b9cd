/*
 * Lets a test answer terrain picks by plain arithmetic and read back what was asked. Pick appends
 * to rays and options together, so one index in both belongs to one call, and height can be
 * changed between calls. The drawing, colour and decal calls keep no state and report false or
 * null where they have a result. The layered view differs only in handing out the decal lists a
 * test has put into layers.
 */
#pragma once

// A terrain view that does nothing and whose ray test hits a level plane at a set height over
// the city, keeping each ray it was given.

#include "render/decals/cVYRDecalShadowList.h"
#include "terrain/cITRNTerrainView.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <vector>

class cPlaneTerrainView : public cKWRefCountOf<cITRNTerrainView>
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // One interface is known; for another id, out is left untouched. A successful call adds a
        // reference that the caller has to release.
        if (iid != kTRNTerrainViewIID)
            return false;
        *out = static_cast<cITRNTerrainView*>(this);
        AddRef();
        return true;
    }
    bool Pick(const Float32 (&origin)[3], const Float32 (&direction)[3], Uint32,
              Float32 (&outHit)[3], bool includeWater) override
    {
        // Kept before the tests below, so rays that miss are recorded too.
        rays.push_back({origin[0], origin[1], origin[2], direction[0], direction[1], direction[2]});
        options.push_back(includeWater);
        // A level ray never meets a level plane, and the division below would be by zero. outHit
        // is not written in this case.
        if (direction[1] == 0.0f)
            return false;
        // From y = 100 with direction y = -2 and height 0, t is 50, so a direction x of 1 moves
        // the hit 50 across. The direction need not have unit length.
        const Float32 t = (height - origin[1]) / direction[1];
        outHit[0] = origin[0] + direction[0] * t;
        outHit[1] = height;
        outHit[2] = origin[2] + direction[2] * t;
        // The city's edges at 0 and 4096 count as hits. Outside them outHit is already filled,
        // though the result is false.
        return outHit[0] >= 0.0f && outHit[2] >= 0.0f && outHit[0] <= 4096.0f &&
               outHit[2] <= 4096.0f;
    }
    bool SetCellDecalColour(const KWPoint&, const cKWPersistResourceKey&, Uint8, bool, Uint32,
                            Uint32, bool) override
    {
        return false;
    }
    bool SetCellDecal(const KWPoint&, const cKWPersistResourceKey&, Uint8, bool, Uint32, Uint8,
                      bool) override
    {
        return false;
    }
    bool SetCellColour(const KWPoint&, Uint32, bool) override { return false; }
    bool SetRectColour(const KWRect&, Uint32, bool) override { return false; }
    bool SetCellsColour(const std::vector<KWPoint>&, Uint32, bool) override { return false; }
    void RefreshOverlayStates() override {}
    bool SetPickHighlight(bool) override { return false; }
    bool IsWaterImageShading() const override { return false; }
    void SetWaterImageShading(bool) override {}
    void InvalidateLighting(const KWRect*) override {}
    void DrawCell(cVYRDrawContext&, Uint32, Uint32) override {}
    void DrawCellWithCorners(cVYRDrawContext&, Uint32, Uint32, const Float32 (&)[8], Float32,
                             bool) override
    {
    }
    void LevelCell(Sint32, Sint32, Float32) override {}
    void UnlevelCell(Sint32, Sint32) override {}
    cIKWUnknown* GetDecalList(Uint32) const override { return nullptr; }
    bool RunCommand(std::vector<cPXString>&) override { return false; }
    bool IsGridDisplayed() const override { return false; }
    void SetGridDisplayed(bool) override {}

    Float32 height = 0.0f;
    std::vector<std::array<Float32, 6>> rays;
    std::vector<bool> options;
};

// The terrain view whose decal layers are real decal lists, which the test makes and initialises.
class cLayeredTerrainView : public cPlaneTerrainView
{
public:
    cIKWUnknown* GetDecalList(Uint32 index) const override
    {
        // An index past the last layer gives null, and so does a layer the test has not set. No
        // reference is added; the layers array keeps the list alive.
        return index < 4 ? static_cast<cIVYRDecalShadowList*>(layers[index].get()) : nullptr;
    }
    cKWRefPtr<cVYRDecalShadowList> layers[4];
};
