/*
 * A bare city occupant for tests: it reports the type it was built with and a position that tests
 * move through SetPosition. Every other query gets a fixed answer, mostly null, zero or false, and
 * the remaining setters discard what they are given. The marker tests move it between frames, and
 * the model drawing tests derive an occupant with a box from it.
 */
#pragma once

// An object of the city that stands where it is put, for the markers that follow it.

#include "city/cIVYROccupant.h"
#include "util/cKWRefCount.h"

#include <algorithm>
#include <set>

class cMarkerObject : public cKWRefCountOf<cIVYROccupant>
{
public:
    explicit cMarkerObject(Uint32 occupantType = kVYROccupantTypeProp, Float32 x = 2048.0f,
                           Float32 z = 2048.0f)
        : type(occupantType), position{x, 0.0f, z}
    {
        // The marker tests create this object with new. A subclass kept as a local variable has to
        // set this back to false, as cBoxOccupant does.
        mbHeap = true;
    }
    // Refuses each interface id and leaves the out pointer unwritten; cBoxOccupant overrides this
    // to be found as an occupant.
    bool QueryInterface(Uint32, void**) override { return false; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool IsInitialized() const override { return true; }
    cIKWPropertyHolder* GetPropertyHolder() override { return nullptr; }
    Uint32 GetOccupantType() const override { return type; }
    void GetPosition(Float32 (&out)[3]) const override { std::copy(position, position + 3, out); }
    void SetPosition(Float32 x, Float32 y, Float32 z) override
    {
        position[0] = x;
        position[1] = y;
        position[2] = z;
    }
    // Writes neither corner, so a caller sees whatever its arrays held before the call.
    void GetBoundingBox(Float32 (&)[3], Float32 (&)[3]) const override {}
    void GetCellRect(Sint32 (&)[4]) const override {}
    Uint8 IncrementCounter(Uint8) override { return 0; }
    Uint8 DecrementCounter(Uint8) override { return 0; }
    bool IsCounterZero(Uint8) const override { return true; }
    void PostOccupantMessage(Uint32, Uint32) override {}
    Uint8 GetHighlight() const override { return 0; }
    void SetHighlight(Uint8, bool) override {}
    void SetFlagAndNotify(bool, bool) override {}
    cIVYROccupantAttachment* GetAttachment() const override { return nullptr; }
    cIVYROccupantAttachment* GetOrCreateAttachment() override { return nullptr; }
    void SetAttachment(cIVYROccupantAttachment*) override {}
    bool IsInGroup(Uint32) const override { return false; }
    void AddToGroup(Uint32) override {}
    bool GetGroups(std::set<Uint32>&) const override { return false; }
    bool GetBucketRect(Uint8 (&)[4]) const override { return false; }
    void SetBucketRect(const Uint8 (&)[4]) override {}
    bool GetAuxiliaryID(Uint32&) const override { return false; }
    void SetAuxiliaryID(Uint32) override {}
    void SetFlags(Uint8) override {}
    void SetFlagByte(Uint8) override {}
    void ClearFlags(Uint8) override {}
    bool TestFlags(Uint8) const override { return false; }
    Uint8 GetFlags() const override { return 0; }

    Uint32 type;
    Float32 position[3];
};
