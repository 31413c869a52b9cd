#pragma once

#include <string>

struct sPXD3DIdentifier;

// Appends the display driver's lines of a driver description: its file name, the version line
// with the device GUID, its description and the vendor line, each ending in "\n". Shared by
// the drivers that describe the display through the display layer.
void KWD3DAppendIdentifierText(const sPXD3DIdentifier& id, std::string& text);
