// Feeds arbitrary bytes to the exemplar reader as the body of a binary record. The reader must
// stay inside the record, and whatever it accepts must survive both forms, and the automata's
// template and tuning readers.
#include "automata/managers/cVYRAutomataManager.h"
#include "fuzz/ExemplarFuzzing.h"
#include "resdb/KWPropertyFunctions.h"

#include <cstdint>

namespace
{

// A manager of whatever type the exemplar names, so that its template reader takes it.
class cFuzzAutomataManager final : public cVYRAutomataManager
{
public:
    explicit cFuzzAutomataManager(Uint32 type) { mExemplarType = type; }
};

void FuzzAutomataReaders(cIKWExemplar* exemplar)
{
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    Uint32 type = 0;
    GetPropertyUint32(set, 0x10, type);
    cKWRefPtr<cFuzzAutomataManager> manager(new cFuzzAutomataManager(type));
    manager->GetRandom().Seed(1);
    if (manager->AddTemplate(exemplar))
    {
        const sVYRAutomatonTemplateRecord& record = manager->GetTemplates().front();
        FuzzCheck(record.mGroupCount <= sVYRAutomatonTemplateRecord::kMaxGroups);
        const Uint32 group = record.mGroupCount ? record.mGroups[0] : 0;
        for (Uint32 bit : {0u, 3u, 31u, 32u, 200u})
        {
            manager->ChooseTemplate(group, bit, -2, 0);
            manager->ChooseTemplateByFlag(group, record.mTag, bit);
        }
        manager->ChooseTemplateByMasks(group, ~0u, ~0u, ~0u, ~0u);
        FuzzCheck(manager->FindTemplateByKey(record.mKey) == &record);
    }
    sVYRAutomataTuning tuning;
    tuning.Read(set);
    for (Uint32 kind = 0; kind < 12; ++kind)
        tuning.TimeOfDayFactor(kind, 12.5f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cBytes record(kFuzzBinaryHead, kFuzzBinaryHead + 8);
    record.insert(record.end(), data, data + size);
    if (cKWRefPtr<cKWExemplar> exemplar = FuzzRead(record))
    {
        FuzzRoundTrips(exemplar);
        FuzzAutomataReaders(exemplar);
    }
    return 0;
}
