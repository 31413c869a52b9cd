/*
 * Builds the caption and the body of the notice about city files that failed to load. The body
 * opens with a lead sentence, gains one line a file up to a fixed number, and closes with a count
 * of the rest when there are more. Each phrase is looked up by group and id with an English text
 * passed along, and file names and the count go in through the same token replacement.
 */
#include "region/screen/VYRUnreadableCities.h"

#include "resdb/cVYRLocalizedString.h"
#include "util/PXPath.h"
#include "util/cPXString.h"

#include <string>

namespace
{
constexpr Uint32 kUnreadableTextGroup = 0x6a231eaa;
constexpr Uint32 kUnreadableCaption = 0x6a2690a0;
constexpr Uint32 kUnreadableLead = 0x6a2690a1;
constexpr Uint32 kUnreadableDamaged = 0x6a2690a2;
constexpr Uint32 kUnreadableNewer = 0x6a2690a3;
constexpr Uint32 kUnreadableMore = 0x6a2690a7;
// As many as the message dialog shows; the rest are counted.
constexpr size_t kUnreadableListed = 4;
} // namespace

void VYRReplaceFileNameToken(cIKWString& text, const cIKWString& name)
{
    // The search runs on a copy, and the text is written back only after a token was found, so a
    // text without one stays untouched.
    std::string words(cPXString(text).str());
    const size_t at = words.find("%s");
    if (at == std::string::npos)
        return;
    // The inserted name is not searched again, so a file called "a%s" keeps its own percent sign.
    words.replace(at, 2, cPXString(name).str());
    text.FromChar(words.c_str(), static_cast<Uint32>(words.size()));
}

void VYRDescribeUnreadableCityFiles(const std::vector<sVYRUnreadableCityFile>& files,
                                    cIKWString& caption, cIKWString& text)
{
    caption.Copy(cVYRLocalizedString(kUnreadableTextGroup, kUnreadableCaption,
                                     "City files that could not be read"));
    cPXString said(cVYRLocalizedString(kUnreadableTextGroup, kUnreadableLead,
                                       "These city files of the region could not be read. They "
                                       "are kept as they are, and their cities are not shown:"));
    const cVYRLocalizedString damaged(kUnreadableTextGroup, kUnreadableDamaged,
                                      "%s is damaged or cannot be read.");
    const cVYRLocalizedString newer(kUnreadableTextGroup, kUnreadableNewer,
                                    "%s was saved by a newer version of the game.");
    for (size_t i = 0; i < files.size() && i < kUnreadableListed; ++i)
    {
        const sVYRUnreadableCityFile& file = files[i];
        cPXString name;
        PXGetPathFileName(file.path, name, true);
        // Each line starts from a fresh copy of its template, because the replacement changes the
        // string it is given. A fault other than kNewerVersion is worded as damage.
        cPXString line(file.fault == eVYRCityFileFault::kNewerVersion ? newer : damaged);
        VYRReplaceFileNameToken(line, name);
        said.Append("\n");
        said.Append(line);
    }
    // With 6 files four are named and the last line counts 2; with exactly 4 the line is left out.
    if (files.size() > kUnreadableListed)
    {
        cPXString more(cVYRLocalizedString(kUnreadableTextGroup, kUnreadableMore,
                                           "%s more city files could not be read either."));
        VYRReplaceFileNameToken(more, cPXString(std::to_string(files.size() - kUnreadableListed)));
        said.Append("\n");
        said.Append(more);
    }
    text.Copy(said);
}
