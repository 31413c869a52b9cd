// Reads arbitrary bytes as the "Resources.ini" of a data folder inside a temporary folder of its
// own, and adds the segments it names as the developer's start-up does. While that runs, every
// path handed to the C library must lie inside the temporary folder: the calls that take a path
// are checked here, and one outside ends the run.
#include "app/cVYRApp.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFileSystemService.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLocationRegistry.h"
#include "resdb/cIKWDBSegmentDirectory.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cIKWDBSegmentPackedFile.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWResDBCOMDirector.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// The temporary folder, ending in '/'.
std::string gRoot;
// Set only around the configured-segment step and the manager's shutdown. The wrappers below stand
// in for the whole process, so while this is false the set-up, the fuzzer's own files and the
// final clean-up pass unchecked. It is atomic so that a call from another thread can read it
// without a data race.
std::atomic<bool> gGuarding{false};

// RTLD_NEXT skips the definition in this program and finds the next one, the C library's. Calling
// the plain name instead would enter the wrapper again and recurse. Callers keep the result in a
// function static, so the lookup is done once per wrapper.
template <typename tFunction>
tFunction _Real(const char* name)
{
    return reinterpret_cast<tFunction>(dlsym(RTLD_NEXT, name));
}

// The path without "." and ".." steps, taken from the folder it is relative to.
std::string _Absolute(int folder, const char* path)
{
    std::string base;
    // An absolute path ignores the folder, as the *at calls do; base then stays empty.
    if (path[0] != '/')
    {
        char buffer[4096] = {};
        if (folder == AT_FDCWD)
        {
            if (!getcwd(buffer, sizeof buffer))
                std::abort();
        }
        else
        {
            using tReadLink = ssize_t (*)(const char*, char*, size_t);
            // A plain readlink() would reach the wrapper below, whose check would find
            // "/proc/self/fd/..." outside the temporary folder and abort.
            static const tReadLink readLink = _Real<tReadLink>("readlink");
            const std::string link = "/proc/self/fd/" + std::to_string(folder);
            // readlink writes no terminator. The buffer is zeroed and one byte is held back, so
            // the result is still a proper C string.
            if (readLink(link.c_str(), buffer, sizeof buffer - 1) <= 0)
                std::abort();
        }
        base = std::string(buffer) + "/";
    }
    std::vector<std::string> steps;
    const std::string whole = base + path;
    // Works on the text alone. "/tmp/a/../b/" pushes "tmp" and "a", drops "a" at "..", pushes "b"
    // and skips the empty last step, giving "/tmp/b". The loop may start at whole.size(), where
    // find() answers npos and substr() an empty step; at then passes the end and the loop stops.
    for (size_t at = 0; at <= whole.size();)
    {
        size_t end = whole.find('/', at);
        if (end == std::string::npos)
            end = whole.size();
        const std::string step = whole.substr(at, end - at);
        if (step == "..")
        {
            // ".." at the root stays at the root, as the system treats it.
            if (!steps.empty())
                steps.pop_back();
        }
        else if (!step.empty() && step != ".")
            steps.push_back(step);
        at = end + 1;
    }
    std::string out;
    for (const std::string& step : steps)
        out += "/" + step;
    return out.empty() ? "/" : out;
}

// Returns if the path is allowed and aborts otherwise. Null and empty paths name nothing to
// compare and are left to the real call.
void _Check(int folder, const char* path)
{
    if (!gGuarding.load() || !path || !*path)
        return;
    const std::string absolute = _Absolute(folder, path);
    // gRoot ends in '/', which keeps neighbours with a longer name out: with "/tmp/x_12/" as root,
    // "/tmp/x_123/f" fails both tests. The folder itself comes out of _Absolute without that
    // slash, as "/tmp/x_12", so it needs the first test.
    if (absolute + "/" == gRoot || absolute.compare(0, gRoot.size(), gRoot) == 0)
        return;
    std::fprintf(stderr, "resources_ini: \"%s\" lies outside \"%s\"\n", path, gRoot.c_str());
    std::abort();
}

