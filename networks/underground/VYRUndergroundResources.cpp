#include "networks/underground/VYRUndergroundResources.h"

#include "framework/KWSystemServices.h"
#include "render/cIVYRTextureManager.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

cIVYRTextureManager* VYRGetUndergroundTextures()
{
    return KWGetCachedService<cIVYRTextureManager, kVYRTextureManagerServiceID,
                              kVYRTextureManagerIID>();
}

cVYRTexture* VYRLoadUndergroundTexture(Uint32 group, Uint32 instance, cIVYRTextureManager* textures)
{
    if (!textures)
        return nullptr;
    const cKWPersistResourceKey key(kVYRTextureResourceType, group, instance);
    cVYRTexture* texture = nullptr;
    textures->GetTextureByKey(&key, &texture);
    return texture;
}

void VYRReleaseUndergroundTexture(cVYRTexture*& texture)
{
    if (texture)
        texture->Release();
    texture = nullptr;
}

cKWRefPtr<cIKWUnknown> VYRLoadUndergroundModel(Uint32 instance)
{
    cKWRefPtr<cIKWUnknown> model;
    if (cIKWPersistResourceManager* resources = KWGetCachedResourceManager())
        resources->GetResource(
            cKWPersistResourceKey(kVYRUndergroundModelType, kVYRUndergroundModelGroup, instance),
            kVYRUndergroundModelIID, model.AsPPVoid(), 0, 0);
    return model;
}
