#include "framework/cKWFileSystemService.h"

#include "framework/KWLog.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <string_view>

namespace
{

constexpr const char* kDirectoriesSection = "Directories";
constexpr const char* kDataKey = "Data";
constexpr const char* kPlugInKey = "PlugIn";
constexpr const char* kPlugInFolderName = "Plugins/";

void _EndWithSeparator(std::string& folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
}

// The folder a setting names, or empty when it is missing or refused.
std::string _FolderSetting(cPXIniFile& ini, const char* key, const std::string& base)
{
    cPXString value;
    if (!ini.GetValue(cPXString(kDirectoriesSection), cPXString(key), value) || value.IsEmpty())
        return std::string();
    std::string folder = PXToSystemPath(value.view());
    if (PXHasParentStep(folder))
    {
        KWLogError(
            "Error: cKWFileSystemService::_ReadFolders : %s folder '%s' steps out of the folder it "
            "names\n",
            key, value.ToChar());
        return std::string();
    }
    if (folder.front() != '/')
        folder = base + folder;
    _EndWithSeparator(folder);
    return folder;
}

std::string _ParentFolder(const std::string& folder)
{
    if (folder.size() < 2)
        return folder;
    const std::size_t slash = folder.rfind('/', folder.size() - 2);
    return slash == std::string::npos ? folder : folder.substr(0, slash + 1);
}

} // namespace

cKWFileSystemService::cKWFileSystemService()
    : cKWSystemService(kKWFileSystemServiceID, kKWFrameWorkServicePriority)
{
    cPXString program;
    if (PXGetModuleFileName(program))
    {
        cPXString folder;
        PXGetPathDirectory(program, folder);
        mProgramFolder = folder.str();
    }
}

cKWFileSystemService::cKWFileSystemService(const cIKWString& programFolder)
    : cKWSystemService(kKWFileSystemServiceID, kKWFrameWorkServicePriority),
      mProgramFolder(
          PXToSystemPath(std::string_view(programFolder.ToChar(), programFolder.Strlen())))
{
}

bool cKWFileSystemService::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWFileSystemServiceIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWFileSystemService*>(this);
    AddRef();
    return true;
}

void cKWFileSystemService::_ReadFolders()
{
    if (mbRead)
        return;
    mbRead = true;
    _EndWithSeparator(mProgramFolder);
    const cPXString iniPath(mProgramFolder + kKWFolderSettingsFileName);
    cPXIniFile ini(iniPath);
    // Read once, so said once; what could be read of it still counts.
    if (!ini.IsWellFormed())
        KWLogWarning("Warning: cKWFileSystemService::_ReadFolders : \"%s\" cannot be read as an "
                     "INI file\n",
                     iniPath.ToChar());
    mDataFolder = _FolderSetting(ini, kDataKey, mProgramFolder);
    if (mDataFolder.empty())
        mDataFolder = _ParentFolder(mProgramFolder);
    mPlugInFolder = _FolderSetting(ini, kPlugInKey, mProgramFolder);
    if (mPlugInFolder.empty() && !mDataFolder.empty())
        mPlugInFolder = mDataFolder + kPlugInFolderName;
}

bool cKWFileSystemService::_Answer(const std::string& folder, cIKWString& out)
{
    if (folder.empty())
        return false;
    out.FromChar(folder.data(), static_cast<Uint32>(folder.size()));
    return true;
}

bool cKWFileSystemService::GetProgramDirectory(cIKWString& out)
{
    cPXCriticalSectionLock lock(mLock);
    _ReadFolders();
    return _Answer(mProgramFolder, out);
}

bool cKWFileSystemService::GetDataDirectory(cIKWString& out)
{
    cPXCriticalSectionLock lock(mLock);
    _ReadFolders();
    return _Answer(mDataFolder, out);
}

bool cKWFileSystemService::GetPlugInDirectory(cIKWString& out)
{
    cPXCriticalSectionLock lock(mLock);
    _ReadFolders();
    return _Answer(mPlugInFolder, out);
}

bool cKWFileSystemService::GetMediaProgramDirectory(cIKWString& out)
{
    return GetProgramDirectory(out);
}

bool cKWFileSystemService::GetMediaDataDirectory(cIKWString& out)
{
    return GetDataDirectory(out);
}
