/*
 * Small helpers that fetch a service or the application at the moment of the call, do one job with
 * it and keep nothing between calls. The dialog helpers combine the state of the mouse, the window
 * manager and the open city with a flag kept in the application. The message helpers pass their
 * data to the message server, and the others read formatted money, exemplar properties, resource
 * files or the screen through the service concerned. Lookups are tested before use, so they can be
 * called before the services are up.
 */
#include "app/VYRGameHelpers.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/cIVYRCity.h"
#include "framework/KWMessages.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWGraphicDriverHostAccess.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "image/cIKWImageIO.h"
#include "ui/window/cIKWWin.h"
#include "resdb/KWExemplarKinds.h"
#include "resdb/KWResourceFile.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXKeyboard.h"
#include "util/cIKWLanguage.h"
#include "util/cIPXFile.h"
#include "util/cPXString.h"

#include <algorithm>

namespace
{

// U+00A7 in UTF-8.
constexpr const char* kCurrencySign = "\xc2\xa7";
// Codes for PXIsKeyDown, which is asked about mouse buttons here as about keys.
constexpr Uint32 kMouseButtons[] = {1, 2, 4};

// Looks the language up afresh on each call, so a change of language takes effect with the next
// amount formatted. On null both money functions leave their output as it was.
cIKWLanguage* _CurrentLanguage()
{
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    return languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
}

} // namespace

Uint32 VYRWindowManagerUpdate()
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    return manager ? manager->CoalescePendingInput() : 0;
}

// The first condition that fails gives the answer: a held button, a modal run in progress, then
// the city. A missing window manager counts as no modal run, whereas a missing application or city
// gives false.
bool ArePopupModalDialogsSafe()
{
    for (Uint32 button : kMouseButtons)
        if (PXIsKeyDown(button))
            return false;
    if (cIKWWinMgr* manager = KWGetCachedWinManager(); manager && manager->IsModalRunning())
        return false;
    cIVYRApp* app = VYRGetCachedApp();
    cIVYRCity* city = app ? app->GetCity() : nullptr;
    // One remaining lock is enough to answer false; the count has to be back at zero.
    return city && city->GetModalLockCount() == 0;
}

// A stored setting, unlike ArePopupModalDialogsSafe, which judges the state of the moment. Neither
// consults the other, so a caller that needs both has to ask both.
bool IsPopupModalDialogsEnabled()
{
    cIVYRApp* app = VYRGetCachedApp();
    return app && app->GetPopupModalDialogsFlag();
}

void SetPopupModalDialogsFlag(bool enabled)
{
    if (cIVYRApp* app = VYRGetCachedApp())
        app->SetPopupModalDialogsFlag(enabled);
}

bool VYRSendGameMessage(Uint32 type, Uint32 data1, Uint32 data2, Uint32 data3, Uint32 data4,
                        cIKWUnknown* object)
{
    return SendGameMessageNow(type, data1, data2, data3, data4, object);
}

bool VYRPostGameMessage(Uint32 type, Uint32 data1, Uint32 data2, Uint32 data3, Uint32 data4,
                        cIKWUnknown* object)
{
    // The framework's plain name is the queued one: SendGameMessage waits for the server's next
    // run, and SendGameMessageNow, used by VYRSendGameMessage, delivers at once.
    return SendGameMessage(type, data1, data2, data3, data4, object);
}

void VYRSendProgressMessage(Uint32 value, const cIKWString& text)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    // Without a server no message is created, so the single test below covers both a missing
    // server and a failed creation.
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(kVYRMessageProgressMessage) : nullptr;
    if (!message)
        return;
    // The message carries an object, so the text moves into a reference-counted string of its own.
    // A receiver that keeps the message does not depend on the caller's string.
    cKWRefPtr<cPXString> copy(cPXString::Create());
    copy->Copy(text);
    message->SetData1(value);
    message->SetObject1(copy.get());
    server->MessageSend(message);
}

void VYRFormatMoney(Sint64 amount, cIKWString& out)
{
    if (cIKWLanguage* language = _CurrentLanguage())
        language->FormatMoney(amount, out, cPXString(kCurrencySign));
}

void VYRFormatMoneyReal(Float64 amount, const char* option, cIKWString& out)
{
    if (cIKWLanguage* language = _CurrentLanguage())
        language->FormatMoney(amount, out, cPXString(kCurrencySign), option);
}

// Null covers a missing resource manager, exemplar, property set or property alike. The local
// reference to the exemplar ends on return, so the value then depends on the resource manager's
// own hold.
const cKWVariant* VYRGetExemplarPropertyValue(Uint32 group, Uint32 instance, Uint32 propertyId)
{
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!manager ||
        !manager->GetResource(cKWPersistResourceKey(kKWExemplarType, group, instance),
                              kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
        !exemplar)
        return nullptr;
    const cIKWPropertyHolder* properties = exemplar->GetPropertySet();
    const cIKWProperty* property = properties ? properties->GetProperty(propertyId) : nullptr;
    return property ? property->GetPropertyValue() : nullptr;
}

bool VYROpenResourceAsFile(const cKWPersistResourceKey& key, cIPXFile** file, bool write)
{
    return KWOpenResourceAsFile(key, file, write);
}

bool VYRTakeScreenSnapshot(const cIKWString& path, Uint32 x, Uint32 y, Uint32 width, Uint32 height)
{
    cIVYRApp* app = VYRGetCachedApp();
    cIKWImageIO* writer = app ? app->GetImageIO() : nullptr;
    const cKWRefPtr<cIKWGraphicDriverHost> host = KWGetGraphicDriverHost();
    cIKWGDriver* driver = host ? host->GetDriver() : nullptr;
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* screen = manager ? manager->GetMainWindow() : nullptr;
    if (!writer || !driver || !screen)
        return false;
    // In 64 bits: a rectangle reaching beyond the screen is cut to it.
    const Uint64 screenWidth = static_cast<Uint64>(std::max(screen->GetWidth(), 0));
    const Uint64 screenHeight = static_cast<Uint64>(std::max(screen->GetHeight(), 0));
    // On a screen 800 wide, x = 700 with width 200 gives min(900, 800) = 800, so 100 columns are
    // captured. In 32 bits a large x plus width could wrap round to a small right edge.
    const Uint64 right = std::min<Uint64>(static_cast<Uint64>(x) + width, screenWidth);
    const Uint64 bottom = std::min<Uint64>(static_cast<Uint64>(y) + height, screenHeight);
    // Catches a zero size and a start at or beyond the edge: x = 800 on a screen 800 wide gives
    // right = 800. Past this test both differences are positive and the values fit the signed
    // casts below.
    if (right <= x || bottom <= y)
        return false;
    // The query hands over a reference, given back by the Release below once the picture is taken.
    cIKWGDriverScreenCapture* capture = nullptr;
    if (!KWQuery(driver, kKWGDriverScreenCaptureIID, &capture))
        return false;
    cKWRefPtr<cIKWBitmap> image;
    image.Attach(capture->CaptureScreen(static_cast<Sint32>(x), static_cast<Sint32>(y),
                                        static_cast<Sint32>(right - x),
                                        static_cast<Sint32>(bottom - y), nullptr));
    capture->Release();
    cPXString file;
    file.FromChar(path.ToChar());
    // A failed capture leaves image null, and then no write is attempted.
    return image && writer->WriteToPath(file, image.get(), 100);
}
