/*
 * Runs FTP connections, the queued download client and the web system against a loopback server,
 * whose script sets its replies, files and listing. Connection tests make blocking calls, log out
 * and then compare the commands the server recorded. Client tests queue jobs and wait for the
 * finished message of each by its id. Both kinds of message arrive at one report target, which
 * keeps what the tests compare. Results alone are not enough here, so many checks are about which
 * commands were sent or held back.
 */
#include "LoopbackFTPServer.h"
#include "NetTestSupport.h"
#include "WWWDocumentTarget.h"
#include "WebScratch.h"

#include "platform/PXSocketLayer.h"
#include "web/ftp/cPXFTPClient.h"
#include "web/ftp/cPXFTPConnection.h"
#include "web/net/cPXHostResolver.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

namespace
{

// The messages a connection or client sent: their types and success words, and a copy of each
// finished job.
class cFTPReports : public cCountedTarget<cIKWMessageTarget, kKWMessageTargetIID>
{
public:
    // Sorts messages by type, since the data words differ: a finished job has its success in word
    // 2 and the job in word 3, a progress message points to an array whose third number is the
    // percentage, and the remaining ones have their success in word 3. Retrieve and store progress
    // carry no success and are noted by type only.
    bool DoMessage(cIKWMessage* message) override
    {
        std::lock_guard lock(mMutex);
        types.push_back(message->GetType());
        if (message->GetType() == kPXFTPMessageJobDone)
        {
            // The job is copied whole, so a test can read it after the message is gone. A later
            // report with the same id would replace it.
            cPXFTPJob job = *message->GetDataAs<cPXFTPJob>(3);
            jobs[job.id] = {job, message->GetData(2)};
            mArrived.notify_all();
        }
        else if (message->GetType() == kPXFTPMessageProgress)
            percents.push_back(message->GetDataAs<Uint32>(2)[2]);
        else if (message->GetType() != kPXFTPMessageRetrieveProgress &&
                 message->GetType() != kPXFTPMessageStoreProgress)
            successes.push_back(message->GetData(3));
        return true;
    }
    // Waits at most 30 seconds. A job that was reported before the call returns at once, because
    // the condition is checked first. If nothing arrives the result is a default pair, and the
    // caller's checks fail instead of the test hanging.
    std::pair<cPXFTPJob, Uint32> WaitFor(Uint32 id)
    {
        std::unique_lock lock(mMutex);
        mArrived.wait_for(lock, std::chrono::seconds(30), [&] { return jobs.count(id) > 0; });
        // Looks with count first, because indexing the map would insert an empty job for an
        // unknown id. The pair is returned by value, so the caller does not read the map after the
        // lock is gone.
        return jobs.count(id) ? jobs[id] : std::pair<cPXFTPJob, Uint32>{};
    }

    std::vector<Uint32> types;
    std::vector<Uint32> successes;
    std::vector<Uint32> percents;
    std::map<Uint32, std::pair<cPXFTPJob, Uint32>> jobs;

private:
    // Guards the four containers above while messages arrive and WaitFor looks for a job.
    std::mutex mMutex;
    std::condition_variable mArrived;
};

class FTPConnection : public ::testing::Test
{
protected:
    FTPConnection() : scratch("ftp") {}
    // The body of the destructor runs before the members are destroyed, so the resolver pool stops
    // while the network is still started.
    ~FTPConnection() override { ShutdownResolverPool(0xFFFFFFFFu); }

    // A connection to the server, logged in or not.
    cKWRefPtr<cPXFTPConnection> Connect(cLoopbackFTPServer& server)
    {
        // Only sets the connection up. The tests call Login themselves, because its result is
        // often what they check.
        cKWRefPtr<cPXFTPConnection> connection(new cPXFTPConnection());
        connection->SetHostName(cPXString("127.0.0.1"));
        // The server's address names no port: the default port is used.
        connection->SetDefaultPort(server.port);
        connection->SetTimeout(3000);
        connection->SetTarget(reports.get());
        connection->SetInUse(true);
        return connection;
    }

    // Declared first and therefore destroyed last, after the reports and the scratch folder.
    cNetStarted net;
    cWebScratchFolder scratch;
    cKWRefPtr<cFTPReports> reports{new cFTPReports()};
};

} // namespace

