/*
 * Lets HTML code run in a test without real fonts, screen or network, and keeps what was asked of
 * those services for the test to read. The fixture installs the framework and the class registry
 * as globals, adds the graphics and font services, and only then creates the document; teardown
 * goes the other way. Fonts handed out remember their request, so a text run can be traced back to
 * the face and size it was given. The WWW system is not installed by the fixture: a test that
 * needs one creates it and answers its held requests itself.
 */
#pragma once

// A world for HTML documents: a framework with a graphics service that makes memory bitmaps and
// packs colours as 0xFFRRGGBB, a font service that writes down every font asked of it, and a
// class registry that makes the image IO. Tree outlines show what a parse built.
#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "image/cKWImageCOMDirector.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/FontStandIn.h"
#include "ui/fonts/cKWFontManager.h"
#include "util/cPXString.h"
#include "web/html/cKWHTMLDocument.h"
#include "web/html/cKWHTMLElements.h"
#include "web/url/cPXURL.h"
#include "web/www/cIKWWWWSystem.h"
#include "web/www/cKWWWWRequest.h"

#include <gtest/gtest.h>

#include <fstream>

#include <mutex>
#include <set>
#include <string>
#include <vector>

// Carries the values of the request that made it, which lets a test read them back from a laid out
// text run.
class cHTMLFontStandIn : public cCountedFontStandIn
{
public:
    Uint32 GetStyle() override { return style; }
    // Changes only the bits passed in: from style 1, SetStyle(2, true) gives 3, and SetStyle(1,
    // false) then gives 2.
    void SetStyle(Uint32 bits, bool on) override { style = on ? (style | bits) : (style & ~bits); }
    Uint32 GetSize() override { return size; }

    std::string face;
    Uint32 pitch = 0;
    Uint32 size = 0;
    Uint32 style = 0;
};

// Answers every face except the unknown ones; each request is written down as
// "face/pitch/size/style".
class cHTMLFontsStandIn : public cKWFontManager
{
public:
    // The request is logged before the face is looked up, so a refused face shows in asked too.
    // Face "Courier", pitch 1, size 12 and style 2 are logged as "Courier/1/12/2".
    cIKWFont* CreateFont(const cIKWString& faceList, Uint32 pitch, Uint32 size, Uint32 style,
                         bool) override
    {
        const std::string face = faceList.ToChar();
        asked.push_back(face + "/" + std::to_string(pitch) + "/" + std::to_string(size) + "/" +
                        std::to_string(style));
        // The whole face list is compared as one string, so "A,B" is refused only if unknown holds
        // exactly "A,B".
        if (unknown.count(face))
            return nullptr;
        cHTMLFontStandIn* font = new cHTMLFontStandIn;
        font->face = face;
        font->pitch = pitch;
        font->size = size;
        // The font keeps just the two low style bits while the log keeps them all: a request with
        // style 7 is logged as 7 and yields a font of style 3.
        font->style = style & 3;
        // The reference is taken for the caller before the pointer is handed out.
        font->AddRef();
        return font;
    }

    std::vector<std::string> asked;
    std::set<std::string> unknown;
};

class cHTMLGraphicsStandIn : public cGraphicSystemStandIn
{
public:
    cHTMLGraphicsStandIn() { format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8); }
    // The screen windows draw on, when a test gives one.
    cIKWBitmap* GetDrawBitmap() override
    {
        // The pointer is borrowed; screen keeps the bitmap, so it must stay set while something
        // still draws on it.
        return screen ? screen.get() : cGraphicSystemStandIn::GetDrawBitmap();
    }
    cKWRefPtr<cIKWBitmap> screen;
    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override
    {
        // Red 0x12, green 0x34 and blue 0x56 give 0xFF123456. The top byte is set whatever the
        // colour.
        return 0xFF000000u | Uint32(red) << 16 | Uint32(green) << 8 | blue;
    }
    bool MakeDisplayColorTo(Uint32* out, Uint8 red, Uint8 green, Uint8 blue) override
    {
        *out = MakeDisplayColor(red, green, blue);
        return true;
    }
    bool SplitDisplayColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) override
    {
        // The casts cut off the higher bits, so the top byte plays no part: 0xFF123456 >> 16 is
        // 0xFF12, which becomes red 0x12.
        red = Uint8(value >> 16);
        green = Uint8(value >> 8);
        blue = Uint8(value);
        return true;
    }
};

