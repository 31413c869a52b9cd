#pragma once

#include "util/cIKWLogBackEnd.h"

#include <atomic>

// A log back end that writes to the process's standard error, each text whole. Made on the heap
// and destroyed by its last Release.
class cPXLogStdErrBackEnd : public cIKWLogBackEnd
{
public:
    cPXLogStdErrBackEnd() = default;
    cPXLogStdErrBackEnd(const cPXLogStdErrBackEnd&) = delete;
    cPXLogStdErrBackEnd& operator=(const cPXLogStdErrBackEnd&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool WriteText(const char* text, Uint32 length) override;
    bool Flush() override;

private:
    ~cPXLogStdErrBackEnd() override = default;

    std::atomic<Uint32> mRefCount{0};
};
