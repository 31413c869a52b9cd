#include "tests/web/HTMLTestSupport.h"
#include "tests/web/WebLog.h"
#include "tests/web/WebScratch.h"

#include "framework/cKWMessage.h"
#include "gfx/2d/cKWBitmap.h"
#include "image/cIKWImageIO.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

namespace
{

// The system's temporary folder is the given one while the object lives.
class cTemporaryFolderScope
{
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the variable changes. The environment belongs to the whole
    // process, so the change is seen outside the test's own objects too.
    explicit cTemporaryFolderScope(const std::string& folder)
    {
        if (const char* before = std::getenv("TMPDIR"))
            mBefore = before;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    // A variable that was unset is unset again rather than set to an empty text, which is why the
    // old value is an optional and not a plain string.
    ~cTemporaryFolderScope()
    {
        if (mBefore)
            setenv("TMPDIR", mBefore->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // A copy would restore the variable a second time, possibly while the first scope is still
    // meant to be in force.
    cTemporaryFolderScope(const cTemporaryFolderScope&) = delete;
    cTemporaryFolderScope& operator=(const cTemporaryFolderScope&) = delete;

private:
    std::optional<std::string> mBefore;
};

// Tests index straight into the root's children through ImageAt, so their pages put the images
// directly under BODY. GoogleTest builds a new fixture object for each test, so the scratch folder
// object is not shared between them.
class HTMLDocument : public cHTMLWorld
{
protected:
    // A picture file of the size written through the image IO; its bytes are returned.
    std::string WritePicture(const std::string& path, Uint32 width, Uint32 height)
    {
        cKWRefPtr<cIKWImageIO> io;
        // The checks here are EXPECT and not ASSERT because an ASSERT returns without a value,
        // which a function returning a string cannot do. If writing fails, the function still
        // returns, with whatever the file holds.
        EXPECT_TRUE(KWGetCOM()->GetClassObject(kKWImageIOCID, kKWImageIOIID, io.AsPPVoid()));
        cKWRefPtr<cKWBitmap> bitmap(new cKWBitmap);
        EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
        bitmap->Clear(0x00336699, nullptr);
        // The picture format follows from the extension of the path, as nothing else passed here
        // differs between a .png, .bmp or .tga caller.
        EXPECT_TRUE(io->WriteToPath(cPXString(path.c_str()), bitmap.get(), 90));
        // Binary mode keeps the bytes exactly as written. A file that cannot be opened gives an
        // empty string, which callers that need the bytes have to check for.
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // A GIF of one colour made by hand: every pixel a literal code after a clear code, so the
    // codes stay three bits wide.
    static std::string HandMadeGIF(Uint32 width, Uint32 height)
    {
        std::string gif = "GIF89a";
        // Appends a 16-bit number with its low byte first, as GIF stores them: 47 becomes the byte
        // 47, which is '/', followed by a zero byte.
        const auto half = [&gif](Uint32 value)
        {
            gif += char(value & 0xff);
            gif += char(value >> 8 & 0xff);
        };
        half(width);
        half(height);
        // The length is passed explicitly because the text contains zero bytes, and a plain C
        // string would end at the first one.
        gif += std::string("\x80\x00\x00", 3);
        gif += std::string("\x33\x66\x99\xff\xff\xff", 6);
        gif += '\x2c';
        half(0);
        half(0);
        half(width);
        half(height);
        gif += '\x00';
        gif += '\x02';
        std::string data;
        Uint32 bits = 0, count = 0;
        // Packs three-bit codes into bytes from the lowest bit up. The codes 4, 0, 4 give 4 + (0
        // << 3) + (4 << 6) = 260 in nine bits; the byte 4 is written out and one bit of value 1
        // stays for the next code.
        const auto code = [&](Uint32 value)
        {
            bits |= value << count;
            count += 3;
            while (count >= 8)
            {
                data += char(bits & 0xff);
                bits >>= 8;
                count -= 8;
            }
        };
        // A clear code before every pixel empties the decoder's table each time, so the table
        // never grows enough to make the codes wider than three bits.
        for (Uint32 i = 0; i < width * height; ++i)
        {
            code(4);
            code(0);
        }
        code(5);
        // Up to seven bits can be left over after the end code; they go out as a last byte padded
        // with zero bits.
        if (count > 0)
            data += char(bits & 0xff);
        // GIF data is cut into blocks headed by a single length byte, so a block holds at most 255
        // bytes. The empty block written after the loop ends the data.
        for (std::size_t at = 0; at < data.size(); at += 255)
        {
            const std::string block = data.substr(at, 255);
            gif += char(block.size());
            gif += block;
        }
        gif += '\x00';
        gif += '\x3b';
        return gif;
    }
    // The index counts all children of the root, not only images, and the cast is unchecked, so
    // the caller must know that an image stands there. An index past the end throws from at().
    const cKWHTMLImageElement* ImageAt(std::size_t index) const
    {
        return static_cast<const cKWHTMLImageElement*>(
            document->GetRoot()->GetChildren().at(index));
    }

    cWebScratchFolder scratch{"html_document"};
};

// A text of the data set with markup in it is shown as a page, never as its source: each such
// text parses to a tree without a preformatted run.
TEST_F(HTMLDocument, EveryHTMLTextOfTheDataSetIsReadAsAPage)
{
    // A '<' counts as markup only when a letter, '/' or '!' follows, so texts such as "a < b" or
    // "<3" are passed over.
    const std::regex tag("<[A-Za-z/!]");
    // Counted so that a folder without a single matching line fails the test instead of passing
    // with nothing checked.
    int pages = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(VH_SOURCE_DIR) + "/data/texts"))
    {
        std::ifstream in(file.path());
        std::string line;
        while (std::getline(in, line))
        {
            // group, instance, then the text
            const std::size_t text = line.find(' ', line.find(' ') + 1);
            // In "3 12 <B>Hi" the second space is at index 4 and the text starts at 5. With fewer
            // than two spaces the search gives npos, and this must be ruled out before substr:
            // npos + 1 wraps to 0 and would take the whole line as text.
            if (line.empty() || line[0] == '#' || text == std::string::npos ||
                !std::regex_search(line.substr(text + 1), tag))
                continue;
            SCOPED_TRACE(file.path().filename().string() + ": " + line.substr(0, text));
            ++pages;
            ASSERT_TRUE(document->Parse(line.substr(text + 1)));
            for (const cKWHTMLTextElement* run : Runs())
                EXPECT_FALSE(run->IsPreformatted()) << run->GetText().substr(0, 40);
        }
    }
    EXPECT_GT(pages, 0) << "the data set's texts were found";
}

TEST_F(HTMLDocument, FontSizesKeepTheEntriesNotGiven)
{
    Uint32 sizes[9];
    // Nine entries are asked for and seven exist, so the call returns 7. The array starts
    // uninitialised, so the two zeros at its end must have been written by the call.
    EXPECT_EQ(document->GetFontSizes(sizes, 9), 7u);
    EXPECT_EQ(std::vector<Uint32>(sizes, sizes + 9),
              (std::vector<Uint32>{8, 10, 12, 14, 18, 24, 36, 0, 0}));
    const Uint32 three[] = {1, 2, 3};
    document->SetFontSizes(three, 3);
    EXPECT_EQ(document->GetFontSizes(sizes, 7), 7u);
    EXPECT_EQ(std::vector<Uint32>(sizes, sizes + 7),
              (std::vector<Uint32>{1, 2, 3, 14, 18, 24, 36}));
    // One size more than the table has room for. The default size is the entry at index 3, so both
    // faces now report 9, just as the untouched table has 14 there.
    const Uint32 eight[] = {5, 6, 7, 9, 11, 13, 15, 99};
    document->SetFontSizes(eight, 8);
    std::string face;
    Uint32 size = 0;
    EXPECT_EQ(document->GetProportionalFace(face, size), 9u);
    EXPECT_EQ(face, "arial");
    EXPECT_EQ(document->GetFixedFace(face, size), 9u);
    EXPECT_EQ(face, "courier new");
    // The count returned is the smaller of the number asked for and seven.
    EXPECT_EQ(document->GetFontSizes(sizes, 2), 2u);
}

TEST_F(HTMLDocument, FindsNamedAnchorsCaseSensitively)
{
    // The third anchor has no end tag, so it never becomes part of the finished page and must not
    // be found by its name.
    ASSERT_TRUE(document->Parse("<HTML><BODY><A NAME=top>t</A><A NAME=item1 HREF=x>i</A>"
                                "<A NAME=lost>never closed"));
    EXPECT_EQ(document->FindAnchor("Top"), nullptr);
    ASSERT_NE(document->FindAnchor("top"), nullptr);
    EXPECT_EQ(*document->FindAnchor("item1")->name, "item1");
    EXPECT_EQ(document->FindAnchor("lost"), nullptr);
    // A new page forgets the old page's anchors.
    ASSERT_TRUE(document->Parse("<HTML><BODY>x"));
    EXPECT_EQ(document->FindAnchor("top"), nullptr);
}

TEST_F(HTMLDocument, InitKeepsTheBaseAndStartsTheStyle)
{
    // A document of its own is needed, since the base address must be seen as absent before the
    // first Init.
    cKWRefPtr<cKWHTMLDocument> fresh(new cKWHTMLDocument);
    std::string base;
    EXPECT_FALSE(fresh->GetBaseURL(base));
    EXPECT_TRUE(fresh->Init(nullptr, nullptr, "http://host.example/a/"));
    EXPECT_TRUE(fresh->GetBaseURL(base));
    EXPECT_EQ(base, "http://host.example/a/");
    EXPECT_EQ(fresh->GetStyle().family, 1u);
    EXPECT_EQ(fresh->GetStyle().size, 14u);
    EXPECT_EQ(fresh->GetStyle().colour, 0xFF000000u);
    // A second Init changes nothing.
    EXPECT_TRUE(fresh->Init(nullptr, nullptr, "http://other.example/"));
    fresh->GetBaseURL(base);
    EXPECT_EQ(base, "http://host.example/a/");
    // There is no WWW system here to load the picture, so Shutdown is called while an image is
    // still waiting for it.
    ASSERT_TRUE(fresh->Parse("<HTML><BODY><IMG SRC=pic.png>"));
    fresh->Shutdown();
    EXPECT_FALSE(fresh->GetBaseURL(base));
    EXPECT_EQ(fresh->GetRoot(), nullptr);
}

TEST_F(HTMLDocument, TwoImagesOfOneSourceAreBothServedFromOneArrival)
{
    const std::string path = scratch.Path("pic.png");
    WritePicture(path, 3, 2);
    ASSERT_TRUE(document->Parse("<HTML><BODY><IMG SRC=pic.png><IMG SRC=pic.png WIDTH=9>"
                                "<IMG SRC=other.png>"));
    document->SetLaidOut(true);
    // The address must match what the image asked for. Without a base that is the SRC text as
    // written. The flag true means that the last argument is a path; with false it is the
    // picture's bytes.
    document->QueueImageArrival("pic.png", true, path);
    // Nothing is decoded until the window's thread takes the arrivals.
    EXPECT_EQ(ImageAt(0)->width, 0);
    document->TakeImageArrivals();
    EXPECT_EQ(ImageAt(0)->width, 3);
    EXPECT_EQ(ImageAt(0)->height, 2);
    // A size given in the page wins over the picture's, side by side: WIDTH=9 stays while the
    // missing height becomes 2. Nothing is scaled in proportion.
    EXPECT_EQ(ImageAt(1)->width, 9);
    EXPECT_EQ(ImageAt(1)->height, 2);
    EXPECT_NE(ImageAt(0)->image.get(), nullptr);
    EXPECT_EQ(ImageAt(0)->image.get(), ImageAt(1)->image.get());
    EXPECT_EQ(ImageAt(2)->image.get(), nullptr);
    // Images that had no full size have changed from 0 by 0, so the earlier layout no longer
    // holds.
    EXPECT_FALSE(document->IsLaidOut());

    // A later image of the same source is served at once from the decoded picture.
    document->SetLaidOut(true);
    // This element is in no page. RequestImage fills it in during the call, without another
    // TakeImageArrivals.
    cKWHTMLImageElement late(0);
    document->RequestImage(&late, "pic.png");
    EXPECT_EQ(late.width, 3);
    EXPECT_FALSE(document->IsLaidOut());
    document->SetLaidOut(true);
    // With both sides already set, the picture changes no measurement, so the layout stays valid.
    cKWHTMLImageElement sized(0);
    sized.width = 3;
    sized.height = 2;
    document->RequestImage(&sized, "pic.png");
    EXPECT_TRUE(document->IsLaidOut());
}

TEST_F(HTMLDocument, ArrivalsFromAWorkerThreadAreDecodedOnTheWindowsThread)
{
    const std::string path = scratch.Path("pic.png");
    WritePicture(path, 3, 2);
    std::string page = "<HTML><BODY>";
    for (int i = 0; i < 50; ++i)
        page += "<IMG SRC=p" + std::to_string(i) + ".png>";
    ASSERT_TRUE(document->Parse(page));
    // The worker queues while this thread takes, so both touch the document's queue at the same
    // time. Fifty different addresses share one file, which makes fifty separate arrivals out of a
    // single picture.
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 50; ++i)
                document->QueueImageArrival("p" + std::to_string(i) + ".png", true, path);
        });
    for (int frame = 0; frame < 1000; ++frame)
        document->TakeImageArrivals();
    worker.join();
    // The thousand rounds above may all be over before the worker has queued its last picture.
    // Only a take after the join is certain to see everything.
    document->TakeImageArrivals();
    for (std::size_t i = 0; i < 50; ++i)
        EXPECT_EQ(ImageAt(i)->width, 3) << i;
}

