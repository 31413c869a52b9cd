#pragma once

#include "framework/cKWWriteStreamBase.h"
#include "util/cPXString.h"

// A write stream that renders values as readable text: signed integers with "%d" ("%lld" for 64
// bits), unsigned ones with "%u" ("%llu"), floats with "%g". Texts and raw bytes go in as they
// are, without a length. The text gathers in the stream until the caller takes it.
class cKWTextWriteStream : public cKWWriteStreamBase
{
public:
    bool WriteSint8(Sint8 value) override;
    bool WriteUint8(Uint8 value) override;
    bool WriteSint16(Sint16 value) override;
    bool WriteUint16(Uint16 value) override;
    bool WriteSint32(Sint32 value) override;
    bool WriteUint32(Uint32 value) override;
    bool WriteSint64(Sint64 value) override;
    bool WriteUint64(Uint64 value) override;
    bool WriteFloat32(Float32 value) override;
    bool WriteFloat64(Float64 value) override;
    bool WriteChars(const char* text) override;
    bool WriteString(const cIKWString& text) override;
    bool WriteBytes(const void* data, Uint32 size) override;

    const cPXString& GetText() const { return mText; }
    void ClearText() { mText.Clear(); }

private:
    bool _Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    cPXString mText;
};
