#pragma once

// Pages laid out and drawn as a player sees them: the font manager with DejaVu Sans behind the
// page's face names, and a memory bitmap of 32-bit pixels the page draws into.
#include "tests/web/HTMLTestSupport.h"
#include "ui/fonts/cKWGlyphRenderer.h"
#include "web/html/cKWHTMLLayoutContext.h"

#include <functional>

constexpr const char* kHTMLTestFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr Uint32 kHTMLPageWhite = 0xffffff;

inline std::string HTMLBox(const KWRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Starts the real font manager over DejaVu Sans, with the page's default faces as aliases.
inline void HTMLStartTestFonts(cKWFontManager& fonts, cKWGlyphRenderer& renderer)
{
    fonts.Init();
    fonts.SetGlyphRenderer(&renderer);
    ASSERT_TRUE(fonts.AddFontFile(cPXString(kHTMLTestFont)));
    for (const char* alias : {"arial", "courier new"})
        fonts.AddAlias(cPXString("DejaVu Sans"), cPXString(alias));
}

class cHTMLPageWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
        KWGetCOMDirector()->AddDirector(KWGetImageCOMDirector());
        ASSERT_TRUE(frameWork.AddSystemService(graphics.get()));
        HTMLStartTestFonts(*fonts, *renderer);
        ASSERT_TRUE(frameWork.AddSystemService(fonts.get()));
    }
    void TearDown() override
    {
        Drop();
        frameWork.RemoveSystemService(fonts.get());
        fonts->Shutdown();
        frameWork.RemoveSystemService(graphics.get());
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
    }
    void Drop()
    {
        if (document)
            document->Shutdown();
        document.Reset();
    }

    // Parses the page and lays it out into a view of the width starting at the document's top.
    cKWHTMLBodyElement* Lay(const std::string& html, Sint32 width, Sint32 height = 400)
    {
        Drop();
        document = new cKWHTMLDocument;
        document->Init(nullptr, nullptr, "");
        EXPECT_TRUE(document->Parse(html));
        context = cKWHTMLLayoutContext{};
        context.document = document.get();
        context.area = KWRect{0, 0, width, height};
        context.view = context.area;
        if (width > 0 && height > 0 && width <= 4096 && height <= 4096)
        {
            surface.Reset();
            graphics->CreateBitmap(surface.AsOutParam());
            surface->Create(Uint32(width), Uint32(height), cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
            context.surface = surface.get();
            context.fillColour = surface->MakeColor(192, 192, 192);
        }
        cKWHTMLBodyElement* root = document->GetRoot();
        if (root)
        {
            root->Layout(context);
            root->FinishLayout();
        }
        return root;
    }
    // Draws the laid-out page on white.
    void Draw()
    {
        surface->Clear(surface->MakeColor(255, 255, 255), nullptr);
        context.Reset();
        document->GetRoot()->Draw(context);
    }
    Uint32 Pixel(Sint32 x, Sint32 y) const
    {
        return surface->GetPixel(Uint32(x), Uint32(y)) & 0xffffff;
    }
    // True when some pixel of the rectangle differs from white.
    bool Inked(const KWRect& r) const
    {
        for (Sint32 y = r.top; y < r.bottom; ++y)
            for (Sint32 x = r.left; x < r.right; ++x)
                if (Pixel(x, y) != kHTMLPageWhite)
                    return true;
        return false;
    }

    // The first element of the kind in document order, or null.
    static cKWHTMLElement* Find(cKWHTMLElement* element, Uint32 kind, Uint32 skip = 0)
    {
        std::vector<cKWHTMLElement*> found;
        Collect(element, kind, found);
        return skip < found.size() ? found[skip] : nullptr;
    }
    static void Collect(cKWHTMLElement* element, Uint32 kind, std::vector<cKWHTMLElement*>& out)
    {
        if (!element)
            return;
        if (element->GetKind() == kind)
            out.push_back(element);
        if (element->IsContainer())
            for (cKWHTMLElement* child : static_cast<cKWHTMLContainer*>(element)->GetChildren())
                Collect(child, kind, out);
    }
    // The text of a run's fragments, one entry per fragment.
    static std::vector<std::string> Pieces(cKWHTMLTextElement* run)
    {
        std::vector<std::string> out;
        for (const cKWHTMLTextElement::Fragment& fragment : run->GetFragments())
            out.push_back(run->GetText().substr(fragment.start, fragment.length));
        return out;
    }
    cKWHTMLTextElement* Run(Uint32 index)
    {
        return static_cast<cKWHTMLTextElement*>(Find(document->GetRoot(), kHTMLKind_Text, index));
    }

    cKWFrameWork frameWork;
    cKWCOM com;
    cKWRefPtr<cHTMLGraphicsStandIn> graphics{new cHTMLGraphicsStandIn};
    cKWRefPtr<cKWFontManager> fonts{new cKWFontManager};
    cKWRefPtr<cKWGlyphRenderer> renderer{new cKWGlyphRenderer};
    cKWRefPtr<cKWHTMLDocument> document;
    cKWRefPtr<cIKWBitmap> surface;
    cKWHTMLLayoutContext context;
};
