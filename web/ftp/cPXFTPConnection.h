#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"
#include "web/ftp/PXFTPListing.h"
#include "web/net/cPXSocketAddress.h"
#include "web/net/cPXStreamSocket.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class cIKWMessageTarget;

// Reports of a connection to its target: word 1 the connection, word 3 the success flag.
constexpr Uint32 kPXFTPMessageLoginDone = 0x57386938;
constexpr Uint32 kPXFTPMessageLogoutDone = 0x57386939;
constexpr Uint32 kPXFTPMessageStoreDone = 0x5738692c;
constexpr Uint32 kPXFTPMessageStoreProgress = 0x5738692d;
constexpr Uint32 kPXFTPMessageRetrieveDone = 0x5738692e;
constexpr Uint32 kPXFTPMessageRetrieveProgress = 0x5738692f;
constexpr Uint32 kPXFTPMessageListDone = 0x57386930;
constexpr Uint32 kPXFTPMessagePwdDone = 0x57386931;
constexpr Uint32 kPXFTPMessageCwdDone = 0x57386932;
constexpr Uint32 kPXFTPMessageCdupDone = 0x57386933;
constexpr Uint32 kPXFTPMessageMkdDone = 0x57386934;
constexpr Uint32 kPXFTPMessageRmdDone = 0x57386935;
constexpr Uint32 kPXFTPMessageDeleteDone = 0x57386936;
constexpr Uint32 kPXFTPMessageRenameFinished = 0x57386937;

// Transfer types.
constexpr Uint32 kPXFTPTypeAutomatic = 200;
constexpr Uint32 kPXFTPTypeASCII = 201;
constexpr Uint32 kPXFTPTypeEBCDIC = 202;
constexpr Uint32 kPXFTPTypeImage = 203;

// The password an anonymous login gives unless another is set.
constexpr const char* kPXFTPDefaultPassword = "dovu";

// A listing larger than this is no listing of ours: LIST fails instead of growing without end.
constexpr std::size_t kPXFTPMaxListing = 16 * 1024 * 1024;

// One FTP control connection and its active-mode data connections. Commands block their
// caller unless the asynchronous flag is set, and report to the target when they end.
class cPXFTPConnection
{
public:
    enum eState : Uint32
    {
        kStateDisconnected = 0,
        kStateConnecting = 1,
        kStateLoggedIn = 2,
        kStateDisconnecting = 3,
        kStateBusy = 4,
    };

    static constexpr std::size_t kReplyBufferSize = 2048;
    static constexpr std::size_t kBlockSize = 2048;

    cPXFTPConnection();
    virtual ~cPXFTPConnection();
    cPXFTPConnection(const cPXFTPConnection&) = delete;
    cPXFTPConnection& operator=(const cPXFTPConnection&) = delete;

    virtual Uint32 AddRef();
    virtual Uint32 Release();
    virtual bool Reset();

    bool Login();
    bool Logout(bool fromWorker);
    bool Retrieve(const cPXString& remotePath, const cPXString* localPath);
    bool Store(const cPXString& localPath, const cPXString* remoteName);
    bool List(const cPXString& path, std::vector<cPXFTPListEntry>& out);
    bool PrintDirectory(cPXString* out);
    bool ChangeDirectory(const cPXString& path);
    bool MakeDirectory(const cPXString& path);
    bool RemoveDirectory(const cPXString& path);
    bool Delete(const cPXString& path);
    bool ChangeToParent();
    bool Rename(const cPXString& oldName, const cPXString& newName);

    // The next reply line: its code and whether it ends the reply. False when none arrives in
    // time or the line does not fit the reply buffer.
    bool ReadReplyLine(Uint32& code, bool& final);
    // The code of the reply's final line, skipping preliminary (1xx) replies; 0 on failure.
    Uint32 ReadReply();

    void SetTarget(cIKWMessageTarget* target);
    void SetLoginName(const cPXString& name) { mLoginName = name; }
    void SetPassword(const cPXString& password) { mPassword = password; }
    void SetAccount(const cPXString& account) { mAccount = account; }
    void SetHostName(const cPXString& host) { mHostName = host; }
    void SetServerAddress(const cPXSocketAddress& address) { mServerAddress = address; }
    // In host order.
    void SetDefaultPort(Uint16 port);
    void SetTimeout(Uint32 milliseconds) { mTimeout = milliseconds; }
    void SetWantedType(Uint32 type) { mWantedType = type; }
    void SetAsynchronous(bool on) { mbAsynchronous = on; }
    void SetInUse(bool on) { mbInUse = on; }