// Serves the segment classes of the resource database and nothing else.
class cFuzzCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The one object is a function static that outlives each run, so no count is kept and a
    // release frees nothing.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        *out = nullptr;
        // out is already null here, so a refused class leaves the caller with a null pointer as
        // well as false.
        if (classId != kKWDBSegmentPackedFileCID && classId != kKWDBSegmentDirectoryCID &&
            classId != kKWDBSegmentDirectoryFilesCID)
            return false;
        return KWGetResDBCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// The application with its program in "Data/Apps/" of the temporary folder.
class cFuzzApp : public cVYRApp
{
public:
    // Runs two inherited steps in a fixed order, the folders before the segments. The file system
    // service must be registered with the framework by then.
    void AddConfiguredSegments()
    {
        _TakeFileSystemFolders();
        _AddConfiguredSegments();
    }
};

// Replaces the whole file, so a short input leaves no tail of a longer one before it. The stream
// closes on return, and the bytes can then be read through another handle. The folder must exist,
// since ofstream makes none.
void _WriteFile(const std::string& relative, const void* data, size_t size)
{
    std::ofstream file(gRoot + relative, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), std::streamsize(size));
}

void _WritePackedFile(const std::string& relative)
{
    // Starts from a file of zero length, so the segment opens on a file that exists and holds no
    // records.
    _WriteFile(relative, "", 0);
    cKWRefPtr<cKWDBSegmentPackedFile> segment(new cKWDBSegmentPackedFile);
    segment->InitDefault();
    segment->SetPath(cPXString((gRoot + relative).c_str()));
    if (!segment->Open(true, true))
        std::abort();
    // The three packed files get this same key and the same 6 bytes, without a terminating zero.
    segment->WriteRecord(cKWPersistResourceKey(0x1000, 0x2000, 0x3000), "packed", 6);
    segment->Close();
}

// The data folder: a packed file, a folder of packed files and a folder of loose files, in the
// data folder and under "English".
void _MakeDataFolder()
{
    // The process id keeps fuzzers running side by side out of each other's folders.
    gRoot =
        (std::filesystem::temp_directory_path() / ("vh_fuzz_resources_" + std::to_string(getpid())))
            .string() +
        "/";
    // Clears what an earlier process with the same id may have left, for instance after an abort,
    // which skips the exit handler below.
    std::filesystem::remove_all(gRoot);
    // Registered after gRoot was constructed, so it runs before gRoot is destroyed and the path is
    // still there to use.
    std::atexit([] { std::filesystem::remove_all(gRoot); });
    for (const char* folder : {"Data/Apps", "Data/Sys", "Data/Loose", "Data/Packs", "Data/English"})
        std::filesystem::create_directories(gRoot + folder);
    _WritePackedFile("Data/packed.bin");
    _WritePackedFile("Data/Packs/one.dat");
    _WritePackedFile("Data/English/language.bin");
    _WriteFile("Data/Loose/0000abcd.txt", "loose", 5);
}

} // namespace

