#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWSerializableObject.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cKWReadRecordRef.h"
#include "resdb/cKWWriteRecordRef.h"
#include "simulation/cIVYRSimulator.h"
#include "util/cKWRefPtr.h"

namespace
{

constexpr Uint32 kViewRecordType = 0xa9c8647c;
constexpr Uint32 kViewRecordGroup = 0xe9c8647e;
constexpr Uint32 kViewRecordInstance = 1;
constexpr Uint16 kViewRecordVersion = 4;
constexpr Uint32 kViewModelLoaderIID = 0xa9c741b3;
constexpr Uint32 kViewTagPairBytes = 8;

// The object, when the program can make its class again as a save file is read; else null. A
// save file refers to an object by its class, and one it cannot make fails the whole city.
cIKWUnknown* Restorable(cIKWUnknown* object)
{
    cKWRefPtr<cIKWSerializableObject> stored;
    cIKWCOM* com = KWGetCOM();
    if (!object || !com || !object->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()))
        return nullptr;
    void* raw = nullptr;
    if (!com->GetClassObject(stored->GetClassID(), kKWSerializableObjectIID, &raw) || !raw)
        return nullptr;
    static_cast<cIKWSerializableObject*>(raw)->Release();
    return object;
}

} // namespace

bool cVYRView3DWin::WriteViewTags(cIKWWriteStream& stream,
                                  const std::unordered_map<Uint32, Uint32>& tags)
{
    stream.WriteUint32(static_cast<Uint32>(tags.size()));
    for (const auto& [tag, count] : tags)
    {
        stream.WriteUint32(tag);
        stream.WriteUint32(count);
    }
    return stream.IsOK();
}

bool cVYRView3DWin::ReadViewTags(cIKWReadStream& stream, std::unordered_map<Uint32, Uint32>& tags)
{
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    // A damaged count would otherwise run the loop billions of times past the record's end.
    if (Uint64 left = 0; VYRGetBytesLeft(stream, left) && count > left / kViewTagPairBytes)
        count = static_cast<Uint32>(left / kViewTagPairBytes);
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 tag = 0;
        Uint32 uses = 0;
        if (!stream.ReadUint32(&tag) || !stream.ReadUint32(&uses))
            return false;
        // A held tag has a use of at least 1; an entry of 0 would answer as held forever.
        if (uses != 0)
            tags[tag] = uses;
    }
    return true;
}

void cVYRView3DWin::SaveRecord(cIKWUnknown* segment)
{
    cKWWriteRecordRef record(segment, kViewRecordType, kViewRecordGroup, kViewRecordInstance,
                             kViewRecordVersion);
    if (!record.IsValid())
        return;
    cIKWWriteStream& out = *record.mpRecord;
    const cIVYRCity* city = VYRGetCity();
    // Each refers to the one before (the renderer to its camera, the model loader to its
    // renderer), and so goes only with it.
    cIKWUnknown* camera = Restorable(mCameraControl.get());
    cIKWUnknown* renderer = camera ? Restorable(mRenderer.get()) : nullptr;
    cIKWUnknown* models = renderer ? Restorable(mModelLoader.get()) : nullptr;
    VYRWriteObjectRef(out, camera);
    VYRWriteObjectRef(out, renderer);
    VYRWriteObjectRef(out, models);
    VYRWriteObjectRef(out, Restorable(city ? city->GetSimulator() : nullptr));
    WriteViewTags(out, mViewTags);
}

void cVYRView3DWin::LoadRecord(cIKWUnknown* segment)
{
    cKWReadRecordRef record(segment, kViewRecordType, kViewRecordGroup, kViewRecordInstance);
    if (!record.IsValid() || record.mVersion > kViewRecordVersion)
        return;
    cIKWReadStream& in = *record.mpRecord;
    cKWRefPtr<cVYRCameraControl> camera;
    cKWRefPtr<cIVYR3DRender> renderer;
    cKWRefPtr<cIKWUnknown> models;
    cKWRefPtr<cIVYRSimulator> simulator;
    VYRReadObjectRef(in, kVYRCameraControlCID, camera.AsPPVoid(), true);
    VYRReadObjectRef(in, kVYR3DRenderCID, renderer.AsPPVoid(), true);
    VYRReadObjectRef(in, kViewModelLoaderIID, models.AsPPVoid(), true);
    // The city owns its simulation driver and loads it itself; the view has no use of its own
    // for it.
    VYRReadObjectRef(in, kVYRSimulatorIID, simulator.AsPPVoid(), true);
    // A view that is already drawing keeps its objects: the set-up for the city attached them to
    // the window, the driver and each other, which the loaded ones have not been.
    if (!mCameraControl && camera)
        mCameraControl = camera;
    if (!mRenderer && renderer)
        mRenderer = renderer;
    if (!mModelLoader && models)
        mModelLoader = models;
    ReadViewTags(in, mViewTags);
    mNewCity = false;
}
