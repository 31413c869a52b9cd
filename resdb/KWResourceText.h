#pragma once

#include "util/PXTypes.h"

class cIPXFile;
class cKWPersistResourceKey;

// Opens the resource's record through the resource manager and hands it back as a file to read
// text from, open and with one reference for the caller; closing the file closes the record.
// False, with a null out value, when there is no resource manager or no such resource.
bool ReadResourceAsText(const cKWPersistResourceKey& key, cIPXFile** out, Uint32 flags = 0);