// Each case scripts the replies to the login commands and lists the verbs the server should see. A
// failed login lists its own QUIT, while a successful one leaves it out, because the loop logs out
// and checks that QUIT separately.
TEST_F(FTPConnection, LogsInAsTheServerAsks)
{
    const struct
    {
        const char* name;
        std::map<std::string, std::string> replies;
        bool loggedIn;
        std::vector<std::string> verbs;
        // The default lets a case leave the greeting out; one case replaces it with a line that
        // has no code.
        const char* greeting = "220 Ready.\r\n";
    } cases[] = {
        {"USER answered 230 needs no password",
         {{"USER", "230 Welcome.\r\n"}, {"SYST", "215 UNIX Type: L8\r\n"}},
         true,
         {"USER", "SYST"}},
        {"PASS answered 332 sends the account",
         {{"USER", "331 Password?\r\n"},
          {"PASS", "332 Account?\r\n"},
          {"ACCT", "230 In.\r\n"},
          {"SYST", "215 UNIX\r\n"}},
         true,
         {"USER", "PASS", "ACCT", "SYST"}},
        {"PASS answered 530 fails and quits",
         {{"USER", "331 Password?\r\n"}, {"PASS", "530 No.\r\n"}},
         false,
         {"USER", "PASS", "QUIT"}},
        {"a refused account fails",
         {{"USER", "331 Password?\r\n"}, {"PASS", "332 Account?\r\n"}, {"ACCT", "530 No.\r\n"}},
         false,
         {"USER", "PASS", "ACCT", "QUIT"}},
        {"a failed SYST fails",
         {{"USER", "230 In.\r\n"}, {"SYST", "500 What?\r\n"}},
         false,
         {"USER", "SYST", "QUIT"}},
        {"a greeting is not judged",
         {{"USER", "230 In.\r\n"}, {"SYST", "215 UNIX\r\n"}},
         true,
         {"USER", "SYST"},
         "Hello there\r\n"},
        {"a reply line shorter than its code is final",
         {{"USER", "23\r\n"}, {"SYST", "215 UNIX\r\n"}},
         true,
         {"USER", "SYST"}},
        // The client leaves with the unread rest of the line, so its QUIT may be lost.
        {"a reply line past the reply buffer fails",
         {{"USER", "230 " + std::string(3000, 'x') + "\r\n"}},
         false,
         {"USER"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cLoopbackFTPServer::sScript script;
        script.replies = c.replies;
        script.greeting = c.greeting;
        // A new server for each case, so the recorded verbs start empty.
        cLoopbackFTPServer server(script);
        const auto connection = Connect(server);
        EXPECT_EQ(connection->Login(), c.loggedIn);
        EXPECT_EQ(connection->GetState(), c.loggedIn ? cPXFTPConnection::kStateLoggedIn
                                                     : cPXFTPConnection::kStateDisconnected);
        // A failed Login has already left the server, so only a successful one is logged out here.
        if (c.loggedIn)
            connection->Logout(false);
        auto verbs = server.Verbs();
        // Applies to the reply that overflows the buffer, where USER alone is expected but a QUIT
        // may still have arrived. With USER and QUIT seen, the second is removed and the lists
        // compare equal.
        if (verbs.size() == 2 && c.verbs.size() == 1 && !c.loggedIn)
            verbs.pop_back();
        if (c.loggedIn)
        {
            ASSERT_FALSE(verbs.empty());
            EXPECT_EQ(verbs.back(), "QUIT");
            verbs.pop_back();
        }
        EXPECT_EQ(verbs, c.verbs);
        EXPECT_FALSE(reports->successes.empty());
    }
    // Without a port set, a connection uses 21, kept in network byte order.
    EXPECT_EQ(cPXFTPConnection().GetDefaultPortNetworkOrder(), htons(21));
}

// The greeting has two preliminary replies and a three-line final one. If Login stopped at any of
// the earlier lines, each later command would be paired with the wrong reply.
TEST_F(FTPConnection, LoginSendsTheSettingsAndReadsMultiLineAndShortReplies)
{
    cLoopbackFTPServer::sScript script;
    // Preliminary replies are skipped, and a multi-line reply is read to its final line.
    script.greeting =
        "120-Soon\r\n120 Wait.\r\n220-Welcome\r\n220-to the loopback\r\n220 server.\r\n";
    script.replies = {{"USER", "331 Password?\r\n"}, {"SYST", "215 Windows_NT\r\n"}};
    cLoopbackFTPServer server(script);
    const auto connection = Connect(server);
    connection->SetPassword(cPXString("guest@"));
    ASSERT_TRUE(connection->Login());
    EXPECT_EQ(connection->GetSystemType(), kPXFTPSystemWindowsNT);
    EXPECT_EQ(connection->GetCurrentType(), kPXFTPTypeASCII);
    const auto commands = server.Commands();
    // The two commands are read by index, so the test must stop here if fewer were recorded.
    ASSERT_GE(commands.size(), 2u);
    // No user name was set, so the connection logs in as anonymous, with the password given above.
    EXPECT_EQ(commands[0], "USER anonymous");
    EXPECT_EQ(commands[1], "PASS guest@");
    EXPECT_EQ(connection->Login(), false) << "a connection logs in once";
    connection->Logout(false);
    EXPECT_EQ(std::string(kPXFTPDefaultPassword), "dovu");

    // The second argument of SystemTypeOfReply is the answer for a reply that matches nothing.
    // Matching respects case, so "215 unix" falls back to the VMS passed in. The L8 suffix matters
    // too: Windows NT with it is a type of its own.
    const struct
    {
        const char* reply;
        Uint32 type;
    } systems[] = {
        {"215 Windows_NT", kPXFTPSystemWindowsNT},
        {"215 WINDOWS NT Type: L8", kPXFTPSystemWindowsNTL8},
        {"215 UNIX Type: L8", kPXFTPSystemUnix},
        {"215 MultiNet", kPXFTPSystemMultiNet},
        {"215 VMS", kPXFTPSystemVMS},
        {"215 MSDOS PC Type: L8", kPXFTPSystemPC},
        {"215 unix", kPXFTPSystemVMS},
    };
    for (const auto& system : systems)
        EXPECT_EQ(cPXFTPConnection::SystemTypeOfReply(system.reply, kPXFTPSystemVMS), system.type)
            << system.reply;
}

TEST_F(FTPConnection, RetrievesListsStoresAndKeepsTheDirectory)
{
    cLoopbackFTPServer::sScript script;
    script.replies = {{"PWD", "257 \"/pub\" is the current directory.\r\n"}};
    // Large enough to arrive in more than one piece and to cause progress messages, which the last
    // checks look for.
    const std::string big(40000, 'b');
    script.files = {{"/pub/a.txt", "alpha"}, {"/pub/big.bin", big}};
    script.listing = "total 1\r\n"
                     "drwxr-xr-x 2 ftp ftp 512 Jan 1 2000 sub\r\n"
                     "-rw-r--r-- 1 ftp ftp 5 Jan 1 2000 a.txt\r\n";
    cLoopbackFTPServer server(script);
    const auto connection = Connect(server);
    ASSERT_TRUE(connection->Login());

    // The path ends in a separator, and so the file's own name is added to it. A path without one,
    // such as renamed.bin below, is used as it stands.
    const cPXString folder(scratch.Folder(""));
    EXPECT_TRUE(connection->Retrieve(cPXString("/pub/a.txt"), &folder));
    EXPECT_EQ(cWebScratchFolder::Read(scratch.Path("a.txt")), "alpha")
        << "a folder path takes the remote file's name";
    const cPXString named(scratch.Path("renamed.bin"));
    EXPECT_TRUE(connection->Retrieve(cPXString("/pub/big.bin"), &named));
    EXPECT_EQ(cWebScratchFolder::Read(scratch.Path("renamed.bin")), big);
    // The count is for the last transfer alone: 40000, not the 40005 that both files make
    // together.
    EXPECT_EQ(connection->GetBytesTransferred(), big.size());
    // A missing file fails only the transfer. The session has to stay usable, as the calls below
    // go on with the same connection.
    EXPECT_FALSE(connection->Retrieve(cPXString("/pub/missing"), &named));
    EXPECT_EQ(connection->GetState(), cPXFTPConnection::kStateLoggedIn);

    std::vector<cPXFTPListEntry> entries;
    EXPECT_TRUE(connection->List(cPXString("/pub/"), entries));
    // The listing has three lines, but the "total" line is not an entry.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name.str(), "sub");
    EXPECT_EQ(entries[1].name.str(), "a.txt");

    cPXString directory;
    EXPECT_TRUE(connection->PrintDirectory(&directory));
    // The directory is the quoted part of the reply, without the text after it.
    EXPECT_EQ(directory.str(), "/pub");
    EXPECT_EQ(connection->GetCurrentDirectory().str(), "/pub");

    cWebScratchFolder::Write(scratch.Path("up.txt"), "text\r\n");
    const cPXString remote("up.txt");
    EXPECT_TRUE(connection->Store(cPXString(scratch.Path("up.txt")), &remote));
    EXPECT_EQ(server.Stored()["up.txt"], "text\r\n");

    EXPECT_TRUE(connection->ChangeDirectory(cPXString("/pub/sub/")));
    // Either kind of slash is removed from the end, so "new\" is sent as MKD new and "/pub/sub/"
    // as CWD /pub/sub.
    EXPECT_TRUE(connection->MakeDirectory(cPXString("new\\")));
    EXPECT_TRUE(connection->Rename(cPXString("a"), cPXString("b")) == false)
        << "RNFR must be answered with class 3";
    connection->Logout(false);

    const auto commands = server.Commands();
    // Compares whole commands, so "RETR a" would not be found in "RETR a.txt". The recorded lines
    // carry no line ends.
    const auto has = [&](const std::string& line)
    { return std::find(commands.begin(), commands.end(), line) != commands.end(); };
    EXPECT_TRUE(has("TYPE I")) << "a retrieve uses the wanted image type";
    EXPECT_TRUE(has("RETR /pub/a.txt"));
    EXPECT_TRUE(has("TYPE A")) << "a listing is read as text";
    EXPECT_TRUE(has("LIST /pub")) << "one trailing separator leaves the path";
    EXPECT_TRUE(has("CWD /pub/sub"));
    EXPECT_TRUE(has("MKD new"));
    EXPECT_TRUE(has("STOR up.txt"));
    const std::vector<Uint32>& types = reports->types;
    EXPECT_NE(std::find(types.begin(), types.end(), kPXFTPMessageRetrieveProgress), types.end())
        << "40000 bytes pass two progress steps";
    EXPECT_NE(std::find(types.begin(), types.end(), kPXFTPMessagePwdDone), types.end());
}

TEST_F(FTPConnection, OutsideInputCannotEscapeTheFolderOrInjectCommands)
{
    cLoopbackFTPServer::sScript script;
    // The server does have something to give for both paths, so a failed retrieve can't be put
    // down to a missing file.
    script.files = {{"/pub/..", "escaped"}, {"/pub/", "escaped"}};
    cLoopbackFTPServer server(script);
    const auto connection = Connect(server);
    ASSERT_TRUE(connection->Login());
    const cPXString folder(scratch.Folder("inside"));
    std::filesystem::create_directories(scratch.Folder("inside"));
    // The local name comes from the last part of the remote path. Here that is ".." or nothing,
    // neither of which names a file inside the folder, so the retrieve is refused before RETR is
    // sent.
    for (const char* remote : {"/pub/..", "/pub/"})
    {
        SCOPED_TRACE(remote);
        EXPECT_FALSE(connection->Retrieve(cPXString(remote), &folder));
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("escaped")));
    // A line end inside a name would finish the command early and make the server read the rest as
    // a second one. Such names are refused without sending anything.
    EXPECT_FALSE(connection->Delete(cPXString("a\r\nDELE b")));
    EXPECT_FALSE(connection->ChangeDirectory(cPXString("x\ny")));
    EXPECT_FALSE(connection->ChangeDirectory(cPXString(std::string(2000, 'p'))))
        << "a command past its limit is not sent";
    EXPECT_EQ(connection->GetState(), cPXFTPConnection::kStateLoggedIn);
    connection->Logout(false);
    // Searching backwards from position 0 tests only the start of the command. None of the refused
    // calls may have left a trace at the server.
    for (const std::string& command : server.Commands())
        EXPECT_TRUE(command.rfind("DELE", 0) != 0 && command.rfind("RETR", 0) != 0 &&
                    command.rfind("CWD", 0) != 0)
            << command;
}

TEST_F(FTPConnection, AServerThatNeverConnectsBackFailsWithinTheTimeOut)
{
    cLoopbackFTPServer::sScript script;
    script.files = {{"/a", "a"}};
    // The server accepts the session but never opens the data connection, so the client waits for
    // it until its timeout.
    script.connectsBack = false;
    cLoopbackFTPServer server(script);
    const auto connection = Connect(server);
    // A tenth of the timeout Connect sets, so that the limit of five seconds below leaves ample
    // room on a slow machine.
    connection->SetTimeout(300);
    ASSERT_TRUE(connection->Login());
    const cPXString local(scratch.Path("a"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connection->Retrieve(cPXString("/a"), &local));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The timeout ends the transfer and not the session.
    EXPECT_EQ(connection->GetState(), cPXFTPConnection::kStateLoggedIn);
}

TEST(FTPCommands, PortTextAndTransferTypeOfAFile)
{
    const cPXSocketAddress address(htons(1025), htonl(0xc0a80105));
    EXPECT_EQ(cPXFTPConnection::FormatPortCommand(address), "PORT 192,168,1,5,4,1\r\n");

    cWebScratchFolder scratch("ftptype");
    // Line ends are allowed in text, while a tab or a byte above 127 makes a file an image. In
    // "late" the control byte is the 513th, just past the part that is examined, so the file still
    // counts as text. An empty file is text as well.
    const struct
    {
        const char* name;
        std::string bytes;
        Uint32 type;
    } files[] = {
        {"text", "line one\r\nline two\n", kPXFTPTypeASCII},
        {"tab", "a\tb", kPXFTPTypeImage},
        {"high", "caf\xe9", kPXFTPTypeImage},
        {"late", std::string(512, 'a') + '\x01', kPXFTPTypeASCII},
        {"empty", "", kPXFTPTypeASCII},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.name);
        cWebScratchFolder::Write(scratch.Path(file.name), file.bytes);
        Uint32 type = 0;
        EXPECT_TRUE(cPXFTPConnection::DetectTransferType(cPXString(scratch.Path(file.name)), type));
        EXPECT_EQ(type, file.type) << "only the first 512 bytes count";
    }
    Uint32 type = 0;
    // A file that can't be opened gives false instead of a type.
    EXPECT_FALSE(cPXFTPConnection::DetectTransferType(cPXString(scratch.Path("none")), type));
}

TEST_F(FTPConnection, TheClientDownloadsJobsAndReportsEach)
{
    cLoopbackFTPServer::sScript script;
    script.files = {{"/pub/a.txt", "alpha"}, {"/pub/..", "escaped"}};
    // The 331 makes each login send a password, so the number of PASS commands below equals the
    // number of logins.
    script.replies = {{"USER", "331 Password?\r\n"}};
    cLoopbackFTPServer server(script);
    const cKWRefPtr<cPXFTPClient> client(new cPXFTPClient());
    client->SetNotifyTarget(reports.get());
    client->SetDownloadFolder(cPXString(scratch.Path("down")));
    std::filesystem::create_directories(scratch.Folder("down"));
    EXPECT_EQ(client->GetDownloadFolder().str(), scratch.Folder("down"));
    // An empty address is not queued, and 0 is the id that stands for no job.
    EXPECT_EQ(client->QueueDownload(cPXString(), nullptr, 0), 0u);

    const Uint32 good = client->QueueDownload(cPXString(server.Url("/pub/a.txt")), nullptr, 5);
    const cPXString other(scratch.Path("other"));
    std::filesystem::create_directories(scratch.Folder("other"));
    // A folder given with the job takes the place of the client's download folder for that job
    // only.
    const Uint32 elsewhere = client->QueueDownload(cPXString(server.Url("/pub/a.txt")), &other, 6);
    const Uint32 web = client->QueueDownload(cPXString("http://127.0.0.1/a.txt"), nullptr, 0);
    const Uint32 escape = client->QueueDownload(cPXString(server.Url("/pub/..")), nullptr, 0);
    const Uint32 missing = client->QueueDownload(cPXString(server.Url("/pub/none")), nullptr, 0);
    const auto noName = [](const char*, std::uint32_t*, void*) { return false; };
    // Makes name lookups fail, so the next job can't depend on a real resolver. It has to be set
    // before that job is queued, because the client may start on it right away.
    PXSocketSetHostLookup(noName, nullptr);
    const Uint32 unknown = client->QueueDownload(cPXString("ftp://nowhere.invalid/a"), nullptr, 0);
    ASSERT_NE(good, 0u);
    EXPECT_EQ(elsewhere, good + 1);

    // Waits by id, so the test does not depend on the order in which the jobs finish.
    const auto [goodJob, goodOk] = reports->WaitFor(good);
    EXPECT_EQ(goodJob.status, kPXFTPStatusSuccess);
    EXPECT_EQ(goodOk, 1u);
    EXPECT_EQ(goodJob.tag, 5u);
    EXPECT_EQ(goodJob.progress, 100u);
    EXPECT_EQ(cWebScratchFolder::Read(scratch.Path("down/a.txt")), "alpha");
    EXPECT_EQ(reports->WaitFor(elsewhere).first.folder.str(), scratch.Folder("other"));
    EXPECT_EQ(cWebScratchFolder::Read(scratch.Path("other/a.txt")), "alpha");
    // A job refused for its address, its file name or a missing file keeps the pending status, so
    // its failure shows only in the success word. An unknown host has a status of its own.
    const struct
    {
        Uint32 id;
        Uint32 status;
    } outcomes[] = {
        {web, kPXFTPStatusPending},
        {escape, kPXFTPStatusPending},
        {missing, kPXFTPStatusPending},
        {unknown, kPXFTPStatusNoHost},
    };
    for (const auto& outcome : outcomes)
    {
        const auto [job, ok] = reports->WaitFor(outcome.id);
        EXPECT_EQ(job.id, outcome.id);
        EXPECT_EQ(job.status, outcome.status) << job.url.str();
        EXPECT_EQ(ok, 0u) << job.url.str();
    }
    // The real lookup returns only after each job has reported. Any earlier and the job with the
    // unknown host might still reach it.
    PXSocketSetHostLookup(nullptr, nullptr);
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("escaped")));
    // Four of the six jobs reach the server: the two good ones, the one whose name is refused and
    // the one whose file is missing. That gives four logins and four QUITs but only two RETR
    // commands for a.txt. The web address and the unknown host never connect.
    const auto commands = server.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR /pub/a.txt"), 2);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR /pub/.."), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "PASS dovu"), 4);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "QUIT"), 4) << "each job logs out";
}

