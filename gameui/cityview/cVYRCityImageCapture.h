#pragma once

// The running city view as the camera of a city's region-view pictures: while a save makes
// them, the view is turned to the region's angle and scale over the city's centre, eight frames
// are rendered and read back with their edge masks, and the view is put back as it was.

#include "region/VYRCityRegionImages.h"

#include <vector>

class cITRNTerrain;
class cIVYR3DRender;
class cVYRView3DWin;

// The ground of the city's two outermost rings of cells, coloured as the mask draws them, in
// batches that 16-bit indices can address.
struct sVYRCityEdgeRings
{
    struct sVertex
    {
        Float32 x, y, z;
        Uint32 colour;
    };
    struct sBatch
    {
        std::vector<sVertex> vertices;
        std::vector<Uint16> indices;
    };
    std::vector<sBatch> batches;
};

sVYRCityEdgeRings VYRBuildCityEdgeRings(const cITRNTerrain& terrain);

// Draws the mask frame over the frame just rendered: blue where the city's geometry stands,
// white on the city's outermost ring of cells and cyan on the next, black elsewhere.
void VYRDrawCityEdgeMask(cIVYR3DRender& render, const sVYRCityEdgeRings& rings);

class cVYRCityImageCapture final : public cIVYRCityImageCapture
{
public:
    explicit cVYRCityImageCapture(cVYRView3DWin& view) : mView(view) {}

    bool CaptureAndStorePictures(cIKWDBSegment* segment) override;
    bool StoreDefaultPictures(cIKWDBSegment* segment) override;
    bool IsAppForeground() override;
    Uint64 GetMilliseconds() override;
    void SleepMilliseconds(Uint32 milliseconds) override;

private:
    cVYRView3DWin& mView;
};
