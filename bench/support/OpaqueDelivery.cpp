/*
 * Calls DoMessage once per array element, in array order, over many targets or many messages; a
 * zero count reads nothing.
 */
#include "bench/support/OpaqueDelivery.h"

#include "framework/cIKWMessageTarget.h"

void BenchDeliverToEach(cIKWMessageTarget* const* targets, std::size_t count, cIKWMessage* message)
{
    for (std::size_t i = 0; i < count; ++i)
        targets[i]->DoMessage(message);
}

void BenchDeliverEach(cIKWMessageTarget* target, cIKWMessage* const* messages, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        target->DoMessage(messages[i]);
}
