#include "web/www/PXHTTPText.h"

#include <cctype>
#include <cstring>
#include <string>

Uint32 PXReadDecimalSaturated(std::string_view text)
{
    Uint64 value = 0;
    for (char c : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + static_cast<Uint64>(c - '0');
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<Uint32>(value);
}
