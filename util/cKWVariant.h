#pragma once

#include "util/cKWRefCount.h"

#include <cstdint>
#include <string>

class cIKWString;

constexpr Uint32 kKWVariantIID = 0x60FD4D2B;

// A reference-counted typed value: a 16-bit type code, a 16-bit reference count, an element count
// and 8 bytes holding a scalar or the pointer to array data. Type 0x8000 + t is an array of type
// t (0x800E is the string); 0x8000 alone is an untyped byte block. Only the array, string and
// block setters set the element count; scalars report 0. A variant made with Create() lives on
// the heap and is destroyed by its last Release; one on the stack or inside another object never
// destroys itself. Array data comes from the program allocator and always ends in a zero byte.
class cKWVariant : public cKWRefCountOf<cIKWUnknown, Uint16>
{
public:
    enum eType : Uint16
    {
        kTypeEmpty = 0,
        kTypeBool = 1,
        kTypeUint8 = 2,
        kTypeSint8 = 3,
        kTypeUint16 = 4,
        kTypeSint16 = 5,
        kTypeUint32 = 6,
        kTypeSint32 = 7,
        kTypeUint64 = 8,
        kTypeSint64 = 9,
        kTypeFloat32 = 10,
        kTypeFloat64 = 11,
        kTypeChar = 12,
        kTypeWideChar = 13,
        kTypeByteChar = 14,
        // A pointer-sized value, such as a code pointer.
        kTypePointer = 15,
        kTypeObject = 16,
        kTypeBlock = 0x8000,
        kTypeArray = 0x8000,
        kTypeString = 0x800E,
    };

    cKWVariant() = default;
    explicit cKWVariant(bool value) { SetBool(value); }
    explicit cKWVariant(Uint32 value) { SetUint32(value); }
    explicit cKWVariant(Sint32 value) { SetSint32(value); }
    explicit cKWVariant(Uint64 value) { SetUint64(value); }
    explicit cKWVariant(Sint64 value) { SetSint64(value); }
    explicit cKWVariant(Float32 value) { SetFloat32(value); }
    explicit cKWVariant(Float64 value) { SetFloat64(value); }
    explicit cKWVariant(const char* text) { SetString(text); }
    explicit cKWVariant(const cIKWString& text) { SetString(text); }
    cKWVariant(const void* data, Uint32 size) { SetBlock(data, size); }
    explicit cKWVariant(cIKWUnknown* object) { SetUnknown(object); }
    cKWVariant(const cKWVariant& other) : cKWRefCountOf() { Assign(other); }
    cKWVariant& operator=(const cKWVariant& other);
    ~cKWVariant() override { SetEmpty(); }

    // A new empty variant on the heap with a count of 0.
    static cKWVariant* Create();

    // cIKWUnknown: ids 1 and kKWVariantIID.
    bool QueryInterface(Uint32 iid, void** out) override;

    Uint16 GetType() const { return mType; }
    Uint32 GetCount() const { return mCount; }
    bool IsArray() const { return (mType & kTypeArray) != 0; }

    // Typed getters with conversion. A value of the requested type is copied out. A scalar of
    // types 1 to 14 converts through a 64-bit integer, or through a double when a float is
    // asked for (unsigned types zero-extended, signed ones sign-extended, floats truncated toward
    // zero, the result cut to the width asked for; Bool is true for any non-zero value). The empty
    // value gives 0, 0.0, false and empty text. Anything else is read from the value's text form;
    // when that text does not begin with a number the answer is false and out is untouched.
    bool GetBool(bool& out) const;
    bool GetUint8(Uint8& out) const;
    bool GetSint8(Sint8& out) const;
    bool GetUint16(Uint16& out) const;
    bool GetSint16(Sint16& out) const;
    bool GetUint32(Uint32& out) const;
    bool GetSint32(Sint32& out) const;
    bool GetUint64(Uint64& out) const;
    bool GetSint64(Sint64& out) const;
    bool GetFloat32(Float32& out) const;
    bool GetFloat64(Float64& out) const;
    // The value's text form; always true. A string's text; an object's text when it is a string
    // (cIKWString), else empty; a number in decimal (floats in their shortest exact form); a Bool
    // as "true" or "false"; a character as itself in UTF-8; array elements joined by ","; the
    // empty value and a byte block as empty text.
    bool GetString(cIKWString& out) const;