// A WWW system that writes down what it is asked: "file://" addresses are answered during the
// Load from the local file, any other address is held until the test completes it.
class cHTMLWWWStandIn final : public cIKWWWWSystem
{
public:
    // One request as it was made. The counted pointer holds on to the target while the request
    // waits in held.
    struct sLoad
    {
        Uint32 id;
        std::string url;
        Sint32 mode;
        Uint32 callerData;
        bool useCache;
        cKWRefPtr<cIKWMessageTarget> target;
    };

    bool QueryInterface(Uint32 iid, void** out) override
    {
        // For an identifier not listed here, out is left untouched and no reference is taken.
        if (iid != kKWUnknownIID && iid != kKWWWWSystemIID)
            return false;
        *out = static_cast<cIKWWWWSystem*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // Reaching zero deletes nothing: the object belongs to whoever declared it, and refs is there
    // to be read.
    Uint32 Release() override { return --refs; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool Start() override { return true; }
    void SetDefaultTarget(cIKWMessageTarget*) override {}
    cIKWMessageTarget* GetDefaultTarget() override { return nullptr; }
    void SetDefaultCallerData(Uint32) override {}
    Uint32 GetDefaultCallerData() override { return 0; }
    bool GetCacheDirectory(cPXString&) override { return false; }
    bool SetDirectory(const cPXString&) override { return false; }
    void EnableCookies(bool) override {}
    bool CookiesEnabled() override { return false; }
    void EnableCache(bool) override {}
    bool CacheEnabled() override { return false; }
    // Goes through the string form, so both forms are logged and answered alike.
    Uint32 Load(const cPXURL& url, cIKWMessageTarget* target, Sint32 mode, Uint32 callerData,
                bool useCache) override
    {
        return Load(url.GetText(), target, mode, callerData, useCache);
    }
    Uint32 Load(const cPXString& url, cIKWMessageTarget* target, Sint32 mode, Uint32 callerData,
                bool useCache) override
    {
        // A refused request gets the id 0, leaves no entry in loads and sends no message.
        if (refuse)
            return 0;
        sLoad load{++lastId, url.str(), mode, callerData, useCache, target};
        {
            // The lock covers only the list and is gone before Deliver. The target may call Load
            // or Cancel from its message handler, and locking a std::mutex again on the same
            // thread is undefined behaviour.
            std::lock_guard<std::mutex> lock(mutex);
            loads.push_back(load);
        }
        // With a start position of 0, rfind matches only at the beginning, so this is a prefix
        // test.
        if (load.url.rfind("file://", 0) == 0)
        {
            const std::string path = load.url.substr(7);
            // The answer carries the path and not the file's contents, and succeeds if the file
            // can be opened. The target gets it before Load returns, so before the caller knows
            // the id.
            Deliver(load, std::ifstream(path).good(), true, path);
        }
        else
        {
            std::lock_guard<std::mutex> lock(mutex);
            held.push_back(load);
        }
        return load.id;
    }
    Uint32 GetRequestState(Uint32) override { return 0; }
    cKWWWWRequest* FindRequest(Uint32) override { return nullptr; }
    Uint32 GetHttpTransfer(Uint32) override { return 0; }
    Uint32 GetFtpTransfer(Uint32) override { return 0; }
    bool Cancel(Uint32 id) override
    {
        // Only notes the id. The request stays in held, so Complete can still answer it, which
        // lets a test play an answer that comes after a cancel.
        std::lock_guard<std::mutex> lock(mutex);
        cancelled.push_back(id);
        return true;
    }
    Uint32 CancelAll() override { return 0; }
    bool IsCached(const cPXString& url) override { return cached.count(url.str()) != 0; }
    bool AddProtocolHandler(cIKWWWWProtocolHandler*) override { return false; }
    void RemoveProtocolHandler(cIKWWWWProtocolHandler*) override {}
    void RemoveAllProtocolHandlers() override {}
    cPXHTTPClient* GetHttpClient() override { return nullptr; }
    cPXFTPClient* GetFtpClient() override { return nullptr; }
    cKWDiskCache* GetDiskCache() override { return nullptr; }
    // True only if the address was in the set, so a second removal of the same one gives false.
    bool RemoveFromCache(const cPXString& url) override { return cached.erase(url.str()) != 0; }
    cKWCookieJar* GetCookieJar() override { return nullptr; }

    // Answers the held request of the address, as its transfer's worker would; false when none.
    bool Complete(const std::string& url, bool success, bool isFile, const std::string& data)
    {
        sLoad load;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The oldest request with this address is taken. If two wait for the same one, two
            // calls answer them in the order they were made.
            auto it = held.begin();
            while (it != held.end() && it->url != url)
                ++it;
            if (it == held.end())
                return false;
            // Copied before the erase, which makes the iterator invalid. Delivery then works from
            // the copy with the lock released, so the target may make new requests.
            load = *it;
            held.erase(it);
        }
        Deliver(load, success, isFile, data);
        return true;
    }

    Uint32 refs = 0;
    // Load counts up before it uses the number, so the first id is 2 and 0 is left to mean a
    // refusal.
    Uint32 lastId = 1;
    // Refuses every request.
    bool refuse = false;
    // Guards loads, held and cancelled, which may be touched from the thread that loads and the
    // one that completes.
    std::mutex mutex;
    std::vector<sLoad> loads;
    std::vector<sLoad> held;
    std::vector<Uint32> cancelled;
    std::set<std::string> cached;

private:
    void Deliver(const sLoad& load, bool success, bool isFile, const std::string& data)
    {
        // Lives on the stack and is passed by address, so the target must take what it needs
        // during DoMessage and not keep the pointer.
        cKWWWWRequest request;
        request.id = load.id;
        request.url = load.url;
        request.status = success ? 1 : 0;
        request.isFile = isFile;
        request.data = data;
        const cKWRefPtr<cKWMessage> message(new cKWMessage(kKWWWWMessageRequestDone));
        // Slot 1 holds the system, slot 2 the success flag and slot 3 the request. The cast fixes
        // the pointer to the interface type, which a receiver reading an untyped pointer has to
        // rely on.
        message->SetDataPointer(1, static_cast<cIKWWWWSystem*>(this));
        message->SetData(2, success ? 1 : 0);
        message->SetDataPointer(3, &request);
        load.target->DoMessage(message.get());
    }
};

class cHTMLWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The globals point at members of this fixture, so TearDown has to clear them before the
        // fixture goes away.
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
        KWGetCOMDirector()->AddDirector(KWGetImageCOMDirector());
        ASSERT_TRUE(frameWork.AddSystemService(graphics.get()));
        ASSERT_TRUE(frameWork.AddSystemService(fonts.get()));
        document = new cKWHTMLDocument;
        document->Init(nullptr, nullptr, "");
    }
    void TearDown() override
    {
        // The document goes first, while the font and graphics services are still registered, and
        // the globals are cleared last.
        document->Shutdown();
        document.Reset();
        frameWork.RemoveSystemService(fonts.get());
        frameWork.RemoveSystemService(graphics.get());
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
    }

    // The tree of the parse as "KIND(children)"; a text run as 'text', marked * when it is
    // link text; an image with its size; an anchor with its address.
    static std::string Outline(const cKWHTMLElement* element)
    {
        // Lets a test compare the outline of an empty document without checking the root first.
        if (!element)
            return "none";
        std::string out;
        // Kinds without children to show return at once. Those that break must be containers,
        // because the code after the switch casts to one unchecked.
        switch (element->GetKind())
        {
            case kHTMLKind_Text:
            {
                const auto* text = static_cast<const cKWHTMLTextElement*>(element);
                return (text->IsLinkText() ? "*'" : "'") + text->GetText() + "'";
            }
            case kHTMLKind_Image:
            {
                const auto* image = static_cast<const cKWHTMLImageElement*>(element);
                return "IMG" + std::to_string(image->width) + "x" + std::to_string(image->height);
            }
            case kHTMLKind_Body:
                out = "BODY";
                break;
            case kHTMLKind_Heading:
                out = "H";
                break;
            case kHTMLKind_Anchor:
            {
                const auto* anchor = static_cast<const cKWHTMLAnchorElement*>(element);
                out = "A";
                // Both parts are optional: an anchor with address "x" and name "n" starts as
                // "A[x]#n", one with neither as "A".
                if (anchor->href)
                    out += "[" + *anchor->href + "]";
                if (anchor->name)
                    out += "#" + *anchor->name;
                break;
            }
            case kHTMLKind_Rule:
                return "HR";
            case kHTMLKind_UnorderedList:
                out = "UL";
                break;
            case kHTMLKind_OrderedList:
                out = "OL";
                break;
            case kHTMLKind_DefinitionList:
                out = "DL";
                break;
            case kHTMLKind_Term:
                out = "DT";
                break;
            case kHTMLKind_Definition:
                out = "DD";
                break;
            case kHTMLKind_ListItem:
                // The indent element shares its kind with list items, so only its class tells them
                // apart; without this test it would read as "LI".
                if (dynamic_cast<const cKWHTMLListIndentElement*>(element))
                    return "INDENT";
                out = "LI";
                break;
            case kHTMLKind_Table:
                out = "TABLE";
                break;
            case kHTMLKind_Row:
                out = "TR";
                break;
            case kHTMLKind_Cell:
                out = "TD";
                break;
            case kHTMLKind_HeaderCell:
                out = "TH";
                break;
            case kHTMLKind_Division:
                out = "DIV";
                break;
            case kHTMLKind_Quote:
                out = "BQ";
                break;
            case kHTMLKind_Paragraph:
                out = "P";
                break;
            case kHTMLKind_Break:
                return "BR";
            case kHTMLKind_Map:
                out = "MAP";
                break;
            case kHTMLKind_Area:
                out = "AREA";
                break;
            case kHTMLKind_Form:
                out = "FORM";
                break;
            case kHTMLKind_Input:
                return "INPUT";
            case kHTMLKind_Select:
                out = "SELECT";
                break;
            case kHTMLKind_Option:
                out = "OPTION";
                break;
            case kHTMLKind_Blink:
                out = "BLINK";
                break;
            case kHTMLKind_Span:
                out = "SPAN";
                break;
            default:
                // Returns here because nothing shows that an unlisted kind is a container.
                return "?" + std::to_string(element->GetKind());
        }
        const auto* container = static_cast<const cKWHTMLContainer*>(element);
        out += "(";
        bool first = true;
        // A paragraph with the text "a" and a line break, inside the body, reads "BODY(P('a'
        // BR))".
        for (const cKWHTMLElement* child : container->GetChildren())
        {
            if (!first)
                out += " ";
            out += Outline(child);
            first = false;
        }
        return out + ")";
    }

    // The text runs of the tree in document order.
    static void TextRuns(const cKWHTMLElement* element, std::vector<const cKWHTMLTextElement*>& out)
    {
        // The element is handled before its children and those in list order, which gives document
        // order. It must not be null.
        if (element->GetKind() == kHTMLKind_Text)
            out.push_back(static_cast<const cKWHTMLTextElement*>(element));
        if (element->IsContainer())
            for (const cKWHTMLElement* child :
                 static_cast<const cKWHTMLContainer*>(element)->GetChildren())
                TextRuns(child, out);
    }
    std::vector<const cKWHTMLTextElement*> Runs() const
    {
        std::vector<const cKWHTMLTextElement*> runs;
        // TextRuns uses its element unchecked, so a document without a root gives an empty list
        // here.
        if (document->GetRoot())
            TextRuns(document->GetRoot(), runs);
        return runs;
    }
    static const cHTMLFontStandIn* FontOf(const cKWHTMLTextElement* run)
    {
        // The cast relies on the run's font having come from cHTMLFontsStandIn, which creates no
        // other type.
        return static_cast<const cHTMLFontStandIn*>(run->GetFont());
    }

    // Members are destroyed in reverse order, so the document pointer goes before the services,
    // and those before the registry and the framework.
    cKWFrameWork frameWork;
    cKWCOM com;
    cKWRefPtr<cHTMLGraphicsStandIn> graphics{new cHTMLGraphicsStandIn};
    cKWRefPtr<cHTMLFontsStandIn> fonts{new cHTMLFontsStandIn};
    cKWRefPtr<cKWHTMLDocument> document;
};
