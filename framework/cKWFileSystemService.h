#pragma once

#include "framework/cIKWFileSystemService.h"
#include "framework/cKWSystemService.h"
#include "util/cPXCriticalSection.h"

#include <string>

// The settings file beside the program that names the data and plug-in folders.
constexpr const char* kKWFolderSettingsFileName = "Kelvor.ini";

// The file-system service. The program folder is the running program's; the data and plug-in
// folders come from "Kelvor.ini" beside the program ("Directories", keys "Data" and "PlugIn").
// A relative value is taken from the program folder; a value with a ".." step is refused, so a
// setting cannot climb out of the folder it names. Without a usable value the data folder is the
// program folder's parent (the program folder itself at the root) and the plug-in folder is the
// data folder's "Plugins/". This system has no installation media, so the media folders are the
// hard-disk ones. The folders are read on the first question, whether or not the service has
// started, and then kept.
class cKWFileSystemService : public cKWSystemService, public cIKWFileSystemService
{
public:
    cKWFileSystemService();
    // For a program that is not where the running program file is.
    explicit cKWFileSystemService(const cIKWString& programFolder);

    // Answers the file-system service's id and the system service's ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool GetProgramDirectory(cIKWString& out) override;
    bool GetDataDirectory(cIKWString& out) override;
    bool GetPlugInDirectory(cIKWString& out) override;
    bool GetMediaProgramDirectory(cIKWString& out) override;
    bool GetMediaDataDirectory(cIKWString& out) override;

private:
    void _ReadFolders();
    bool _Answer(const std::string& folder, cIKWString& out);

    cPXCriticalSection mLock;
    bool mbRead = false;
    std::string mProgramFolder;
    std::string mDataFolder;
    std::string mPlugInFolder;
};
