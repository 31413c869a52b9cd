// A player waits for a page while it is laid out. A generated page of about 400 elements
// (paragraphs with bold and link runs, bulleted lists, pictures with sizes) is laid out by the
// HTML window in a 600-pixel view with DejaVu Sans, against a plain greedy line filler over the
// same runs that asks the same font the same questions and gives the same pieces (checked once
// before the timing). Parsing and the first draw are reported beside it.
#include "bench/support/PairedTimes.h"

#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cKWGraphicSystemW32.h"
#include "resdb/cKWPixelFormat.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/fonts/cKWFontManager.h"
#include "ui/fonts/cKWGlyphRenderer.h"
#include "util/cPXString.h"
#include "web/html/cKWHTMLDocument.h"
#include "web/html/cKWHTMLLayoutContext.h"
#include "web/window/cKWHTMLWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

// Lays out one generated page with the HTML window and with a greedy filler that walks the same
// element tree and measures with the same fonts. The framework, graphics and fonts are set up
// first; then the window parses the page and lays it out, and the filler's pieces must equal the
// fragments in the text elements before anything is timed. Each iteration marks the document as
// not laid out, lays it out again, and runs a new filler over the same tree.
constexpr Sint32 kBenchWidth = 600;
constexpr Sint32 kBenchHeight = 400;

// Answers with a fixed 32-bit format, so the result does not depend on the machine's display mode.
class cBenchGraphics final : public cKWGraphicSystemW32
{
public:
    void GetPixelFormat(cKWPixelFormat* out) override
    {
        *out = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
    }
};

struct sBenchWorld
{
    sBenchWorld()
    {
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        frameWork.AddSystemService(graphics.get());
        fonts->Init();
        fonts->SetGlyphRenderer(renderer.get());
        fonts->AddFontFile(cPXString("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        // Both names lead to the one face loaded above, so text that asks for either is measured
        // with the same font file.
        for (const char* alias : {"arial", "courier new"})
            fonts->AddAlias(cPXString("DejaVu Sans"), cPXString(alias));
        frameWork.AddSystemService(fonts.get());
    }

    // Declared first and so destroyed last: the framework outlives the services registered with
    // it.
    cKWFrameWork frameWork;
    cKWCOM com;
    cKWRefPtr<cBenchGraphics> graphics{new cBenchGraphics};
    cKWRefPtr<cKWFontManager> fonts{new cKWFontManager};
    cKWRefPtr<cKWGlyphRenderer> renderer{new cKWGlyphRenderer};
};

std::string BenchPage()
{
    const char* words[] = {"city",   "budget", "power",  "water",    "zoning", "traffic",
                           "school", "police", "parks",  "industry", "taxes",  "mayor",
                           "fire",   "roads",  "health", "commerce"};
    std::string page = "<HTML><BODY>";
    // The counter runs on through the whole page. Since 7 and 16 share no factor, the step visits
    // all sixteen words before repeating: city, police, health, traffic and so on.
    Uint32 w = 0;
    const auto sentence = [&](int count)
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += std::string(words[(w++ * 7) % 16]) + " ";
        return out;
    };
    for (int block = 0; block < 40; ++block)
    {
        // Picture widths cycle through 20, 50, 80, 110 and 140, so line ends fall in different
        // places from block to block.
        page += "<P>" + sentence(14) + "<B>" + sentence(3) + "</B>" + sentence(9) +
                "<A HREF=\"page" + std::to_string(block) + ".html\">" + sentence(2) + "</A>" +
                sentence(11) + "<IMG SRC=\"p.png\" WIDTH=" + std::to_string(20 + block % 5 * 30) +
                " HEIGHT=16>" + sentence(6) + "</P>";
        // Every fourth block, ten in all, adds a list. Its items have no closing tags, so the
        // parser has to end each one itself.
        if (block % 4 == 3)
            page += "<UL><LI>" + sentence(18) + "<LI>" + sentence(5) + "<B>" + sentence(2) +
                    "</B></UL>";
    }
    return page + "</BODY></HTML>";
}

// The plain filler: words onto lines, one item after the other, margins kept as the blocks
// give them. It writes down the pieces of every text run as (left, start, length).
class cGreedyFiller
{
public:
    struct Piece
    {
        Sint32 left;
        Uint32 start;
        Uint32 length;
        bool operator==(const Piece& other) const
        {
            return left == other.left && start == other.start && length == other.length;
        }
    };