// Definitions in the program come before those of shared libraries when symbols are bound, so
// calls by these names arrive here. Each wrapper checks first, so that a path outside aborts
// before the call has any effect, and then passes its arguments on unchanged.
extern "C"
{

    int open(const char* path, int flags, ...)
    {
        va_list arguments;
        va_start(arguments, flags);
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
        va_end(arguments);
        _Check(AT_FDCWD, path);
        static const auto real = _Real<int (*)(const char*, int, ...)>("open");
        // The mode goes along on each call; the C library looks at it only when the flags create a
        // file.
        return real(path, flags, mode);
    }

    int openat(int folder, const char* path, int flags, ...)
    {
        va_list arguments;
        va_start(arguments, flags);
        const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
        va_end(arguments);
        // A bare name such as "one.dat" means nothing without its folder, so the descriptor goes
        // into the check too.
        _Check(folder, path);
        static const auto real = _Real<int (*)(int, const char*, int, ...)>("openat");
        return real(folder, path, flags, mode);
    }

    FILE* fopen(const char* path, const char* mode)
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<FILE* (*)(const char*, const char*)>("fopen");
        return real(path, mode);
    }

    DIR* opendir(const char* path)
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<DIR* (*)(const char*)>("opendir");
        return real(path);
    }

    int stat(const char* path, struct stat* status) noexcept
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<int (*)(const char*, struct stat*)>("stat");
        return real(path, status);
    }

    // Judges the path as written, not the target of a link it may name.
    int lstat(const char* path, struct stat* status) noexcept
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<int (*)(const char*, struct stat*)>("lstat");
        return real(path, status);
    }

    int fstatat(int folder, const char* path, struct stat* status, int flags) noexcept
    {
        _Check(folder, path);
        static const auto real = _Real<int (*)(int, const char*, struct stat*, int)>("fstatat");
        return real(folder, path, status, flags);
    }

    int statx(int folder, const char* path, int flags, unsigned int mask,
              struct statx* status) noexcept
    {
        _Check(folder, path);
        static const auto real =
            _Real<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
        return real(folder, path, flags, mask, status);
    }

    int access(const char* path, int mode) noexcept
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<int (*)(const char*, int)>("access");
        return real(path, mode);
    }

    int mkdir(const char* path, mode_t mode) noexcept
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<int (*)(const char*, mode_t)>("mkdir");
        return real(path, mode);
    }

    int rmdir(const char* path) noexcept
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<int (*)(const char*)>("rmdir");
        return real(path);
    }

    int unlink(const char* path) noexcept
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<int (*)(const char*)>("unlink");
        return real(path);
    }

    // Both ends count: a file must be neither taken from outside the folder nor moved out of it.
    int rename(const char* from, const char* to) noexcept
    {
        _Check(AT_FDCWD, from);
        _Check(AT_FDCWD, to);
        static const auto real = _Real<int (*)(const char*, const char*)>("rename");
        return real(from, to);
    }

    int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                  unsigned int flags) noexcept
    {
        // Each path is relative to its own descriptor, so the two are checked separately.
        _Check(fromFolder, from);
        _Check(toFolder, to);
        static const auto real =
            _Real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
        return real(fromFolder, from, toFolder, to, flags);
    }

    int chmod(const char* path, mode_t mode) noexcept
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<int (*)(const char*, mode_t)>("chmod");
        return real(path, mode);
    }

    // The path asked about is checked, before any link in it is followed; the resolved result is
    // not.
    char* realpath(const char* path, char* resolved) noexcept
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<char* (*)(const char*, char*)>("realpath");
        return real(path, resolved);
    }

    ssize_t readlink(const char* path, char* buffer, size_t size) noexcept
    {
        _Check(AT_FDCWD, path);
        static const auto real = _Real<ssize_t (*)(const char*, char*, size_t)>("readlink");
        return real(path, buffer, size);
    }

    int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
        if (size > (1 << 16))
            return 0;
        static cKWFrameWork frameWork;
        static cFuzzCOM com;
        // The comma expression builds the folder once, on the first input that passes the size
        // limit. Later runs reuse it and rewrite only Resources.ini.
        static const bool made = (_MakeDataFolder(), true);
        (void)made;
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        _WriteFile("Data/Sys/Resources.ini", data, size);

        cKWRefPtr<cKWFileSystemService> fileSystem(
            new cKWFileSystemService(cPXString((gRoot + "Data/Apps/").c_str())));
        cKWRefPtr<cKWLocationRegistry> locations(new cKWLocationRegistry);
        cKWRefPtr<cKWPersistResourceManager> manager(new cKWPersistResourceManager);
        // The framework outlives the run, so a service left registered by an earlier run would
        // still be in it here. That is why the removals below belong to each run.
        if (!frameWork.AddSystemService(fileSystem) || !frameWork.AddSystemService(locations) ||
            !frameWork.AddSystemService(manager))
            std::abort();
        {
            // The inner scope destroys the application while its services are still registered.
            cFuzzApp app;
            gGuarding = true;
            app.AddConfiguredSegments();
            // Kept under the guard so that paths used while the manager shuts down are checked as
            // well.
            manager->Shutdown();
            gGuarding = false;
        }
        // Services leave in the reverse of the order they were added, and the globals are cleared
        // only after that.
        frameWork.RemoveSystemService(manager);
        frameWork.RemoveSystemService(locations);
        frameWork.RemoveSystemService(fileSystem);
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
        return 0;
    }

} // extern "C"
