#pragma once

#include "util/PXTypes.h"

class cIVYRLighting;

// What the drawn objects read of the renderer's draw context so far.
class cVYRDrawContext
{
public:
    // Added to the texture ids whose low 4 bits are 0.
    Uint32 GetTextureDetail() const { return mTextureDetail; }
    void SetTextureDetail(Uint32 detail) { mTextureDetail = detail; }
    // Null without a lit scene.
    cIVYRLighting* GetLighting() const { return mpLighting; }
    void SetLighting(cIVYRLighting* lighting) { mpLighting = lighting; }

private:
    Uint32 mTextureDetail = 0;
    cIVYRLighting* mpLighting = nullptr;
};