    explicit cGreedyFiller(Sint32 right) : mRight(right) {}

    // Walks the tree in document order and moves the pen. Kinds without a case of their own, such
    // as bold runs and links, only pass on to their children and do not end the line.
    void Fill(const cKWHTMLElement* element)
    {
        switch (element->GetKind())
        {
            case kHTMLKind_Text:
                Text(static_cast<const cKWHTMLTextElement*>(element));
                return;
            case kHTMLKind_Image:
                Image(static_cast<const cKWHTMLImageElement*>(element)->width);
                return;
            case kHTMLKind_Paragraph:
                Break();
                Children(element);
                Break();
                return;
            case kHTMLKind_UnorderedList:
                // The line must be ended before Push, which moves the pen, and again before Pop,
                // so that the pen returns to the outer margin.
                Break();
                Push(mLeft + 20);
                Children(element);
                Break();
                Pop();
                return;
            case kHTMLKind_ListItem:
                // The indent marker shares the list item's kind, so only its type tells them
                // apart. It makes the current pen position the left edge of the item's later
                // lines.
                if (dynamic_cast<const cKWHTMLListIndentElement*>(element))
                {
                    mIndent = mPen;
                    return;
                }
                Break();
                Push(mLeft);
                Children(element);
                Break();
                Pop();
                return;
            default:
                Children(element);
                return;
        }
    }

    // One entry per text element in document order, even when it gives no piece, so the entries
    // line up with those of BenchPieces.
    std::vector<std::vector<Piece>> runs;

private:
    void Children(const cKWHTMLElement* element)
    {
        if (element->IsContainer())
            for (const cKWHTMLElement* child :
                 static_cast<const cKWHTMLContainer*>(element)->GetChildren())
                Fill(child);
    }
    void Break()
    {
        // Breaking an empty line does nothing, so neighbouring blocks add no extra lines and a new
        // indent waits until the line has content.
        if (mbLineEmpty)
            return;
        mLeft = mIndent;
        mPen = mLeft;
        mbLineEmpty = true;
    }
    void Push(Sint32 left)
    {
        mStack.emplace_back(mLeft, mIndent);
        mLeft = mIndent = mPen = left;
    }
    void Pop()
    {
        mLeft = mStack.back().first;
        mIndent = mStack.back().second;
        mStack.pop_back();
        if (mbLineEmpty)
            mPen = mLeft;
    }
    void Image(Sint32 width)
    {
        // A picture too wide for an empty line is placed anyway; breaking again would gain no
        // room. With the pen at 500 of 600, a width of 140 moves to the next line.
        if (width > mRight - mPen && !mbLineEmpty)
            Break();
        mPen += width;
        mbLineEmpty = false;
    }
    void Text(const cKWHTMLTextElement* run)
    {
        std::vector<Piece>& pieces = runs.emplace_back();
        cIKWFont* font = run->GetFont();
        const std::string& text = run->GetText();
        const Uint32 size = Uint32(text.size());
        Uint32 at = 0;
        for (;;)
        {
            // Spaces are dropped at the start of a line only, so a run of nothing but spaces there
            // gives no piece.
            if (mbLineEmpty)
                while (at < size && text[at] == ' ')
                    ++at;
            if (at >= size)
                return;
            // A wide picture can push the pen past the right edge; without the clamp the negative
            // room would become a huge unsigned number.
            const Uint32 room = Uint32(std::max(mRight - mPen, 0));
            Uint32 width = 0;
            Uint32 n = font->FitLine(text.data() + at, size - at, room, &width, 0);
            // Nothing fits after earlier content, so the same text is tried again on a fresh line.
            // The line is then empty, so this cannot repeat for the same position.
            if (n == 0 && !mbLineEmpty)
            {
                Break();
                continue;
            }
            if (n == 0)
                n = std::max<Uint32>(font->FitChars(text.data() + at, size - at, room, &width), 1);
            pieces.push_back(Piece{mPen, at, n});
            mPen += Sint32(font->GetTextWidth(text.data() + at, n));
            mbLineEmpty = false;
            at += n;
            // Only remaining text ends the line. Otherwise it stays open, and the next run, such
            // as a bold word, goes on beside this one.
            if (at < size)
                Break();
        }
    }

