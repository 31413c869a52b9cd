#pragma once

// A world for HTML documents: a framework with a graphics service that makes memory bitmaps and
// packs colours as 0xFFRRGGBB, a font service that writes down every font asked of it, and a
// class registry that makes the image IO. Tree outlines show what a parse built.
#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "image/cKWImageCOMDirector.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/FontStandIn.h"
#include "ui/fonts/cKWFontManager.h"
#include "util/cPXString.h"
#include "web/html/cKWHTMLDocument.h"
#include "web/html/cKWHTMLElements.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

class cHTMLFontStandIn : public cCountedFontStandIn
{
public:
    Uint32 GetStyle() override { return style; }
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
    cIKWFont* CreateFont(const cIKWString& faceList, Uint32 pitch, Uint32 size, Uint32 style,
                         bool) override
    {
        const std::string face = faceList.ToChar();
        asked.push_back(face + "/" + std::to_string(pitch) + "/" + std::to_string(size) + "/" +
                        std::to_string(style));
        if (unknown.count(face))
            return nullptr;
        cHTMLFontStandIn* font = new cHTMLFontStandIn;
        font->face = face;
        font->pitch = pitch;
        font->size = size;
        font->style = style & 3;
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
    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override
    {
        return 0xFF000000u | Uint32(red) << 16 | Uint32(green) << 8 | blue;
    }
    bool MakeDisplayColorTo(Uint32* out, Uint8 red, Uint8 green, Uint8 blue) override
    {
        *out = MakeDisplayColor(red, green, blue);
        return true;
    }
    bool SplitDisplayColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) override
    {
        red = Uint8(value >> 16);
        green = Uint8(value >> 8);
        blue = Uint8(value);
        return true;
    }
};

class cHTMLWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
        if (!element)
            return "none";
        std::string out;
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
                return "?" + std::to_string(element->GetKind());
        }
        const auto* container = static_cast<const cKWHTMLContainer*>(element);
        out += "(";
        bool first = true;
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
        if (document->GetRoot())
            TextRuns(document->GetRoot(), runs);
        return runs;
    }
    static const cHTMLFontStandIn* FontOf(const cKWHTMLTextElement* run)
    {
        return static_cast<const cHTMLFontStandIn*>(run->GetFont());
    }

    cKWFrameWork frameWork;
    cKWCOM com;
    cKWRefPtr<cHTMLGraphicsStandIn> graphics{new cHTMLGraphicsStandIn};
    cKWRefPtr<cHTMLFontsStandIn> fonts{new cHTMLFontsStandIn};
    cKWRefPtr<cKWHTMLDocument> document;
};
