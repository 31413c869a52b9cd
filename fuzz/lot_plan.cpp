// Draws a lot configuration made of arbitrary bytes into a memory bitmap, as the lot editor's
// plan: its size, the plan's scale, then objects of kind, flags, rotation, mirroring, position,
// bounds and foundation, and fences of four signed cells each.
#include "city/cVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/VYRLotPlan.h"
#include "gfx/2d/cKWBitmap.h"
#include "util/cKWRefPtr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

// Builds a lot configuration from the input, draws it into a small bitmap and measures its
// rectangle. Values are taken front to back by one helper, which copies a value and moves the
// pointer and remaining size past it, or fails and changes nothing. The order of the calls is
// therefore the input's layout.
template <typename T>
bool _LotPlanTake(const uint8_t*& data, size_t& size, T& out)
{
    if (size < sizeof(T))
        return false;
    // Copied rather than cast, since the input pointer may not be aligned for T.
    std::memcpy(&out, data, sizeof(T));
    data += sizeof(T);
    size -= sizeof(T);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Uint8 sizeX = 0, sizeZ = 0, objects = 0, fences = 0;
    Float32 scale = 0.0f;
    // The header takes 8 bytes: two sizes, a four-byte scale and two counts.
    if (!_LotPlanTake(data, size, sizeX) || !_LotPlanTake(data, size, sizeZ) ||
        !_LotPlanTake(data, size, scale) || !_LotPlanTake(data, size, objects) ||
        !_LotPlanTake(data, size, fences))
        return 0;
    cKWRefPtr<cVYRLotConfiguration> lot(new cVYRLotConfiguration());
    lot->SetSize(sizeX, sizeZ);
    for (Uint8 i = 0; i < objects; ++i)
    {
        cVYRLotObject object;
        // An object cut short is dropped along with the fields it already took; bytes still left
        // go on to the fences.
        if (!_LotPlanTake(data, size, object.type) || !_LotPlanTake(data, size, object.flags) ||
            !_LotPlanTake(data, size, object.rotation) ||
            !_LotPlanTake(data, size, object.topFlag) || !_LotPlanTake(data, size, object.x) ||
            !_LotPlanTake(data, size, object.y) || !_LotPlanTake(data, size, object.z) ||
            !_LotPlanTake(data, size, object.maxX) || !_LotPlanTake(data, size, object.maxZ) ||
            !_LotPlanTake(data, size, object.minX) || !_LotPlanTake(data, size, object.minZ) ||
            !_LotPlanTake(data, size, object.value))
            break;
        lot->GetObjects().push_back(object);
    }
    for (Uint8 i = 0; i < fences; ++i)
    {
        cVYRLotExtraEntry fence{};
        if (!_LotPlanTake(data, size, fence))
            break;
        lot->GetExtraEntries().push_back(fence);
    }
    cKWRefPtr<cIKWBitmap> image(static_cast<cIKWBitmap*>(cKWBitmap::Create()));
    if (!image->Create(64, 48, cKWPixelFormat(kKWPixelFormat_R5G6B5)))
        std::abort();
    // Taken once the list is complete, because adding objects could move them and leave the
    // pointer dangling.
    const cVYRLotObject* current = lot->GetObjects().empty() ? nullptr : &lot->GetObjects()[0];
    VYRDrawLotPlan(image, lot, scale, current, nullptr);
    KWRect rect;
    VYRGetLotPixelRect(lot, scale, rect);
    // Only the corner is checked, as scale is raw input bits and may be negative, infinite or not
    // a number.
    if (rect.left != 0 || rect.top != 0)
        std::abort();
    return 0;
}
