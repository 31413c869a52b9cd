#pragma once

#include "util/cPXEvent.h"

#include <memory>

// The body of a thread given as an object: Run is called on the new thread and its result
// becomes the thread's exit code.
class cIPXThreadBody
{
public:
    virtual Uint32 Run() = 0;

protected:
    ~cIPXThreadBody() = default;
};

// A thread object. It starts at most one live thread at a time; destroying the object leaves the
// thread running. A thread can be woken out of an alertable sleep (PXSleepMicroseconds,
// PXWaitUntilWoken); a wake that comes while it is not sleeping ends its next such sleep at once.
// Suspend holds the thread at its next sleep or wait until a matching Resume.
class cPXThread
{
public:
    using tProcedure = Uint32 (*)(void* argument);

    enum ePriority : Uint32
    {
        kPriorityIdle = 0,
        kPriorityLowest = 1,
        kPriorityBelowNormal = 2,
        kPriorityNormal = 3,
        kPriorityAboveNormal = 4,
        kPriorityHighest = 5,
        kPriorityTimeCritical = 6,
    };

    cPXThread();
    ~cPXThread();
    cPXThread(const cPXThread&) = delete;
    cPXThread& operator=(const cPXThread&) = delete;

    // Starts a new thread; false while a thread of this object still runs or when none can be
    // made.
    bool Start(tProcedure procedure, void* argument);
    bool Start(cIPXThreadBody* body);
    // As Start, but a thread that still runs counts as success.
    bool Create(tProcedure procedure, void* argument);

    // True while the thread exists and has not finished; a finished thread is forgotten.
    bool IsRunning();
    // Blocks until the thread's end; true when it has ended (or there is none).
    bool Wait(Uint32 microseconds = kPXWaitForever);

    // Levels 0-6; kept and applied when the thread starts if there is none yet.
    void SetPriority(Uint32 level);
    static void SetCallingThreadPriority(Uint32 level);

    // Ends the thread's current or next alertable sleep; false without a thread.
    bool Wake();
    void Suspend();
    void Resume();

    struct sState;

private:
    bool _Launch(tProcedure procedure, void* argument, cIPXThreadBody* body);

    std::shared_ptr<sState> mState;
    Uint32 mPriority = kPriorityNormal;
    bool mbPrioritySet = false;
};

// Sleeps microseconds / 1000 milliseconds; 0 gives up the rest of the time slice. An alertable
// sleep ends early when the thread is woken, and then answers true.
bool PXSleepMicroseconds(Uint32 microseconds, bool alertable = true);

// Waits without a time limit until the calling thread is woken.
void PXWaitUntilWoken();
