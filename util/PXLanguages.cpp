/*
 * Answers two lookups from constant tables: a language number to its names, locale and country,
 * and a Windows language id to a language number. The id lookup tries whole ids first, then the
 * primary language, then falls back to English, so its result is a number the first lookup can
 * find. The first lookup can end in null.
 */
#include "util/PXLanguages.h"

namespace
{

// Searched from front to back by number, so the gap at 12 and 13 simply gives null.
const sPXLanguageInfo kLanguages[] = {
    {1, "English", "English", "en_US.UTF-8", 1, true},
    {2, "UK English", "UKEnglsh", "en_GB.UTF-8", 44, false},
    {3, "French", "French", "fr_FR.UTF-8", 33, true},
    {4, "German", "German", "de_DE.UTF-8", 49, true},
    {5, "Italian", "Italian", "it_IT.UTF-8", 39, true},
    {6, "Spanish", "Spanish", "es_ES.UTF-8", 34, true},
    {7, "Dutch", "Dutch", "nl_NL.UTF-8", 31, true},
    {8, "Danish", "Danish", "da_DK.UTF-8", 45, true},
    {9, "Swedish", "Swedish", "sv_SE.UTF-8", 46, true},
    {10, "Norwegian", "Norwegian", "nb_NO.UTF-8", 47, true},
    {11, "Finnish", "Finnish", "fi_FI.UTF-8", 358, true},
    {14, "Portuguese", "Portuguese", "pt_BR.UTF-8", 55, true},
    {15, "Japanese", "Japanese", "ja_JP.UTF-8", 81, false},
    {16, "Polish", "Polish", "pl_PL.UTF-8", 48, true},
    {17, "Simplified Chinese", "SChinese", "zh_CN.UTF-8", 86, true},
    {18, "Traditional Chinese", "TChinese", "zh_TW.UTF-8", 886, true},
    {19, "Thai", "Thai", "th_TH.UTF-8", 66, true},
    {20, "Korean", "Korean", "ko_KR.UTF-8", 82, true},
};

// Windows ids whose sub-language decides: everything else goes by the primary language (the
// low 10 bits).
struct sLangID
{
    Uint16 id;
    Uint32 language;
};
// Has to be tried before kPrimaryIds: 0x0809 has the primary part 0x09, which alone would give 1
// and not 2.
const sLangID kExactIds[] = {
    {0x0809, 2}, {0x0804, 17}, {0x1004, 17}, {0x0404, 18}, {0x0c04, 18}, {0x1404, 18},
};
const sLangID kPrimaryIds[] = {
    {0x09, 1},  {0x0c, 3},  {0x07, 4},  {0x10, 5},  {0x0a, 6},  {0x13, 7},  {0x06, 8},  {0x1d, 9},
    {0x14, 10}, {0x0b, 11}, {0x16, 14}, {0x11, 15}, {0x15, 16}, {0x04, 17}, {0x1e, 19}, {0x12, 20},
};

} // namespace

// The result points into the constant table, so it stays valid and is not the caller's to free.
const sPXLanguageInfo* PXFindLanguage(Uint32 language)
{
    for (const sPXLanguageInfo& info : kLanguages)
        if (info.language == language)
            return &info;
    return nullptr;
}

Uint32 PXLanguageFromLangID(Uint32 windowsLanguageId)
{
    const Uint32 id = windowsLanguageId & 0xFFFF;
    for (const sLangID& entry : kExactIds)
        if (entry.id == id)
            return entry.language;
    // Masking folds regional forms together: 0x0C0A & 0x3FF is 0x0A, which gives 6.
    for (const sLangID& entry : kPrimaryIds)
        if (entry.id == (id & 0x3FF))
            return entry.language;
    return kPXLanguageEnglish;
}
