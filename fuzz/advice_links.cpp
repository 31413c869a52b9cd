// Reads any bytes as a link followed in an advice list of three rows, as its HTML view reports
// it: only a toggle link of row 0, 1 or 2 may open or close a row, and only one row at a time.
#include "gameui/common/cVYRWinAdviceList.h"
#include "ui/window/KWWinMsg.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"
#include "web/window/cIKWHTMLWindow.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const cPXString url(text.c_str());
    const cKWRefPtr<cVYRWinAdviceList> list(new cVYRWinAdviceList(nullptr, nullptr));
    const cPXString row("row");
    for (int i = 0; i < 3; ++i)
        list->AddItem(row, row, row, row, false, nullptr, row, false, 0);
    cVYRWinAdviceList::sItem* item = nullptr;
    const std::string rest = text.size() > 20 ? text.substr(20) : std::string();
    const bool named = list->ItemOfLink(rest.c_str(), item);
    if (named != (item != nullptr))
        std::abort();
    list->DoWinMsg({kKWHTMLWindowLinkMsg, 0, reinterpret_cast<std::uintptr_t>(
                                                 static_cast<const cIKWString*>(&url)),
                    0});
    int open = 0;
    for (const cVYRWinAdviceList::sItem& each : list->GetItems())
        open += each.isOpen;
    const bool toggle = text.compare(0, 20, "vyr://action/toggle?") == 0 && named;
    if (open != (toggle ? 1 : 0) || list->GetItems().size() != 3)
        std::abort();
    return 0;
}
