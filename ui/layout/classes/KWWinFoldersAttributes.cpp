/*
 * Carries a tab control's font, tab image and tab texts between its record and the control. The
 * first pass sets the font and the image, the second builds the tabs. When writing, the font and
 * the image key come from what was kept on the window, while the tab texts are asked of the
 * control.
 */
#include "ui/layout/classes/KWWinFoldersAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/cIKWWinFolders.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <iterator>

namespace
{

// The list box's word, registered by the list box first when it is there; the number is the
// same either way.
const KWWinWord kFoldersWords[] = {
    {"listelement", kKWWinAttrListElement},
};

void _ReadFoldersFirstPass(cIKWWin* window, cIKWWinFolders* folders,
                           const KWWinAttrList& attributes)
{
    Uint32 fontId = 0;
    // Only a font given by id is set here; for the other results the control's font is left alone.
    if (KWWinReadFontAttr(window, attributes, fontId) == eKWWinFontAttr::kId)
        folders->SetFont(KWLayoutFontForId(fontId));
    Uint32 group = 0;
    Uint32 instance = 0;
    cKWRefPtr<cIKWBitmap> image;
    if (!KWWinReadImageAttr(attributes, group, instance, image))
        return;
    if (image)
        folders->SetTabImage(image.get());
    // Kept even when the bitmap could not be had, so that the writer still writes the "image" key.
    // The 0 is the slot the writer asks for again.
    KeepPairProperty(window, 0, group, instance);
}

// The tabs are made again once the control is in its parent.
void _ReadFoldersSecondPass(cIKWWin*, cIKWWinFolders* folders, const KWWinAttrList& attributes)
{
    // Without this, reading a record twice would double the tabs.
    folders->ClearTabs();
    KWWinForEachStringAttr(attributes, kKWWinAttrListElement,
                           [folders](const cPXString& text) { folders->AddTab(text, 0); });
}

} // namespace

void RegisterKWWinFolders(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinFolders", kKWWinFoldersCID, kKWWinFoldersIID,
                       ReadKWWinFoldersAttrs, kFoldersWords, std::size(kFoldersWords));
}

void ReadKWWinFoldersAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinFolders>(window, kKWWinFoldersIID, attributes, firstPass,
                                       _ReadFoldersFirstPass, _ReadFoldersSecondPass);
}

void WriteKWWinFoldersAttrs(cIKWWinFolders* folders, cPXString& out)
{
    cIKWWin* window = folders->GetWindow();
    cPXString font;
    if (FormatKeptFont(window, font, 0))
        WriteAttrWord(out, "font", font.ToChar());
    Uint32 group = 0;
    Uint32 instance = 0;
    if (GetKeptPair(window, group, instance, 0))
        WriteAttrKey(out, "image", group, instance);
    cPXString name;
    // No count is asked for: the first index without a text ends the loop.
    for (Uint32 index = 0; folders->GetTabText(index, name); ++index)
        WriteAttrString(out, "listelement", name.ToChar());
}
