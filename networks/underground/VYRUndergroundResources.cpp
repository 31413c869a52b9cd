/*
 * Fetches the textures and models of the buried layers and draws the placed model instances. A
 * texture goes from VYRLoadUndergroundTexture to VYRReleaseUndergroundTexture, an instance from
 * VYRCreateUndergroundModel through the draw calls to VYRDropUndergroundModel. A failed load comes
 * back as a null pointer.
 */
#include "networks/underground/VYRUndergroundResources.h"

#include "framework/KWSystemServices.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRModelResource.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRMeshRecord.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/models/cVYRMaterial.h"
#include "render/models/cVYRModelData.h"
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
    // Stays null when the lookup sets nothing, which is how a failed lookup reaches the caller;
    // the call's own result is not looked at.
    cVYRTexture* texture = nullptr;
    textures->GetTextureByKey(&key, &texture);
    return texture;
}

// Taking the pointer by reference lets it be nulled, so a second call with the same variable does
// nothing.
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

cKWRefPtr<cIVYRModelDrawable> VYRCreateUndergroundModel(Uint32 instance, cIKWUnknown* owner)
{
    cKWRefPtr<cIVYRModelDrawable> made;
    cKWRefPtr<cIVYRModelResource> model;
    const cKWRefPtr<cIKWUnknown> found = VYRLoadUndergroundModel(instance);
    if (!found || !KWQuery(found.get(), kVYRModelResourceIID, model.AsOutParam()))
        return made;
    void* out = nullptr;
    // Success with a null instance counts as a failure too.
    if (!model->CreatePlacedModel(0, &out) || !out)
        return made;
    // Attach takes over the reference that CreatePlacedModel handed out; a plain assignment would
    // add a second one.
    made.Attach(static_cast<cIVYRModelDrawable*>(out));
    made->SetAssociatedObject(owner);
    return made;
}

void VYRDropUndergroundModel(cKWRefPtr<cIVYRModelDrawable>& model)
{
    if (model)
        model->SetAssociatedObject(nullptr);
    model = nullptr;
}

void VYRDrawUndergroundModel(cVYRDrawContext& context, cIVYRModelDrawable& model,
                             const Float32 (&matrix)[4][4], bool throughGround)
{
    cKWRefPtr<cIVYRModelGeometry> geometry;
    if (!KWQuery(&model, kVYRModelGeometryIID, geometry.AsOutParam()))
        return;
    cVYRModelTransform transform;
    // Only the upper three rows are read: columns 0 to 2 are the rotation and column 3 the
    // translation, so matrix[1][3] = 12 puts 12 in translation[1].
    for (Uint32 row = 0; row < 3; ++row)
    {
        for (Uint32 column = 0; column < 3; ++column)
            transform.rotation[row][column] = matrix[row][column];
        transform.translation[row] = matrix[row][3];
    }
    transform.kind = cVYRModelTransform::kRotationSet | cVYRModelTransform::kTranslationSet;
    context.SetModelTransform(transform);
    cVYRModelDrawInfo info;
    model.GetDrawInfo(info);
    // Set in the local draw info, so it holds for this call only.
    if (throughGround)
        info.bits |= cVYRModelDrawInfo::kNoDepth;
    cVYRMeshVertexBuffer vertices;
    cVYRMeshRecord mesh;
    for (Uint32 i = 0; i < geometry->GetPartCount(); ++i)
    {
        // A copy, so that the instance's own materials stay as its model made them.
        cVYRMaterial material = *geometry->GetMaterial(i);
        // The flag is added to those the material has, while the two factors are replaced. With an
        // alpha of 0.25 a part gives a quarter of the colour and the background keeps three
        // quarters.
        material.flags |= kVYRMaterialBlend;
        material.blendSource = kKWGDriverBlend_SrcAlpha;
        material.blendDestination = kKWGDriverBlend_OneMinusSrcAlpha;
        VYRMeshOfModelPart(*geometry->GetPart(i), vertices, mesh);
        context.DrawModelPart(material, info);
        context.DrawMesh(mesh);
    }
}
