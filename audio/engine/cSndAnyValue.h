#pragma once

#include "util/PXTypes.h"

#include <cstddef>

class cPXString;

constexpr Uint32 kSndAnyUint32Type = 0xeb61e4f7;
constexpr Uint32 kSndAnySint32Type = 0x0c264712;
constexpr Uint32 kSndAnyFloat32Type = 0xabc78708;
constexpr Uint32 kSndAnyBooleanType = 0xcba908e1;
constexpr Uint32 kSndAnyStringType = 0x0b8bea18;

// A register's typed value: a type and a 4-byte payload. Values copy only between equal types;
// nothing converts.
class cSndAnyValue
{
public:
    virtual ~cSndAnyValue() = default;
    // False for null or another type; the payload is then left as it was.
    virtual bool CopyFrom(const cSndAnyValue* other);
    virtual bool Assign(const cSndAnyValue& other) = 0;
    // Builds a copy in storage of at least kSndAnyValueStorage bytes and answers it; nothing and
    // null for null storage.
    virtual cSndAnyValue* CloneInto(void* storage) const = 0;
    virtual Uint32 GetType() const = 0;
    // The stored form's sizes: a dispatch word and the payload.
    virtual Uint32 GetSize() const { return 8; }
    virtual Uint32 GetDataSize() const { return GetSize() - 4; }
    // -1, 0 or 1 for numbers; values of two types order by their type ids.
    virtual int Compare(const cSndAnyValue& other) const = 0;
    virtual int CompareAgain(const cSndAnyValue& other) const { return Compare(other); }

protected:
    cSndAnyValue() = default;
    cSndAnyValue(const cSndAnyValue&) = default;
    cSndAnyValue& operator=(const cSndAnyValue&) = default;
    // The order of two values of different types, without reading the other's payload.
    int CompareTypes(const cSndAnyValue& other) const;
};

// The four number types share the byte-wise comparison: from the lowest byte up, each byte as a
// signed number. It does not follow the order of the numbers, and callers rely on it as it is.
class cSndAnyNumber : public cSndAnyValue
{
public:
    bool Assign(const cSndAnyValue& other) override;
    int Compare(const cSndAnyValue& other) const override;
    Uint32 GetBits() const { return mBits; }

protected:
    explicit cSndAnyNumber(Uint32 bits) : mBits(bits) {}
    Uint32 mBits;
};

class AnyUint32 final : public cSndAnyNumber
{
public:
    explicit AnyUint32(Uint32 value = 0) : cSndAnyNumber(value) {}
    cSndAnyValue* CloneInto(void* storage) const override;
    Uint32 GetType() const override { return kSndAnyUint32Type; }
    Uint32 Get() const { return mBits; }
    void Set(Uint32 value) { mBits = value; }
};

class AnySint32 final : public cSndAnyNumber
{
public:
    explicit AnySint32(Sint32 value = 0) : cSndAnyNumber(static_cast<Uint32>(value)) {}
    cSndAnyValue* CloneInto(void* storage) const override;
    Uint32 GetType() const override { return kSndAnySint32Type; }
    Sint32 Get() const { return static_cast<Sint32>(mBits); }
    void Set(Sint32 value) { mBits = static_cast<Uint32>(value); }
};

class AnyFloat32 final : public cSndAnyNumber
{
public:
    explicit AnyFloat32(Float32 value = 0.0f);
    cSndAnyValue* CloneInto(void* storage) const override;
    Uint32 GetType() const override { return kSndAnyFloat32Type; }
    Float32 Get() const;
    void Set(Float32 value);
};

// One byte 0 or 1 and three zero bytes.
class AnyBoolean final : public cSndAnyNumber
{
public:
    explicit AnyBoolean(bool value = false) : cSndAnyNumber(value ? 1u : 0u) {}
    cSndAnyValue* CloneInto(void* storage) const override;
    Uint32 GetType() const override { return kSndAnyBooleanType; }
    bool Get() const { return mBits != 0; }
    void Set(bool value) { mBits = value ? 1u : 0u; }
};

// Copies share one counted string object; the text is never copied between them.
class AnyString final : public cSndAnyValue
{
public:
    AnyString();
    explicit AnyString(const char* text);
    explicit AnyString(const cPXString& text);
    AnyString(const AnyString& other);
    AnyString& operator=(const AnyString& other);
    ~AnyString() override;

    bool Assign(const cSndAnyValue& other) override;
    cSndAnyValue* CloneInto(void* storage) const override;
    Uint32 GetType() const override { return kSndAnyStringType; }
    // The strings' case-sensitive comparison.
    int Compare(const cSndAnyValue& other) const override;
    const cPXString& Get() const { return *mpText; }
    // The shared string object, for callers that check the sharing.
    const cPXString* GetShared() const { return mpText; }

private:
    cPXString* mpText;
};

// Storage that holds a copy of any value type.
constexpr std::size_t kSndAnyValueStorage = sizeof(AnyString) > sizeof(AnyUint32)
                                                ? sizeof(AnyString)
                                                : sizeof(AnyUint32);
