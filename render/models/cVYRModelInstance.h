#pragma once

#include "render/cIVYRModelInstance.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYRAnimatedModel;
class cIVYRModelGeometry;
class cKWPersistResourceKey;
class cVYRDrawContext;
struct cVYRModelDrawInfo;
struct cVYRModelTransform;
struct cVYRVertexBuffer;

// One part's vertices as the last pose put them on the screen: x, y and view depth per vertex.
// Instances that copy each other share the record through its 16-bit count.
struct cVYRPosedPart
{
    Uint16 refCount = 1;
    cKWRefPtr<cVYRVertexBuffer> source;
    std::vector<Float32> points;
};

// The animated model instance record: the model it shows and one posed record per part of that
// model. Copies share the model and the records rather than duplicating them. A record embedded
// in its owner is never counted; one made by Create or Load lives while it is referenced.
class cVYRModelInstance : public cIVYRModelInstance
{
public:
    cVYRModelInstance() = default;
    cVYRModelInstance(const cVYRModelInstance& other);
    // Place by place: what the target now holds gains a reference and what it held loses one,
    // except where both are the same. The count is the object's own and is not copied.
    cVYRModelInstance& operator=(const cVYRModelInstance& other);
    ~cVYRModelInstance() override;

    // A counted, empty instance with one reference for the caller.
    static cKWRefPtr<cVYRModelInstance> Create();
    // A counted instance showing the model of the key; null when the key loads no model.
    static cKWRefPtr<cVYRModelInstance> Load(const cKWPersistResourceKey& key);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool SetModel(cIVYRModelDrawable* model) override;
    cIVYRModelDrawable* GetModel() const override { return mpModel.get(); }
    void Pose(const cVYRViewTransform& view, bool remake) override;

    // Releases the model and every record.
    void Clear();
    // Makes the records fit the model's current parts; a part whose buffer is unchanged keeps
    // its record. False when the model is null.
    bool Update(cIVYRModelDrawable* model);
    // The same for a model that draws through its owner rather than as a drawable: the records
    // follow its parts, and a pose places them as they stand.
    void Update(const cIVYRModelGeometry& geometry);

    Uint32 GetPartCount() const { return static_cast<Uint32>(mParts.size()); }
    const cVYRPosedPart* GetPart(Uint32 index) const { return mParts[index]; }

    // The rest answer as an empty model would while no model is shown.
    cIKWUnknown* GetOwner() const;
    void SetOwner(cIKWUnknown* owner);
    // Minimum x, y, z then maximum x, y, z in model space.
    void GetBoundingBox(Float32 (&box)[6]) const;
    void GetTransform(cVYRModelTransform& out) const;
    void SetTransform(const cVYRModelTransform& transform);
    void GetRenderSettings(cVYRModelDrawInfo& out) const;
    void SetRenderSettings(const cVYRModelDrawInfo& info);
    void SetPosition(const Float32 (&position)[3]);
    Uint32 GetFrame() const;
    Uint32 GetFrameCount() const;
    void RestartAt(Uint32 frame);
    void Play(bool playing) { mbPlaying = playing; }
    bool IsPlaying() const { return mbPlaying; }
    // Advances the frames by the elapsed milliseconds while playing.
    void Advance(Float32 elapsedMs);
    bool Draw(cVYRDrawContext& context);

private:
    static void _Release(cVYRPosedPart* part);

    cKWRefPtr<cIVYRModelDrawable> mpModel;
    // The model's control interface when it is animated; its count is the model's.
    cIVYRAnimatedModel* mpControl = nullptr;
    std::vector<cVYRPosedPart*> mParts;
    bool mbPlaying = false;
    Uint32 mRefCount = 0;
    // Only a counted instance frees itself; an embedded one belongs to its owner.
    bool mbCounted = false;
};
