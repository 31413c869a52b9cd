#pragma once

#include "audio/cISndXMLHandler.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <atomic>
#include <map>
#include <string>

class cISndRegisterSet;

constexpr Uint32 kSndPropertyElementHandlerClassID = 0xaba06ef4;
constexpr Uint32 kSndPropertyElementHandlerIID = 0xcba0711a;

// The face the handler's class hands out; its one operation answers false.
class cISndPropertyElementHandler : public cIKWUnknown
{
public:
    virtual bool Reserved1() = 0;
};

// Reads the older Property element form of register sets: "PropertyUint32String",
// "PropertyUint32Uint32" and "PropertyUint32Float32" elements whose Name attribute names the
// register (its 24-bit CRC with the top byte set) and whose Value attribute or text holds the
// value.
class cSndPropertyElementHandler final : public cISndXMLHandler, public cISndPropertyElementHandler
{
public:
    cSndPropertyElementHandler() = default;
    cSndPropertyElementHandler(const cSndPropertyElementHandler&) = delete;
    cSndPropertyElementHandler& operator=(const cSndPropertyElementHandler&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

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

    // Fills the set from a whole document through the game's XML reader. Nothing in the game
    // feeds this form; it is here for whoever has such a document.
    bool ReadDocument(cISndRegisterSet* set, const char* document, Uint32 length);

private:
    ~cSndPropertyElementHandler() override = default;

    std::atomic<Uint32> mRefCount{0};
    cKWRefPtr<cISndRegisterSet> mpSet;
    std::map<std::string, std::string> mAttributes;
    std::string mText;
};
