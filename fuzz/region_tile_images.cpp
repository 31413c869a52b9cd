// Reads arbitrary bytes as a city save's region-view pictures and prepares them as the region
// screen does: the name record and images 0, 2, 4 and 6, each piece led by its length (two bytes,
// least significant first), the pictures in the region tests' image format. Pictures that are
// read either give the placeholder or are prepared within their bounds.
#include "region/VYRCityImages.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRRegion.h"
#include "region/screen/VYRRegionTileImages.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "tests/region/RegionTestImageIO.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const std::string& _TileImagesPath()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("vh_fuzz_tile_images_" + std::to_string(getpid()) + ".vyr"))
                                        .string();
    return path;
}

// Cuts the next piece off the input and moves the caller's position past it. A stated length
// beyond the end is shortened: length 5 with 3 bytes left gives 3 bytes. A single leftover byte
// cannot hold a length, so it is dropped and the piece is empty.
std::vector<Uint8> _TakeTileImagePiece(const Uint8*& data, const Uint8* end)
{
    size_t length = 0;
    if (end - data >= 2)
    {
        length = size_t(data[0] | data[1] << 8);
        data += 2;
    }
    else
        data = end;
    length = std::min(length, static_cast<size_t>(end - data));
    std::vector<Uint8> piece(data, data + length);
    data += length;
    return piece;
}

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    const Uint8* end = data + size;
    const std::vector<Uint8> name = _TakeTileImagePiece(data, end);
    std::remove(_TileImagesPath().c_str());
    cRegionTestImageIO io;
    // The tile is fixed, so only the pictures vary between inputs.
    sVYRTileRecord record = VYRMakeTileRecord({1, 2, 0});
    {
        cKWRefPtr<cIKWDBSegmentSaveFile> file =
            VYROpenSaveSegment(cPXString(_TileImagesPath()), true, false);
        _Check(file);
        cIKWDBSegment* segment = file->GetDBSegment();
        // An empty piece writes no name record at all, so the reader also meets a save that lacks
        // one.
        if (!name.empty())
            VYRWriteStringRecord(segment, kVYRCityImageGroup, 1,
                                 cPXString(reinterpret_cast<const char*>(name.data()),
                                           static_cast<Sint32>(name.size())));
        // The image numbers are k * 2, giving 0, 2, 4 and 6. Writing stops when the input runs
        // out, which leaves the later images absent, while a piece of length 0 still writes an
        // empty record.
        for (Uint32 k = 0; k < 4 && data < end; ++k)
        {
            const std::vector<Uint8> bytes = _TakeTileImagePiece(data, end);
            segment->WriteRecord({kVYRCityImageRecordType, kVYRCityImageGroup, k * 2}, bytes.data(),
                                 static_cast<Uint32>(bytes.size()));
        }
        // The pictures are read back through the same open segment that took them, so this has to
        // come before the close.
        ReadCityImages(segment, &io, record.colourImage, record.maskImage,
                       &record.secondColourImage, &record.secondMaskImage);
        VYRCloseSegment(file);
    }
    std::remove(_TileImagesPath().c_str());
    // Refused pictures end the run here without a failure; the checks below apply only to accepted
    // ones.
    if (!VYRAcceptCityImages(record))
        return 0;
    // The callback supplies a new memory surface whenever the preparation asks for one, so no
    // display is needed.
    VYRPrepareTileImages(record, [] { return std::make_shared<cKWMemoryPixelSurface>(); });
    _Check(record.colourImage && record.maskImage);
    for (const std::vector<Uint32>* runs : {&record.runList0, &record.runList8, &record.runList16})
        for (const Uint32 entry : *runs)
            _Check((entry >> 16) < kVYRMaxTileImageSide + 2);
    return 0;
}