    // Typed setters: each clears the previous value (array data freed, an object released).
    void SetEmpty();
    void SetBool(bool value);
    void SetUint8(Uint8 value);
    void SetSint8(Sint8 value);
    void SetUint16(Uint16 value);
    void SetSint16(Sint16 value);
    void SetUint32(Uint32 value);
    void SetSint32(Sint32 value);
    void SetUint64(Uint64 value);
    void SetSint64(Sint64 value);
    void SetFloat32(Float32 value);
    void SetFloat64(Float64 value);
    void SetChar(char value);
    void SetWideChar(Uint16 value);
    void SetByteChar(Uint8 value);
    void SetPointer(std::uintptr_t value);
    // The text's bytes become a 0x800E array.
    void SetString(const cIKWString& text);
    void SetString(const char* text, Uint32 length);
    void SetString(const char* text);

    // Array setters (data, count): when type and count already match, the elements are copied
    // over the held data; otherwise count elements are allocated and copied. False only when the
    // memory cannot be had (the value is then empty) or the type is no array type.
    bool SetArray(Uint16 arrayType, const void* data, Uint32 count);
    bool SetBoolArray(const bool* data, Uint32 count) { return SetArray(0x8001, data, count); }
    bool SetUint8Array(const Uint8* data, Uint32 count) { return SetArray(0x8002, data, count); }
    bool SetSint8Array(const Sint8* data, Uint32 count) { return SetArray(0x8003, data, count); }
    bool SetUint16Array(const Uint16* data, Uint32 count) { return SetArray(0x8004, data, count); }
    bool SetSint16Array(const Sint16* data, Uint32 count) { return SetArray(0x8005, data, count); }
    bool SetUint32Array(const Uint32* data, Uint32 count) { return SetArray(0x8006, data, count); }
    bool SetSint32Array(const Sint32* data, Uint32 count) { return SetArray(0x8007, data, count); }
    bool SetUint64Array(const Uint64* data, Uint32 count) { return SetArray(0x8008, data, count); }
    bool SetSint64Array(const Sint64* data, Uint32 count) { return SetArray(0x8009, data, count); }
    bool SetFloat32Array(const Float32* data, Uint32 count)
    {
        return SetArray(0x800A, data, count);
    }
    bool SetFloat64Array(const Float64* data, Uint32 count)
    {
        return SetArray(0x800B, data, count);
    }
    bool SetCharArray(const char* data, Uint32 count) { return SetArray(0x800C, data, count); }
    bool SetWideCharArray(const Uint16* data, Uint32 count)
    {
        return SetArray(0x800D, data, count);
    }
    bool SetPointerArray(const std::uintptr_t* data, Uint32 count)
    {
        return SetArray(0x800F, data, count);
    }

    // The data of any array, string or block without checking its element type; null when the
    // value holds no array data.
    const void* GetArrayData() const { return IsArray() ? mValue.data : nullptr; }
    void* GetArrayData() { return IsArray() ? mValue.data : nullptr; }
    const bool* GetBoolArray() const { return static_cast<const bool*>(GetArrayData()); }
    const Uint8* GetUint8Array() const { return static_cast<const Uint8*>(GetArrayData()); }
    const Sint8* GetSint8Array() const { return static_cast<const Sint8*>(GetArrayData()); }
    const Uint16* GetUint16Array() const { return static_cast<const Uint16*>(GetArrayData()); }
    const Sint16* GetSint16Array() const { return static_cast<const Sint16*>(GetArrayData()); }
    const Uint32* GetUint32Array() const { return static_cast<const Uint32*>(GetArrayData()); }
    Uint32* GetUint32Array() { return static_cast<Uint32*>(GetArrayData()); }
    const Sint32* GetSint32Array() const { return static_cast<const Sint32*>(GetArrayData()); }
    const Uint64* GetUint64Array() const { return static_cast<const Uint64*>(GetArrayData()); }
    const Sint64* GetSint64Array() const { return static_cast<const Sint64*>(GetArrayData()); }
    const Float32* GetFloat32Array() const { return static_cast<const Float32*>(GetArrayData()); }
    const Float64* GetFloat64Array() const { return static_cast<const Float64*>(GetArrayData()); }
    const char* GetCharArray() const { return static_cast<const char*>(GetArrayData()); }
    const Uint16* GetWideCharArray() const { return static_cast<const Uint16*>(GetArrayData()); }
    const std::uintptr_t* GetPointerArray() const
    {
        return static_cast<const std::uintptr_t*>(GetArrayData());
    }

