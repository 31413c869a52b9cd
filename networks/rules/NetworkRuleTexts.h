#pragma once

#include <functional>
#include <string>

class cKWPersistResourceKey;
class cPXIniFile;

// The rule texts of the resource database, read whole or through an INI reader.

// False, with an empty text, when the resource is missing or cannot be read.
bool ReadNetworkRuleText(const cKWPersistResourceKey& key, std::string& out);
// Runs the reader over the text; false, without a call, when the resource is missing.
bool ReadNetworkRuleIni(const cKWPersistResourceKey& key,
                        const std::function<void(cPXIniFile&)>& reader);
// "type-group-instance" in hexadecimal, for warnings.
std::string NetworkRuleTextName(const cKWPersistResourceKey& key);
