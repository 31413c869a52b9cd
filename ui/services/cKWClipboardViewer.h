#pragma once

#include "util/PXTypes.h"

#include <string>

class cIKWClipboard;

// Keeps clipboard 0 and the window system's clipboard in step for text: every text copied in
// another program replaces the clipboard's contents, and text stored in the clipboard goes to
// the window system's. Neither direction echoes into the other.
class cKWClipboardViewer
{
public:
    // Null when the window system's clipboard cannot be watched.
    static cKWClipboardViewer* Create(cIKWClipboard* owner);
    ~cKWClipboardViewer();
    cKWClipboardViewer(const cKWClipboardViewer&) = delete;
    cKWClipboardViewer& operator=(const cKWClipboardViewer&) = delete;

    // Both refused while the other direction is under way.
    bool GetText(std::string& out);
    bool PutText(const std::string& text);

private:
    explicit cKWClipboardViewer(cIKWClipboard* owner) : mpOwner(owner) {}
    static void _OnClipboardChanged(void* viewer);
    void _OnDrawClipboard();

    cIKWClipboard* mpOwner;
    Uint32 mReading = 0;
    Uint32 mWriting = 0;
    // The window system may report the program's own write after the write is over: that one
    // report is not read back.
    bool mbEchoPending = false;
    std::string mEcho;
};
