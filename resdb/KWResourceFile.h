#pragma once

class cIPXFile;
class cKWPersistResourceKey;

// Opens the resource's record through the resource manager and hands it out as a file (with a
// reference) through the stream adaptor, which holds the record from then on. False, with the
// record closed again, when any step fails.
bool KWOpenResourceAsFile(const cKWPersistResourceKey& key, cIPXFile** file, bool write);
