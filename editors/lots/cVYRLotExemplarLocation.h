#pragma once

#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

// Where an edited lot configuration's exemplar lives: its id, its key, the file that holds it
// and that file's folder segment. Only folder segments can say which file holds a key, so lots
// of packed files have no location and cannot be edited.
struct cVYRLotExemplarLocation
{
    Uint32 id = 0;
    cKWPersistResourceKey key;
    cPXString path;
    cKWRefPtr<cIKWDBSegment> segment;
    cKWRefPtr<cIKWDBSegmentDirectoryFiles> segmentFile;

    // Back to no lot: ids 0, no path, no segment.
    void Clear();
    // The segment of the resource manager that holds the key, when it is a folder segment;
    // false, the record unchanged, otherwise.
    bool FindLocationOfKey(const cKWPersistResourceKey& lookup);
    // The folder segment whose folder is the file's folder (compared as canonical paths, with
    // case, since two folders may differ in case only) and that makes a key of the file's name;
    // false, the record unchanged, when the folder is missing, the name is no file name of the
    // folder itself (none, a step up, longer than a file system holds) or no segment answers.
    bool FindLocationOfFile(const cPXString& filePath);
    // A new record is written by its segment under a name made of its key: the file then takes
    // the name chosen for it, and the segment knows it by that name. False when the file could
    // not be renamed.
    bool KeepChosenName();
};
