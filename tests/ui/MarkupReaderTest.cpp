#include "resdb/cKWPersistResourceManager.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/ui/LayoutTestSupport.h"
#include "tests/util/TestFolder.h"
#include "ui/layout/cIKWMarkupDocumentHandler.h"
#include "ui/layout/cIKWMarkupElementHandler.h"
#include "ui/layout/cIKWMarkupTagHandler.h"
#include "ui/layout/cKWMarkupReader.h"
#include "ui/layout/cKWMarkupSymbolTable.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

std::string _Shown(const cKWVariant* value)
{
    if (!value)
        return "-";
    if (value->GetType() == cKWVariant::kTypeUint32)
        return "u" + std::to_string(*value->GetUint32Address());
    cPXString text;
    value->GetString(text);
    return "s\"" + std::string(text.ToChar()) + "\"";
}

// Logs every event as a short line; a test may act inside StartTag.
class cRecordingHandler final : public cMarkupHandlerBase
{
public:
    bool StartDocument(cIKWMarkupReader*) override { return Note("start"); }
    bool EndDocument(cIKWMarkupReader*, bool ok) override { return Note(ok ? "end" : "fail"); }
    bool Characters(cIKWMarkupReader*, const cIKWString& text) override
    {
        return Note("text \"" + std::string(text.ToChar()) + "\"");
    }
    bool StartTag(cIKWMarkupReader* reader, Uint32 id) override
    {
        Note("tag " + std::to_string(id));
        if (onStartTag)
            onStartTag(reader);
        return true;
    }
    bool EndStartTag(cIKWMarkupReader*, Uint32 id) override
    {
        return Note("endtag " + std::to_string(id));
    }
    bool Attribute(cIKWMarkupReader*, Uint32 id, cKWVariant* value) override
    {
        return Note("attr " + std::to_string(id) + "=" + _Shown(value));
    }
    bool Element(cIKWMarkupReader*, Uint32 id, const KWWinAttrList& attributes) override
    {
        std::string line = "element " + std::to_string(id) + " [";
        for (const KWWinAttr& attribute : attributes)
            line += " " + std::to_string(attribute.id) + "=" + _Shown(attribute.value.get());
        return Note(line + " ]");
    }

    bool Note(const std::string& line)
    {
        log.push_back(line);
        return true;
    }

    std::vector<std::string> log;
    std::function<void(cIKWMarkupReader*)> onStartTag;
};

class MarkupReader : public ::testing::Test
{
protected:
    MarkupReader()
    {
        reader->SetHandler(&handler);
        reader->AddSymbol("Foo", 7);
        cKWRefPtr<cKWVariant> text(cKWVariant::Create());
        text->SetString("five");
        reader->AddSymbolValue("strword", text.get());
    }
    ~MarkupReader() override { reader->SetHandler(nullptr); }

    bool Parse(const char* text) { return reader->ParseString(cPXString(text)); }

    cRecordingHandler handler;
    cKWRefPtr<cKWMarkupReader> reader{new cKWMarkupReader()};
};

using cLog = std::vector<std::string>;

} // namespace

