/*
 * Pulls the key=value settings out of HTML-style comments in a tutorial text. The public function
 * finds each closed comment by its marks and hands it, marks included, to the word parser, which
 * appends to one shared list, so settings keep the order of the text.
 */
#include "advisors/tutorial/VYRTutorialLegacy.h"

#include <cctype>
#include <string>
#include <string_view>

namespace
{
constexpr std::string_view kLegacyOpen = "<!--";
constexpr std::string_view kLegacyClose = "-->";

std::string _LegacyLowerTrimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

void _LegacyParseComment(std::string_view comment, Uint32 index,
                         std::vector<sVYRLegacySetting>& out)
{
    bool first = true;
    size_t at = 0;
    while (at < comment.size())
    {
        // The last word has no space after it: find gives npos, min turns that into the size, and
        // the next start lies past the end, which stops the loop. Double spaces give empty words,
        // skipped below.
        const size_t end = std::min(comment.find(' ', at), comment.size());
        const std::string_view word = comment.substr(at, end - at);
        at = end + 1;
        if (word.empty() || word == kLegacyOpen || word == kLegacyClose)
            continue;
        if (first)
        {
            if (_LegacyLowerTrimmed(word) != "legacy")
                return;
            first = false;
            continue;
        }
        // Split at the first equals sign, so a value may hold more of them: "href=a?b=c" gives key
        // "href" and value "a?b=c".
        const size_t equals = word.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string key = _LegacyLowerTrimmed(word.substr(0, equals));
        if (key.empty())
            continue;
        std::string value = _LegacyLowerTrimmed(word.substr(equals + 1));
        if (key == "href")
        {
            if (!value.empty() && value.front() == '"')
                value.erase(0, 1);
            if (!value.empty() && value.back() == '"')
                value.pop_back();
        }
        out.push_back({cPXString(key.c_str()), cPXString(value.c_str()), index});
    }
}
} // namespace

std::vector<sVYRLegacySetting> VYRParseLegacyComments(const char* text)
{
    std::vector<sVYRLegacySetting> settings;
    const std::string_view all(text ? text : "");
    size_t at = 0;
    for (Uint32 index = 0;; ++index)
    {
        const size_t open = all.find(kLegacyOpen, at);
        if (open == std::string_view::npos)
            break;
        // A comment that is never closed ends the search; settings found before it are kept.
        const size_t close = all.find(kLegacyClose, open + kLegacyOpen.size());
        if (close == std::string_view::npos)
            break;
        _LegacyParseComment(all.substr(open, close + kLegacyClose.size() - open), index, settings);
        at = close + kLegacyClose.size();
    }
    return settings;
}
