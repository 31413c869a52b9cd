#pragma once

#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWWinFileBrowser;

// The chooser's window id, also the id by which the game's windows know the class.
constexpr Uint32 kVYRWinImageFileChooserID = 0xea9660f3;
constexpr Uint32 kVYRImageChooserBrowserID = 0x9aedef7c;
// The results of its modal run.
constexpr Sint32 kVYRImageChooserCancelled = 0;
constexpr Sint32 kVYRImageChooserChosen = 1;

// What the chooser hands out of the browser's selection: the kind (2 a file), the folder, the
// name and the full path.
struct sVYRImageChooserSelection
{
    Uint32 kind = 0;
    Uint32 data = 0;
    cPXString folder;
    cPXString name;
    cPXString fullPath;
};

// A small modal dialog around the toolkit's file browser that offers only picture files and
// remembers the folder it was left in. The opener sets the starting folder, runs it modally
// and then reads the chosen file and the folder.
class cVYRWinImageFileChooser : public KWWin
{
public:
    // For the game's class director.
    static cIKWUnknown* Create();
    cVYRWinImageFileChooser();
    cVYRWinImageFileChooser(cIKWWinMgr* manager, cKWKeyboardState* context);

    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;

    void SetFolder(const cPXString& folder);
    // The browser's folder while it is there, afterwards the one it was left in.
    void GetFolder(cPXString& out);
    bool GetSelectedFile(sVYRImageChooserSelection& out);
    // Without a reference; null before Init.
    cIKWWinFileBrowser* GetBrowser() const { return mpBrowser.get(); }

    // The patterns offered, in their order.
    static const char* const kPatterns[6];

protected:
    ~cVYRWinImageFileChooser() override;

private:
    void _EndRun(Sint32 result);
    bool _FileChosen();

    cKWRefPtr<cIKWWinFileBrowser> mpBrowser;
    cPXString mFolder;
};
