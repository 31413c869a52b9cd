// Reads arbitrary bytes as the camera control's or the city renderer's record. The first byte
// picks the byte order (bit 0), the second the record (even: camera, odd: renderer). The
// renderer is read and written through the record object its serializable interface answers,
// as a save file's object table reaches it. A record that reads must write a record that reads
// back to the same bytes.
#include "framework/KWFrameWorkIDs.h"
#include "fuzz/WriteRecord.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/renderer/cVYR3DRender.h"
#include "tests/resdb/PersistObjects.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

// The object's own record.
template <typename T>
cIKWSerializableObject& FuzzRecordOf(T& object)
{
    return object;
}

cIKWSerializableObject& FuzzRecordOf(cVYR3DRender& render)
{
    cKWRefPtr<cIKWSerializableObject> record;
    if (!render.QueryInterface(kKWSerializableObjectIID, record.AsPPVoid()))
        std::abort();
    // The record object lives as long as the renderer.
    return *record;
}

template <typename T, typename Make, typename Check>
void FuzzRenderRoundTrip(const std::vector<Uint8>& bytes, bool leastFirst, Make make, Check check)
{
    cKWRefPtr<T> object(make());
    cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(bytes, leastFirst));
    if (!FuzzRecordOf(*object).Read(*in))
        return;
    check(*object);
    const std::vector<Uint8> written = VYRFuzzWriteRecord(FuzzRecordOf(*object), leastFirst);
    cKWRefPtr<T> again(make());
    cKWRefPtr<cPersistBytesReadStream> back(new cPersistBytesReadStream(written, leastFirst));
    if (!FuzzRecordOf(*again).Read(*back) || back->position != written.size() ||
        VYRFuzzWriteRecord(FuzzRecordOf(*again), leastFirst) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 16))
        return 0;
    const bool leastFirst = data[0] & 1;
    const std::vector<Uint8> bytes(data + 2, data + size);
    if ((data[1] & 1) == 0)
    {
        FuzzRenderRoundTrip<cVYRCameraControl>(
            bytes, leastFirst, [] { return cVYRCameraControl::New(); },
            [](cVYRCameraControl& camera)
            {
                // What reads indexes the zoom tables.
                if (camera.zoom < 0 || camera.zoom > 4 || camera.rotation < 0 ||
                    camera.rotation > 3 || !std::isfinite(camera.GetTarget().x))
                    std::abort();
                camera.UpdateProjection();
                camera.UpdateTransform();
            });
        return 0;
    }
    FuzzRenderRoundTrip<cVYR3DRender>(
        bytes, leastFirst, [] { return new cVYR3DRender(); },
        [](cVYR3DRender& render)
        {
            Uint32 w = 0;
            Uint32 h = 0;
            render.GetViewSize(w, h);
            if (w > 0x7fffffff || h > 0x7fffffff || render.GetProjectionMode() < 0 ||
                render.GetProjectionMode() > 3)
                std::abort();
        });
    return 0;
}
