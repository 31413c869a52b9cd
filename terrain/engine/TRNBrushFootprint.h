#pragma once

#include "terrain/TRNGreyImage.h"
#include "util/PXTypes.h"

#include <cmath>
#include <cstddef>

// Where one operation's footprint lies: a rectangle of width by height metres around the
// centre, turned by the angle; with a shape its pixels are laid over the rectangle.
struct sTRNBrushFootprint
{
    Float32 centreX, centreZ;
    Float32 width, height;
    Float32 cosine, sine;
    const sTRNGreyImage* shape;
    // The shape's pixels a metre, worked out once for the whole footprint.
    Float32 shapePerMetre = shape ? static_cast<Float32>(shape->width) / width : 0.0f;

    void Corners(Float32 (&px)[4], Float32 (&pz)[4]) const
    {
        const Float32 u[4] = {-width / 2, width / 2, width / 2, -width / 2};
        const Float32 v[4] = {-height / 2, -height / 2, height / 2, height / 2};
        for (Uint32 k = 0; k < 4; ++k)
        {
            px[k] = centreX + u[k] * cosine - v[k] * sine;
            pz[k] = centreZ + u[k] * sine + v[k] * cosine;
        }
    }
    // The sample under the vertex: the shape's grey level, 255 all over a plain square; false
    // off the shape.
    bool Sample(Sint32 ix, Sint32 iz, Uint8& out) const
    {
        const Float32 dx = 16.0f * static_cast<Float32>(ix) - centreX;
        const Float32 dz = 16.0f * static_cast<Float32>(iz) - centreZ;
        const Float32 u = dx * cosine + dz * sine;
        const Float32 v = -dx * sine + dz * cosine;
        if (!shape)
        {
            if (!(std::fabs(u) <= width / 2 && std::fabs(v) <= height / 2))
                return false;
            out = 255;
            return true;
        }
        const Float32 perMetre = shapePerMetre;
        // The pixel is the floor of these; against whole bounds the unrounded values test the
        // same, and on the shape truncation is that floor without a call per vertex.
        const Float32 fx = u * perMetre + static_cast<Float32>(shape->width) / 2;
        const Float32 fz = v * perMetre + static_cast<Float32>(shape->height) / 2;
        if (!(fx >= 0.0f && fx < static_cast<Float32>(shape->width) && fz >= 0.0f &&
              fz < static_cast<Float32>(shape->height)))
            return false;
        out = shape->At(static_cast<Uint32>(fx), static_cast<Uint32>(fz));
        return true;
    }
    // Each vertex of the row from x0 to x1 that Sample finds on the footprint, with its sample.
    template <typename tVisit>
    void SampleRow(Sint32 iz, Sint32 x0, Sint32 x1, tVisit visit) const
    {
        // Unturned, u is dx and v is dz exactly (a product by 0 adds only a zero), so the row
        // finds its pixel row once and each vertex only its column, with Sample's arithmetic.
        const bool unturned = shape && cosine == 1.0f && sine == 0.0f;
        const Uint8* pixels = nullptr;
        if (unturned)
        {
            const Float32 dz = 16.0f * static_cast<Float32>(iz) - centreZ;
            const Float32 fz = dz * shapePerMetre + static_cast<Float32>(shape->height) / 2;
            if (!(fz >= 0.0f && fz < static_cast<Float32>(shape->height)))
                return;
            pixels = &shape->pixels[static_cast<size_t>(static_cast<Uint32>(fz)) *
                                    static_cast<size_t>(shape->width)];
        }
        const Float32 side = shape ? static_cast<Float32>(shape->width) : 0.0f;
        for (Sint32 x = x0; x <= x1; ++x)
        {
            Uint8 sample = 0;
            if (unturned)
            {
                const Float32 dx = 16.0f * static_cast<Float32>(x) - centreX;
                const Float32 fx = dx * shapePerMetre + side / 2;
                if (!(fx >= 0.0f && fx < side))
                    continue;
                sample = pixels[static_cast<Uint32>(fx)];
            }
            else if (!Sample(x, iz, sample))
                continue;
            visit(x, sample);
        }
    }
};
