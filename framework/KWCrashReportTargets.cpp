/*
 * Passes crash notifications on to message targets through a fixed table of slots. The first
 * successful registration hands every slot to the reporter; later calls only fill or empty slots,
 * and _Notify skips the empty ones.
 */
#include "framework/KWCrashReportTargets.h"

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "util/ExceptionReporter.h"

#include <atomic>
#include <mutex>

namespace
{

struct sTarget
{
    std::atomic<cIKWMessageTarget*> target{nullptr};
    std::atomic<Uint32> type{0};
};

constexpr int kMaxTargets = 4;
sTarget gTargets[kMaxTargets];
std::mutex gLock;
bool gSlotsHandedOver = false;

// Takes no lock: a crash on a thread that already holds gLock would otherwise hang here.
void _Notify(const char*, void* context)
{
    auto* slot = static_cast<sTarget*>(context);
    cIKWMessageTarget* target = slot->target.load();
    if (!target)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(slot->type.load());
    if (message)
        target->DoMessage(message);
}

} // namespace

bool KWAddCrashReportTarget(ExceptionReporter& reporter, cIKWMessageTarget* target,
                            Uint32 messageType)
{
    if (!target)
        return false;
    std::lock_guard lock(gLock);
    // The reporter's notifications last for the process: every slot is handed over once.
    if (!gSlotsHandedOver)
    {
        for (sTarget& slot : gTargets)
            reporter.AddNotificationTarget(_Notify, &slot);
        gSlotsHandedOver = true;
    }
    for (sTarget& slot : gTargets)
    {
        if (!slot.target.load())
        {
            // The type goes in first, so that _Notify never finds a new target with its type still
            // unset.
            slot.type.store(messageType);
            slot.target.store(target);
            return true;
        }
    }
    return false;
}

void KWRemoveCrashReportTarget(cIKWMessageTarget* target)
{
    std::lock_guard lock(gLock);
    for (sTarget& slot : gTargets)
    {
        // Set anew for each slot, because a failed exchange overwrites it with the slot's content.
        // A target added twice is cleared from both slots.
        cIKWMessageTarget* expected = target;
        slot.target.compare_exchange_strong(expected, nullptr);
    }
}