    // The byte block: size bytes under type 0x8000. The getter copies min(size, count) bytes and
    // stores the copied size; false for any other type.
    bool SetBlock(const void* data, Uint32 size);
    bool GetBlock(void* buffer, Uint32& size) const;

    // Accessors without conversion: the address of the stored scalar, whatever the type.
    bool* GetBoolAddress() { return &mValue.b; }
    const bool* GetBoolAddress() const { return &mValue.b; }
    Uint8* GetUint8Address() { return &mValue.u8; }
    const Uint8* GetUint8Address() const { return &mValue.u8; }
    Sint8* GetSint8Address() { return &mValue.s8; }
    const Sint8* GetSint8Address() const { return &mValue.s8; }
    Uint16* GetUint16Address() { return &mValue.u16; }
    const Uint16* GetUint16Address() const { return &mValue.u16; }
    Sint16* GetSint16Address() { return &mValue.s16; }
    const Sint16* GetSint16Address() const { return &mValue.s16; }
    Uint32* GetUint32Address() { return &mValue.u32; }
    const Uint32* GetUint32Address() const { return &mValue.u32; }
    Sint32* GetSint32Address() { return &mValue.s32; }
    const Sint32* GetSint32Address() const { return &mValue.s32; }
    Uint64* GetUint64Address() { return &mValue.u64; }
    const Uint64* GetUint64Address() const { return &mValue.u64; }
    Sint64* GetSint64Address() { return &mValue.s64; }
    const Sint64* GetSint64Address() const { return &mValue.s64; }
    Float32* GetFloat32Address() { return &mValue.f32; }
    const Float32* GetFloat32Address() const { return &mValue.f32; }
    Float64* GetFloat64Address() { return &mValue.f64; }
    const Float64* GetFloat64Address() const { return &mValue.f64; }
    char* GetCharAddress() { return &mValue.c; }
    const char* GetCharAddress() const { return &mValue.c; }
    Uint16* GetWideCharAddress() { return &mValue.u16; }
    const Uint16* GetWideCharAddress() const { return &mValue.u16; }
    Uint8* GetByteCharAddress() { return &mValue.u8; }
    const Uint8* GetByteCharAddress() const { return &mValue.u8; }
    std::uintptr_t* GetPointerAddress() { return &mValue.pointer; }
    const std::uintptr_t* GetPointerAddress() const { return &mValue.pointer; }

    // Type 16: a referenced object. Setting adds a reference to the new object and releases the
    // previous value; setting the object already held changes nothing.
    void SetUnknown(cIKWUnknown* object);
    // The held object, without a reference; null for any other type.
    cIKWUnknown* GetUnknown() const { return mType == kTypeObject ? mValue.object : nullptr; }
    // The held object's QueryInterface; false for any other type or without an object.
    bool QueryObject(Uint32 iid, void** out) const;

    // Takes over the other value's type, count and data (array data copied, an object
    // referenced); always true.
    bool Assign(const cKWVariant& other);

    // The size of one element of an array type (or of the scalar type t), 0 for none.
    static Uint32 GetElementSize(Uint16 type);

protected:
    union uValue
    {
        bool b;
        Uint8 u8;
        Sint8 s8;
        Uint16 u16;
        Sint16 s16;
        Uint32 u32;
        Sint32 s32;
        Uint64 u64;
        Sint64 s64;
        Float32 f32;
        Float64 f64;
        char c;
        std::uintptr_t pointer;
        cIKWUnknown* object;
        void* data;
    };

    Uint16 mType = kTypeEmpty;
    Uint32 mCount = 0;
    uValue mValue{.u64 = 0};

private:
    void _SetScalar(Uint16 type);
    bool _ScalarToInteger(Sint64& out) const;
    bool _ScalarToDouble(Float64& out) const;
    void _AppendText(std::string& out) const;
    template <typename T>
    bool _GetInteger(Uint16 type, T& out) const;
    template <typename T>
    bool _GetFloat(Uint16 type, T& out) const;
};
