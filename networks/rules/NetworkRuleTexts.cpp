/*
 * Fetches a rule text by its key and hands it over either as one string or through an INI reader,
 * closing the file before it returns.
 */
#include "networks/rules/NetworkRuleTexts.h"

#include "resdb/KWResourceText.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cIPXFile.h"
#include "util/cKWRefPtr.h"
#include "util/cPXIniFile.h"

#include <cstdio>

bool ReadNetworkRuleText(const cKWPersistResourceKey& key, std::string& out)
{
    out.clear();
    cKWRefPtr<cIPXFile> file;
    if (!ReadResourceAsText(key, file.AsOutParam()))
        return false;
    out.resize(file->GetSize());
    // An empty text counts as read, and no read is attempted for it.
    const bool read = out.empty() || file->ReadExact(out.data(), static_cast<Uint32>(out.size()));
    file->Close();
    if (!read)
        out.clear();
    return read;
}

bool ReadNetworkRuleIni(const cKWPersistResourceKey& key,
                        const std::function<void(cPXIniFile&)>& reader)
{
    cKWRefPtr<cIPXFile> file;
    if (!ReadResourceAsText(key, file.AsOutParam()))
        return false;
    {
        // Lives in a block of its own so that the reader object is gone before the file it was
        // built on is closed.
        cPXIniFile ini(file.get());
        reader(ini);
    }
    file->Close();
    return true;
}

std::string NetworkRuleTextName(const cKWPersistResourceKey& key)
{
    // Three numbers of eight digits, two dashes and the end mark take 27 characters.
    char name[32];
    std::snprintf(name, sizeof(name), "%08x-%08x-%08x", key.type, key.group, key.instance);
    return name;
}
