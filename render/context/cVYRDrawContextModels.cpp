// The model-drawing operations of the draw context.
#include "render/context/cVYRDrawContext.h"

#include "city/cIVYROccupant.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRMeshRecord.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/models/cVYRMaterial.h"
#include "render/models/cVYRModelData.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "render/view/cVYRViewTransform.h"
#include "util/cKWRefPtr.h"

#include <algorithm>

namespace
{

// These five name bits of cVYRModelDrawInfo::bits by their effect on the drawing here;
// kModelStageProjected is tested on a material stage's reserved1 instead.
constexpr Uint8 kModelInfoFade = cVYRModelDrawInfo::kAlphaBlended;
constexpr Uint8 kModelInfoOwnAmbient = cVYRModelDrawInfo::kTinted;
constexpr Uint8 kModelInfoGrey = cVYRModelDrawInfo::kNotInAlternatePass;
constexpr Uint8 kModelInfoNoDepth = cVYRModelDrawInfo::kNoDepth;
constexpr Uint8 kModelInfoHiddenOnly = 0x20;
constexpr Uint8 kModelStageProjected = 0x01;

// Only the first of a texture's names is used; a stage without a texture, or whose texture has no
// names, gives 0.
Uint32 _ModelStageTexture(const cVYRMaterialStage& stage)
{
    const cVYRTexture* texture = stage.texture;
    return texture && texture->names && texture->nameCount > 0 ? texture->names[0] : 0;
}

} // namespace

void VYRMeshOfModelPart(const cVYRModelPart& part, cVYRMeshVertexBuffer& vertices,
                        cVYRMeshRecord& mesh)
{
    // The record is reused from part to part, so it is emptied before the early return; otherwise
    // a part without vertices would keep the last part's runs.
    mesh.runs.clear();
    mesh.vertexBuffer = nullptr;
    mesh.indices = nullptr;
    if (!part.vertices || !part.primitives)
        return;
    vertices.vertexFormat = part.vertices->format;
    vertices.vertexCount = part.vertices->count;
    vertices.vertices = part.vertices->data.data();
    // The mesh keeps the address of the caller's vertices, so both must live until it is drawn;
    // DrawModel passes two members of the context.
    mesh.vertexBuffer = &vertices;
    if (part.indices && !part.indices->indices.empty())
        mesh.indices = part.indices->indices.data();
    for (const cVYRPrimitive& p : part.primitives->primitives)
        mesh.runs.push_back({p.type, p.first, p.count});
}

void cVYRDrawContext::DrawModel(const cIVYRModelDrawable& instance,
                                const cIVYRModelGeometry& model, const cVYRModelDrawInfo& info,
                                bool tinted)
{
    if (!mpDriver)
        return;
    if (!tinted && _GetBool(cIVYRRenderSettings::kShowBoundingBoxes))
    {
        // The boxes stand in for the model while they are shown.
        Float32 box[6];
        instance.GetWorldBounds(box);
        DrawBox(box, {1.0f, 0.0f, 0.0f, 1.0f});
        cKWRefPtr<cIVYROccupant> owner;
        cIKWUnknown* associated = instance.GetAssociatedObject();
        if (!associated || !associated->QueryInterface(kVYROccupantIID, owner.AsPPVoid()) || !owner)
            return;
        Float32 minimum[3];
        Float32 maximum[3];
        owner->GetBoundingBox(minimum, maximum);
        const Float32 ownerBox[6] = {minimum[0], minimum[1], minimum[2],
                                     maximum[0], maximum[1], maximum[2]};
        DrawBox(ownerBox, {0.0f, 0.0f, 1.0f, 0.5f});
        return;
    }
    if (tinted && (info.bits & kModelInfoGrey))
        return;
    if (_GetBool(cIVYRRenderSettings::kNoPartialBackingStoreCopies) && mpSettings)
    {
        Float32 box[6];
        instance.GetWorldBounds(box);
        // The longest edge of the world box stands for the model's size. With edges 4, 10 and 6
        // and a unit scale of 2 the size is 20, so a threshold of 20 still draws the model and 21
        // drops it.
        const Float32 size = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
        const Float32 scale = mpViewTransform ? mpViewTransform->unitScale : 1.0f;
        if (size * scale < mpSettings->GetFloat(cIVYRRenderSettings::kRenderModelThreshold))
            return;
    }
    const Uint32 parts = model.GetPartCount();
    cVYRModelTransform transform;
    instance.GetTransform(transform);
    // Set before the parts, because DrawModelPart reads the model-view matrix back for projected
    // stages.
    SetModelTransform(transform);
    const Float32 colour[3] = {info.colour[0], info.colour[1], info.colour[2]};
    // Here info.colour becomes the ambient colour as it is; in the other case it multiplies the
    // light at the instance.
    if (tinted || (info.bits & kModelInfoOwnAmbient))
        OverrideAmbientColour(colour);
    else
        ApplyMaterial(const_cast<cIVYRModelDrawable*>(&instance), &colour);
    cVYRMeshVertexBuffer& vertices = mModelVertices;
    cVYRMeshRecord& mesh = mModelMesh;
    for (Uint32 i = 0; i < parts; ++i)
    {
        const cVYRMaterial& material = *model.GetMaterial(i);
        VYRMeshOfModelPart(*model.GetPart(i), vertices, mesh);
        if (tinted)
            DrawModelPartTinted(material, info);
        else
            DrawModelPart(material, info);
        DrawMesh(mesh);
        // Without a usable second unit the second texture goes on in a pass of its own.
        if (!_GetBool(cIVYRRenderSettings::kUseSecondStage) && material.textureCount == 2)
        {
            // The mesh record still holds this part, so the same geometry is drawn again and the
            // second pass's equal depth test can match it.
            PrepareSecondPass();
            DrawMesh(mesh);
        }
    }
    RestoreAmbientColour();
    // DrawModelPart may have lowered the alpha for a fade, which would carry over to whatever is
    // drawn next. The early returns above come before any such change.
    mpDriver->SetMaterialAlpha(1.0f);
}

