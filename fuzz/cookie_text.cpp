// Each line of arbitrary text as a "Set-Cookie" value from a fixed URL; then the "Cookie" header,
// a save and a load into a second jar in a scratch folder. What the second jar reads is never
// more than the first jar held.
#include "fuzz/WebFuzzing.h"
#include "web/www/cKWCookieJar.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebFuzzInstallClock();
    const std::filesystem::path folder = WebFuzzScratch("cookie_text");
    const cPXString file((folder / "CookieData.ini").string());
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool hex = size > 0 && (data[0] & 1) != 0;

    cKWCookieJar jar;
    jar.SetFileName(file);
    jar.SetHexStorage(hex);
    const cPXString url("http://www.example.com:8080/dir/page.html");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        jar.AddCookieText(cPXString(line), &url);
    cPXString header;
    jar.GetCookieHeader(cPXString("https://www.example.com:8080/dir/page.html"), header);
    jar.GetCookieHeader(url, header);
    const Uint32 held = jar.GetCookieCount();
    jar.Save();

    cKWCookieJar reader;
    reader.SetFileName(file);
    WebFuzzCheck(reader.GetCookieCount() <= held);
    reader.GetCookieHeader(url, header);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return 0;
}
