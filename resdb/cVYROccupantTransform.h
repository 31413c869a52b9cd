#pragma once

#include "util/PXTypes.h"

// The placement of an occupant: a rotation, a translation and a uniform scale, with flags that
// tell which of them differ from the identity and a counter of changes.
class cVYROccupantTransform
{
public:
    static constexpr Uint8 kTranslated = 1;
    static constexpr Uint8 kScaled = 2;
    static constexpr Uint8 kRotated = 4;

    // The identity, flags 0; the counter is left alone.
    void Reset()
    {
        for (Uint32 row = 0; row < 3; ++row)
            for (Uint32 column = 0; column < 3; ++column)
                rotation[row][column] = row == column ? 1.0f : 0.0f;
        translation[0] = translation[1] = translation[2] = 0.0f;
        scale = 1.0f;
        flags = 0;
    }

    Uint8 changeCounter = 0;
    Uint8 flags = 0;
    Float32 rotation[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    Float32 translation[3] = {0.0f, 0.0f, 0.0f};
    Float32 scale = 1.0f;
};
