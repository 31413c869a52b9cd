#pragma once

#include "advisors/cIVYRAdvice.h"
#include "gameui/common/IVYRWinAdviceList.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <list>
#include <string>

class cIKWHTMLWindow;

// The advice list window: its rows are one HTML table in an HTML view that fills the window.
// Links "vyr://action/toggle?item=N" open or close row N, "vyr://action/close?item=N" asks the
// owners to remove its advice; any other link goes to the game's link handler.
class cVYRWinAdviceList : public KWWin, public IVYRWinAdviceList
{
public:
    struct sItem
    {
        cPXString closeCell;
        cPXString openIcon;
        cPXString closedIcon;
        cPXString body;
        cPXString title;
        bool isOpen = false;
        cKWRefPtr<cIVYRAdvice> advice;
        bool noToggleLink = false;
    };

    // Made by the class registry; answers the list's interface.
    static cIKWUnknown* Create();
    cVYRWinAdviceList() = default;
    cVYRWinAdviceList(cIKWWinMgr* manager, cKWKeyboardState* context) : KWWin(manager, context) {}

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    void SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;

    KWWin* GetWindow() override { return this; }
    void AddItem(const cIKWString& openIcon, const cIKWString& closedIcon, const cIKWString& body,
                 const cIKWString& title, bool isOpen, cIVYRAdvice* advice,
                 const cIKWString& closeCell, bool noToggleLink, Uint32 backgroundImage) override;
    void Rebuild(bool keepScroll) override;
    void SetBackgroundImage(Uint32 instance) override { mBackgroundImage = instance; }
    void Clear() override { mItems.clear(); }
    void SetMargins(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    void ScrollToAnchor(const cIKWString& name) override;
    void HideVerticalScrollBar() override;

    // The document of the items as Rebuild hands it to the view, for a view this wide.
    std::string BuildHtml(Sint32 viewWidth) const;
    cIKWHTMLWindow* GetHTMLView() const { return mpHTMLView; }
    const std::list<sItem>& GetItems() const { return mItems; }
    Uint32 GetBackgroundImage() const { return mBackgroundImage; }
    // The row number of a link's rest "item=N"; false when it names no row.
    bool ItemOfLink(const char* rest, sItem*& item);

protected:
    ~cVYRWinAdviceList() override;

private:
    bool _OnLink(const char* url);

    // Held by the child list, which keeps it alive.
    cIKWHTMLWindow* mpHTMLView = nullptr;
    std::list<sItem> mItems;
    Uint32 mBackgroundImage = 0;
};
