/*
 * Shows advice rows that open and close as one HTML page in a child window, and acts on the links
 * clicked there. AddItem only stores a row; the page changes when Rebuild writes it anew from the
 * stored rows. Each row's position is written into its toggle and close links, and a click brings
 * it back through DoWinMsg to _OnLink, which looks the row up by that position. The page therefore
 * has to be rebuilt after the rows change, or its links name other rows.
 */
#include "gameui/common/cVYRWinAdviceList.h"

#include "advisors/cIVYRAdvice.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "ui/window/KWWinMsg.h"
#include "web/links/cVYRURLSchemeHandler.h"
#include "web/window/cIKWHTMLWindow.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
constexpr Uint32 kAdviceListClickSound = 0x2a5c322b;
constexpr Uint32 kAdviceListOpenFlag = 0x20;
constexpr Uint32 kAdviceListDismissedFlag = 0x8;
constexpr char kAdviceListToggle[] = "vyr://action/toggle?";
constexpr char kAdviceListClose[] = "vyr://action/close?";
constexpr Sint32 kAdviceListCellsBeside = 61;

// Meant for short pieces of markup, since snprintf cuts the result at 159 characters; titles and
// bodies are appended outside it. A format with a single number ignores b.
std::string AdviceListFormat(const char* format, Sint64 a, Sint64 b = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}
} // namespace

cIKWUnknown* cVYRWinAdviceList::Create()
{
    // The cast picks the same base that QueryInterface gives for the unknown interface, so both
    // pointers compare equal. No reference is added here.
    return static_cast<IVYRWinAdviceList*>(new cVYRWinAdviceList());
}

cVYRWinAdviceList::~cVYRWinAdviceList()
{
    mItems.clear();
}

bool cVYRWinAdviceList::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kKWUnknownIID || iid == kVYRWinAdviceListIID)
    {
        *out = static_cast<IVYRWinAdviceList*>(this);
        AddRef();
        return true;
    }
    if (iid == kKWWinIID)
    {
        *out = static_cast<cIKWWin*>(this);
        AddRef();
        return true;
    }
    return false;
}

bool cVYRWinAdviceList::Init()
{
    if (IsInitialized())
        return true;
    if (!KWWin::Init())
        return false;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIKWHTMLWindow> view;
    if (!com || !com->GetClassObject(kKWHTMLWindowCID, kKWHTMLWindowIID, view.AsPPVoid()) || !view)
        return false;
    cIKWWin* window = view->GetWindow();
    window->SetArea(0, 0, GetWidth(), GetHeight());
    view->ClearOption(kKWHTMLOptionFrame);
    // The view reports its links here.
    window->SetNotifyTarget(this);
    AddChild(window);
    mpHTMLView = view.get();
    return true;
}

bool cVYRWinAdviceList::Shutdown()
{
    Clear();
    // Cleared before the base class shuts down, so that later calls such as Rebuild or SetArea
    // find no view and skip it.
    mpHTMLView = nullptr;
    return KWWin::Shutdown();
}

void cVYRWinAdviceList::SetArea(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    KWWin::SetArea(left, top, right, bottom);
    // The view lies in this window's own coordinates: (10, 20, 210, 120) gives it (0, 0, 200,
    // 100). Before Init there is no view yet, and Init sizes it from the current width and height.
    if (mpHTMLView)
        mpHTMLView->GetWindow()->SetArea(0, 0, right - left, bottom - top);
}

void cVYRWinAdviceList::AddItem(const cIKWString& openIcon, const cIKWString& closedIcon,
                                const cIKWString& body, const cIKWString& title, bool isOpen,
                                cIVYRAdvice* advice, const cIKWString& closeCell,
                                bool noToggleLink, Uint32 backgroundImage)
{
    sItem item;
    item.closeCell.Copy(closeCell);
    item.openIcon.Copy(openIcon);
    item.closedIcon.Copy(closedIcon);
    item.body.Copy(body);
    item.title.Copy(title);
    item.isOpen = isOpen;
    item.advice = advice;
    item.noToggleLink = noToggleLink;
    mItems.push_back(std::move(item));
    // There is one background for the whole page, so the item added last decides it; 0 selects the
    // plain colour.
    mBackgroundImage = backgroundImage;
}

