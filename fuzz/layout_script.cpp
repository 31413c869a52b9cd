// Reads arbitrary bytes as a layout script, with the markup reader alone and with the window
// layout service building the windows, the toolkit's own button, text, generic window, line
// input, option group and tree view among them (the other controls are recording ones), under a
// parent, and writes every window's record back. Whatever the text, each parse must leave the reader ready
// for the next, with only its base words, and releasing the document must take every window the
// script made down again.
#include "tests/ui/RealLayoutControls.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/layout/cIKWMarkupReader.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cIKWWinLayoutNode.h"
#include "ui/layout/cKWMarkupReader.h"
#include "util/cPXString.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Counts the events and checks that they come in their order.
class cFuzzMarkupHandler final : public cMarkupHandlerBase
{
public:
    bool StartDocument(cIKWMarkupReader*) override
    {
        _Check(!mbInDocument);
        mbInDocument = true;
        return true;
    }
    bool EndDocument(cIKWMarkupReader*, bool) override
    {
        _Check(mbInDocument);
        mbInDocument = false;
        mbInTag = false;
        return true;
    }
    bool Characters(cIKWMarkupReader*, const cIKWString&) override
    {
        _Check(mbInDocument && !mbInTag);
        return true;
    }
    bool StartTag(cIKWMarkupReader*, Uint32) override
    {
        _Check(mbInDocument && !mbInTag);
        mbInTag = true;
        mAttributes = 0;
        return true;
    }
    bool EndStartTag(cIKWMarkupReader*, Uint32) override
    {
        _Check(mbInTag);
        mbInTag = false;
        return true;
    }
    bool Attribute(cIKWMarkupReader*, Uint32, cKWVariant*) override
    {
        _Check(mbInTag);
        ++mAttributes;
        return true;
    }
    bool Element(cIKWMarkupReader*, Uint32, const KWWinAttrList& attributes) override
    {
        _Check(!mbInTag && attributes.size() == mAttributes);
        return true;
    }

private:
    bool mbInDocument = false;
    bool mbInTag = false;
    std::size_t mAttributes = 0;
};

std::size_t _ChildCount(cIKWWin* window)
{
    std::size_t count = 0;
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void*, void* context)
        {
            ++*static_cast<std::size_t*>(context);
            return true;
        },
        &count);
    return count;
}

// Lays out, scrolls, hit-tests and draws every grid the script made, so that the sizes and
// counts a script gives reach the grid's walks.
void _ExerciseGrids(cIKWWin* window)
{
    cKWRefPtr<cIKWWinGrid> grid;
    if (window->QueryInterface(kKWWinGridIID, grid.AsPPVoid()))
    {
        grid->UpdateLayout();
        grid->ScrollRows(0x7fffffff);
        grid->ScrollCols(0x7fffffff);
        Uint32 part = 0;
        KWPoint cell;
        grid->HitTest(window->GetWidth() / 2, window->GetHeight() / 2, part, cell);
        window->OnDraw();
    }
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void*)
        {
            _ExerciseGrids(static_cast<cIKWWin*>(child));
            return true;
        },
        nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cRealControlWorld world;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const cPXString text(bytes.c_str());

    cFuzzMarkupHandler handler;
    cKWRefPtr<cKWMarkupReader> reader(new cKWMarkupReader());
    reader->SetHandler(&handler);
    reader->AddSymbol("tag", 1);
    reader->ParseString(text);
    _Check(reader->ParseString(cPXString("<tag 1=2>")));
    _Check(!reader->PopSymbolTable());
    reader->SetHandler(nullptr);

    cKWRefPtr<cTestWindow> host(new cTestWindow());
    _Check(world.windows->root->AddChild(host.get()));
    world.service->SetParentWindow(host.get());
    {
        cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse(bytes.c_str());
        if (document)
        {
            _ExerciseGrids(host.get());
            for (Uint32 index = 0; index < document->GetElementCount(); ++index)
            {
                cIKWWinLayoutElement* element = document->GetElement(index);
                _Check(element != nullptr);
                cKWRefPtr<cIKWWinLayoutNode> node;
                cKWRefPtr<cIKWString> record;
                if (element->QueryInterface(kKWWinLayoutNodeIID, node.AsPPVoid()) &&
                    node->WriteRecord(record.AsOutParam()))
                    _Check(record->ToChar()[0] == '<');
            }
        }
    }
    _Check(!world.service->GetMarkupReader()->PopSymbolTable());
    _Check(_ChildCount(host.get()) == 0);
    _Check(world.windows->root->RemoveChild(host.get()));
    _Check(_ChildCount(world.windows->root.get()) == 0);
    host->Shutdown();
    LayoutLog().clear();
    return 0;
}
