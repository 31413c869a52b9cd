// Reads arbitrary bytes as the occupant model manager's record, through a plain stream or a save
// file's object table (see RecordFuzzing.h), then lets a manager that read it go on as a loaded
// city's does: the city starts (with its background loader), the view moves, memory runs short,
// the city ends. What it read
// (the view's zoom and rotation pairs, the city's size and rectangle) must keep it from indexing
// outside its tables, whatever the record says.
#include "app/VYRAppMessages.h"
#include "city/VYRViewMessages.h"
#include "city/cVYROccupantModelManager.h"
#include "framework/cKWMessage.h"
#include "fuzz/RecordFuzzing.h"
#include "render/camera/VYRCameraMessages.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYROccupantModelManager>(data, size);
    if (size < 1 || (data[0] & kFuzzThroughSaveFile))
        return 0;
    // The city makes and starts the manager before a saved city's records are read.
    cKWRefPtr<cVYROccupantModelManager> manager(new cVYROccupantModelManager());
    manager->Init();
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(data + 1, data + size), data[0] & 1));
    if (manager->Read(*in))
    {
        for (Uint32 type : {kVYRMessagePostCityInit, kVYRMessageViewTChange2,
                            kVYRMessageMouseScrollEnd, kVYRMessagePostViewFilterChange})
            manager->DoMessage(KWCreateMessage(type));
        manager->TrimModelsWhenIdle(0);
    }
    manager->Shutdown();
    return 0;
}
