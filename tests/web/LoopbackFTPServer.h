/*
 * Plays the server's side of FTP for client tests, from scripted replies, files and a listing.
 * Serve sends the greeting, cuts the control connection into lines, records each one and hands it
 * to _Answer, which finishes any transfer before the next line is read. The server's thread writes
 * the records and the test's thread takes copies, both under mMutex.
 */
#pragma once

#include "LoopbackServer.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A loopback FTP server on a thread of its own, serving one control connection at a time in
// active mode: it connects back to the address of the last PORT for RETR, LIST and STOR.
class cLoopbackFTPServer : public cLoopbackServer
{
public:
    // Read by the server's thread without a lock, so it is handed over whole at construction and
    // not changed afterwards.
    struct sScript
    {
        std::string greeting = "220 Ready.\r\n";
        // Whole replies by verb, line ends included; other verbs get "200 Fine.".
        std::map<std::string, std::string> replies;
        // RETR by the path as sent.
        std::map<std::string, std::string> files;
        // Sent as it stands for any LIST, whatever its argument.
        std::string listing;
        // False: the server announces transfers but never connects back.
        bool connectsBack = true;
    };

    explicit cLoopbackFTPServer(sScript script) : mScript(std::move(script)) { Start(); }
    // Stopping here joins the thread while the script, the mutex and the records still exist; the
    // base destructor would be too late.
    ~cLoopbackFTPServer() override { Stop(); }

    std::string Url(const std::string& path) const
    {
        return "ftp://127.0.0.1:" + std::to_string(port) + path;
    }
    // Every command line received, without its line end.
    std::vector<std::string> Commands()
    {
        std::lock_guard lock(mMutex);
        return mCommands;
    }
    std::map<std::string, std::string> Stored()
    {
        std::lock_guard lock(mMutex);
        return mStored;
    }
    std::vector<std::string> Verbs()
    {
        std::vector<std::string> verbs;
        for (const std::string& command : Commands())
            verbs.push_back(command.substr(0, command.find(' ')));
        return verbs;
    }

private:
    bool _ConnectBack(cPXStreamSocket& data)
    {
        bool connected = false;
        // A call that succeeds is not enough: connected tells whether the connection really
        // stands.
        return mScript.connectsBack && data.Create() &&
               data.ConnectTo(mDataAddress, connected, 5000) && connected;
    }
    void _Answer(cPXStreamSocket& control, const std::string& line, bool& open)
    {
        const std::string verb = line.substr(0, line.find(' '));
        const std::string argument =
            line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
        if (verb == "PORT")
        {
            int b[6] = {};
            if (std::sscanf(argument.c_str(), "%d,%d,%d,%d,%d,%d", &b[0], &b[1], &b[2], &b[3],
                            &b[4], &b[5]) == 6)
                mDataAddress = cPXSocketAddress(
                    htons(static_cast<Uint16>(b[4] * 256 + b[5])),
                    htonl(static_cast<Uint32>(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3])));
        }
        // A scripted reply replaces the usual handling, so a scripted RETR moves no data and a
        // scripted QUIT leaves the connection open. PORT has already stored its address by then.
        if (mScript.replies.count(verb))
        {
            SendAll(control, mScript.replies.at(verb));
            return;
        }
        if (verb == "QUIT")
        {
            SendAll(control, "221 Bye.\r\n");
            open = false;
        }
        else if (verb == "RETR" || verb == "LIST")
        {
            const bool known = verb == "LIST" || mScript.files.count(argument) > 0;
            if (!known)
            {
                SendAll(control, "550 No such file.\r\n");
                return;
            }
            SendAll(control, "150 Opening the data connection.\r\n");
            cPXStreamSocket data;
            // The client has seen 150 but gets neither data nor a closing reply, which lets a test
            // check its waiting.
            if (!_ConnectBack(data))
                return;
            SendAll(data, verb == "LIST" ? mScript.listing : mScript.files.at(argument));
            // Closing the data connection marks the end of the file, so it comes before the 226.
            data.Shutdown(2);
            data.Close();
            SendAll(control, "226 Transfer complete.\r\n");
        }
        else if (verb == "STOR")
        {
            SendAll(control, "150 Ready for the data.\r\n");
            cPXStreamSocket data;
            if (!_ConnectBack(data))
                return;
            std::string bytes;
            char block[4096];
            for (;;)
            {
                // The upload ends when the client closes or after 5 seconds of silence; what has
                // arrived by then is stored.
                if (!data.WaitReadable(5000))
                    break;
                Uint32 length = sizeof(block);
                if (!data.Receive(block, length))
                    break;
                bytes.append(block, length);
            }
            {
                std::lock_guard lock(mMutex);
                // Stored before the 226 goes out, so a client that has read the reply finds the
                // upload in Stored.
                mStored[argument] = bytes;
            }
            SendAll(control, "226 Stored.\r\n");
        }
        else
            SendAll(control, "200 Fine.\r\n");
    }
    void Serve(cPXStreamSocket& control) override
    {
        SendAll(control, mScript.greeting);
        std::string buffer;
        std::string line;
        bool open = true;
        while (open && ReadUntil(control, buffer, "\r\n", line))
        {
            // ReadUntil includes the line end, so there are always two characters to cut.
            line.resize(line.size() - 2);
            {
                std::lock_guard lock(mMutex);
                mCommands.push_back(line);
            }
            _Answer(control, line, open);
        }
    }

    sScript mScript;
    // Used by the server's thread alone, so it needs no lock. It stays valid until the next PORT.
    cPXSocketAddress mDataAddress;
    std::mutex mMutex;
    std::vector<std::string> mCommands;
    std::map<std::string, std::string> mStored;
};
