// Reads arbitrary bytes as a resident folder's "MyPells.dat" and as a scrambled family export:
// unscrambled, read as INI text, and its members' names made into picture names.
#include "advisors/avatars/import/VYRFamilyFiles.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<cVYRMyPellCandidate> candidates;
    VYRReadMyPellsData(data, size, candidates);

    std::vector<Uint8> bytes(data, data + size);
    VYRUnscrambleFamilyBytes(bytes);
    const cPXString text(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const sVYRFamilyText family = VYRReadFamilyText(text);
    for (const sVYRFamilyMember& member : family.members)
    {
        const cPXString picture = VYRFamilyPictureName(member.name, member.guid);
        // A picture name never leaves the resident folder.
        if (std::strchr(picture.c_str(), '/') || std::strchr(picture.c_str(), '\\') ||
            std::strstr(picture.c_str(), ".."))
            std::abort();
        std::vector<Uint8> entry;
        VYRAppendMyPellsEntry(entry, member.name, 1, 0, picture);
    }
    return 0;
}
