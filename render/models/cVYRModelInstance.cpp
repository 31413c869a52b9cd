/*
 * Ties a shown model to a set of posed records, one per part, and projects their vertices to the
 * screen. Setting or updating the model fits the records to its geometry, a pose then fills in
 * their points, and frame control goes through the model's animated interface if it has one.
 * Copies share records by count, so a pose through one copy also changes what the others see in
 * the records they still share. While no model is shown, the calls that forward to it do nothing
 * or answer null, 0 or false.
 */
#include "render/models/cVYRModelInstance.h"

#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/models/cVYRModelData.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cKWPersistResourceKey.h"

#include <algorithm>
#include <cstring>

namespace
{

// What a drawable without a draw list shows: no parts.
class cVYRNoParts final : public cIVYRModelGeometry
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is constant because the object is used as a temporary, which no release may
    // delete.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    Uint32 GetPartCount() const override { return 0; }
    cVYRModelPart* GetPart(Uint32) override { return nullptr; }
    const cVYRModelPart* GetPart(Uint32) const override { return nullptr; }
    cVYRMaterial* GetMaterial(Uint32) override { return nullptr; }
    const cVYRMaterial* GetMaterial(Uint32) const override { return nullptr; }
};

} // namespace

cVYRModelInstance::cVYRModelInstance(const cVYRModelInstance& other) : cIVYRModelInstance()
{
    *this = other;
}

cVYRModelInstance& cVYRModelInstance::operator=(const cVYRModelInstance& other)
{
    if (this == &other)
        return *this;
    mpModel = other.mpModel;
    mpControl = other.mpControl;
    // Both lists are walked to the longer length: with 3 records here and 1 there, place 0 is
    // exchanged unless equal, and places 1 and 2 are only released.
    const size_t places = std::max(mParts.size(), other.mParts.size());
    for (size_t i = 0; i < places; ++i)
    {
        cVYRPosedPart* const held = i < mParts.size() ? mParts[i] : nullptr;
        cVYRPosedPart* const taken = i < other.mParts.size() ? other.mParts[i] : nullptr;
        if (held == taken)
            continue;
        // The new one first, so that a record reached both ways survives.
        if (taken)
            ++taken->refCount;
        _Release(held);
    }
    // The pointers are copied once the counts are settled; copied earlier, the records held until
    // now could no longer be found and released.
    mParts = other.mParts;
    mbPlaying = other.mbPlaying;
    return *this;
}

cVYRModelInstance::~cVYRModelInstance()
{
    Clear();
}

cKWRefPtr<cVYRModelInstance> cVYRModelInstance::Create()
{
    auto* made = new cVYRModelInstance;
    // The object starts with a count of 0 and the returned pointer takes the first reference; this
    // mark lets the last release delete it.
    made->mbCounted = true;
    return cKWRefPtr<cVYRModelInstance>(made);
}

cKWRefPtr<cVYRModelInstance> cVYRModelInstance::Load(const cKWPersistResourceKey& key)
{
    cIVYRAnimatedModel* loaded = nullptr;
    if (!LoadModelResourceByType(key, &loaded) || !loaded)
        return {};
    cKWRefPtr<cIVYRModelDrawable> drawable;
    // Attach takes over the loader's reference without adding one. The instance takes its own in
    // SetModel, and this one ends with the function.
    drawable.Attach(loaded->GetDrawable());
    cKWRefPtr<cVYRModelInstance> instance = Create();
    if (!instance->SetModel(drawable))
        return {};
    return instance;
}

