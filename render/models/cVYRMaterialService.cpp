/*
 * Turns the material description of a model file into a counted material and offers this as a
 * system service. Textures are noted by id only; the model resource binds them when it builds a
 * frame that uses the material.
 */
#include "render/models/cVYRMaterialService.h"

#include "render/models/cVYRMaterial.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <new>

cVYRMaterialService::cVYRMaterialService()
    : cKWSystemService(kVYRMaterialServiceID, kVYRMaterialServicePriority)
{
}

cIKWUnknown* cVYRMaterialService::Create()
{
    // The cast picks the material interface as the base that is handed out, and a failed
    // allocation passes through it as null.
    return static_cast<cIVYRMaterialService*>(new (std::nothrow) cVYRMaterialService);
}

bool cVYRMaterialService::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRMaterialServiceIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIVYRMaterialService*>(this);
    AddRef();
    return true;
}

bool cVYRMaterialService::CreateMaterial(const cVYRMaterialDescription& description,
                                         cVYRMaterial*& out)
{
    auto* material = new cVYRMaterial;
    // The field starts at 1 by default; set to 0 here, it leaves the caller exactly one reference
    // after the AddRef below.
    material->refCount = 0;
    // The low 16 bits are kept and both write flags are forced on: 0x0003 becomes 0x0183.
    material->flags = static_cast<Uint16>(static_cast<Uint32>(description.flags) & 0xffff) |
                      kVYRMaterialDepthWrite | kVYRMaterialColorWrite;
    material->alphaFunction = description.alphaFunction;
    material->depthFunction = description.depthFunction;
    material->blendSource = description.blendSource;
    material->blendDestination = description.blendDestination;
    material->alphaReference = static_cast<Uint8>(description.alphaReference >> 8);
    // A material has two stages: a larger count would send its readers past them.
    material->textureCount =
        static_cast<Uint8>(std::min<Uint32>(description.textureCount & 0xff, 2));
    for (Uint32 k = 0; k < 2; ++k)
    {
        cVYRMaterialStage& stage = material->stages[k];
        if (k >= material->textureCount)
        {
            // The stage keeps its default id of 0, for which no texture is looked up.
            stage.envMode = kVYRMaterialStageUnused;
            continue;
        }
        const cVYRMaterialDescription::sTexture& texture = description.textures[k];
        stage.textureId = static_cast<Uint32>(texture.id);
        stage.wrapS = texture.wrapS;
        stage.wrapT = texture.wrapT;
        stage.magFilter = texture.magFilter;
        stage.minFilter = texture.minFilter;
        stage.reserved0 = 0;
    }
    material->enabled = 1;
    out = material;
    material->AddRef();
    return true;
}

void cVYRMaterialService::WriteReport(cIKWString& out)
{
    out.Sprintf("%s", "Nothing to report");
}
