// Reads arbitrary bytes as a stored resource key list. A failed read must leave the list's keys
// as they were; a read that succeeds must write back exactly the bytes it consumed.
#include "editors/properties/cVYRResKeyList.h"
#include "tests/resdb/PersistObjects.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

std::vector<cKWPersistResourceKey> _Keys(const cIVYRResKeyList& list)
{
    std::vector<cKWPersistResourceKey> keys(list.GetKeyCount());
    for (Uint32 i = 0; i < keys.size(); ++i)
        list.GetKey(i, keys[i]);
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool leastFirst = data[0] & 1;
    cKWRefPtr<cIVYRResKeyList> list;
    cKWRefPtr<cIKWUnknown> object(cVYRResKeyList::Create());
    if (!object || !object->QueryInterface(kVYRResKeyListIID, list.AsPPVoid()))
        return 0;
    list->AddKey(cKWPersistResourceKey(1, 2, 3));
    list->AddKey(cKWPersistResourceKey(4, 5, 6));
    const std::vector<cKWPersistResourceKey> before = _Keys(*list);

    cPersistBytesReadStream in(std::vector<Uint8>(data + 1, data + size), leastFirst);
    if (!list->Read(in))
    {
        if (_Keys(*list) != before)
            std::abort();
        return 0;
    }
    cPersistBytesWriteStream out(leastFirst);
    if (!list->Write(out) || out.bytes.size() != in.position ||
        !std::equal(out.bytes.begin(), out.bytes.end(), data + 1))
        std::abort();
    return 0;
}