bool cVYRModelInstance::QueryInterface(Uint32 iid, void** out)
{
    if (iid != 1)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cVYRModelInstance::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRModelInstance::Release()
{
    // A count already at 0 is not lowered, so it can't wrap around.
    if (mRefCount > 0)
        --mRefCount;
    if (mRefCount > 0 || !mbCounted)
        return mRefCount;
    delete this;
    return 0;
}

bool cVYRModelInstance::SetModel(cIVYRModelDrawable* model)
{
    // Setting the shown model again changes nothing, not even the playing state; refitting the
    // records takes a call to Update.
    if (model && model == mpModel.get())
        return true;
    Clear();
    return !model || Update(model);
}

void cVYRModelInstance::Clear()
{
    for (cVYRPosedPart* part : mParts)
        _Release(part);
    mParts.clear();
    // This pointer has no reference of its own, so it must not outlast the model released next.
    mpControl = nullptr;
    mpModel.Reset();
    mbPlaying = false;
}

bool cVYRModelInstance::Update(cIVYRModelDrawable* model)
{
    if (!model)
        return false;
    if (model != mpModel.get())
    {
        // Clear may drop the last other reference to the new model, for instance when the old
        // model is what keeps it alive.
        const cKWRefPtr<cIVYRModelDrawable> keep(model);
        Clear();
        mpModel = keep;
        void* control = nullptr;
        if (model->QueryInterface(kVYRAnimatedModelIID, &control))
        {
            // The query's reference is the model's; this record holds its own through mpModel.
            mpControl = static_cast<cIVYRAnimatedModel*>(control);
            model->Release();
        }
    }
    cKWRefPtr<cIVYRModelGeometry> geometry;
    // This also runs when the model is unchanged, so the records follow parts that were swapped
    // since the last update.
    if (model->QueryInterface(kVYRModelGeometryIID, geometry.AsPPVoid()) && geometry)
        Update(*geometry);
    else
        Update(cVYRNoParts());
    return true;
}

void cVYRModelInstance::Update(const cIVYRModelGeometry& geometry)
{
    const Uint32 count = geometry.GetPartCount();
    // Surplus records are released before the resize drops their pointers: going from 5 parts to 3
    // releases records 3 and 4.
    for (Uint32 i = count; i < mParts.size(); ++i)
        _Release(mParts[i]);
    mParts.resize(count, nullptr);
    for (Uint32 i = 0; i < count; ++i)
    {
        cVYRVertexBuffer* const vertices = geometry.GetPart(i)->vertices.get();
        if (mParts[i] && mParts[i]->source.get() == vertices)
            continue;
        // The old record may still be shared, so it is released and replaced rather than refilled;
        // copies that hold it keep their points.
        _Release(mParts[i]);
        mParts[i] = new cVYRPosedPart;
        mParts[i]->source = vertices;
    }
}

void cVYRModelInstance::Pose(const cVYRViewTransform& view, bool remake)
{
    if (remake && mpModel)
        Update(mpModel);
    // The refit above has been done by now, but with an invalid view the kept records still show
    // the points of the last pose.
    if (!view.IsValid())
        return;
    cVYRModelTransform placement;
    if (mpModel)
        mpModel->GetTransform(placement);
    for (cVYRPosedPart* part : mParts)
    {
        // Cleared first, so a part without a buffer, or with vertices too short for three floats,
        // ends up with no points instead of old ones.
        part->points.clear();
        const cVYRVertexBuffer* const buffer = part->source.get();
        if (!buffer || buffer->stride < 12)
            continue;
        // The smaller of the stated count and what the data really holds, so the copy below can't
        // read past the end.
        const size_t usable = std::min<size_t>(buffer->count, buffer->data.size() / buffer->stride);
        part->points.reserve(usable * 3);
        for (size_t v = 0; v < usable; ++v)
        {
            Float32 local[3];
            // The bytes are copied because a vertex in a byte vector need not be aligned for
            // floats.
            std::memcpy(local, buffer->data.data() + v * buffer->stride, sizeof local);
            Float32 world[3];
            // Rotates, scales, then translates: with scale 2, no rotation and a translation of
            // (10, 0, 0), local (1, 2, 3) becomes (12, 4, 6).
            for (int r = 0; r < 3; ++r)
                world[r] = placement.scale * (placement.rotation[r][0] * local[0] +
                                              placement.rotation[r][1] * local[1] +
                                              placement.rotation[r][2] * local[2]) +
                           placement.translation[r];
            Vec3 point{world[0], world[1], world[2]};
            view.ProjectToScreenDepth(point);
            // Three floats per vertex, so those of vertex v start at index 3 * v.
            part->points.insert(part->points.end(), {point.x, point.y, point.z});
        }
    }
}

cIKWUnknown* cVYRModelInstance::GetOwner() const
{
    return mpModel ? mpModel->GetAssociatedObject() : nullptr;
}

void cVYRModelInstance::SetOwner(cIKWUnknown* owner)
{
    if (mpModel)
        mpModel->SetAssociatedObject(owner);
}

void cVYRModelInstance::GetBoundingBox(Float32 (&box)[6]) const
{
    if (mpModel)
        mpModel->GetLocalBounds(box);
}

void cVYRModelInstance::GetTransform(cVYRModelTransform& out) const
{
    if (mpModel)
        mpModel->GetTransform(out);
}

void cVYRModelInstance::SetTransform(const cVYRModelTransform& transform)
{
    if (mpModel)
        mpModel->SetTransform(transform);
}

void cVYRModelInstance::GetRenderSettings(cVYRModelDrawInfo& out) const
{
    if (mpModel)
        mpModel->GetDrawInfo(out);
}

void cVYRModelInstance::SetRenderSettings(const cVYRModelDrawInfo& info)
{
    if (mpModel)
        mpModel->SetDrawInfo(info);
}

void cVYRModelInstance::SetPosition(const Float32 (&position)[3])
{
    if (mpControl)
        mpControl->SetPosition(position);
}

Uint32 cVYRModelInstance::GetFrame() const
{
    return mpControl ? mpControl->GetFrame() : 0;
}

Uint32 cVYRModelInstance::GetFrameCount() const
{
    return mpControl ? mpControl->GetFrameCount() : 0;
}

void cVYRModelInstance::RestartAt(Uint32 frame)
{
    if (mpControl)
        mpControl->SetFrame(frame);
}

void cVYRModelInstance::Advance(Float32 elapsedMs)
{
    // Clear stops playing, so Play has to be called again after a different model is set.
    if (mbPlaying && mpControl)
        mpControl->Tick(elapsedMs);
}

bool cVYRModelInstance::Draw(cVYRDrawContext& context)
{
    return mpModel && mpModel->Draw(context, 0);
}

void cVYRModelInstance::_Release(cVYRPosedPart* part)
{
    if (!part)
        return;
    if (part->refCount > 1)
    {
        --part->refCount;
        return;
    }
    // Deleting the record also drops its reference to the source vertex buffer.
    delete part;
}
