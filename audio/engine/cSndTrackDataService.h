#pragma once

#include "audio/cISndTrackDataService.h"
#include "framework/cKWSystemService.h"
#include "util/cPXString.h"

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

constexpr Uint32 kSndTrackDataServiceClassID = 0x3bc9e6e0;
constexpr Sint32 kSndTrackDataServicePriority = 500000;

// The source lines of the loaded track data files. It holds no game state; without ".HDB"
// files it knows nothing.
class cSndTrackDataService final : public cKWSystemService, public cISndTrackDataService
{
public:
    cSndTrackDataService() : cKWSystemService(kSndTrackDataServiceID, kSndTrackDataServicePriority)
    {
    }

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool OnShutdown() override { return true; }
    void AddSourceFile(const cIKWString& name, const Uint8* base, Uint32 size) override;
    bool FindOffset(const cIKWString& name, Sint32 line, const Uint8** address) override;
    bool FindLine(const Uint8* address, cIKWString& name, Sint32* line) override;
    bool GetTrackAddress(Uint32 trackId, const Uint8** address) override;
    bool GetTrackBlockName(Uint32 trackId, cIKWString& name) override;
    bool LoadSourceLines(const cIKWString& path, const Uint8* base, Uint32 size) override;
    bool LoadSymbols(const cIKWString& path) override;
    void AddLine(Sint32 line, Sint32 offset) override;

    // Reads ".HDB" text: source-file lines take the folder in front of their path.
    void ReadSourceLines(const char* text, size_t length, const cIKWString& folder,
                         const Uint8* base, Uint32 size);

private:
    struct sSourceFile
    {
        cPXString name;
        std::uintptr_t base = 0;
        Uint32 size = 0;
        std::vector<std::pair<Sint32, Sint32>> entries;
    };

    void ReadLine(const char* line, size_t length, const cIKWString& folder, const Uint8* base,
                  Uint32 size);

    std::list<sSourceFile> mSourceFiles;
    // One of the list's records, or null before the first source-file line.
    sSourceFile* mpCurrent = nullptr;
};
