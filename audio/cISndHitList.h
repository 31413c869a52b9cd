#pragma once

#include "util/cIKWUnknown.h"

class cIKWReadStream;
class cIKWWriteStream;

constexpr Uint32 kSndHitListClassID = 0x7b1acfcd;
constexpr Uint32 kSndHitListIID = 0xdb1acfb2;

// A list of ids to pick from at random without repeating the recent picks. Positions count
// through the fresh ids first and the recent ones after them. The reserved slots answer false.
class cISndHitList : public cIKWUnknown
{
public:
    virtual bool Reserved1(Uint32) = 0;
    virtual bool Add(Uint32 id) = 0;
    // Every occurrence, fresh or recent.
    virtual bool Remove(Uint32 id) = 0;
    // Keeps the history size and whether it is fixed.
    virtual bool Clear() = 0;
    virtual bool SetHistorySize(Sint32 size) = 0;
    // 0 from an empty list.
    virtual Uint32 Choose() = 0;
    virtual Uint32 Count() = 0;
    virtual bool Reserved2(Uint32, Uint32) = 0;
    virtual bool GetAt(Uint32 index, Uint32* out) = 0;
    virtual bool Reserved3(Uint32, Uint32) = 0;
    virtual bool Reserved4(Uint32, Uint32) = 0;
    virtual bool SetAt(Uint32 index, Uint32 id) = 0;
    virtual bool Reserved5(Uint32, Uint32) = 0;
    virtual bool RemoveAt(Uint32 index) = 0;
    virtual ~cISndHitList() = default;
    virtual Uint32 GetRefCount() const = 0;
    // Adds the ids of one stored list to those held.
    virtual bool Read(cIKWReadStream* stream, Uint32 reserved1, Uint32 reserved2) = 0;
    virtual bool Write(cIKWWriteStream* stream, Uint32 reserved1, Uint32 reserved2) = 0;
};
