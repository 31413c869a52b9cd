#pragma once

#include "audio/cISndRegisterSetCodec.h"
#include "audio/cISndXMLHandler.h"
#include "util/cPXString.h"

#include <atomic>

class cIKWReadStream;
class cIKWWriteStream;
class cISndRegisterSet;

constexpr Uint32 kSndRegisterSetMagic = 0x2bea4862;
constexpr Uint32 kSndRegisterSetAltMagic = 0xcbe750e0;
// An XML record larger than this is refused unread: the record is outside input.
constexpr Uint32 kSndRegisterSetMaxXMLBytes = 0x100000;

// Reads a stored register set, binary or XML as its first word says; the record is read from
// its start.
bool ReadRegisterSet(cIKWReadStream* stream, cISndRegisterSet* set);
bool WriteRegisterSet(cIKWWriteStream* stream, cISndRegisterSet* set, bool binary);

// The binary form: magic, 16-bit version, count and typed entries. Strings, floats, booleans and
// unsigned numbers only.
class cSndRegisterSetBinaryCodec final : public cISndRegisterSetCodec
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool Read(cIKWReadStream* stream, cISndRegisterSet* set, Uint32 reserved) override;
    bool Write(cIKWWriteStream* stream, cISndRegisterSet* set, Uint32 reserved) override;

private:
    std::atomic<Sint32> mRefCount{0};
    Uint16 mVersion = 0;
};

// The XML form: one element per entry, named after its type, with key and type attributes.
class cSndRegisterSetXMLCodec final : public cISndRegisterSetCodec, public cISndXMLHandler
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool Read(cIKWReadStream* stream, cISndRegisterSet* set, Uint32 reserved) override;
    bool Write(cIKWWriteStream* stream, cISndRegisterSet* set, Uint32 reserved) override;

    bool StartElement(const char* name, const char** attributes, Uint32 count,
                      Uint32 reserved) override;
    bool EndElement(const char* name) override;
    bool CharacterData(const char* text, Uint32 length) override;
    bool Reserved1() override { return false; }
    bool Reserved2() override { return false; }
    bool Reserved3() override { return false; }
    bool Reserved4() override { return false; }
    bool Reserved5() override { return false; }
    bool Reserved6() override { return false; }

private:
    std::atomic<Sint32> mRefCount{0};
    Sint32 mOpenElements = 0;
    bool mbRootSeen = false;
    cPXString mKey;
    cPXString mType;
    cPXString mText;
    // Held without a reference while a read runs.
    cISndRegisterSet* mpSet = nullptr;
};
