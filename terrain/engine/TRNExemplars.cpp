/*
 * Visits the exemplars of one resource group by listing the keys that match the exemplar type and
 * group, then loading them one at a time for the callback.
 */
#include "terrain/engine/TRNExemplars.h"

#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWTypeGroupKeyFilter.h"
#include "util/cKWRefPtr.h"

void TRNForEachExemplarOfGroup(
    Uint32 group,
    const std::function<void(const cKWPersistResourceKey&, const cIKWPropertyHolder*)>& function)
{
    const cKWTypeGroupKeyFilter filter(kKWExemplarType, group);
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyList(keys.AsOutParam(), &filter) || !keys)
        return;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        cKWRefPtr<cIKWExemplar> exemplar;
        // An exemplar that fails to load is skipped. The reference ends with each round, so the
        // callback must copy what it keeps.
        if (key && resources->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
            exemplar)
            function(*key, exemplar->GetPropertySet());
    }
}
