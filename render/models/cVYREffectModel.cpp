/*
 * Loads a model resource by key and builds its frame 0 into the draw list of a new effect model,
 * giving an empty pointer when the lookup or the build fails.
 */
#include "render/models/cVYREffectModel.h"

#include "render/cIVYRModelResource.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

cKWRefPtr<cIVYRModelDrawable> VYRLoadEffectModel(const cKWPersistResourceKey& key,
                                                 const cVYREffectModelSettings& settings)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIVYRModelResource> model;
    if (!resources || !resources->GetResource(key, kVYRModelResourceIID, model.AsPPVoid(), 0, 0) ||
        !model)
        return {};
    const cKWRefPtr<cVYREffectModel> made(new cVYREffectModel(settings));
    if (!model->BuildFrame(0, made->GetDrawList()))
        return {};
    made->SetSourceModel(model);
    // The draw list already holds frame 0, so the shown frame must match it.
    made->SetFrameShown(0);
    return made;
}
