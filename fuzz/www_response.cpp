// Arbitrary bytes as the header lines of an HTTP response with a small body, which the WWW
// system then weighs for its disk cache and reads cookies from, against a scratch cache and jar.
#include "fuzz/WebFuzzing.h"
#include "util/cKWRefPtr.h"
#include "web/ftp/cPXFTPClient.h"
#include "web/http/cPXHTTPClient.h"
#include "web/www/cKWCookieJar.h"
#include "web/www/cKWDiskCache.h"
#include "web/www/cKWWWWSystem.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebFuzzInstallClock();
    const std::filesystem::path root = WebFuzzScratch("www_response");
    {
        const cKWRefPtr<cKWWWWSystem> www(new cKWWWWSystem());
        www->SetDirectory(cPXString(root.string()));
        www->EnableCache(true);
        www->Start();

        const cKWRefPtr<cPXHTTPMessage> request(new cPXHTTPMessage());
        const cKWRefPtr<cPXHTTPMessage> response(new cPXHTTPMessage());
        request->url = "http://www.example.com/dir/page.html";
        response->url = request->url;
        response->body = "<p>body</p>";
        // Each line is "name: value"; a line without a colon is a name with an empty value.
        const std::string text(reinterpret_cast<const char*>(data), size);
        std::size_t start = 0;
        while (start <= text.size())
        {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            const std::size_t colon = line.find(':');
            const std::string name = line.substr(0, colon);
            std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
            if (!value.empty() && value[0] == ' ')
                value.erase(0, 1);
            AddHeader(*response, {cPXString(name), cPXString(value)});
            start = end + 1;
        }
        cPXHTTPRequestEntry transaction;
        transaction.id = 1;
        transaction.request = request.get();
        transaction.response = response.get();

        cKWWWWRequest record;
        const bool cached = www->CacheResponse(record, &transaction);
        // A stored response must be there, whole, under the request's address.
        if (cached)
        {
            cKWDiskCacheData* block = nullptr;
            WebFuzzCheck(www->GetDiskCache()->GetData(request->url, &block) && block != nullptr &&
                         block->size == response->body.size());
            block->Release();
        }
        www->TakeCookies(response.get());
        cPXString header;
        www->GetCookieJar()->GetCookieHeader(request->url, header);
        www->Shutdown();
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return 0;
}
