// Arbitrary bytes as a page's source: parsed into a tree, the tree hit-tested on a grid of
// points, and the document shut down. The tree is not laid out here, so a hit finds nothing but
// must never touch freed or unplaced memory.
#include "web/html/cKWHTMLDocument.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cKWRefPtr<cKWHTMLDocument> document(new cKWHTMLDocument);
    document->Init(nullptr, nullptr, "http://base.example/dir/page.html");
    const std::string source(reinterpret_cast<const char*>(data), size);
    if (document->Parse(source))
        if (cKWHTMLBodyElement* root = document->GetRoot())
            for (Sint32 y = -8; y < 1024; y += 37)
                for (Sint32 x = -8; x < 1024; x += 41)
                {
                    cKWHTMLElement* found = nullptr;
                    if (root->HitTest(found, x, y) != kHTMLHit_Miss && !found)
                        std::abort();
                }
    document->FindAnchor("top");
    document->Shutdown();
    return 0;
}
