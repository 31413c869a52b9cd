/*
 * Counts the references to a material; the last release must give back its stage textures first,
 * as the struct declares no destructor.
 */
#include "render/models/cVYRMaterial.h"

#include "render/cIVYRTextureManager.h"

Uint16 cVYRMaterial::Release()
{
    if (refCount > 1)
        return --refCount;
    ReleaseTextures();
    delete this;
    return 0;
}

void cVYRMaterial::ReleaseTextures()
{
    for (cVYRMaterialStage& stage : stages)
        if (stage.texture)
        {
            stage.texture->Release();
            stage.texture = nullptr;
        }
}
