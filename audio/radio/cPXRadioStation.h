#pragma once

#include "audio/radio/cIPXRadio.h"
#include "util/cPXString.h"
#include "util/cPXTimer.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

// One station of the radio: a folder with an identity file ("*.id", whose name is the code),
// optionally a display name ("*.txt"), a welcome file, and folders of music, DJ talk and
// jingles; commercials come from the radio's shared folder. After every track and a pause of
// four seconds it chooses what comes next by a shuffled rotation of the four categories and
// fixed chances. Folder and file names are found without regard to letter case.
class cPXRadioStation final : public cIPXRadioStation
{
public:
    enum eCategory : Uint32
    {
        kMusic = 0,
        kDJ = 1,
        kCommercials = 2,
        kJingles = 3,
        kCategoryCount = 4,
    };
    static constexpr Uint32 kPauseMs = 4000;

    cPXRadioStation();
    cPXRadioStation(const cPXRadioStation&) = delete;
    cPXRadioStation& operator=(const cPXRadioStation&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool Update() override;
    bool SetOwner(cIPXRadio* owner) override;
    bool Start() override;
    void OnLeave() override {}
    void GetCode(char (&out)[4]) override;
    bool GetDisplayName(cIKWString& out) override;
    bool IsEnabled() override { return mbEnabled; }
    void SetFilterMode(Uint32 mode) override { mFilterMode = mode; }
    void SetOrderMode(Uint32 mode) override { mOrderMode = mode; }
    void SetFilterList(const tPXRadioFilterList* list) override;

    // The station's folder and the four category folders, each ending with '/'.
    void SetFolders(const cPXString& station, const cPXString (&categories)[kCategoryCount]);
    bool Scan();
    void OrderLists(Uint32 mode);
    void ReshuffleCategories();
    bool HasTracks(Uint32 category);
    void StepCursor(Uint32 category);
    bool ReadIdentity();
    bool PlayCategory(Uint32 category);
    void PlayWelcome();
    // Replaces every playlist of the list by the files it names; each playlist file is read at
    // most once per list, so lists that name themselves or each other end.
    void ExpandPlaylists(const cPXString& folder, std::vector<std::string>& list);
    bool PlayFiltered();

    const std::vector<std::string>& GetTracks(Uint32 category) const
    {
        return mCategories[category].tracks;
    }
    const std::vector<Uint32>& GetCategoryOrder() const { return mOrder; }
    Uint32 GetOrderIndex() const { return mOrderIndex; }
    bool IsPauseRunning() const { return mbPauseRunning; }
    void ClearPause() { mbPauseRunning = false; }

    // The shuffle of the station's random choices: element i swaps with rand() % (i + 1).
    template <typename T>
    static void Shuffle(std::vector<T>& items);

private:
    ~cPXRadioStation() = default;

    struct sCategory
    {
        cPXString folder;
        std::vector<std::string> tracks;
        std::size_t cursor = 0;
    };

    // A music entry as a path: the entry itself when it names a file (playlists give full
    // paths), else the music folder's file of that name.
    cPXString _MusicPath(const std::string& entry);
    bool _Playable(const std::string& entry);
    void _OrderList(sCategory& category, Uint32 mode);

    std::atomic<Uint32> mRefCount{0};
    bool mbEnabled = true;
    bool mbWelcomePlayed = false;
    std::vector<Uint32> mOrder{kMusic, kDJ, kCommercials, kJingles};
    Uint32 mOrderIndex = 0;
    bool mbPauseRunning = false;
    cPXTimer mPauseTimer;
    cIPXRadio* mpOwner = nullptr;
    cISndSound* mpPlayer = nullptr;
    std::string mCode = "????";
    cPXString mDisplayName;
    cPXString mFolder;
    sCategory mCategories[kCategoryCount];
    tPXRadioFilterList mFilterList;
    Uint32 mFilterMode = 0;
    Uint32 mOrderMode = 0;
};

template <typename T>
void cPXRadioStation::Shuffle(std::vector<T>& items)
{
    for (std::size_t i = 1; i < items.size(); ++i)
        std::swap(items[i], items[std::size_t(std::rand()) % (i + 1)]);
}

// A folder's entry of the given name found without regard to letter case: the name as the
// folder spells it, or the name as given when there is none.
cPXString PXRadioFindEntry(const cPXString& folder, const cPXString& name);
// The path as the file system takes it: '\' separators become '/'.
cPXString PXRadioFilePath(const std::string& path);
