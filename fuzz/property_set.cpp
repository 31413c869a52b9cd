// Reads arbitrary bytes as a property set stored in a save file, both as a plain set and as one
// with a parent. Whatever the set took must write, read back as the same properties, and write
// again as the same bytes. An exemplar's or a cohort's set refuses it.
#include "fuzz/PropertySetFuzzing.h"
#include "resdb/cKWCohort.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWInheritingPropertyHolder.h"
#include "resdb/cKWPropertyHolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

cKWRefPtr<cKWPropertyHolder> _NewSet(bool inheriting)
{
    if (inheriting)
        return cKWRefPtr<cKWPropertyHolder>(new cKWInheritingPropertyHolder);
    return cKWRefPtr<cKWPropertyHolder>(new cKWPropertyHolder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vh_fuzz_property_set_" + std::to_string(getpid()) + ".vyr"))
                                 .string();
    std::remove(path.c_str());
    {
        cKWRefPtr<cKWDBSegmentSaveFile> file = FuzzSaveFile(path);
        _Check(file);
        for (bool inheriting : {false, true})
        {
            cKWRefPtr<cKWPropertyHolder> first = _NewSet(inheriting);
            FuzzReadSet(*file, cFuzzSetBytes(data, data + size), *first);

            // Properties already read stay when the rest fails; they too must survive.
            cFuzzSetBytes written;
            _Check(FuzzWriteSet(*file, *first, written));
            cKWRefPtr<cKWPropertyHolder> second = _NewSet(inheriting);
            _Check(FuzzReadSet(*file, written, *second));
            _Check(FuzzDescribe(second) == FuzzDescribe(first));
            cFuzzSetBytes again;
            _Check(FuzzWriteSet(*file, *second, again));
            _Check(again == written);
        }
        // An exemplar's and a cohort's property sets are stored only through their factories:
        // a record read into one is refused, and leaves the set as it was.
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        cKWRefPtr<cKWCohort> cohort(new cKWCohort());
        for (cIKWPropertyHolder* set : {exemplar->GetPropertySet(), cohort->GetPropertySet()})
        {
            const std::string before = FuzzDescribe(set);
            _Check(!FuzzReadSet(*file, cFuzzSetBytes(data, data + size), *set));
            _Check(FuzzDescribe(set) == before);
        }
        file->Close();
    }
    std::remove(path.c_str());
    return 0;
}
