#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWSerializableObject;
class cIKWString;

// A serialisation stream to read from: the mirror of cIKWWriteStream, undoing what its writes
// did. Every read takes the place to fill and answers false, leaving it untouched, when its bytes
// cannot be read; a stream that failed once reads nothing more.
class cIKWReadStream : public cIKWUnknown
{
public:
    virtual bool Skip(Uint32 bytes) = 0;
    virtual bool ReadSint8(Sint8* out) = 0;
    virtual bool ReadUint8(Uint8* out) = 0;
    virtual bool ReadSint16(Sint16* out) = 0;
    virtual bool ReadUint16(Uint16* out) = 0;
    virtual bool ReadSint32(Sint32* out) = 0;
    virtual bool ReadUint32(Uint32* out) = 0;
    virtual bool ReadSint64(Sint64* out) = 0;
    virtual bool ReadUint64(Uint64* out) = 0;
    virtual bool ReadFloat32(Float32* out) = 0;
    virtual bool ReadFloat64(Float64* out) = 0;
    // A text written as by WriteChars, cut to fit the buffer and always zero-terminated.
    virtual bool ReadCString(char* buffer, Uint32 size) = 0;
    // Empties the string, then appends the text as its bytes arrive.
    virtual bool ReadString(cIKWString& out) = 0;
    // Lets the object read itself from this stream; false for null.
    virtual bool ReadObject(cIKWSerializableObject* object) = 0;
    // Where every other operation ends.
    virtual bool ReadBytes(void* data, Uint32 size) = 0;
    virtual bool IsFailed() const = 0;
    virtual void SetContextObject(cIKWUnknown* object) = 0;
    virtual cIKWUnknown* GetContextObject() const = 0;
    virtual void SetSwapBytes(bool swap) = 0;
    virtual bool IsOK() const = 0;

    bool IsError() const { return IsFailed(); }
};
