/*
 * Implements typed values that are copied and compared through a common base. Assign and Compare
 * check the type id before they cast the other value, so a payload is read only as its own type.
 * Numbers keep theirs as raw bits in mBits, while strings hold a counted reference to a shared
 * cPXString. CloneInto builds the copy in the caller's storage, so that copy is ended by a
 * destructor call, not by delete.
 */
#include "audio/engine/cSndAnyValue.h"

#include "util/cPXString.h"

#include <cstring>
#include <new>

bool cSndAnyValue::CopyFrom(const cSndAnyValue* other)
{
    return other && Assign(*other);
}

int cSndAnyValue::CompareTypes(const cSndAnyValue& other) const
{
    const Uint32 mine = GetType();
    const Uint32 theirs = other.GetType();
    if (mine == theirs)
        return 0;
    return mine < theirs ? -1 : 1;
}

bool cSndAnyNumber::Assign(const cSndAnyValue& other)
{
    if (other.GetType() != GetType())
        return false;
    mBits = static_cast<const cSndAnyNumber&>(other).mBits;
    return true;
}

int cSndAnyNumber::Compare(const cSndAnyValue& other) const
{
    if (const int types = CompareTypes(other))
        return types;
    const Uint32 theirs = static_cast<const cSndAnyNumber&>(other).mBits;
    // The lowest byte decides first, so 256 sorts before 1, and bytes are signed, so 255 sorts
    // before 0.
    for (int shift = 0; shift < 32; shift += 8)
    {
        const auto a = static_cast<Sint8>((mBits >> shift) & 0xffu);
        const auto b = static_cast<Sint8>((theirs >> shift) & 0xffu);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

cSndAnyValue* AnyUint32::CloneInto(void* storage) const
{
    return storage ? new (storage) AnyUint32(*this) : nullptr;
}

cSndAnyValue* AnySint32::CloneInto(void* storage) const
{
    return storage ? new (storage) AnySint32(*this) : nullptr;
}

AnyFloat32::AnyFloat32(Float32 value) : cSndAnyNumber(0)
{
    Set(value);
}

Float32 AnyFloat32::Get() const
{
    Float32 value;
    // Moves the bits without converting them. Compare sees those bits too, so -0.0 and 0.0 differ.
    std::memcpy(&value, &mBits, sizeof value);
    return value;
}

void AnyFloat32::Set(Float32 value)
{
    std::memcpy(&mBits, &value, sizeof value);
}

cSndAnyValue* AnyFloat32::CloneInto(void* storage) const
{
    return storage ? new (storage) AnyFloat32(*this) : nullptr;
}

cSndAnyValue* AnyBoolean::CloneInto(void* storage) const
{
    return storage ? new (storage) AnyBoolean(*this) : nullptr;
}

AnyString::AnyString() : AnyString("") {}

AnyString::AnyString(const char* text) : mpText(cPXString::Create())
{
    // Takes the reference that the destructor gives back.
    mpText->AddRef();
    mpText->FromChar(text ? text : "");
}

AnyString::AnyString(const cPXString& text) : mpText(cPXString::Create())
{
    mpText->AddRef();
    mpText->Copy(text);
}

AnyString::AnyString(const AnyString& other) : cSndAnyValue(other), mpText(other.mpText)
{
    mpText->AddRef();
}

AnyString& AnyString::operator=(const AnyString& other)
{
    // Both sides are strings, so the type check cannot fail and the result can be ignored.
    Assign(other);
    return *this;
}

AnyString::~AnyString()
{
    mpText->Release();
}

bool AnyString::Assign(const cSndAnyValue& other)
{
    if (other.GetType() != GetType())
        return false;
    cPXString* shared = static_cast<const AnyString&>(other).mpText;
    // The new reference is taken before the old one is dropped. In the other order,
    // self-assignment could destroy a string that has no other holder.
    shared->AddRef();
    mpText->Release();
    mpText = shared;
    return true;
}

cSndAnyValue* AnyString::CloneInto(void* storage) const
{
    return storage ? new (storage) AnyString(*this) : nullptr;
}

int AnyString::Compare(const cSndAnyValue& other) const
{
    // Another type's payload is no string object: never read it as one.
    if (const int types = CompareTypes(other))
        return types;
    return mpText->Compare(*static_cast<const AnyString&>(other).mpText, true);
}