TEST(WWWOverFTP, FetchesAFileIntoTheDownloadFolder)
{
    // This test has no fixture, so it starts the network itself. Being declared first, it is
    // stopped last.
    cNetStarted net;
    cWebScratchFolder scratch("wwwftp");
    const std::string folder = scratch.Folder("Cache");
    std::filesystem::create_directories(folder);
    cLoopbackFTPServer::sScript script;
    script.files = {{"/files/a.zip", "zipbytes"}};
    cLoopbackFTPServer server(script);
    const cKWRefPtr<cWWWDocumentTarget> target(new cWWWDocumentTarget());
    {
        // The inner scope lets go of the web system before the resolver pool is shut down below.
        const cKWRefPtr<cKWWWWSystem> www(new cKWWWWSystem());
        www->Init();
        ASSERT_TRUE(www->SetDirectory(cPXString(folder)));
        www->Start();
        ASSERT_NE(www->Load(cPXString(server.Url("/files/a.zip")), target.get(), 0, 0, true), 0u);
        // Waits for the document to finish and compares the bytes the target received; the file on
        // disk is checked separately at the end.
        EXPECT_EQ(target->Wait(), "zipbytes");
        www->Shutdown();
    }
    ShutdownResolverPool(0xFFFFFFFFu);
    // The file keeps its remote name, a.zip, unlike the disk cache's own files, which are named by
    // time.
    EXPECT_EQ(cWebScratchFolder::Read(folder + "a.zip"), "zipbytes")
        << "the file lands in the download folder";
}
