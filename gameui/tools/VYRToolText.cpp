/*
 * Copies the text by hand instead of through printf, so "%d of %d" with 5 becomes "5 of %d", and
 * "%%" becomes "%".
 */
#include "gameui/tools/VYRToolText.h"

#include <cstring>

std::string VYRToolTextWithCount(const char* format, Uint32 count)
{
    std::string out;
    bool replaced = false;
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
        {
            out += *p;
            continue;
        }
        if (p[1] == '%')
        {
            out += '%';
            ++p;
            continue;
        }
        const char* q = p + 1;
        // The test for the end comes first because strchr also finds the terminating zero. Flags
        // and width are skipped, so "%5d" gives the bare number.
        while (*q && std::strchr("-+ #0123456789", *q))
            ++q;
        if (!replaced && (*q == 'd' || *q == 'i' || *q == 'u'))
        {
            out += std::to_string(count);
            replaced = true;
            p = q;
        }
        else
            out += *p;
    }
    return out;
}
