#pragma once

#include "framework/cKWSystemService.h"
#include "platform/PXPlatformInternet.h"
#include "util/cPXString.h"
#include "web/internet/cIInternetService.h"

#include <functional>
#include <string>
#include <vector>

constexpr Uint32 kInternetConnectionIID = 0xfcab79b4;

// The settings-store keys whose default values name a browser.
constexpr const char* kInternetRegisteredOpener = "HKEY_CLASSES_ROOT\\http\\shell\\open\\command";
constexpr const char* kInternetAppPathNetscape =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Netscape.exe";
constexpr const char* kInternetAppPathExplorer =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
constexpr const char* kInternetAppPathAOL =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Aol.exe";

// One HTTP connection to a server made by the internet service; each request opens and closes
// its own request handle.
class cInternetConnection : public cIKWUnknown
{
public:
    cInternetConnection(tPXInternet handle, bool secure);
    virtual ~cInternetConnection();
    cInternetConnection(const cInternetConnection&) = delete;
    cInternetConnection& operator=(const cInternetConnection&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    // Appends the whole answer to a GET of the path.
    virtual bool Get(const cIKWString& path, cIKWString& out);
    // True when the POST was sent; its answer is not read.
    virtual bool Post(const cIKWString& path, const cIKWString& headers, const cIKWString& body);
    virtual bool SetConnectTimeout(Uint32 milliseconds);
    virtual bool SetSendTimeout(Uint32 milliseconds);
    virtual bool SetReceiveTimeout(Uint32 milliseconds);

    bool IsSecure() const { return mbSecure; }

private:
    tPXInternet _OpenRequest(const char* verb, const cIKWString& path) const;

    tPXInternet mHandle = nullptr;
    Uint32 mRefCount = 0;
    bool mbSecure = false;
};

// The system service behind cIInternetService. It keeps one session of the platform's internet
// layer open from Init to Shutdown; the cookie calls and EscapeURL need none.
class cInternetService : public cKWSystemService, public cIInternetService
{
public:
    cInternetService();
    // The browser is looked up in the settings store at that path.
    explicit cInternetService(std::string registryPath);
    ~cInternetService() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    bool Init() override;
    bool Shutdown() override;

    bool GetCookie(const cIKWString& url, cIKWString& out) override;
    bool SetCookie(const cIKWString& url, const cIKWString& name, const cIKWString& value,
                   const cIKWString& path) override;
    bool SetCookie(const cIKWString& url, const cIKWString& name, const cIKWString& value) override;
    bool DeleteCookie(const cIKWString& url, const cIKWString& name,
                      const cIKWString& path) override;
    bool DeleteCookie(const cIKWString& url, const cIKWString& name) override;
    bool ReadURL(const cIKWString& url, cIKWString& out) override;
    cInternetConnection* Connect(const cIKWString& server, Uint16 port, bool secure) override;
    bool HTTPGet(const cIKWString& server, const cIKWString& path, cIKWString& out, Uint16 port,
                 bool trySecureFirst) override;
    bool EscapeURL(const cIKWString& in, cIKWString& out, const cIKWString* extraSafe) override;
    bool LaunchBrowser(const cIKWString& url) override;

    // The browser's command line without the URL: the registered opener of http addresses in
    // the settings store, else the desktop's opener "xdg-open".
    cPXString _FindBrowserCommand() const;
    bool IsOpen() const { return mSession != nullptr; }

private:
    bool _SetCookieData(const cIKWString& url, const cPXString& data);

    std::string mRegistryPath;
    tPXInternet mSession = nullptr;
};

// The browser command the registered http opener and the titles of the open windows choose, as
// the registry read by readDefault (a key path; the default value or empty) gives it. Empty when
// nothing is found.
std::string InternetBrowserCommand(const std::string& registered,
                                   const std::vector<std::string>& windowTitles,
                                   const std::function<std::string(const char*)>& readDefault);

// Reads an answer to its end: asks what is available and reads that much until the query fails
// or reports nothing; what was read stays in out.
void InternetReadAll(const std::function<bool(Uint32&)>& available,
                     const std::function<bool(void*, Uint32, Uint32&)>& read, cIKWString& out);
