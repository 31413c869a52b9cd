#pragma once

#include "util/PXTypes.h"

// The camera of a 3D view: so far only what the view transform reads.
class cVYRCameraControl
{
public:
    void GetViewSize(Sint32& width, Sint32& height) const
    {
        width = mViewWidth;
        height = mViewHeight;
    }
    void SetViewSize(Sint32 width, Sint32 height)
    {
        mViewWidth = width;
        mViewHeight = height;
    }
    // The view's own pair of values, passed through unread.
    void GetViewParams(Uint32 (&out)[2]) const
    {
        out[0] = mViewParams[0];
        out[1] = mViewParams[1];
    }
    void SetViewParams(const Uint32 (&params)[2])
    {
        mViewParams[0] = params[0];
        mViewParams[1] = params[1];
    }

    // 0 to 4, 4 nearest.
    Sint32 zoom = 0;
    // Quarter turns, 0 to 3.
    Sint32 rotation = 0;
    Float32 worldPerPixel = 0.0f;
    Float32 pixelsPerWorld = 0.0f;

private:
    Sint32 mViewWidth = 800;
    Sint32 mViewHeight = 600;
    Uint32 mViewParams[2] = {0, 0};
};
