/*
 * Redirects the descriptor and not just the stream, so text written below stdio is caught too, and
 * puts the saved descriptor back when the scope ends.
 */
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Sends the process's standard error into a temporary file for a scope; Text() gives what was
// written so far.
class cStdErrCapture
{
public:
    cStdErrCapture()
    {
        // Text buffered earlier must reach the old target before the descriptor changes.
        std::fflush(stderr);
        mFile = std::tmpfile();
        mSaved = dup(STDERR_FILENO);
        dup2(fileno(mFile), STDERR_FILENO);
    }
    ~cStdErrCapture()
    {
        std::fflush(stderr);
        dup2(mSaved, STDERR_FILENO);
        close(mSaved);
        std::fclose(mFile);
    }
    cStdErrCapture(const cStdErrCapture&) = delete;
    cStdErrCapture& operator=(const cStdErrCapture&) = delete;

    std::string Text() const
    {
        std::fflush(stderr);
        std::string text;
        char buffer[512];
        const off_t end = lseek(fileno(mFile), 0, SEEK_END);
        for (off_t at = 0; at < end;)
        {
            // Reading by position leaves alone the file offset shared with the redirected
            // descriptor, so later writes still append.
            const ssize_t got = pread(fileno(mFile), buffer, sizeof(buffer), at);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
            at += got;
        }
        return text;
    }

private:
    std::FILE* mFile = nullptr;
    int mSaved = -1;
};
