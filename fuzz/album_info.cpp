// Reads any bytes as a photo album's info record, as the album reads the record beside a
// picture, and builds the description the album shows.
#include "gameui/pictures/cVYRPhotoAlbumDialog.h"
#include "util/cPXString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string stored(reinterpret_cast<const char*>(data), size);
    cPXString description;
    cVYRPhotoAlbumDialog::DescribeInfoRecord(stored, cPXString("shot.png"), description);
    // Whatever the record held, the picture's name closes the description.
    if (!description.str().ends_with("\nshot.png\n"))
        std::abort();
    return 0;
}
