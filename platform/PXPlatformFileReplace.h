#pragma once

#include <cstddef>

// Replaces a file's whole contents so that a reader, or a crash or a full disk part-way, sees
// either the old file or the new one, never a mix: the data goes to a new file beside it, reaches
// the disk, and is then renamed over the old one. The path is in the system's form. The new file
// keeps the permission bits of the one it replaces. False when any step fails; the old file is
// then untouched and the partial new one is gone.
bool PXPlatformReplaceFileContents(const char* path, const void* data, std::size_t size);
