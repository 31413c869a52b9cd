#pragma once

// What the scaler's tests share: fonts opened through the entry points, guarded calls of the
// functions behind them, read functions over bytes, and the system fonts they need.
#include "tests/ui/FontSamples.h"
#include "ui/fonts/scaler/Scaler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A system font the test needs: a clear failure when it is not installed.
inline testing::AssertionResult HaveSystemFont(const char* path)
{
    if (!FontSamples::SystemFontPath(path).empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the system font " << path
           << " is missing; install Debian's fonts-dejavu-core, fonts-urw-base35, fonts-liberation "
              "and fonts-freefont-ttf";
}

// The bytes a callback stream reads, with the reads it was asked for.
struct cTestFile
{
    FontSamples::cBytes bytes;
    std::vector<std::pair<Uint32, Sint32>> reads;
    bool fail = false;

    static int Read(void* context, Uint8* dst, Uint32 position, Sint32 count)
    {
        auto* file = static_cast<cTestFile*>(context);
        file->reads.emplace_back(position, count);
        if (file->fail || count < 0 || Uint64(position) + Uint64(count) > file->bytes.size())
            return -1;
        std::copy_n(file->bytes.begin() + position, count, dst);
        return 1;
    }
};

// Runs body in an error frame of memory, as an entry point would; the error code. After an error
// the memory record is gone and memory is cleared.
template <class Body>
int RunScalerGuarded(ScalerMemory*& memory, Body&& body)
{
    int error = -1;
    ScalerRunGuarded(memory, &error, body);
    if (error)
        memory = nullptr;
    return error;
}

// One font opened through the entry points as the font manager opens it, over a memory or a
// callback stream, and closed again in order.
class cOpenedFont
{
public:
    cOpenedFont() = default;
    cOpenedFont(const cOpenedFont&) = delete;
    cOpenedFont& operator=(const cOpenedFont&) = delete;
    ~cOpenedFont() { Close(); }

    // The error of the first step that failed; 0 when font and context are open.
    int Open(FontSamples::cBytes bytes, bool callback, Uint16 format = kScalerFormatTrueType,
             Uint32 fontIndex = 0, const ScalerHooks* hooks = nullptr)
    {
        Close();
        mFile.bytes = std::move(bytes);
        memory = ScalerMemoryCreate(&error);
        if (error)
            return error;
        stream = callback ? StreamOpenCallback(memory, &mFile, &cTestFile::Read,
                                               Uint32(mFile.bytes.size()), &error)
                          : StreamOpenMemory(memory, mFile.bytes.data(), Uint32(mFile.bytes.size()),
                                             &error);
        if (!error)
            font = ScalerFontOpen(memory, format, fontIndex, stream, 0, hooks, &error);
        if (!error)
            context = ScalerContextCreate(memory, font, &error);
        return Settle();
    }

    // Records an entry point's error: after one the memory record is gone.
    int Settle()
    {
        if (error)
            Forget();
        return error;
    }

    void Forget()
    {
        memory = nullptr;
        stream = nullptr;
        font = nullptr;
        context = nullptr;
    }

    void Close()
    {
        int closing = 0;
        if (context)
            ScalerContextDestroy(context, &closing);
        if (font && !closing)
            ScalerFontClose(font, &closing);
        if (stream && !closing)
            StreamClose(stream, &closing);
        if (memory && !closing)
            ScalerMemoryDestroy(memory);
        EXPECT_EQ(closing, 0);
        Forget();
    }

    cTestFile& File() { return mFile; }

    ScalerMemory* memory = nullptr;
    ScalerStream* stream = nullptr;
    ScalerFont* font = nullptr;
    ScalerContext* context = nullptr;
    int error = 0;

private:
    cTestFile mFile;
};