std::string cVYRWinAdviceList::BuildHtml(Sint32 viewWidth) const
{
    // The middle cell takes the width that the cells beside it leave: a view 400 wide gives 339.
    const std::string cellTail = AdviceListFormat("</TD><TD WIDTH=\"%lld\">",
                                                  static_cast<Sint64>(viewWidth) -
                                                      kAdviceListCellsBeside);
    std::string html;
    if (mBackgroundImage == 0)
        html = "<HTML><HEAD></HEAD><BODY BGCOLOR=\"#dee8e3\"><FONT FACE=\"Arta\" SIZE=3>"
               "<TABLE BORDER=0>";
    else
    {
        char head[160];
        std::snprintf(head, sizeof head,
                      "<HTML><HEAD></HEAD><BODY BACKGROUND=\"vyr://HTML/46a006b0/%x\">"
                      "<FONT FACE=\"Arta\" SIZE=3><TABLE BORDER=0>",
                      mBackgroundImage);
        html = head;
    }
    // Counts in step with mItems from 0, the way ItemOfLink counts, so "item=2" is the third row.
    Sint64 i = 0;
    for (const sItem& item : mItems)
    {
        html += "<TR><TD WIDTH=\"18\">";
        if (!item.noToggleLink)
            html += AdviceListFormat("<A NAME=\"item%lld\" HREF=\"vyr://action/toggle?item=%lld\">",
                                     i, i);
        html += (item.isOpen ? item.openIcon : item.closedIcon).c_str();
        if (!item.noToggleLink)
            html += "</A>";
        html += cellTail;
        if (!item.noToggleLink)
            html += AdviceListFormat("<A HREF=\"vyr://action/toggle?item=%lld\"><SPAN "
                                     "STYLE=\"text-decoration: none\">",
                                     i);
        html += item.title.c_str();
        if (!item.noToggleLink)
            html += "</SPAN></A>";
        // The body of a closed row is not in the page at all, so opening a row takes a rebuild.
        if (item.isOpen)
        {
            html += "<BR>";
            html += item.body.c_str();
        }
        // The close cell carries the anchor name too, so a row without a toggle link can still be
        // reached by ScrollToAnchor.
        html += AdviceListFormat("</TD><TD WIDTH=\"18\"><A NAME=\"item%lld\" "
                                 "HREF=\"vyr://action/close?item=%lld\">",
                                 i, i);
        html += item.closeCell.c_str();
        html += "</A></TD></TR>";
        ++i;
    }
    html += "</TABLE></FONT></BODY></HTML>";
    return html;
}

void cVYRWinAdviceList::Rebuild(bool keepScroll)
{
    if (!mpHTMLView)
        return;
    Sint32 x = 0;
    Sint32 y = 0;
    // The position has to be read before LoadText replaces the page, and is put back once the new
    // text is loaded.
    if (keepScroll)
        mpHTMLView->GetScrollPosition(x, y);
    // Owners that point a whole page's windows at themselves do not take the view's links.
    mpHTMLView->GetWindow()->SetNotifyTarget(this);
    // The width is taken at this moment. SetArea does not rebuild, so the middle cell keeps its
    // old width until the next call.
    const cPXString text(BuildHtml(mpHTMLView->GetWindow()->GetWidth()).c_str());
    mpHTMLView->LoadText(text, cPXString("vyr://"));
    if (keepScroll)
        mpHTMLView->ScrollTo(x, y);
}

void cVYRWinAdviceList::SetMargins(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    if (mpHTMLView)
        mpHTMLView->SetMargins(left, top, right, bottom);
}

void cVYRWinAdviceList::ScrollToAnchor(const cIKWString& name)
{
    if (mpHTMLView)
        mpHTMLView->ScrollToAnchor(name);
}

void cVYRWinAdviceList::HideVerticalScrollBar()
{
    if (mpHTMLView)
        mpHTMLView->ClearOption(kKWHTMLOptionVerticalBar);
}

