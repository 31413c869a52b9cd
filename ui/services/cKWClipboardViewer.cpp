/*
 * Passes text between the window system's clipboard and the owner, using two counters to refuse
 * calls in the opposite direction and a remembered text to recognise the program's own write.
 */
#include "ui/services/cKWClipboardViewer.h"

#include "platform/PXPlatformClipboard.h"
#include "ui/services/cIKWClipboardService.h"
#include "util/cPXString.h"

cKWClipboardViewer* cKWClipboardViewer::Create(cIKWClipboard* owner)
{
    auto* viewer = new cKWClipboardViewer(owner);
    if (PXPlatformAddClipboardListener(_OnClipboardChanged, viewer))
        return viewer;
    delete viewer;
    return nullptr;
}

cKWClipboardViewer::~cKWClipboardViewer()
{
    // Must name the same function and viewer as Create, or a later report would reach a deleted
    // object.
    PXPlatformRemoveClipboardListener(_OnClipboardChanged, this);
}

bool cKWClipboardViewer::GetText(std::string& out)
{
    if (mWriting > 0)
        return false;
    ++mReading;
    const bool read = PXPlatformGetClipboardText(out);
    --mReading;
    return read;
}

bool cKWClipboardViewer::PutText(const std::string& text)
{
    if (mReading > 0)
        return false;
    ++mWriting;
    const bool written = PXPlatformSetClipboardText(text);
    --mWriting;
    mbEchoPending = written;
    mEcho = written ? text : std::string();
    return written;
}

void cKWClipboardViewer::_OnClipboardChanged(void* viewer)
{
    static_cast<cKWClipboardViewer*>(viewer)->_OnDrawClipboard();
}

void cKWClipboardViewer::_OnDrawClipboard()
{
    std::string text;
    if (!GetText(text))
        return;
    const bool echo = mbEchoPending && text == mEcho;
    // Cleared by any successful read, so the same text copied again later does reach the owner.
    mbEchoPending = false;
    if (echo)
        return;
    // Makes PutText refuse while the owner takes the text, should storing it lead back here.
    ++mReading;
    mpOwner->SetText(cPXString(text), true);
    --mReading;
}