// Bytes held in memory are decoded through a file of the temporary folder that the bytes do not
// name: a Targa, whose first byte is zero; a GIF and a BMP whose headers hold a '/' before
// their first zero byte; a PNG under an address without an extension and a GIF under one that
// says PNG, each known by its content.
// Each is decoded, and once decoded the temporary folder holds nothing.
TEST_F(HTMLDocument, BytesInMemoryAreDecodedThroughAFileTheyDoNotName)
{
    const std::string temporary = scratch.Folder("tmp");
    std::filesystem::create_directories(temporary);
    // Must be in place before TakeImageArrivals, where the decoding happens. The pictures
    // themselves are written to the scratch folder and not to this one, so whatever turns up here
    // comes from the decoding.
    const cTemporaryFolderScope scope(temporary);
    const struct
    {
        const char* name;
        const char* file;
        const char* url;
        Uint32 width;
        Uint32 height;
    } cases[] = {
        {"a Targa, whose first byte is zero", "pic.tga", "http://host/a/pic.tga", 4, 5},
        {"a GIF whose width is a '/'", "wide.gif", "mem.gif?size=47", 47, 3},
        {"a BMP under an address with a fragment", "pic.bmp", "http://host/pic.bmp#top", 4, 5},
        {"a PNG under an address without an extension", "pic.png", "vyr://picture", 6, 2},
        {"a GIF under an address that says PNG", "misnamed.gif", "http://host/misnamed.png", 5, 4},
    };
    std::string page = "<HTML><BODY>";
    for (const auto& c : cases)
        page += std::string("<IMG SRC=\"") + c.url + "\">";
    // The bad picture comes after the table's five images, so its index is std::size(cases).
    ASSERT_TRUE(document->Parse(page + "<IMG SRC=bad.png>"));
    std::vector<std::string> bytes;
    for (const auto& c : cases)
    {
        bytes.push_back(std::string(c.file).ends_with(".gif")
                            ? HandMadeGIF(c.width, c.height)
                            : WritePicture(scratch.Path(c.file), c.width, c.height));
        ASSERT_FALSE(bytes.back().empty()) << c.file;
        document->QueueImageArrival(c.url, false, bytes.back());
    }
    // These two checks guard the test's own input: if the written bytes lost these features, the
    // cases would pass without testing what they are named for.
    EXPECT_EQ(bytes[0].front(), '\0') << "a Targa begins with a zero byte";
    EXPECT_EQ(bytes[1].substr(0, 8), std::string("GIF89a/\0", 8)) << "its width, 47, is a '/'";
    // Keeps the log lines from here on, so that the count below covers the deliveries of this
    // test.
    cWebKeptLog log;
    document->QueueImageArrival("bad.png", false, "not a picture");
    // No image of the page asked for this address, so the arrival has nobody to serve and must not
    // disturb the others.
    document->QueueImageArrival("unasked.png", true, scratch.Path("pic.bmp"));
    document->TakeImageArrivals();
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ImageAt(i)->width, Sint32(cases[i].width));
        EXPECT_EQ(ImageAt(i)->height, Sint32(cases[i].height));
    }
    // An undecodable picture is refused with a line, leaves the image waiting, and a good one
    // later still reaches it.
    EXPECT_EQ(ImageAt(std::size(cases))->image.get(), nullptr);
    EXPECT_EQ(log.Count({"Warning: cKWHTMLDocument::DeliverImage", "bad.png"}), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "no file stays behind";
    document->QueueImageArrival("bad.png", false, WritePicture(scratch.Path("good.png"), 4, 5));
    document->TakeImageArrivals();
    EXPECT_EQ(ImageAt(std::size(cases))->width, 4);
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

TEST_F(HTMLDocument, APictureForAReplacedPageReachesNoOldElement)
{
    const std::string path = scratch.Path("pic.png");
    WritePicture(path, 3, 2);
    ASSERT_TRUE(document->Parse("<HTML><BODY><IMG SRC=pic.png>"));
    // The second Parse destroys the image that was waiting for pic.png, so the arrival below finds
    // its requester gone.
    ASSERT_TRUE(document->Parse("<HTML><BODY>text only"));
    document->QueueImageArrival("pic.png", true, path);
    // The sanitiser reports any delivery to the destroyed element.
    document->TakeImageArrivals();
    ASSERT_TRUE(document->Parse("<HTML><BODY><IMG SRC=pic.png>"));
    // No new arrival was queued for this page. The picture taken while no element wanted it was
    // kept and serves the image during Parse.
    EXPECT_EQ(ImageAt(0)->width, 3);
}

TEST_F(HTMLDocument, ElementsDroppedWithTheirAncestorsAreNeitherFoundNorServed)
{
    const std::string path = scratch.Path("pic.png");
    WritePicture(path, 3, 2);
    // Both tables lack their end tag and are dropped with the anchor and image inside.
    ASSERT_TRUE(document->Parse("<HTML><BODY><IMG SRC=pic.png><TABLE><TR><TD>"
                                "<A NAME=gone>a</A><IMG SRC=pic.png>"));
    // The image before the table survives, still 0 by 0 because nothing has arrived yet.
    EXPECT_EQ(Outline(document->GetRoot()), "BODY(IMG0x0)");
    EXPECT_EQ(document->FindAnchor("gone"), nullptr);
    // Both images asked for this one address. The dropped one must have left the waiting list, or
    // the delivery would write to a destroyed element.
    document->QueueImageArrival("pic.png", true, path);
    document->TakeImageArrivals();
    EXPECT_EQ(ImageAt(0)->width, 3);
}

TEST_F(HTMLDocument, TheBodysBackgroundIsRequestedOnlyWithABase)
{
    const std::string path = scratch.Path("back.png");
    WritePicture(path, 2, 2);
    ASSERT_TRUE(document->Parse("<HTML><BODY BACKGROUND=back.png>x"));
    document->QueueImageArrival("back.png", true, path);
    document->TakeImageArrivals();
    EXPECT_EQ(document->GetRoot()->backgroundImage.get(), nullptr);

    cKWRefPtr<cKWHTMLDocument> based(new cKWHTMLDocument);
    based->Init(nullptr, nullptr, "file:///pages/index.html");
    ASSERT_TRUE(based->Parse("<HTML><BODY BACKGROUND=back.png>x"));
    based->SetLaidOut(true);
    based->QueueImageArrival("file:///pages/back.png", true, path);
    based->TakeImageArrivals();
    EXPECT_NE(based->GetRoot()->backgroundImage.get(), nullptr);
    // A background takes no room in the page, so its arrival leaves the layout valid, unlike that
    // of an image without a size.
    EXPECT_TRUE(based->IsLaidOut());
    based->Shutdown();
}

TEST_F(HTMLDocument, BulletsAreSizedFromTheStyleAndShared)
{
    ASSERT_TRUE(document->Parse("<HTML><BODY BGCOLOR=#FF0000><UL><LI>a<LI>b</UL>"
                                "<FONT SIZE=6><UL><LI>c</UL></FONT>"));
    const auto& lists = document->GetRoot()->GetChildren();
    ASSERT_EQ(lists.size(), 2u);
    // Walks from the root to a list, to one of its items, and to the item's first child, where the
    // bullet stands as an ordinary image element. The casts are unchecked and rely on the page
    // above.
    auto bulletOf = [&](std::size_t list, std::size_t item)
    {
        const auto* l = static_cast<const cKWHTMLContainer*>(lists[list]);
        const auto* i = static_cast<const cKWHTMLContainer*>(l->GetChildren().at(item));
        return static_cast<const cKWHTMLImageElement*>(i->GetChildren().at(0));
    };
    const cKWHTMLImageElement* a = bulletOf(0, 0);
    // Size 14: a diameter of 7 in a box 11 by 9.
    EXPECT_EQ(a->width, 11);
    EXPECT_EQ(a->height, 9);
    // Two items of the same style share one bitmap, not merely two equal ones.
    EXPECT_EQ(a->image.get(), bulletOf(0, 1)->image.get());
    const cKWHTMLImageElement* c = bulletOf(1, 0);
    // With the same margins of 4 and 2, this box means a diameter of 18, half of 36. SIZE=6
    // therefore picks the entry at index 6 of the default sizes.
    EXPECT_EQ(c->width, 22);
    EXPECT_EQ(c->height, 20);

    cIKWBitmap* bullet = a->image.get();
    ASSERT_NE(bullet, nullptr);
    // Sixteen bits cannot hold eight per channel, so the colour checks below use limits rather
    // than exact values.
    EXPECT_EQ(bullet->GetBitsPerPixel(), 16u);
    Uint8 red = 0, green = 0, blue = 0;
    // The corner shows the page background, the middle of the disc the text colour.
    ASSERT_TRUE(bullet->SplitColor(bullet->GetPixel(10, 8), red, green, blue));
    EXPECT_GT(red, 0xF0);
    EXPECT_LT(green, 0x10);
    ASSERT_TRUE(bullet->SplitColor(bullet->GetPixel(3, 3), red, green, blue));
    EXPECT_LT(red, 0x10);
    EXPECT_LT(green, 0x10);
    EXPECT_LT(blue, 0x10);
}

TEST_F(HTMLDocument, NoBulletWithoutAGraphicsService)
{
    frameWork.RemoveSystemService(graphics.get());
    cKWRefPtr<cKWHTMLDocument> bare(new cKWHTMLDocument);
    bare->Init(nullptr, nullptr, "");
    // A colour no bullet of the process has had yet, so none comes from the shared cache.
    ASSERT_TRUE(bare->Parse("<HTML><BODY><FONT COLOR=#123457><UL><LI>a</UL></FONT>"));
    // The item keeps its indent and text. Only the image that is otherwise its first child is left
    // out.
    EXPECT_EQ(Outline(bare->GetRoot()), "BODY(UL(LI(INDENT 'a')))");
    bare->Shutdown();
    ASSERT_TRUE(frameWork.AddSystemService(graphics.get()));
}

TEST_F(HTMLDocument, AnswersItsInterfaces)
{
    void* out = nullptr;
    // A successful QueryInterface adds a reference, so both successes are paired with a Release.
    // The refused one at the end gives nothing to release.
    ASSERT_TRUE(document->QueryInterface(kKWHTMLDocumentIID, &out));
    EXPECT_EQ(out, static_cast<cIKWUnknown*>(document.get()));
    document->Release();
    cIKWMessageTarget* target = nullptr;
    ASSERT_TRUE(document->QueryInterface(kKWMessageTargetIID, reinterpret_cast<void**>(&target)));
    EXPECT_FALSE(target->DoMessage(nullptr));
    // Completions are taken, progress and other messages are not.
    cKWRefPtr<cKWMessage> done(new cKWMessage(0x75758483));
    done->SetData(2, 0);
    EXPECT_TRUE(target->DoMessage(done.get()));
    cKWRefPtr<cKWMessage> progress(new cKWMessage(0x75758484));
    EXPECT_FALSE(target->DoMessage(progress.get()));
    target->Release();
    EXPECT_FALSE(document->QueryInterface(0x1234, &out));
}

TEST_F(HTMLDocument, BlinkIsNotedForTheWindow)
{
    ASSERT_TRUE(document->Parse("<HTML><BODY>x"));
    EXPECT_FALSE(document->HasBlink());
    ASSERT_TRUE(document->Parse("<HTML><BODY><BLINK>on</BLINK>"));
    EXPECT_TRUE(document->HasBlink());
    // The source is the last page parsed, unchanged, and not the two pages joined.
    EXPECT_EQ(document->GetSource(), "<HTML><BODY><BLINK>on</BLINK>");
}

} // namespace

