#pragma once

// In the test build, what the game asked the data set for and the data set did not have: each
// resource that no segment held, and each property that a tuning lacked (a tuning being an
// exemplar of no exemplar type, read for its numbers rather than standing for a thing of the
// city). A play run names the file in the environment variable VH_DATA_AUDIT; each miss is then
// added to it as a line the first time it happens:
//   resource <type> <group> <instance>
//   property <type> <group> <instance> <property id>
// all in hexadecimal. Without the variable, and in any other build, nothing is kept.

#include "resdb/cKWPersistResourceKey.h"

// Whether misses are being written down.
bool KWDataAuditOn();
void KWAuditMissingResource(const cKWPersistResourceKey& key);
void KWAuditMissingProperty(const cKWPersistResourceKey& tuning, Uint32 property);