TEST_F(MarkupReader, TextsGiveTheirEventsInOrder)
{
    const struct
    {
        const char* text;
        bool ok;
        cLog events;
    } cases[] = {
        {"", true, {"start", "end"}},
        {"  a\n<1>\r\n b",
         true,
         {"start", "text \"  a\n\"", "tag 1", "endtag 1", "element 1 [ ]", "text \"\r\n b\"",
          "end"}},
        {"<>", true, {"start", "end"}},
        {"a > b = c", true, {"start", "text \"a > b = c\"", "end"}},
        {"<1 2=5 2=6>",
         true,
         {"start", "tag 1", "attr 2=u5", "attr 2=u6", "endtag 1", "element 1 [ 2=u5 2=u6 ]",
          "end"}},
        {"<1 2>", true, {"start", "tag 1", "attr 2=-", "endtag 1", "element 1 [ 2=- ]", "end"}},
        {"<1 2=\"a<b>=c\" 3=\"12\">",
         true,
         {"start", "tag 1", "attr 2=s\"a<b>=c\"", "attr 3=s\"12\"", "endtag 1",
          "element 1 [ 2=s\"a<b>=c\" 3=s\"12\" ]", "end"}},
        // Unknown words: the tag up to its end, an attribute with its value.
        {"<strword 2=3><bar 2=3>", true, {"start", "end"}},
        {"<1 bar=baz 2=3 qux=\"x y\" 4>",
         true,
         {"start", "tag 1", "attr 2=u3", "attr 4=-", "endtag 1", "element 1 [ 2=u3 4=- ]", "end"}},
        // Words match in any case; numbers name tags and attributes by the number rule.
        {"<FOO fOo=1 0x10=2>",
         true,
         {"start", "tag 7", "attr 7=u1", "attr 16=u2", "endtag 7", "element 7 [ 7=u1 16=u2 ]",
          "end"}},
        {"<4608 1=12ab 2=1e5 3=1200h 4=10px 5=-5 6=4294967296 7=yes 8=strword>",
         true,
         {"start", "tag 4608", "attr 1=u4779", "attr 2=u485", "attr 3=u1200", "attr 4=u10",
          "attr 5=s\"-5\"", "attr 6=u4294967295", "attr 7=s\"yes\"", "attr 8=s\"five\"",
          "endtag 4608",
          "element 4608 [ 1=u4779 2=u485 3=u1200 4=u10 5=s\"-5\" 6=u4294967295 7=s\"yes\" "
          "8=s\"five\" ]",
          "end"}},
        // Cut off by the end of the text: only attributes that another name followed.
        {"<1 2=3 4=5", true, {"start", "tag 1", "attr 2=u3", "end"}},
        {"<1 2=\"abc", true, {"start", "tag 1", "end"}},
        {"<1 2=\"", true, {"start", "tag 1", "end"}},
        // Syntax errors end the parse; what was delivered stays delivered, and a pending attribute
        // is not delivered.
        {"<1 2=3 <", false, {"start", "tag 1", "fail"}},
        {"<1 =3>", false, {"start", "tag 1", "fail"}},
        {"<\"1\">", false, {"start", "fail"}},
        {"<1 2=<", false, {"start", "tag 1", "fail"}},
        {"<1 2=>", false, {"start", "tag 1", "fail"}},
        {"<1 bar=<", false, {"start", "tag 1", "fail"}},
        {"<1 bar \"x\">", false, {"start", "tag 1", "fail"}},
        {"<<", false, {"start", "fail"}},
        // A zero byte ends the text.
        {"<1>\0<2>", true, {"start", "tag 1", "endtag 1", "element 1 [ ]", "end"}},
    };
    for (const auto& c : cases)
    {
        handler.log.clear();
        EXPECT_EQ(Parse(c.text), c.ok) << c.text;
        EXPECT_EQ(handler.log, c.events) << c.text;
    }
}

TEST_F(MarkupReader, ATagCutOffLeavesNothingPendingForTheNextParse)
{
    EXPECT_TRUE(Parse("<1 2=3 4"));
    handler.log.clear();
    EXPECT_TRUE(Parse("<5>"));
    EXPECT_EQ(handler.log, (cLog{"start", "tag 5", "endtag 5", "element 5 [ ]", "end"}));
}

TEST_F(MarkupReader, AParseIsRefusedWhileOneRuns)
{
    bool inner = true;
    handler.onStartTag = [&](cIKWMarkupReader* running)
    { inner = running->ParseString(cPXString("<2>")); };
    EXPECT_TRUE(Parse("<1>"));
    EXPECT_FALSE(inner);
    EXPECT_EQ(handler.log, (cLog{"start", "tag 1", "endtag 1", "element 1 [ ]", "end"}));
}

TEST_F(MarkupReader, TablesPushedByAHandlerRemainOnTheStack)
{
    cKWRefPtr<cKWMarkupSymbolTable> scope(new cKWMarkupSymbolTable());
    scope->AddSymbol("Foo", 9);
    scope->AddSymbol("Bar", 3);
    handler.onStartTag = [&](cIKWMarkupReader* running)
    { EXPECT_TRUE(running->PushSymbolTable(scope.get())); };
    EXPECT_TRUE(Parse("<Foo Foo Bar>"));
    EXPECT_EQ(handler.log[1], "tag 7") << "the tag word is read before the push";
    EXPECT_EQ(handler.log[5], "element 7 [ 9=- 3=- ]");

    handler.onStartTag = nullptr;
    handler.log.clear();
    EXPECT_TRUE(Parse("<Foo>"));
    EXPECT_EQ(handler.log[1], "tag 9");
    EXPECT_TRUE(reader->AddSymbol("Baz", 4)) << "into the top table";
    cKWRefPtr<cKWVariant> found;
    EXPECT_TRUE(scope->LookupSymbol("baz", found.AsOutParam()));

    EXPECT_TRUE(reader->PopSymbolTable());
    EXPECT_FALSE(reader->PopSymbolTable()) << "the base table stays";
    EXPECT_FALSE(reader->PushSymbolTable(nullptr));
    handler.log.clear();
    EXPECT_TRUE(Parse("<Foo Baz>"));
    EXPECT_EQ(handler.log[1], "tag 7");
    EXPECT_EQ(handler.log[3], "element 7 [ ]");
}