namespace
{

// Pages whose pictures come through the WWW system.
class HTMLPictures : public HTMLDocument
{
protected:
    // The base address lies in the scratch folder, so a relative SRC such as pic.png leads to the
    // file that WritePicture puts there. The page.html it names is never written; only its folder
    // matters.
    void SetUp() override
    {
        HTMLDocument::SetUp();
        page = new cKWHTMLDocument;
        page->Init(nullptr, &www, "file://" + scratch.Path("page.html"));
    }
    // Undoes SetUp in reverse order. One test has already shut the page down by then, so Shutdown
    // must bear a second call.
    void TearDown() override
    {
        page->Shutdown();
        page.Reset();
        HTMLDocument::TearDown();
    }
    const cKWHTMLImageElement* PageImage(std::size_t index) const
    {
        return static_cast<const cKWHTMLImageElement*>(page->GetRoot()->GetChildren().at(index));
    }

    // Declared before the page so that it is destroyed after it, since the page was given its
    // address.
    cHTMLWWWStandIn www;
    cKWRefPtr<cKWHTMLDocument> page;
};

TEST_F(HTMLPictures, OneLoadPerAddressServesEveryImageOfIt)
{
    WritePicture(scratch.Path("pic.png"), 3, 2);
    ASSERT_TRUE(page->Parse("<HTML><BODY><IMG SRC=pic.png><IMG SRC=pic.png HEIGHT=7>"
                            "<IMG SRC=http://host.example/far.png>"));
    // Three images but two addresses, so two loads. It is an ASSERT because the lines below index
    // into the list.
    ASSERT_EQ(www.loads.size(), 2u);
    EXPECT_EQ(www.loads[0].url, "file://" + scratch.Path("pic.png"));
    EXPECT_EQ(www.loads[0].mode, 3);
    EXPECT_EQ(www.loads[0].callerData, 0u);
    EXPECT_TRUE(www.loads[0].useCache);
    EXPECT_EQ(www.loads[1].url, "http://host.example/far.png");
    page->TakeImageArrivals();
    EXPECT_EQ(PageImage(0)->width, 3);
    EXPECT_EQ(PageImage(1)->width, 3);
    EXPECT_EQ(PageImage(1)->height, 7);
    EXPECT_EQ(PageImage(2)->image.get(), nullptr);
}

TEST_F(HTMLPictures, AHeldTransferCompletesFromItsWorkerThread)
{
    // The returned bytes serve as the body of the transfer; the page asks for an http address and
    // never for this file.
    const std::string bytes = WritePicture(scratch.Path("pic.bmp"), 5, 4);
    ASSERT_TRUE(page->Parse("<HTML><BODY><IMG SRC=http://host.example/a.bmp>"
                            "<IMG SRC=http://host.example/fails.bmp>"));
    page->SetLaidOut(true);
    std::thread worker([&] {
        EXPECT_TRUE(www.Complete("http://host.example/a.bmp", true, false, bytes));
        // Valid bytes are passed on purpose, so that only the failure flag can keep the picture
        // from its image.
        EXPECT_TRUE(www.Complete("http://host.example/fails.bmp", false, false, bytes));
    });
    worker.join();
    page->TakeImageArrivals();
    EXPECT_EQ(PageImage(0)->width, 5);
    EXPECT_FALSE(page->IsLaidOut());
    // A failed transfer leaves its image waiting without a picture.
    EXPECT_EQ(PageImage(1)->image.get(), nullptr);
}

TEST_F(HTMLPictures, ShutdownCancelsOnlyTheRequestsStillWaiting)
{
    WritePicture(scratch.Path("pic.png"), 3, 2);
    ASSERT_TRUE(page->Parse("<HTML><BODY><IMG SRC=pic.png><IMG SRC=http://host.example/x.png>"));
    // This serves pic.png and so ends its request, which leaves x.png as the only one for Shutdown
    // to cancel.
    page->TakeImageArrivals();
    ASSERT_EQ(www.loads.size(), 2u);
    page->Shutdown();
    EXPECT_EQ(www.cancelled, (std::vector<Uint32>{www.loads[1].id}));
    // Shutdown also gives back the page's reference to the WWW system, without waiting for the
    // document to be destroyed.
    EXPECT_EQ(www.refs, 0u);
}

TEST_F(HTMLPictures, CachedLinksAreShownVisited)
{
    // The cache is keyed by the full address, so the relative HREF must be resolved before it is
    // looked up. The entry has to exist before Parse, as the run colours are read right after it.
    www.cached.insert("file://" + scratch.Path("seen.html"));
    ASSERT_TRUE(page->Parse("<HTML><BODY VLINK=#010203 LINK=#040506><A HREF=seen.html>s</A>"
                            "<A HREF=new.html>n</A>"));
    // The lambda is called at once so that the list can be const. It reads the page's tree,
    // whereas Runs() serves the fixture's own document.
    const auto runs = [&] {
        std::vector<const cKWHTMLTextElement*> out;
        TextRuns(page->GetRoot(), out);
        return out;
    }();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->GetColour(), 0xFF010203u);
    EXPECT_EQ(runs[1]->GetColour(), 0xFF040506u);
}

} // namespace
