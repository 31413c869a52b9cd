#include "web/ftp/cPXFTPConnection.h"

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "util/PXClock.h"
#include "util/PXMemory.h"
#include "util/PXPath.h"
#include "util/cPXFile.h"
#include "web/net/cPXHostResolver.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

namespace
{

constexpr Uint32 kFTPProgressStep = 16384;
// Commands that carry a path or the PORT numbers stay within this.
constexpr std::size_t kFTPLongestCommand = 1023;

Uint16 _FTPNetworkPort(Uint16 port)
{
    return static_cast<Uint16>((port << 8) | (port >> 8));
}

Uint32 _FTPNow()
{
    return static_cast<Uint32>(PXGetClockSource().GetCalendarSeconds());
}

bool _FTPHasLineBreak(const cPXString& text)
{
    return text.str().find_first_of("\r\n") != std::string::npos;
}

cPXString _FTPWithoutTrailingSeparator(const cPXString& path)
{
    cPXString result = path;
    if (!result.IsEmpty() && PXIsPathSeparator(result[result.size() - 1]))
        result.Erase(result.size() - 1, 1);
    return result;
}

// A copy of an optional argument, for a command that may run on after its caller returned.
std::optional<cPXString> _FTPCopy(const cPXString* value)
{
    return value != nullptr ? std::optional<cPXString>(*value) : std::nullopt;
}

} // namespace

bool PXFTPIsPlainFileName(const cPXString& name)
{
    const std::string& text = name.str();
    return !text.empty() && text != "." && text != ".." &&
           text.find_first_of("/\\") == std::string::npos;
}

cPXFTPConnection::cPXFTPConnection() : mDefaultPort(_FTPNetworkPort(21))
{
    mServerAddress = cPXSocketAddress(0, 0);
}

cPXFTPConnection::~cPXFTPConnection()
{
    mControl.Close();
    mListen.Close();
    mData.Close();
}

