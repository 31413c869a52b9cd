// Arbitrary bytes as a page's source: parsed into a tree, hit-tested on a grid of points before
// and after the tree is laid out in a 400-pixel window with DejaVu Sans, drawn into a memory
// bitmap, and the document shut down. A hit must never touch freed or unplaced memory.
#include "web/html/cKWHTMLDocument.h"

#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cKWGraphicSystemW32.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/fonts/cKWFontManager.h"
#include "ui/fonts/cKWGlyphRenderer.h"
#include "util/cPXString.h"
#include "web/html/cKWHTMLLayoutContext.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

constexpr Sint32 kHTMLFuzzWidth = 400;
constexpr Sint32 kHTMLFuzzHeight = 300;

class cHTMLFuzzGraphics final : public cKWGraphicSystemW32
{
public:
    void GetPixelFormat(cKWPixelFormat* out) override
    {
        *out = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
    }
};

// The framework of every input: graphics that make memory bitmaps and the font manager over
// the test font, standing behind the page's default faces.
struct sHTMLFuzzWorld
{
    sHTMLFuzzWorld()
    {
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        frameWork.AddSystemService(graphics.get());
        fonts->Init();
        fonts->SetGlyphRenderer(renderer.get());
        fonts->AddFontFile(cPXString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        for (const char* alias : {"arial", "courier new"})
            fonts->AddAlias(cPXString("DejaVu Sans"), cPXString(alias));
        frameWork.AddSystemService(fonts.get());
        graphics->CreateBitmap(surface.AsOutParam());
        if (surface)
            surface->Create(kHTMLFuzzWidth, kHTMLFuzzHeight,
                            cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    }

    cKWFrameWork frameWork;
    cKWCOM com;
    cKWRefPtr<cHTMLFuzzGraphics> graphics{new cHTMLFuzzGraphics};
    cKWRefPtr<cKWFontManager> fonts{new cKWFontManager};
    cKWRefPtr<cKWGlyphRenderer> renderer{new cKWGlyphRenderer};
    cKWRefPtr<cIKWBitmap> surface;
};

void HTMLFuzzHits(cKWHTMLBodyElement* root)
{
    for (Sint32 y = -8; y < 1024; y += 37)
        for (Sint32 x = -8; x < 1024; x += 41)
        {
            cKWHTMLElement* found = nullptr;
            if (root->HitTest(found, x, y) != kHTMLHit_Miss && !found)
                std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static sHTMLFuzzWorld world;
    cKWRefPtr<cKWHTMLDocument> document(new cKWHTMLDocument);
    document->Init(nullptr, nullptr, "http://base.example/dir/page.html");
    const std::string source(reinterpret_cast<const char*>(data), size);
    if (document->Parse(source))
        if (cKWHTMLBodyElement* root = document->GetRoot())
        {
            HTMLFuzzHits(root);
            cKWHTMLLayoutContext context;
            context.document = document.get();
            context.surface = world.surface.get();
            context.area = KWRect{0, 0, kHTMLFuzzWidth, kHTMLFuzzHeight};
            context.view = context.area;
            root->Layout(context);
            root->FinishLayout();
            HTMLFuzzHits(root);
            if (world.surface)
            {
                // Halfway down the page, as a scrolled window draws it.
                const Sint32 middle = root->GetBounds().bottom / 2;
                context.view = KWRect{0, middle, kHTMLFuzzWidth, middle + kHTMLFuzzHeight};
                context.Reset();
                root->Draw(context);
            }
        }
    document->FindAnchor("top");
    document->Shutdown();
    return 0;
}