bool cVYRWinAdviceList::ItemOfLink(const char* rest, sItem*& item)
{
    item = nullptr;
    // Read as "item=%d" would, but a number past the integer range names no row.
    constexpr char kKey[] = "item=";
    // sizeof counts the terminating zero, so the 1 is taken off to compare just the five
    // characters of "item=".
    if (!rest || std::strncmp(rest, kKey, sizeof kKey - 1) != 0)
        return false;
    const char* number = rest + sizeof kKey - 1;
    while (*number != '\0' && std::isspace(static_cast<unsigned char>(*number)))
        ++number;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(number, &end, 10);
    // Refuses a link without digits, a negative number and one beyond int, which a 64-bit long
    // could still hold. Characters after the digits are ignored: "item=2x" names row 2.
    if (end == number || errno == ERANGE || value < 0 || value > INT_MAX)
        return false;
    if (static_cast<unsigned long>(value) >= mItems.size())
        return false;
    item = &*std::next(mItems.begin(), value);
    return true;
}

// True only for a link that HandleVYRLink does not take; the list's own links give false even when
// they name no row.
bool cVYRWinAdviceList::_OnLink(const char* url)
{
    KWPlayUISound(kAdviceListClickSound);
    // Receivers of the messages below may let go of the list while this function still has the
    // page to rebuild.
    const cKWRefPtr<cVYRWinAdviceList> self(this);
    sItem* item = nullptr;
    if (std::strncmp(url, kAdviceListToggle, sizeof kAdviceListToggle - 1) == 0)
    {
        if (ItemOfLink(url + sizeof kAdviceListToggle - 1, item))
        {
            item->isOpen = !item->isOpen;
            if (item->advice)
            {
                if (cIKWMessageServer* server = KWGetCachedMessageServer())
                {
                    const cKWRefPtr<cKWMessage> message = KWCreateMessage(kMsgAdviceClickedChanged);
                    message->SetData(1, item->advice->GetAdvisorID());
                    message->SetData(2, static_cast<Uint32>(item->advice->GetMood()));
                    // Posted, not sent: item is used again below, and a receiver that refilled the
                    // list during the call would leave it pointing at a removed row.
                    server->Post(message.get(), false);
                }
                // Sets or clears the flag to match the row, so the advice itself carries the open
                // state too.
                item->advice->SetFlags(kAdviceListOpenFlag, item->isOpen);
            }
            Rebuild(true);
        }
        return false;
    }
    if (std::strncmp(url, kAdviceListClose, sizeof kAdviceListClose - 1) == 0)
    {
        if (ItemOfLink(url + sizeof kAdviceListClose - 1, item))
        {
            // The owners refill the list while the message is sent, so the row may be gone
            // by the time it returns.
            const cKWRefPtr<cIVYRAdvice> advice(item->advice);
            if (advice)
                advice->SetFlags(kAdviceListDismissedFlag, true);
            if (cIKWMessageServer* server = KWGetCachedMessageServer())
            {
                const cKWRefPtr<cKWMessage> message =
                    KWCreateMessage(kVYRMessageAdviseList_RemoveCommand);
                // A row without an advice still sends the message, with a null object, so
                // receivers have to allow for that.
                message->SetObject(2, advice.get());
                message->SetData(1, kVYRMessageAdviseList_RemoveCommand);
                server->Send(message.get());
            }
            // The row is not erased here. The page shows what the owners left in mItems, so a row
            // that nobody removed appears again.
            Rebuild(true);
        }
        return false;
    }
    return !HandleVYRLink(cPXString(url));
}

bool cVYRWinAdviceList::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type != kKWHTMLWindowLinkMsg)
        return KWWin::DoWinMsg(msg);
    const auto* link = reinterpret_cast<const cIKWString*>(msg.word2);
    // A missing link text becomes an empty string, because strncmp must not be given null. It
    // matches neither prefix and goes on to HandleVYRLink.
    const char* url = link && link->ToChar() ? link->ToChar() : "";
    return _OnLink(url);
}
