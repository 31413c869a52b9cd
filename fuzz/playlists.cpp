// Reads arbitrary bytes as a playlist. Whatever the form, the entries stay within the reader's
// bound and no entry is longer than the folder and the text together (a byte that is no UTF-8
// may grow to a replacement character).
#include "audio/radio/cPXPlaylist.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const cPXString folder("D:\\Radio\\Lists\\");
    cPXPlaylist list;
    list.ReadText(reinterpret_cast<const char*>(data), size, folder);
    if (list.GetEntries().size() > cPXPlaylist::kMaxEntries)
        std::abort();
    for (const cPXPlaylistEntry& entry : list.GetEntries())
    {
        if (entry.file.size() > folder.size() + 3 * size || entry.title.size() > 3 * size)
            std::abort();
    }
    return 0;
}
