/*
 * Tests a name by trying MakeKey on it and discarding the key made.
 */
#include "resdb/cKWFileNameKeyParser.h"

bool cKWFileNameKeyParser::IsKeyName(const cIKWString& name)
{
    cKWPersistResourceKey scratch;
    return MakeKey(name, scratch);
}

bool cKWFileNameKeyParser::MakeKey(const cIKWString&, cKWPersistResourceKey&)
{
    return false;
}
