#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWString;
class cKWFrameWork;

// The process's object factory: creates objects by class id through every registered module
// director, and loads the plug-in libraries that bring further directors.
class cIKWCOM : public cIKWUnknown
{
public:
    // On success out holds the object in the asked interface with one reference; on failure it
    // is set to null.
    virtual bool GetClassObject(Uint32 classId, Uint32 iid, void** out) = 0;
    virtual cKWFrameWork* FrameWork() const = 0;
    // Loads a plug-in library once per path and starts its director.
    virtual bool AddLibrary(const cIKWString& path) = 0;
    // Loads every plug-in library of a folder; answers how many were loaded.
    virtual Uint32 AddLibraryFolder(const cIKWString& folder) = 0;
    // A new id: 3 random high bits over the low 29 bits of the seconds since 2 February 1997.
    // Two ids are at least a second apart.
    virtual bool GenerateGUID(Uint32& id) = 0;
};

// The process's object factory, without a reference; null while no framework has one.
cIKWCOM* KWGetCOM();
