#include "tests/ui/LayoutControls.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/layout/cIKWWinLayoutNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// A record's text after its base window attributes, which end with the last flag.
std::string _ClassPart(const std::string& record)
{
    const std::string last = "winflag_ignoremouse=";
    const std::size_t at = record.find(last);
    if (at == std::string::npos)
        return "";
    const std::size_t end = record.find(' ', at);
    return end == std::string::npos ? "" : record.substr(end + 1);
}

class LayoutWriter : public ::testing::Test
{
protected:
    // The record written for the window of the only record of the script.
    std::string WrittenRecord(const std::string& script)
    {
        world.service->SetParentWindow(host.get());
        document = world.Parse(script.c_str());
        return cControlWorld::Written(document.get());
    }

    cControlWorld world;
    cKWRefPtr<cTestWindow> host{new cTestWindow()};
    cKWRefPtr<cIKWWinLayoutDocument> document;
};

} // namespace

TEST(LayoutFormatters, EachAppendsOneAttributeAndABlank)
{
    const struct
    {
        std::function<void(cPXString&)> write;
        const char* text;
    } cases[] = {
        {[](cPXString& o) { WriteAttrInt(o, "n", -12); }, "n=-12 "},
        {[](cPXString& o) { WriteAttrHex(o, "h", 0x1234); }, "h=0x00001234 "},
        {[](cPXString& o) { WriteAttrKey(o, "k", 0x4a00, 0xffffffff); }, "k={00004a00,ffffffff} "},
        {[](cPXString& o) { WriteAttrPoint(o, "p", -1, 2); }, "p=(-1,2) "},
        {[](cPXString& o) { WriteAttrRect(o, "r", 1, -2, 3, 4); }, "r=(1,-2,3,4) "},
        {[](cPXString& o) { WriteAttrWord(o, "w", "left"); }, "w=left "},
        {[](cPXString& o) { WriteAttrBool(o, "b", true); }, "b=yes "},
        {[](cPXString& o) { WriteAttrBool(o, "b", false); }, "b=no "},
        // Texts are not escaped.
        {[](cPXString& o) { WriteAttrString(o, "s", "say \"hi\" %d"); }, "s=\"say \"hi\" %d\" "},
        {[](cPXString& o) { WriteAttrColor(o, "c", 0, 128, 255); }, "c=(0,128,255) "},
        {[](cPXString& o) {
             WriteAttrColor2(o, "c", {1, 2, 3, 4, 5, 6});
         },
         "c=(1,2,3)(4,5,6) "},
        {[](cPXString& o) {
             WriteAttrColor4(o, "c", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
         },
         "c=(1,2,3)(4,5,6)(7,8,9)(10,11,12) "},
        {[](cPXString& o) { WriteAttrOption(o, "o", 3, "Big", 7, 0x4a00, 0x10, 1, 2, 3, 4); },
         "o=\"3:Big:7:{00004a00,00000010}:(1,2,3,4)\" "},
        {[](cPXString& o) { WriteAttrOption(o, "o", 3, "Big", 7, 0, 0x10, 1, 2, 3, 4); },
         "o=\"3:Big:7::\" "},
        {[](cPXString& o) { WriteAttrOption(o, "o", 3, "Big", 7, 0x4a00, 0, 1, 2, 3, 4); },
         "o=\"3:Big:7::\" "},
        {[](cPXString& o) { WriteAttrIndexedPoint(o, "i", 2, -5, 6); }, "i=\"2:(-5,6)\" "},
        {[](cPXString& o) { AppendWithBlank(o, "autofit"); }, "autofit "},
    };
    for (const auto& c : cases)
    {
        cPXString out("<");
        c.write(out);
        EXPECT_EQ(std::string(out.ToChar()), std::string("<") + c.text);
    }
}

TEST(LayoutFormatters, AFlagTableWritesWhatDiffersOrMustBeWritten)
{
    const KWWinFlagWord table[] = {
        {0x1, "one", false}, {0x6, "two", false}, {0x8, "three", true}, {0, nullptr, false}};
    const struct
    {
        Uint32 flags;
        Uint32 defaults;
        const char* text;
    } cases[] = {
        {0x0, 0x0, "three=no "},
        {0x1, 0x0, "one=yes three=no "},
        // A row with several bits is "yes" when any of them is set.
        {0x2, 0x6, "two=yes three=no "},
        {0x8, 0x1, "one=no three=yes "},
    };
    for (const auto& c : cases)
    {
        cPXString out;
        WriteFlagTable(out, c.flags, c.defaults, table);
        EXPECT_STREQ(out.ToChar(), c.text) << c.flags;
    }
}

TEST_F(LayoutWriter, FontIdsAreWrittenByTheirNames)
{
    const struct
    {
        Uint32 id;
        bool written;
        const char* text;
    } cases[] = {
        {kTestFontTitle12, true, "title12"},
        {kTestFontUnnamed, true, "0x4a809903"},
        // The default font is left out when it has no name.
        {kKWFontStyleDefault, false, "old"},
    };
    for (const auto& c : cases)
    {
        cPXString out("old");
        EXPECT_EQ(FormatFontId(out, c.id), c.written) << c.id;
        EXPECT_STREQ(out.ToChar(), c.text);
    }
    world.builder->names.emplace(kKWFontStyleDefault, "plain");
    cPXString out;
    EXPECT_TRUE(FormatFontId(out, kKWFontStyleDefault));
    EXPECT_STREQ(out.ToChar(), "plain");
}

TEST_F(LayoutWriter, KeptValuesAreReadBackByKindAndSize)
{
    cKWRefPtr<cTestWindow> window(new cTestWindow());
    cPXString font;
    EXPECT_FALSE(FormatKeptFont(window.get(), font, 0));
    KeepFontIdProperty(window.get(), 0, kTestFontMain9);
    KeepFontIdProperty(window.get(), 1, kTestFontNameOnly);
    KeepFontIdProperty(window.get(), 2, 0xfffffffe);
    KeepFontNameProperty(window.get(), 3, cPXString("Serif"));
    for (auto [index, text] : {std::pair{0u, "main9"}, {1u, "nameonly"}, {2u, "-2"}, {3u, "Serif"}})
    {
        EXPECT_TRUE(FormatKeptFont(window.get(), font, index)) << index;
        EXPECT_STREQ(font.ToChar(), text);
    }

    KeepKeyProperty(window.get(), 0x100, {1, 2, 3});
    KeepPairProperty(window.get(), 0, 4, 5);
    cKWPersistResourceKey key;
    ASSERT_TRUE(GetKeptKey(window.get(), 0x100, key));
    EXPECT_EQ(key, cKWPersistResourceKey(1, 2, 3));
    Uint32 first = 0;
    Uint32 second = 0;
    ASSERT_TRUE(GetKeptPair(window.get(), first, second, 0));
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(second, 5u);
    // A block of another size, or another kind of value, is not the value asked for.
    EXPECT_FALSE(GetKeptKey(window.get(), kKWWinPropertyPairBase, key));
    EXPECT_FALSE(GetKeptPair(window.get(), first, second, 1));
    EXPECT_FALSE(GetKeptWords(window.get(), 0x100, first, second));
    EXPECT_FALSE(GetKeptKey(window.get(), kKWWinPropertyFontBase, key));

    EXPECT_TRUE(KeyGroupInstanceEqual({1, 2, 3}, {9, 2, 3}));
    EXPECT_FALSE(KeyGroupInstanceEqual({1, 2, 3}, {1, 2, 4}));
    EXPECT_FALSE(KeyGroupInstanceEqual({1, 2, 3}, {1, 3, 3}));
}

TEST_F(LayoutWriter, ClassesAndInterfacesAreNamedFromTheTable)
{
    const struct
    {
        const char* record;
        const char* named;
    } cases[] = {
        {"<LEGACY clsid=KWWinText>", "<LEGACY clsid=KWWinText iid=IKWWinText "},
        {"<LEGACY clsid=1426 iid=0x212cdc1f>", "<LEGACY clsid=KWWinText iid=IKWWinText "},
        {"<LEGACY clsid=TRHWinGen>", "<LEGACY clsid=KWWinGen iid=IKWWinGen "},
        {"<LEGACY clsid=TestWin>", "<LEGACY clsid=0x7e57a001 iid=0x7e57a002 "},
        // A class that could not be made is written as the script named it.
        {"<LEGACY clsid=0x7e57dead iid=IKWWinText>", "<LEGACY clsid=0x7e57dead iid=IKWWinText "},
        {"<LEGACY clsid=0x7e57dead>", "<LEGACY clsid=0x7e57dead iid=IKWWinCustom "},
        {"<LEGACY clsid=KWWinCustom>", "<LEGACY clsid=KWWinCustom iid=IKWWinCustom "},
    };
    for (const auto& c : cases)
    {
        const std::string written = WrittenRecord(c.record);
        EXPECT_EQ(written.substr(0, std::string(c.named).size()), c.named) << c.record;
        EXPECT_EQ(written.substr(written.size() - 2), ">\n") << c.record;
    }

    // Without kept ids, the first class the window answers names it.
    for (auto [window, named] :
         {std::pair<cKWRefPtr<cIKWUnknown>, const char*>{cTestBtn::Create(),
                                                         "<LEGACY clsid=KWWinBtn iid=IKWWinBtn "},
          {cTestWindow::Create<kTestWindowCID>(), "<LEGACY clsid=KWWin iid=IKWWin "}})
    {
        cKWRefPtr<cIKWWin> asWindow;
        ASSERT_TRUE(window->QueryInterface(kKWWinIID, asWindow.AsPPVoid()));
        cPXString out;
        WriteWindowRecord(asWindow.get(), out);
        EXPECT_EQ(std::string(out.ToChar()).substr(0, std::string(named).size()), named);
    }
}

TEST_F(LayoutWriter, AWindowThatDoesNotAnswerItsInterfaceGetsNoClassAttributes)
{
    // A text made under the button's interface: the button's reader and writer pass it by.
    const std::string written = WrittenRecord("<LEGACY clsid=KWWinText iid=IKWWinBtn id=1>");
    const std::string start = "<LEGACY clsid=KWWinText iid=IKWWinBtn ";
    EXPECT_EQ(written.substr(0, start.size()), start);
    EXPECT_EQ(_ClassPart(written), ">\n");
}

TEST_F(LayoutWriter, TheBaseAttributesAreWrittenInTheirOrder)
{
    const std::string written = WrittenRecord(
        R"(<LEGACY clsid=KWWinCustom id=0x1234 area=(1,2,30,40) fillcolor=(300,20,-1)
 caption="Plain" captionres={4a00,21} commentskd=last comments="first" winflag_enabled=no
 winflag_alphablend=yes>)");
    EXPECT_EQ(written,
              "<LEGACY clsid=KWWinCustom iid=IKWWinCustom id=0x00001234 area=(1,2,30,40) "
              "fillcolor=(44,20,255) caption=\"Plain\" captionres={00004a00,00000021} "
              "comments=\"first\" commentskd=\"last\" winflag_visible=yes winflag_enabled=no "
              "winflag_moveable=yes winflag_sizeable=no winflag_sortable=no winflag_pbuff=yes "
              "winflag_pbufftrans=yes winflag_pbufferase=yes winflag_pbuffvid=no "
              "winflag_alphablend=yes winflag_acceptfocus=yes winflag_mousetrans=no "
              "winflag_ignoremouse=no >\n");

    // No id, no caption and no key of group and instance 0 are left out.
    const std::string bare = WrittenRecord("<LEGACY clsid=KWWinCustom captionres={0,0}>");
    const std::string start = "<LEGACY clsid=KWWinCustom iid=IKWWinCustom area=(0,0,0,0) "
                              "fillcolor=(0,0,0) winflag_visible=yes ";
    EXPECT_EQ(bare.substr(0, start.size()), start);

    // A quote in a caption is written as it stands, so the record no longer reads.
    cIKWWin* window = document->GetWindowByIndex(0);
    ASSERT_NE(window, nullptr);
    window->SetCaption(cPXString("say \"hi\""));
    const std::string quoted = cControlWorld::Written(document.get());
    EXPECT_NE(quoted.find(" caption=\"say \"hi\"\" "), std::string::npos) << quoted;
    world.service->SetParentWindow(host.get());
    EXPECT_FALSE(world.Parse(quoted.c_str()));
}

TEST_F(LayoutWriter, AnElementWithoutAWindowWritesNothing)
{
    document = world.Parse("<LEGACY id=5>");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->GetElementCount(), 1u);
    cKWRefPtr<cIKWWinLayoutNode> node;
    ASSERT_TRUE(document->GetElement(0)->QueryInterface(kKWWinLayoutNodeIID, node.AsPPVoid()));
    cIKWString* record = nullptr;
    EXPECT_FALSE(node->WriteRecord(&record));
    EXPECT_EQ(record, nullptr);
}
