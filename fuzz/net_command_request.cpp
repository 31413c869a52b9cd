// Arbitrary bytes as what another program sends to the net command port: written into a socket
// pair whose sending end then closes, read as a request and its form value decoded; the same
// bytes as an address text. A command line never outgrows the bound on what is read.
#include "fuzz/WebFuzzing.h"
#include "web/net/cPXNetCommandGenerator.h"
#include "web/net/cPXSocketAddress.h"

#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int handles[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handles) != 0)
        return 0;
    // The pair holds far more than the largest input, so one write never blocks.
    size_t written = 0;
    while (written < size)
    {
        const ssize_t sent = write(handles[0], data + written, size - written);
        if (sent <= 0)
            break;
        written += static_cast<size_t>(sent);
    }
    close(handles[0]);
    cPXStreamSocket server;
    server.SetHandle(handles[1]);
    cPXString commandLine;
    Uint32 form = 0;
    if (cPXNetCommandGenerator::ReadRequest(server, commandLine, form))
    {
        WebFuzzCheck(form == cPXNetCommandGenerator::kFormPlain ||
                     form == cPXNetCommandGenerator::kFormPost);
        WebFuzzCheck(commandLine.size() <= size);
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    const cPXString body(text);
    WebFuzzCheck(cPXNetCommandGenerator::DecodeFormValue(body).size() <= body.size());
    PXParseAddress(text.c_str());
    PXIsDottedAddress(text.c_str());
    return 0;
}