    Uint32 GetState() const { return mState; }
    Uint32 GetSystemType() const { return mSystemType; }
    Uint32 GetCurrentType() const { return mCurrentType; }
    Uint32 GetPendingCommand() const { return mPending; }
    Uint32 GetLoginStep() const { return mLoginStep; }
    Uint32 GetBytesTransferred() const { return mBytes; }
    const cPXString& GetReplyText() const { return mReplyText; }
    const cPXString& GetCurrentDirectory() const { return mCurrentDirectory; }
    const cPXString& GetLocalPath() const { return mLocalPath; }
    Uint16 GetDefaultPortNetworkOrder() const { return mDefaultPort; }
    const cPXSocketAddress& GetServerAddress() const { return mServerAddress; }

    // "PORT a,b,c,d,p1,p2\r\n" for the address and port, both in network order.
    static std::string FormatPortCommand(const cPXSocketAddress& address);
    // Image when the file's first 512 bytes hold a byte outside the printable range (CR and LF
    // count as printable), else ASCII; false when the file cannot be read.
    static bool DetectTransferType(const cPXString& path, Uint32& type);
    // A reply line's code (its leading digits, at most three), whether it ends the reply (no
    // '-' after the code) and its text without trailing line ends and blanks.
    static void ParseReplyLine(std::string_view line, Uint32& code, bool& final, std::string& text);
    // The text between the reply's first double quote and the next; false when the first
    // stands in the last two characters or there is none.
    static bool DirectoryOfReply(const std::string& reply, cPXString& out);
    // The system type a SYST reply names; the given one when it names none of them.
    static Uint32 SystemTypeOfReply(const std::string& reply, Uint32 current);

private:
    bool _ReadReply(Uint32& code);
    bool _Send(const std::string& command);
    // The command with one argument; refused when the argument carries a line break (it would
    // smuggle in a command of its own) or the command grows past its limit.
    bool _SendWith(const char* verb, const cPXString& argument, bool limited);
    // Sends and answers the code of the reply; 0 on failure.
    Uint32 _Ask(const char* verb, const cPXString* argument, bool limited = true);
    void _Notify(Uint32 messageId, const void* word2, bool success);
    void _Progress(Uint32 messageId, Uint32 bytes, Uint32 total);
    bool _LoginSteps();
    // Runs the command now, or on a thread of its own in asynchronous mode.
    bool _Run(Uint32 pending, std::function<bool()> work);
    bool _Finish(Uint32 messageId, bool success, const void* word2 = nullptr);
    bool _SetType(Uint32 type);
    bool _OpenDataPort();
    // Sends the transfer command, waits for its preliminary reply and accepts the server's
    // data connection.
    bool _StartTransfer(const char* verb, const cPXString& argument);
    // Hands each block of the data connection to take until the transfer ends; false when take
    // refused one.
    bool _ReceiveData(const std::function<bool(const char*, Uint32)>& take);
    void _CloseData();
    void _BeginTransfer();
    bool _DoRetrieve(const cPXString& remotePath, const cPXString* localPath);
    bool _DoStore(const cPXString& localPath, const cPXString* remoteName);
    bool _DoList(const cPXString& path, std::vector<cPXFTPListEntry>* out);
    bool _DoPrintDirectory(cPXString* out);
    bool _DoSimple(const char* verb, const cPXString* argument, bool trimSeparator);
    bool _DoRename(const cPXString& oldName, const cPXString& newName);

    Uint32 mRefCount = 0;
    Uint32 mSystemType = kPXFTPSystemUnix;
    Uint32 mWantedType = kPXFTPTypeImage;
    Uint32 mCurrentType = kPXFTPTypeASCII;
    Uint32 mTransferStart = 0;
    Uint32 mTimeout = 15000;
    Uint32 mBytes = 0;
    cKWRefPtr<cIKWMessageTarget> mTarget;
    cPXString mLoginName = "anonymous";
    cPXString mPassword = kPXFTPDefaultPassword;
    cPXString mAccount;
    Uint16 mDefaultPort = 0;
    cPXString mHostName;
    cPXSocketAddress mServerAddress;
    cPXStreamSocket mControl;
    cPXStreamSocket mListen;
    cPXStreamSocket mData;
    bool mbInUse = false;
    Uint32 mState = kStateDisconnected;
    Uint32 mPending = 100;
    Uint32 mLoginStep = 400;
    Uint32 mTransferStep = 500;
    std::string mCommand;
    cPXString mLocalPath;
    cPXString mRemotePath;
    cPXString mReplyText;
    char mReplyBuffer[kReplyBufferSize] = {};
    std::size_t mReplyFill = 0;
    cPXString mCurrentDirectory;
    bool mbAsynchronous = false;
    bool mbBusy = false;
};

// A name a server or a URL chose may only name a file inside the folder it lands in: not empty,
// no '/' or '\\', not "." or "..".
bool PXFTPIsPlainFileName(const cPXString& name);
