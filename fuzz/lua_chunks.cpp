// Loads arbitrary bytes as a script through the binding, the way plug-in scripts are loaded:
// whole, as pieces through a reader and from a file. Nothing is run. Byte code must be refused
// every way, and every error must come back as a status with its message on the stack.
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <lua.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

void _Reporter(cIKWLua5State*, int, const char*) {}

struct sPieces
{
    const char* data;
    size_t left;
};

// Seven bytes at a time, so that the chunk meets the loader in pieces.
const char* _ReadPiece(lua_State*, void* context, size_t* size)
{
    auto* pieces = static_cast<sPieces*>(context);
    *size = pieces->left < 7 ? pieces->left : 7;
    const char* piece = pieces->data;
    pieces->data += *size;
    pieces->left -= *size;
    return *size ? piece : nullptr;
}

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cKWRefPtr<cKWLuaState> state = []
    {
        cKWRefPtr<cKWLuaState> made(new cKWLuaState());
        made->SetErrorReporter(_Reporter, false);
        made->Init(0x7e);
        return made;
    }();
    const char* text = reinterpret_cast<const char*>(data);
    const bool code = size > 0 && data[0] == 0x1b;
    const int whole = state->LoadBuffer(text, size, "=fuzz");
    _Check(state->GetTop() == 1 && (!code || whole != 0));
    state->SetTop(0);
    sPieces pieces{text, size};
    const int pieced = state->Load(&_ReadPiece, &pieces, "=fuzz");
    _Check(state->GetTop() == 1 && pieced == whole);
    state->SetTop(0);
    // A file's first line may be for the shell, which the file load skips; else it loads as the
    // buffer does.
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("vh_fuzz_chunk_" + std::to_string(getpid()) + ".lua"))
                                        .string();
    FILE* file = std::fopen(path.c_str(), "wb");
    _Check(file && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0);
    const int fromFile = state->LoadFile(path.c_str());
    _Check(state->GetTop() == 1 && (size == 0 || data[0] == '#' || fromFile == whole));
    state->SetTop(0);
    std::remove(path.c_str());
    // What the loads made goes now, not at some later input, which the fuzzer would take for a
    // leak to look for.
    lua_gc(state->GetLuaState(), LUA_GCCOLLECT, 0);
    return 0;
}
