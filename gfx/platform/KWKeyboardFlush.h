#pragma once

#include "util/PXTypes.h"

struct sPXQueuedKeyMessage;

// Which waiting keyboard messages a flush drops, walking from the newest: every character, and
// every key press whose key down and key up both still wait (with the repeats of its key down).
// A key that is still held keeps its key down; a key whose key down was handled keeps its key
// up. Marks dropped[i] and answers how many were marked.
Uint32 KWMarkFinishedKeyPresses(const sPXQueuedKeyMessage* messages, Uint32 count, bool* dropped);