Uint32 cPXFTPConnection::AddRef()
{
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cPXFTPConnection::Release()
{
    const Uint32 count = PXAtomicAdd(&mRefCount, -1);
    if (count != 0 && count != 0xffffffffu)
        return count;
    Reset();
    delete this;
    return 0;
}

bool cPXFTPConnection::Reset()
{
    if (!mbInUse)
        return true;
    mbInUse = false;
    mTarget = nullptr;
    if (mState != kStateDisconnected)
        Logout(false);
    mData.Close();
    mListen.Close();
    mControl.Close();
    mState = kStateDisconnected;
    mPending = 100;
    mLoginStep = 400;
    mTransferStep = 500;
    mReplyFill = 0;
    return true;
}

void cPXFTPConnection::SetTarget(cIKWMessageTarget* target)
{
    mTarget = target;
}

void cPXFTPConnection::SetDefaultPort(Uint16 port)
{
    mDefaultPort = _FTPNetworkPort(port);
}

std::string cPXFTPConnection::FormatPortCommand(const cPXSocketAddress& address)
{
    char text[64];
    std::snprintf(text, sizeof(text), "PORT %d,%d,%d,%d,%d,%d\r\n", address.GetAddressByte(0),
                  address.GetAddressByte(1), address.GetAddressByte(2), address.GetAddressByte(3),
                  address.GetPortByte(0), address.GetPortByte(1));
    return text;
}

bool cPXFTPConnection::DetectTransferType(const cPXString& path, Uint32& type)
{
    cPXFile file;
    file.SetPath(path.ToChar());
    if (!file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return false;
    unsigned char head[512];
    Uint32 count = sizeof(head);
    const bool read = file.Read(head, count);
    file.Close();
    if (!read)
        return false;
    type = kPXFTPTypeASCII;
    for (Uint32 i = 0; i < count; ++i)
    {
        const unsigned char c = head[i] == '\r' || head[i] == '\n' ? ' ' : head[i];
        if (c < 32 || c > 126)
        {
            type = kPXFTPTypeImage;
            break;
        }
    }
    return true;
}

Uint32 cPXFTPConnection::SystemTypeOfReply(const std::string& reply, Uint32 current)
{
    static const struct
    {
        Uint32 type;
        const char* text;
    } kSystems[] = {
        {kPXFTPSystemWindowsNT, "Windows_NT"},
        {kPXFTPSystemWindowsNTL8, "WINDOWS NT Type: L8"},
        {kPXFTPSystemUnix, "UNIX"},
        {kPXFTPSystemMultiNet, "MultiNet"},
        {kPXFTPSystemVMS, "VMS"},
        {kPXFTPSystemPC, "PC Type: L8"},
    };
    for (const auto& system : kSystems)
    {
        if (reply.find(system.text) != std::string::npos)
            return system.type;
    }
    return current;
}

void cPXFTPConnection::ParseReplyLine(std::string_view line, Uint32& code, bool& final,
                                      std::string& text)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    text = line;
    // A line shorter than its code and marker reads nothing past its end.
    code = 0;
    for (std::size_t i = 0; i < 3 && i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        code = code * 10 + static_cast<Uint32>(line[i] - '0');
    final = line.size() < 4 || line[3] != '-';
}

bool cPXFTPConnection::DirectoryOfReply(const std::string& reply, cPXString& out)
{
    const std::size_t first = reply.find('"');
    if (first == std::string::npos || first + 2 >= reply.size())
        return false;
    const std::size_t second = reply.find('"', first + 1);
    out = reply.substr(first + 1,
                       second == std::string::npos ? std::string::npos : second - first - 1);
    return true;
}

bool cPXFTPConnection::ReadReplyLine(Uint32& code, bool& final)
{
    for (;;)
    {
        const char* end = static_cast<const char*>(std::memchr(mReplyBuffer, '\n', mReplyFill));
        if (end != nullptr)
        {
            const std::size_t length = static_cast<std::size_t>(end - mReplyBuffer) + 1;
            std::string text;
            ParseReplyLine(std::string_view(mReplyBuffer, length), code, final, text);
            std::memmove(mReplyBuffer, mReplyBuffer + length, mReplyFill - length);
            mReplyFill -= length;
            mReplyText = text;
            return true;
        }
        // A line that does not fit the buffer is no reply of a server we can talk to.
        if (mReplyFill == kReplyBufferSize)
            return false;
        if (!mControl.WaitReadable(mTimeout))
            return false;
        Uint32 length = static_cast<Uint32>(kReplyBufferSize - mReplyFill);
        if (!mControl.Receive(mReplyBuffer + mReplyFill, length))
            return false;
        mReplyFill += length;
    }
}

Uint32 cPXFTPConnection::ReadReply()
{
    Uint32 code = 0;
    return _ReadReply(code) ? code : 0;
}

bool cPXFTPConnection::_ReadReply(Uint32& code)
{
    bool final = false;
    do
    {
        if (!ReadReplyLine(code, final))
            return false;
    } while (!final || code / 100 == 1);
    return true;
}

bool cPXFTPConnection::_Send(const std::string& command)
{
    mCommand = command;
    std::size_t sent = 0;
    while (sent < command.size())
    {
        if (!mControl.WaitWritable(mTimeout))
            return false;
        Uint32 length = static_cast<Uint32>(command.size() - sent);
        if (!mControl.Send(command.data() + sent, length, 0))
            return false;
        sent += length;
    }
    return true;
}

bool cPXFTPConnection::_SendWith(const char* verb, const cPXString& argument, bool limited)
{
    if (_FTPHasLineBreak(argument))
        return false;
    std::string command = verb;
    if (!argument.IsEmpty() || limited)
    {
        command += ' ';
        command += argument.str();
    }
    if (limited && command.size() > kFTPLongestCommand)
        return false;
    return _Send(command + "\r\n");
}

Uint32 cPXFTPConnection::_Ask(const char* verb, const cPXString* argument, bool limited)
{
    const bool sent = argument != nullptr ? _SendWith(verb, *argument, limited)
                                          : _Send(std::string(verb) + "\r\n");
    return sent ? ReadReply() : 0;
}

void cPXFTPConnection::_Notify(Uint32 messageId, const void* word2, bool success)
{
    if (!mTarget)
        return;
    const cKWRefPtr<cKWMessage> message(new cKWMessage(messageId));
    message->SetDataPointer(1, this);
    message->SetDataPointer(2, word2);
    message->SetData(3, success ? 1 : 0);
    mTarget->DoMessage(message.get());
}

void cPXFTPConnection::_Progress(Uint32 messageId, Uint32 bytes, Uint32 total)
{
    if (!mTarget)
        return;
    const cKWRefPtr<cKWMessage> message(new cKWMessage(messageId));
    message->SetDataPointer(1, this);
    message->SetData(2, bytes);
    message->SetData(3, total);
    mTarget->DoMessage(message.get());
}

bool cPXFTPConnection::Login()
{
    if (mState != kStateDisconnected || mLoginName.IsEmpty())
    {
        _Notify(kPXFTPMessageLoginDone, nullptr, false);
        return false;
    }
    const bool success = _LoginSteps();
    if (success)
    {
        mState = kStateLoggedIn;
        mCurrentDirectory.Clear();
        mCurrentType = kPXFTPTypeASCII;
    }
    mLoginStep = 400;
    _Notify(kPXFTPMessageLoginDone, nullptr, success);
    mbBusy = false;
    return success;
}

bool cPXFTPConnection::_LoginSteps()
{
    const auto giveUp = [this]
    {
        mControl.Close();
        mState = kStateDisconnected;
        mLoginStep = 400;
        return false;
    };
    mState = kStateConnecting;
    mLoginStep = 401;
    mReplyFill = 0;
    if (!mControl.IsValid() && (!mControl.Create() || !mControl.Bind(cPXSocketAddress(0, 0))))
        return giveUp();
    if (!mHostName.IsEmpty())
    {
        Uint32 address = 0;
        if (PXIsDottedAddress(mHostName.c_str()))
            address = PXParseAddress(mHostName.c_str());
        else
        {
            mLoginStep = 402;
            const cKWRefPtr<cPXHostResolver> resolver(new cPXHostResolver());
            resolver->Init();
            if (resolver->Resolve(mHostName, nullptr, nullptr, &address) !=
                cPXHostResolver::kResolveKnown)
                return giveUp();
        }
        mServerAddress.SetAddress(address);
    }
    else if (mServerAddress.GetAddress() == 0)
        return giveUp();
    mLoginStep = 403;
    if (mServerAddress.GetPort() == 0)
        mServerAddress.SetPort(mDefaultPort);
    bool connected = false;
    if (!mControl.ConnectTo(cPXSocketAddress(mServerAddress.GetPort(), mServerAddress.GetAddress()),
                            connected, mTimeout) ||
        !connected)
        return giveUp();
    const auto failed = [this]
    {
        Logout(false);
        return false;
    };
    // The greeting must arrive; what it says is not judged.
    mLoginStep = 404;
    Uint32 greeting = 0;
    if (!_ReadReply(greeting))
        return failed();
    mLoginStep = 405;
    // A reply that could not be read counts as refused.
    const auto replyClass = [](Uint32 code) { return code == 0 ? 5 : code / 100; };
    Uint32 reply = replyClass(_Ask("USER", &mLoginName, false));
    if (reply == 4 || reply == 5)
        return failed();
    if (reply == 3)
    {
        mLoginStep = 406;
        reply = replyClass(_Ask("PASS", &mPassword, false));
        if (reply == 4 || reply == 5)
            return failed();
        if (reply == 3)
        {
            mLoginStep = 407;
            if (_Ask("ACCT", &mAccount, false) / 100 != 2)
                return failed();
        }
    }
    mLoginStep = 408;
    if (_Ask("SYST", nullptr) / 100 != 2)
        return failed();
    mSystemType = SystemTypeOfReply(mReplyText.str(), mSystemType);
    return true;
}

bool cPXFTPConnection::Logout(bool)
{
    if (mState == kStateDisconnected)
        return true;
    mState = kStateDisconnecting;
    if (mControl.IsValid() && _Send("QUIT\r\n"))
        ReadReply();
    mData.Close();
    mListen.Close();
    mControl.Close();
    mReplyFill = 0;
    mState = kStateDisconnected;
    _Notify(kPXFTPMessageLogoutDone, nullptr, true);
    return true;
}

bool cPXFTPConnection::_Run(Uint32 pending, std::function<bool()> work)
{
    if (mState != kStateLoggedIn || mbBusy)
        return false;
    mState = kStateBusy;
    mPending = pending;
    if (!mbAsynchronous || !mTarget)
        return work();
    mbBusy = true;
    AddRef();
    try
    {
        std::thread(
            [this, work]
            {
                work();
                Release();
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        mbBusy = false;
        mState = kStateLoggedIn;
        mPending = 100;
        Release();
        return false;
    }
    return true;
}

bool cPXFTPConnection::_Finish(Uint32 messageId, bool success, const void* word2)
{
    mbBusy = false;
    mState = kStateLoggedIn;
    mPending = 100;
    mTransferStep = 500;
    _CloseData();
    _Notify(messageId, word2, success);
    return success;
}

bool cPXFTPConnection::_SetType(Uint32 type)
{
    static const char kLetters[] = {'A', 'E', 'I'};
    const std::string command = std::string("TYPE ") + kLetters[type - kPXFTPTypeASCII] + "\r\n";
    if (!_Send(command) || ReadReply() / 100 != 2)
        return false;
    mCurrentType = type;
    return true;
}

bool cPXFTPConnection::_OpenDataPort()
{
    cPXSocketAddress local;
    if (!mControl.GetLocalName(local))
        return false;
    mListen.Close();
    if (!mListen.Create() || !mListen.Bind(cPXSocketAddress(0, local.GetAddress())) ||
        !mListen.Listen(5))
        return false;
    cPXSocketAddress listening;
    if (!mListen.GetLocalName(listening))
        return false;
    return _Send(FormatPortCommand(listening)) && ReadReply() / 100 == 2;
}

bool cPXFTPConnection::_StartTransfer(const char* verb, const cPXString& argument)
{
    if (!_SendWith(verb, argument, true))
        return false;
    Uint32 code = 0;
    bool final = false;
    do
    {
        if (!ReadReplyLine(code, final))
            return false;
    } while (!final);
    if (code / 100 != 1)
        return false;
    mTransferStep = 506;
    // The server's connection is waited for no longer than any reply.
    bool accepted = false;
    mData.Close();
    if (!mListen.WaitReadable(mTimeout) || !mListen.AcceptInto(mData, accepted) || !accepted)
        return false;
    mListen.Close();
    return true;
}

bool cPXFTPConnection::_ReceiveData(const std::function<bool(const char*, Uint32)>& take)
{
    char block[kBlockSize];
    for (;;)
    {
        // The transfer ends when the server closes or stops sending for the time-out.
        if (!mData.WaitReadable(mTimeout))
            return true;
        Uint32 length = sizeof(block);
        if (!mData.Receive(block, length))
            return true;
        if (length > 0 && !take(block, length))
            return false;
    }
}

void cPXFTPConnection::_CloseData()
{
    mData.Close();
    mListen.Close();
}

bool cPXFTPConnection::Retrieve(const cPXString& remotePath, const cPXString* localPath)
{
    return _Run(104, [this, remote = remotePath, local = _FTPCopy(localPath)]
                { return _DoRetrieve(remote, local ? &*local : nullptr); });
}

void cPXFTPConnection::_BeginTransfer()
{
    mTransferStep = 501;
    mBytes = 0;
    mTransferStart = _FTPNow();
}

bool cPXFTPConnection::_DoRetrieve(const cPXString& remotePath, const cPXString* localPath)
{
    _BeginTransfer();
    mRemotePath = remotePath;
    cPXString remoteName;
    PXGetPathFileName(remotePath, remoteName, true);
    cPXString local = localPath != nullptr ? *localPath : cPXString();
    cPXString localName;
    PXGetPathFileName(local, localName, true);
    bool ok = true;
    if (localName.IsEmpty())
    {
        // The remote name lands inside the folder, never beside or above it.
        ok = PXFTPIsPlainFileName(remoteName);
        local.Append(remoteName);
    }
    mLocalPath = local;
    const Uint32 type = mWantedType == kPXFTPTypeAutomatic ? kPXFTPTypeImage : mWantedType;
    mTransferStep = 502;
    ok = ok && (type == mCurrentType || _SetType(type));
    mTransferStep = 503;
    ok = ok && _OpenDataPort();
    mTransferStep = 504;
    ok = ok && _StartTransfer("RETR", remotePath);
    cPXFile file;
    if (ok)
    {
        file.SetPath(local.ToChar());
        ok = file.Open(kPXFileAccessWrite, kPXFileCreateAlways, kPXFileShareRead);
    }
    Uint32 nextProgress = kFTPProgressStep;
    ok = ok && _ReceiveData(
                   [&](const char* block, Uint32 length)
                   {
                       if (!file.WriteExact(block, length))
                           return false;
                       mBytes += length;
                       for (; mBytes >= nextProgress; nextProgress += kFTPProgressStep)
                           _Progress(kPXFTPMessageRetrieveProgress, nextProgress, 0);
                       return true;
                   });
    if (file.IsOpen() && !file.Close())
        ok = false;
    mData.Close();
    mTransferStep = 507;
    ok = ok && ReadReply() / 100 == 2;
    return _Finish(kPXFTPMessageRetrieveDone, ok);
}

bool cPXFTPConnection::Store(const cPXString& localPath, const cPXString* remoteName)
{
    return _Run(103, [this, local = localPath, remote = _FTPCopy(remoteName)]
                { return _DoStore(local, remote ? &*remote : nullptr); });
}

bool cPXFTPConnection::_DoStore(const cPXString& localPath, const cPXString* remoteName)
{
    _BeginTransfer();
    mLocalPath = localPath;
    cPXString remote;
    if (remoteName != nullptr && !remoteName->IsEmpty())
        remote = *remoteName;
    else
        PXGetPathFileName(localPath, remote, true);
    mRemotePath = remote;
    Uint32 type = mWantedType;
    bool ok = true;
    if (type == kPXFTPTypeAutomatic)
        ok = DetectTransferType(localPath, type);
    mTransferStep = 502;
    ok = ok && (type == mCurrentType || _SetType(type));
    cPXFile file;
    Uint32 size = 0;
    if (ok)
    {
        file.SetPath(localPath.ToChar());
        ok = file.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead);
        size = ok ? file.GetSize() : 0;
    }
    mTransferStep = 503;
    ok = ok && _OpenDataPort();
    mTransferStep = 504;
    ok = ok && _StartTransfer("STOR", remote);
    Uint32 nextProgress = kFTPProgressStep;
    char block[kBlockSize];
    while (ok)
    {
        Uint32 count = sizeof(block);
        if (!file.Read(block, count) || count == 0)
            break;
        bool whole = true;
        for (Uint32 done = 0; done < count && whole;)
        {
            Uint32 piece = std::min<Uint32>(512, count - done);
            const Uint32 wanted = piece;
            whole = mData.WaitWritable(mTimeout) && mData.Send(block + done, piece, 0) &&
                    piece == wanted;
            done += piece;
            mBytes += piece;
        }
        while (mBytes >= nextProgress)
        {
            _Progress(kPXFTPMessageStoreProgress, nextProgress, size);
            nextProgress += kFTPProgressStep;
        }
        if (!whole)
            break;
    }
    file.Close();
    mData.Close();
    mTransferStep = 507;
    ok = ok && ReadReply() / 100 == 2;
    return _Finish(kPXFTPMessageStoreDone, ok);
}

bool cPXFTPConnection::List(const cPXString& path, std::vector<cPXFTPListEntry>& out)
{
    const cPXString argument = path;
    std::vector<cPXFTPListEntry>* list = &out;
    return _Run(111, [this, argument, list] { return _DoList(argument, list); });
}

bool cPXFTPConnection::_DoList(const cPXString& path, std::vector<cPXFTPListEntry>* out)
{
    const cPXString argument = _FTPWithoutTrailingSeparator(path);
    bool ok = mCurrentType == kPXFTPTypeASCII || _SetType(kPXFTPTypeASCII);
    ok = ok && _OpenDataPort();
    ok = ok && _StartTransfer("LIST", argument);
    std::string listing;
    ok = ok && _ReceiveData(
                   [&listing](const char* block, Uint32 length)
                   {
                       listing.append(block, length);
                       return listing.size() <= kPXFTPMaxListing;
                   });
    mData.Close();
    ok = ok && ReadReply() / 100 == 2;
    if (ok)
        ParseListing(listing, mSystemType, *out);
    return _Finish(kPXFTPMessageListDone, ok, out);
}

bool cPXFTPConnection::PrintDirectory(cPXString* out)
{
    return _Run(108, [this, out] { return _DoPrintDirectory(out); });
}

bool cPXFTPConnection::_DoPrintDirectory(cPXString* out)
{
    bool ok = _Ask("PWD", nullptr) / 100 == 2;
    cPXString directory;
    if (ok && DirectoryOfReply(mReplyText.str(), directory))
    {
        mCurrentDirectory = directory;
        if (out != nullptr)
            *out = mCurrentDirectory;
    }
    else
    {
        ok = false;
        mReplyText.Clear();
    }
    return _Finish(kPXFTPMessagePwdDone, ok, mCurrentDirectory.c_str());
}

bool cPXFTPConnection::_DoSimple(const char* verb, const cPXString* argument, bool trimSeparator)
{
    static const struct
    {
        const char* verb;
        Uint32 message;
    } kDone[] = {{"CWD", kPXFTPMessageCwdDone},
                 {"CDUP", kPXFTPMessageCdupDone},
                 {"MKD", kPXFTPMessageMkdDone},
                 {"RMD", kPXFTPMessageRmdDone},
                 {"DELE", kPXFTPMessageDeleteDone}};
    Uint32 message = 0;
    for (const auto& done : kDone)
    {
        if (std::strcmp(done.verb, verb) == 0)
            message = done.message;
    }
    cPXString path;
    if (argument != nullptr)
        path = trimSeparator ? _FTPWithoutTrailingSeparator(*argument) : *argument;
    const bool ok = _Ask(verb, argument != nullptr ? &path : nullptr) / 100 == 2;
    return _Finish(message, ok);
}

bool cPXFTPConnection::ChangeDirectory(const cPXString& path)
{
    const cPXString argument = path;
    return _Run(109, [this, argument] { return _DoSimple("CWD", &argument, true); });
}

bool cPXFTPConnection::ChangeToParent()
{
    return _Run(110, [this] { return _DoSimple("CDUP", nullptr, false); });
}

bool cPXFTPConnection::MakeDirectory(const cPXString& path)
{
    const cPXString argument = path;
    return _Run(112, [this, argument] { return _DoSimple("MKD", &argument, true); });
}

bool cPXFTPConnection::RemoveDirectory(const cPXString& path)
{
    const cPXString argument = path;
    return _Run(113, [this, argument] { return _DoSimple("RMD", &argument, true); });
}

bool cPXFTPConnection::Delete(const cPXString& path)
{
    const cPXString argument = path;
    return _Run(105, [this, argument] { return _DoSimple("DELE", &argument, false); });
}

bool cPXFTPConnection::Rename(const cPXString& oldName, const cPXString& newName)
{
    const cPXString from = oldName;
    const cPXString to = newName;
    return _Run(106, [this, from, to] { return _DoRename(from, to); });
}

bool cPXFTPConnection::_DoRename(const cPXString& oldName, const cPXString& newName)
{
    const bool ok = _Ask("RNFR", &oldName) / 100 == 3 && _Ask("RNTO", &newName) / 100 == 2;
    return _Finish(kPXFTPMessageRenameFinished, ok);
}
