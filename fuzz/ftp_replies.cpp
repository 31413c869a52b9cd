// Arbitrary text as a server's control-connection lines, a PWD reply, a SYST reply and a
// directory listing in each of the systems' layouts.
#include "fuzz/WebFuzzing.h"
#include "web/ftp/PXFTPListing.h"
#include "web/ftp/cPXFTPConnection.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t position = 0;
    std::string_view line;
    while (GetLine(text, position, line))
    {
        Uint32 code = 0;
        bool final = false;
        std::string reply;
        cPXFTPConnection::ParseReplyLine(line, code, final, reply);
        WebFuzzCheck(code < 1000 && reply.size() <= line.size() &&
                     (reply.empty() || (reply.back() != '\r' && reply.back() != '\n')));
        cPXString directory;
        if (cPXFTPConnection::DirectoryOfReply(reply, directory))
            WebFuzzCheck(directory.size() < reply.size() &&
                         directory.str().find('"') == std::string::npos);
    }
    const Uint32 systems[] = {kPXFTPSystemUnix,      kPXFTPSystemMultiNet,    kPXFTPSystemVMS,
                              kPXFTPSystemWindowsNT, kPXFTPSystemWindowsNTL8, kPXFTPSystemPC};
    WebFuzzCheck(cPXFTPConnection::SystemTypeOfReply(text, 0) != 313);
    for (const Uint32 system : systems)
    {
        std::vector<cPXFTPListEntry> entries;
        ParseListing(text, system, entries);
        // Every name is a piece of one line, never a line end.
        for (const cPXFTPListEntry& entry : entries)
            WebFuzzCheck(!entry.name.IsEmpty() && entry.name.size() <= size &&
                         entry.name.str().find('\n') == std::string::npos &&
                         (entry.kind == kPXFTPEntryDirectory || entry.kind == kPXFTPEntryFile));
    }
    return 0;
}
