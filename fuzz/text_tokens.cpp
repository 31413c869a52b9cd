// Expands any bytes as a game text, with the escaping of substituted values off or on as the
// first byte says: a text without a number sign comes back as it is, every name resolves only
// when the expander says so, and expanding a string into itself gives what a copy gives.
#include "gameui/panels/cVYRTokenExpander.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// Knows every name of one letter.
bool FuzzShortNames(const cIKWString& token, cPXString& out, void*)
{
    if (token.Strlen() != 1)
        return false;
    out = "<&\">";
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool escape = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const cKWRefPtr<cVYRTokenExpander> tokens(new cVYRTokenExpander());
    tokens->SetVariable(cPXString("City"), cPXString("Oak & <Ash>"));
    tokens->SetResolver(&FuzzShortNames, nullptr, true);
    tokens->SetEscapeHTML(escape);
    const cPXString in(text);
    cPXString out;
    const bool resolved = tokens->Expand(in, out);
    cPXString same(text);
    if (tokens->Expand(same, same) != resolved ||
        std::string(same.ToChar(), same.Strlen()) != std::string(out.ToChar(), out.Strlen()))
        std::abort();
    if (text.find('#') == std::string::npos &&
        (!resolved || std::string(out.ToChar(), out.Strlen()) != text))
        std::abort();
    if (escape && resolved && text.find('<') == std::string::npos &&
        std::string(out.ToChar(), out.Strlen()).find('<') != std::string::npos)
        std::abort();
    return 0;
}
