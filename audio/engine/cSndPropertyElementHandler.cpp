/*
 * Turns the elements of an XML document into typed values of a register set. ReadDocument lends
 * this object to the XML reader as its handler; during Parse, StartElement gathers attributes,
 * CharacterData gathers text, and EndElement combines the two into one SetValue call. The target
 * set is held only while Parse runs.
 */
#include "audio/engine/cSndPropertyElementHandler.h"

#include "audio/cISndRegisterSet.h"
#include "audio/engine/cSndAnyValue.h"
#include "framework/cIKWCOM.h"
#include "util/PXCRC.h"
#include "util/PXNumbers.h"

#include <cstring>

cIKWUnknown* cSndPropertyElementHandler::Create()
{
    // The same face that QueryInterface gives for kKWUnknownIID. The count is still zero here, so
    // the caller must take the first reference.
    return static_cast<cISndPropertyElementHandler*>(new cSndPropertyElementHandler());
}

bool cSndPropertyElementHandler::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kKWUnknownIID || iid == kSndPropertyElementHandlerIID)
        *out = static_cast<cISndPropertyElementHandler*>(this);
    else if (iid == kSndXMLHandlerIID)
        *out = static_cast<cISndXMLHandler*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cSndPropertyElementHandler::Release()
{
    // A failed exchange reloads count, so the loop retries with the current value. A count of one
    // or zero falls through to the delete.
    Uint32 count = mRefCount.load();
    while (count > 1)
        if (mRefCount.compare_exchange_weak(count, count - 1))
            return count - 1;
    delete this;
    return 0;
}

bool cSndPropertyElementHandler::ReadDocument(cISndRegisterSet* set, const char* document,
                                              Uint32 length)
{
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cISndXMLReader> reader;
    if (!set || !com ||
        !com->GetClassObject(kSndXMLReaderClassID, kSndXMLReaderIID, reader.AsPPVoid()) ||
        !reader->SetHandler(static_cast<cISndXMLHandler*>(this)))
        return false;
    mpSet = set;
    const bool parsed = reader->Parse(document, length, true);
    mpSet.Reset();
    return parsed;
}

bool cSndPropertyElementHandler::StartElement(const char*, const char** attributes,
                                              Uint32 count, Uint32)
{
    mText.clear();
    // Names and values alternate, and count covers both: two attributes arrive as a count of four.
    for (Uint32 i = 0; attributes && i + 1 < count && attributes[i]; i += 2)
        mAttributes[attributes[i]] = attributes[i + 1] ? attributes[i + 1] : "";
    return true;
}

bool cSndPropertyElementHandler::CharacterData(const char* text, Uint32 length)
{
    // Appends, because one element's text may arrive in several pieces.
    if (text)
        mText.append(text, strnlen(text, length));
    return true;
}

bool cSndPropertyElementHandler::EndElement(const char* element)
{
    std::string name;
    std::string value = mText;
    if (auto found = mAttributes.find("Name"); found != mAttributes.end())
        name = found->second;
    // A Value attribute wins over the element's text.
    if (auto found = mAttributes.find("Value"); found != mAttributes.end())
        value = found->second;
    const std::string kind = element ? element : "";
    const Uint32 id = 0xff000000u | PXStringCRC24(name.c_str(), false);
    const bool number = kind == "PropertyUint32Uint32" || kind == "PropertyUint32Float32";
    // A number must begin with a digit, so "-5", ".5" and an empty value are refused before
    // conversion.
    if (number && (value.empty() || value[0] < '0' || value[0] > '9'))
        return false;
    if (mpSet)
    {
        // A string with neither name nor value is skipped without an error.
        if (kind == "PropertyUint32String" && !(name.empty() && value.empty()))
            mpSet->SetValue(id, AnyString(value.c_str()));
        else if (kind == "PropertyUint32Uint32")
            mpSet->SetValue(id, AnyUint32(PXStrToUint32(value.c_str())));
        else if (kind == "PropertyUint32Float32")
            mpSet->SetValue(id, AnyFloat32(static_cast<Float32>(PXLocaleAtof(value.c_str()))));
    }
    mAttributes.clear();
    return true;
}
