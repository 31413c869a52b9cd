#pragma once

// A memory barrier run on every thread of the process at once, for paths where one side is hot
// and the other rare: the hot side then needs only a compiler barrier, and the rare side pays.

// Whether the process barrier is available; registers the process for it on the first call.
bool PXPlatformProcessBarrierAvailable();

// Makes every thread of the process pass a full memory barrier before it returns. Only call
// it once PXPlatformProcessBarrierAvailable has answered true.
void PXPlatformProcessBarrier();