    Sint32 mRight;
    Sint32 mLeft = 0;
    Sint32 mIndent = 0;
    Sint32 mPen = 0;
    bool mbLineEmpty = true;
    std::vector<std::pair<Sint32, Sint32>> mStack;
};

std::vector<std::vector<cGreedyFiller::Piece>> BenchPieces(const cKWHTMLElement* element)
{
    std::vector<std::vector<cGreedyFiller::Piece>> out;
    // The lambda receives itself as a parameter because it cannot name itself while being defined.
    // It visits parents before children, in the filler's order.
    const auto walk = [&out](const auto& self, const cKWHTMLElement* at) -> void
    {
        if (at->GetKind() == kHTMLKind_Text)
        {
            auto* run = const_cast<cKWHTMLTextElement*>(static_cast<const cKWHTMLTextElement*>(at));
            std::vector<cGreedyFiller::Piece>& pieces = out.emplace_back();
            for (const cKWHTMLTextElement::Fragment& fragment : run->GetFragments())
                pieces.push_back({fragment.rect.left, fragment.start, fragment.length});
        }
        if (at->IsContainer())
            for (const cKWHTMLElement* child :
                 static_cast<const cKWHTMLContainer*>(at)->GetChildren())
                self(self, child);
    };
    walk(walk, element);
    return out;
}

void BM_HTMLLayout(benchmark::State& state)
{
    // Static because the benchmark library may call this function several times; the fonts are
    // then loaded only once.
    static sBenchWorld world;
    const std::string page = BenchPage();
    cKWRefPtr<cKWHTMLWindow> window(new cKWHTMLWindow);
    window->Init();
    // The page holds its window: shutting the window down lets both go.
    struct sShutdown
    {
        // The guard is declared after the window reference, so it runs first on each way out,
        // while that reference still holds the window.
        cKWHTMLWindow* window;
        ~sShutdown() { window->Shutdown(); }
    } shutdown{window.get()};
    // Zero margins put the text at x = 0, where the filler starts.
    window->SetMargins(0, 0, 0, 0);
    window->SetArea(0, 0, kBenchWidth, kBenchHeight);
    const auto parseStart = std::chrono::steady_clock::now();
    if (!window->LoadText(cPXString(page.c_str()), cPXString("http://bench/page.html")))
    {
        state.SkipWithError("the page does not parse");
        return;
    }
    const auto parsed = std::chrono::steady_clock::now();
    cKWHTMLDocument* document = window->GetDocument();
    cKWHTMLBodyElement* root = document->GetRoot();
    window->EnsureLaidOut();

    cGreedyFiller check(kBenchWidth);
    check.Fill(root);
    if (check.runs != BenchPieces(root))
    {
        state.SkipWithError("the plain filler gives other pieces");
        return;
    }

    // The first draw, into a bitmap of the view's size.
    cKWRefPtr<cIKWBitmap> surface;
    world.graphics->CreateBitmap(surface.AsOutParam());
    surface->Create(kBenchWidth, kBenchHeight, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    cKWHTMLLayoutContext context;
    context.document = document;
    context.surface = surface.get();
    context.area = KWRect{0, 0, kBenchWidth, kBenchHeight};
    context.view = context.area;
    const auto drawStart = std::chrono::steady_clock::now();
    context.Reset();
    root->Draw(context);
    const auto drawn = std::chrono::steady_clock::now();

    sPairedTimes times;
    for (auto _ : state)
    {
        const auto a = std::chrono::steady_clock::now();
        // Without this the layout would still count as done, and EnsureLaidOut would have nothing
        // to measure.
        document->SetLaidOut(false);
        window->EnsureLaidOut();
        const auto b = std::chrono::steady_clock::now();
        // A new filler each time, since its pieces and pen position carry over from one Fill to
        // the next.
        cGreedyFiller filler(kBenchWidth);
        filler.Fill(root);
        benchmark::DoNotOptimize(filler.runs.data());
        const auto c = std::chrono::steady_clock::now();
        times.ours += b - a;
        times.reference += c - b;
    }
    times.Report(state);
    state.counters["parse_ms"] =
        std::chrono::duration<double, std::milli>(parsed - parseStart).count();
    state.counters["first_draw_ms"] =
        std::chrono::duration<double, std::milli>(drawn - drawStart).count();
}

} // namespace

BENCHMARK(BM_HTMLLayout)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
