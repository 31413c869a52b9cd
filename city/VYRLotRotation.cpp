/*
 * Turns a cell rectangle by swapping axes for odd rotations and mirroring against the last cell
 * index; mirrored ends trade places, so the low corner stays first.
 */
#include "city/VYRLotRotation.h"

void VYRRotateLotRect(Uint32 rotation, Uint32 width, Uint32 depth, const Sint32 (&in)[4],
                      Sint32 (&out)[4])
{
    const Sint32 w = static_cast<Sint32>(width) - 1;
    const Sint32 d = static_cast<Sint32>(depth) - 1;
    // A 3 by 2 lot gives w = 2, d = 1: cell (0, 0) goes to (2, 1), (0, 2), (0, 0) and (1, 0) for
    // rotations 0 to 3. The arrays must differ, as out is written before in is fully read.
    switch (rotation)
    {
        case 0:
            out[0] = w - in[2];
            out[1] = d - in[3];
            out[2] = w - in[0];
            out[3] = d - in[1];
            break;
        case 1:
            out[0] = in[1];
            out[1] = w - in[2];
            out[2] = in[3];
            out[3] = w - in[0];
            break;
        case 2:
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = in[3];
            break;
        case 3:
            out[0] = d - in[3];
            out[1] = in[0];
            out[2] = d - in[1];
            out[3] = in[2];
            break;
        default:
            break;
    }
}