TEST(MarkupSymbolTable, FirstWordWinsInAnyCase)
{
    cKWRefPtr<cKWMarkupSymbolTable> table(new cKWMarkupSymbolTable());
    EXPECT_TRUE(table->AddSymbol("Area", 1));
    EXPECT_FALSE(table->AddSymbol("AREA", 2));
    cKWRefPtr<cKWVariant> value;
    ASSERT_TRUE(table->LookupSymbol("aReA", value.AsOutParam()));
    EXPECT_EQ(*value->GetUint32Address(), 1u);
    EXPECT_EQ(value->AddRef(), 3u) << "the table's, the lookup's and this one";
    value->Release();
    EXPECT_FALSE(table->LookupSymbol("Are", value.AsOutParam()));
    EXPECT_FALSE(table->RemoveSymbol("Areas"));
    EXPECT_TRUE(table->RemoveSymbol("area"));
    EXPECT_TRUE(table->AddSymbol("area", 2));
    EXPECT_TRUE(table->ClearSymbols());
    EXPECT_FALSE(table->LookupSymbol("area", value.AsOutParam()));
}

class MarkupReaderFiles : public cTestFolder
{
protected:
    void SetUp() override
    {
        cTestFolder::SetUp();
        reader->SetHandler(&handler);
    }
    void TearDown() override
    {
        reader->SetHandler(nullptr);
        cTestFolder::TearDown();
    }

    cRecordingHandler handler;
    cKWRefPtr<cKWMarkupReader> reader{new cKWMarkupReader()};
};

TEST_F(MarkupReaderFiles, FilesAreParsedWholeAndMissingOrEmptyOnesGiveNoEvents)
{
    WriteFile("layout.txt", std::string("<1 2=3>\0<4>", 11));
    EXPECT_TRUE(reader->ParseFile(cPXString(PathOf("layout.txt").c_str())));
    EXPECT_EQ(handler.log,
              (cLog{"start", "tag 1", "attr 2=u3", "endtag 1", "element 1 [ 2=u3 ]", "end"}));

    handler.log.clear();
    WriteFile("empty.txt", "");
    EXPECT_FALSE(reader->ParseFile(cPXString(PathOf("empty.txt").c_str())));
    EXPECT_FALSE(reader->ParseFile(cPXString(PathOf("missing.txt").c_str())));
    EXPECT_FALSE(reader->ParseFile(cPXString(Root().c_str())));
    EXPECT_TRUE(handler.log.empty());
}

class MarkupReaderResources : public ::testing::Test, public cExemplarServices
{
protected:
    MarkupReaderResources() { reader->SetHandler(&handler); }
    ~MarkupReaderResources() override { reader->SetHandler(nullptr); }

    cRecordingHandler handler;
    cKWRefPtr<cKWMarkupReader> reader{new cKWMarkupReader()};
};

TEST_F(MarkupReaderResources, RecordsAreReadWholeOrNotParsedAtAll)
{
    const cKWPersistResourceKey key(0x96a006b0, 1, 2);
    segment->Put(key, TextBytes(std::string("<1>\0<2>", 7)));
    EXPECT_TRUE(reader->ParseResource(key));
    EXPECT_EQ(handler.log, (cLog{"start", "tag 1", "endtag 1", "element 1 [ ]", "end"}));
    EXPECT_EQ(segment->OpenRecordCount(), 0u) << "closed again";

    handler.log.clear();
    EXPECT_FALSE(reader->ParseResource({0x96a006b0, 1, 3}));
    segment->failRecordReads = true;
    EXPECT_FALSE(reader->ParseResource(key));
    EXPECT_TRUE(handler.log.empty());
    EXPECT_EQ(segment->OpenRecordCount(), 0u);
}
