/*
 * Feeds XML to expat piece by piece and passes elements and gathered text to a handler. SetHandler
 * must come before the first Parse; the parser is made for a document's first piece and freed
 * after its last or on failure. A handler that returns false stops the parse and closes the reader
 * to further input.
 */
#include "audio/engine/cSndXMLReader.h"

#include <climits>
#include <expat.h>

cIKWUnknown* cSndXMLReader::Create()
{
    return static_cast<cISndXMLReader*>(new cSndXMLReader());
}

cSndXMLReader::~cSndXMLReader()
{
    if (mpParser)
        XML_ParserFree(mpParser);
}

bool cSndXMLReader::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndXMLReaderIID))
        return false;
    *out = static_cast<cISndXMLReader*>(this);
    AddRef();
    return true;
}

Uint32 cSndXMLReader::Release()
{
    Uint32 count = mRefCount.load();
    // A failed exchange reloads count. When two holders release at 2, one stores 1 and the other
    // then sees 1 and deletes.
    while (count > 1)
        if (mRefCount.compare_exchange_weak(count, count - 1))
            return count - 1;
    delete this;
    return 0;
}

bool cSndXMLReader::SetHandler(cISndXMLHandler* handler)
{
    if (!handler || mpParser)
        return false;
    // Kept without taking a reference, so the handler must outlive the parsing.
    mpHandler = handler;
    return true;
}

void cSndXMLReader::Refuse()
{
    mbRefused = true;
    XML_StopParser(mpParser, XML_FALSE);
}

bool cSndXMLReader::FlushText()
{
    if (mText.empty())
        return true;
    const bool handled = mpHandler->CharacterData(mText.data(), static_cast<Uint32>(mText.size()));
    mText.clear();
    return handled;
}

void cSndXMLReader::OnStart(void* self, const char* name, const char** attributes)
{
    auto* reader = static_cast<cSndXMLReader*>(self);
    // Text before the tag goes out first, which keeps document order.
    if (!reader->FlushText())
        return reader->Refuse();
    Uint32 count = 0;
    // Names and values alternate up to a null, so two attributes give a count of 4.
    while (attributes[count])
        ++count;
    if (!reader->mpHandler->StartElement(name, attributes, count, 0))
        reader->Refuse();
}

void cSndXMLReader::OnEnd(void* self, const char* name)
{
    auto* reader = static_cast<cSndXMLReader*>(self);
    if (!reader->FlushText())
        return reader->Refuse();
    if (!reader->mpHandler->EndElement(name))
        reader->Refuse();
}

void cSndXMLReader::OnText(void* self, const char* text, int length)
{
    static_cast<cSndXMLReader*>(self)->mText.append(text, static_cast<size_t>(length));
}

bool cSndXMLReader::Parse(const char* buffer, Uint32 length, bool last)
{
    if (!mpHandler || (!buffer && length != 0) || length > INT_MAX || mbRefused)
        return false;
    if (!mpParser)
    {
        mpParser = XML_ParserCreate(nullptr);
        if (!mpParser)
            return false;
        XML_SetUserData(mpParser, this);
        XML_SetElementHandler(mpParser, OnStart, OnEnd);
        XML_SetCharacterDataHandler(mpParser, OnText);
    }
    const bool parsed = XML_Parse(mpParser, buffer, static_cast<int>(length),
                                  last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK &&
                        !mbRefused;
    // The next Parse then begins a new document; text after the last tag is dropped.
    if (last || !parsed)
    {
        mText.clear();
        XML_ParserFree(mpParser);
        mpParser = nullptr;
    }
    return parsed;
}
