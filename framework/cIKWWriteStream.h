#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWSerializableObject;
class cIKWString;

// A serialisation stream to write to. Every operation answers false when its bytes could not be
// written. Integers go most significant byte first, or least significant first once
// SetSwapBytes(true) is called; floats always go as their 4 or 8 bytes, least significant
// first. A text goes as its length in 7-bit groups, least significant group first with bit 7
// set on every byte but the last, then its bytes without a terminator.
class cIKWWriteStream : public cIKWUnknown
{
public:
    virtual bool Flush() = 0;
    virtual bool WriteSint8(Sint8 value) = 0;
    virtual bool WriteUint8(Uint8 value) = 0;
    virtual bool WriteSint16(Sint16 value) = 0;
    virtual bool WriteUint16(Uint16 value) = 0;
    virtual bool WriteSint32(Sint32 value) = 0;
    virtual bool WriteUint32(Uint32 value) = 0;
    virtual bool WriteSint64(Sint64 value) = 0;
    virtual bool WriteUint64(Uint64 value) = 0;
    virtual bool WriteFloat32(Float32 value) = 0;
    virtual bool WriteFloat64(Float64 value) = 0;
    // A zero-terminated text; false for null.
    virtual bool WriteChars(const char* text) = 0;
    virtual bool WriteString(const cIKWString& text) = 0;
    // Lets the object write itself into this stream; false for null.
    virtual bool WriteObject(cIKWSerializableObject* object) = 0;
    // Where every other operation ends.
    virtual bool WriteBytes(const void* data, Uint32 size) = 0;
    // True once a write has failed; the stream then takes nothing more.
    virtual bool IsFailed() const = 0;
    // An object the caller hangs on the stream, referenced until replaced; read without one.
    virtual void SetContextObject(cIKWUnknown* object) = 0;
    virtual cIKWUnknown* GetContextObject() const = 0;
    virtual void SetSwapBytes(bool swap) = 0;
    virtual bool IsOK() const = 0;

    bool WriteCString(const char* text) { return WriteChars(text); }
    bool IsError() const { return IsFailed(); }
};
