// Plays arbitrary bytes as typed characters, pastes, backspaces and restored texts to a sign's
// text, and checks after every step that it holds valid UTF-8 of at most the sign's limit of
// characters and no control bytes.
#include "gameui/tools/cVYRSignText.h"
#include "util/PXText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void FuzzSignCheck(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzSignCheckText(const cVYRSignText& sign)
{
    const cPXString& text = sign.GetText();
    const auto* bytes = reinterpret_cast<const Uint8*>(text.data());
    FuzzSignCheck(PXIsValidText(bytes, text.size(), kPXEncodingUTF8));
    FuzzSignCheck(sign.CountCharacters() <= cVYRSignText::kMaxCharacters);
    FuzzSignCheck(std::none_of(bytes, bytes + text.size(), [](Uint8 b) { return b < 32; }));
    // A character has at most six bytes, so fewer than six wait.
    FuzzSignCheck(sign.GetPending().size() < 6);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    cVYRSignText sign(kPXEncodingUTF8);
    cPXString saved;
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size)
    {
        switch (next() % 5)
        {
            case 0:
            case 1:
                sign.Type(next());
                break;
            case 2:
            {
                const size_t length = std::min<size_t>(next(), size - at);
                sign.Append(reinterpret_cast<const char*>(data + at), static_cast<Uint32>(length));
                at += length;
                break;
            }
            case 3:
                sign.Backspace();
                break;
            default:
                // Escape puts back the text from when editing began.
                if (next() & 1)
                    saved = sign.GetText();
                else
                    sign.SetText(saved);
                break;
        }
        FuzzSignCheckText(sign);
    }
    return 0;
}
