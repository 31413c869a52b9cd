#pragma once

#include "audio/cISndXMLHandler.h"

#include <atomic>
#include <string>

struct XML_ParserStruct;

// The XML reader that register sets in their XML form are read with, over expat. The text
// between two tags reaches the handler in one piece.
class cSndXMLReader final : public cISndXMLReader
{
public:
    cSndXMLReader() = default;
    cSndXMLReader(const cSndXMLReader&) = delete;
    cSndXMLReader& operator=(const cSndXMLReader&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Parse(const char* buffer, Uint32 length, bool last) override;
    bool Reserved1() override { return false; }
    bool Reserved2() override { return false; }
    bool Reserved3() override { return false; }
    bool Reserved4() override { return false; }
    bool SetHandler(cISndXMLHandler* handler) override;

private:
    ~cSndXMLReader() override;
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    void Refuse();
    // Hands the text gathered since the last element's start or end to the handler.
    bool FlushText();

    std::atomic<Uint32> mRefCount{0};
    cISndXMLHandler* mpHandler = nullptr;
    XML_ParserStruct* mpParser = nullptr;
    bool mbRefused = false;
    // The text between two tags, told in one piece: expat splits it at line ends and
    // references, and a handler that keeps only the last piece would lose the rest.
    std::string mText;
};
