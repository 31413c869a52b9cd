/*
 * Maps two class ids to their Create functions in the constructor, so callers of the shared
 * director find it already filled.
 */
#include "ui/layout/cKWMarkupCOMDirector.h"

#include "ui/layout/cKWMarkupReader.h"
#include "ui/layout/cKWMarkupSymbolTable.h"

cKWMarkupCOMDirector::cKWMarkupCOMDirector()
{
    RegisterClass(kKWMarkupReaderCID, cKWMarkupReader::Create);
    RegisterClass(kKWMarkupSymbolTableCID, cKWMarkupSymbolTable::Create);
}

cKWMarkupCOMDirector* KWGetMarkupCOMDirector()
{
    static cKWMarkupCOMDirector director;
    return &director;
}