void cVYRDrawContext::_BindModelStage(const cVYRMaterialStage& stage, Uint32 unit)
{
    BindTexture(_ModelStageTexture(stage), unit);
    SetTexGen(stage.reserved0, unit);
    SetTextureAddressing(stage.wrapS, stage.wrapT, unit);
    SetTextureFiltering(stage.magFilter, stage.minFilter, unit);
}

void cVYRDrawContext::DrawModelPart(const cVYRMaterial& m, const cVYRModelDrawInfo& info)
{
    if (!mpDriver)
        return;
    // The factor is 1/255. A reference of 128 becomes about 0.502, which the state word stores as
    // 8 fifteenths.
    Float32 alphaReference = m.alphaReference * 0.00392157f;
    const Float32 value = info.colour[3];
    bool fade = false;
    // For a grey model colour[3] is the ambient level and not an alpha, and fade stays false even
    // if its bit is set.
    if (info.bits & kModelInfoGrey)
        _SetAmbient(value, value, value);
    else
    {
        fade = (info.bits & kModelInfoFade) != 0;
        if (fade && value < 1.0f)
        {
            mpDriver->SetMaterialAlpha(value);
            // The limit sinks with the material alpha, so that fading does not by itself push
            // texels below the alpha test: at value 0.5 a reference of 0.502 becomes 0.251.
            alphaReference *= value;
        }
    }
    const Uint32 stages = std::min<Uint32>(m.textureCount, 2);
    const Uint32 env0 = stages >= 1 ? m.stages[0].envMode : cVYRDrawStateBits::kDontCare;
    const Uint32 env1 = stages >= 2 ? m.stages[1].envMode : cVYRDrawStateBits::kDontCare;
    bool depthTest = (m.flags & kVYRMaterialDepthTest) != 0;
    bool depthWrite = (m.flags & kVYRMaterialDepthWrite) != 0;
    // The no-depth bit wins when both are set. Hidden-only drawing needs the depth test for its
    // Greater comparison, which passes only behind what is already in the depth buffer, and writes
    // no depth so that the nearer surface keeps its own.
    if (info.bits & kModelInfoNoDepth)
        depthTest = depthWrite = false;
    else if (info.bits & kModelInfoHiddenOnly)
    {
        depthTest = true;
        depthWrite = false;
    }
    // A fade forces blending on and replaces the material's own blend factors; environment modes
    // of absent stages are left uncared for.
    const cVYRDrawStateBits state(
        (m.flags & kVYRMaterialColorWrite) != 0, depthWrite, depthTest,
        (m.flags & kVYRMaterialAlphaTest) != 0, fade || (m.flags & kVYRMaterialBlend) != 0,
        static_cast<Sint32>(stages), (m.flags & kVYRMaterialCullFace) != 0,
        (info.bits & kModelInfoHiddenOnly) ? Uint32{kKWGDriverCompare_Greater} : m.depthFunction,
        fade ? Uint32{kKWGDriverBlend_SrcAlpha} : m.blendSource,
        fade ? Uint32{kKWGDriverBlend_OneMinusSrcAlpha} : m.blendDestination, m.alphaFunction,
        alphaReference, env0, env1);
    ApplyDrawState(state);
    if (!(m.flags & kVYRMaterialTexture))
        return;
    for (Uint32 k = 0; k < stages; ++k)
    {
        const cVYRMaterialStage& stage = m.stages[k];
        _BindModelStage(stage, k);
        if (stage.envMode == kKWGDriverEnvMode_Combine)
            SetTextureCombine(mCombineA, k);
        SetTextureEnvMode(stage.envMode, k);
        if (stage.reserved1 & kModelStageProjected)
        {
            Float32 view[16];
            GetModelViewMatrix(view);
            // The texture is anchored at the model's origin in eye space, held in view[12] and
            // view[13]: u = (x - view[12]) / scale and v = (view[13] - y) / scale. With scale 16
            // and the origin at x 40, eye x 48 gives u = 0.5. The negative factor makes v run
            // against eye y.
            const Float32 s = 1.0f / stage.scale;
            Float32 projection[16] = {};
            projection[0] = s;
            projection[5] = -s;
            projection[12] = -s * view[12];
            projection[13] = s * view[13];
            SetTexCoordProjection(projection, k);
        }
        else
            ResetTextureUnit(k);
    }
}

void cVYRDrawContext::DrawModelPartTinted(const cVYRMaterial& m, const cVYRModelDrawInfo& info)
{
    if (!mpDriver)
        return;
    // The material's flags, blending and second stage play no part here: the preset supplies the
    // state, and only the first texture is taken from the material.
    ApplyTintPreset(info.highlight);
    if (m.textureCount == 0)
        return;
    // Unit 0 takes the texture whatever the unit record holds.
    const cVYRMaterialStage& stage = m.stages[0];
    if (_HasUnit(0))
    {
        mpDriver->BindTextureToUnit(_ModelStageTexture(stage), 0);
        // The bind above goes straight to the driver, so the record is brought into step by hand;
        // a stale one could make a later BindTexture skip a change that is needed.
        mUnits[0].texture = _ModelStageTexture(stage);
    }
    SetTexGen(stage.reserved0, 0);
    SetTextureAddressing(stage.wrapS, stage.wrapT, 0);
    SetTextureFiltering(stage.magFilter, stage.minFilter, 0);
}
