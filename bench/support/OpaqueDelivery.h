#pragma once

#include "util/PXTypes.h"

#include <cstddef>

class cIKWMessage;
class cIKWMessageTarget;

// The message benchmarks' reference loops, kept in a translation unit of their own so that the
// compiler cannot see which targets they call: each call goes through the virtual table, as a
// delivery's calls do.
void BenchDeliverToEach(cIKWMessageTarget* const* targets, std::size_t count, cIKWMessage* message);
void BenchDeliverEach(cIKWMessageTarget* target, cIKWMessage* const* messages, std::size_t count);
