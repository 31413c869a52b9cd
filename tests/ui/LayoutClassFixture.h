#pragma once

// The fixture of the layout class tests: it reads records of one class under a window of their
// own, picks the calls of one control operation from the layout log, cuts a written record down
// to its class attributes and reads written records back.
#include "tests/ui/LayoutListControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cLayoutLines = std::vector<std::string>;

// One record's attributes, the operation whose calls are compared and the calls expected.
struct sLayoutCallCase
{
    const char* attributes;
    const char* operation;
    cLayoutLines calls;
};

template <class tWorld>
class cLayoutClassFixtureOf : public ::testing::Test
{
protected:
    // Reads the script under a window of its own; the document stays until the next read.
    void Read(const std::string& script)
    {
        hosts.emplace_back(new cTestWindow());
        world.service->SetParentWindow(hosts.back().get());
        LayoutLog().clear();
        documents.push_back(world.Parse(script.c_str()));
        ASSERT_TRUE(documents.back());
    }

    // The calls of the operation that one record of the class made.
    cLayoutLines Calls(const char* className, const sLayoutCallCase& c)
    {
        Read(std::string("<LEGACY clsid=") + className + " id=1 " + c.attributes + ">");
        const std::string operation = c.operation;
        cLayoutLines calls;
        for (const std::string& line : LayoutLog())
        {
            if (line == operation || line.rfind(operation + " ", 0) == 0)
                calls.push_back(line);
        }
        return calls;
    }

    void ExpectCalls(const char* className, const std::vector<sLayoutCallCase>& cases)
    {
        for (const sLayoutCallCase& c : cases)
            EXPECT_EQ(Calls(className, c), c.calls) << className << " " << c.attributes;
    }

    // The class attributes of the record of the last read's window with the id: what follows
    // the base window's, which end with the last flag.
    std::string ClassPart(Uint32 id)
    {
        const cKWRefPtr<cIKWWinLayoutDocument>& document = documents.back();
        for (Uint32 index = 0; index < document->GetElementCount(); ++index)
        {
            cKWRefPtr<cIKWWinLayoutNode> node;
            cKWRefPtr<cIKWString> record;
            if (!document->GetElement(index)->QueryInterface(kKWWinLayoutNodeIID,
                                                             node.AsPPVoid()) ||
                !node->GetNodeWindow() || node->GetNodeWindow()->GetID() != id ||
                !node->WriteRecord(record.AsOutParam()))
                continue;
            const std::string text = record->ToChar();
            const std::size_t at = text.find("winflag_ignoremouse=");
            const std::size_t end = text.find(' ', at);
            return at == std::string::npos || end == std::string::npos ? text
                                                                       : text.substr(end + 1);
        }
        return "no record";
    }

    std::string Written() { return tWorld::Written(documents.back().get()); }

    template <class T>
    T* Window(Uint32 id)
    {
        cIKWWin* window = documents.back()->GetWindowByWindowId(id);
        return window ? dynamic_cast<T*>(window) : nullptr;
    }

    // Reads the script, writes it, reads what was written and writes that again: both readings
    // give the same windows and both writings the same text.
    void ExpectRoundTrip(const char* script)
    {
        Read(script);
        const std::string first = Written();
        const std::string firstTree = LayoutTree(hosts.back().get());
        Read(first);
        EXPECT_EQ(Written(), first);
        EXPECT_EQ(LayoutTree(hosts.back().get()), firstTree);
        EXPECT_EQ(documents.back()->GetElementCount(),
                  documents[documents.size() - 2]->GetElementCount());
    }

    tWorld world;
    std::vector<cKWRefPtr<cTestWindow>> hosts;
    std::vector<cKWRefPtr<cIKWWinLayoutDocument>> documents;
};

using cLayoutClassFixture = cLayoutClassFixtureOf<cListControlWorld>;
