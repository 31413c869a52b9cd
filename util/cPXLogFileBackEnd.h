#pragma once

#include "util/cIKWLogBackEnd.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXFile.h"

#include <atomic>

// A log back end that writes to a file, opened at construction. Made on the heap and destroyed
// by its last Release, which closes the file.
class cPXLogFileBackEnd : public cIKWLogBackEnd
{
public:
    // create: make the file when it is missing (else a missing file fails to open); buffered:
    // gather writes in the file's buffer; flushEachWrite: hand every text to the system at once;
    // append: keep what the file holds and write after it (else it starts empty).
    cPXLogFileBackEnd(const cPXString& path, bool create, bool buffered, bool flushEachWrite,
                      bool append);
    cPXLogFileBackEnd(const cPXLogFileBackEnd&) = delete;
    cPXLogFileBackEnd& operator=(const cPXLogFileBackEnd&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool WriteText(const char* text, Uint32 length) override;
    bool Flush() override;

    // True when the file could not be opened; such a back end writes nothing.
    bool OpenFailed() const { return !mFile.IsOpen(); }

private:
    ~cPXLogFileBackEnd() override = default;

    cPXCriticalSection mLock;
    cPXFile mFile;
    const bool mbFlushEachWrite;
    std::atomic<Uint32> mRefCount{0};
};
