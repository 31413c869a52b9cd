#pragma once

#include "util/PXTypes.h"

#include <functional>

class cIKWPropertyHolder;
class cKWPersistResourceKey;

// Calls the function with the key and properties of every exemplar of the group that the
// resource manager holds; nothing without a resource manager.
void TRNForEachExemplarOfGroup(
    Uint32 group,
    const std::function<void(const cKWPersistResourceKey&, const cIKWPropertyHolder*)>& function);
