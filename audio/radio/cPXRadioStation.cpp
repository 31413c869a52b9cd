/*
 * Collects a station's tracks, puts them in order and decides what the radio plays next.
 * SetFolders and SetOwner come before Start, which reads the identity, scans the folders, orders
 * the lists and plays the welcome file. After that, repeated calls of Update wait for the radio to
 * fall idle, let a pause run out, pick a category from the shuffled rotation and pass through
 * PlayCategory to the owner's PlayFile. The station produces no sound itself, and its random
 * choices come from std::rand.
 */
#include "audio/radio/cPXRadioStation.h"

#include "audio/radio/cPXPlaylist.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cPXDirectoryIterator.h"

#include <algorithm>
#include <set>
#include <strings.h>

namespace
{
// The last two are playlists: Scan gathers them like tracks and ExpandPlaylists then replaces them
// by their entries.
constexpr const char* kRadioStationPatterns[] = {"*.mp3", "*.wav", "*.xa", "*.m3u", "*.pls"};
// However playlists name each other, a list reads no more of them than this.
constexpr std::size_t kRadioMaxPlaylistsPerList = 256;

bool RadioEndsWith(const std::string& text, const char* tail)
{
    const std::size_t length = std::char_traits<char>::length(tail);
    // The length test comes first so that the pointer cannot start before the text. For "A.M3U"
    // and ".m3u" the comparison starts at offset 5 - 4 = 1 and ignores case.
    return text.size() >= length &&
           strncasecmp(text.c_str() + text.size() - length, tail, length) == 0;
}

std::string RadioWithoutExtension(const std::string& name)
{
    // Cuts at the last dot, so "Late.Jazz.id" becomes "Late.Jazz".
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The first file of the folder matching the pattern, by name; empty when none.
std::string RadioFirstFile(const cPXString& folder, const char* pattern)
{
    cPXDirectoryIterator files(folder, cPXString(pattern));
    cPXString name;
    return files.FindNextFile(name) ? std::string(name.ToChar()) : std::string();
}

// Entries from playlists are full paths; a bare name is never looked up in the working folder.
bool RadioIsFullPath(const std::string& entry)
{
    return !entry.empty() && (entry[0] == '/' || entry[0] == '\\');
}
} // namespace

cPXString PXRadioFindEntry(const cPXString& folder, const cPXString& name)
{
    cPXDirectoryIterator entries(folder, name);
    cPXString found;
    Uint32 kind = 0;
    return entries.FindNextEntry(found, kind) ? found : name;
}

cPXString PXRadioFilePath(const std::string& path)
{
    return cPXString(PXToSystemPath(path));
}

cPXRadioStation::cPXRadioStation()
{
    Shuffle(mOrder);
    mPauseTimer.Start();
}

cIKWUnknown* cPXRadioStation::Create()
{
    return static_cast<cIPXRadioStation*>(new cPXRadioStation());
}

bool cPXRadioStation::QueryInterface(Uint32 iid, void** out)
{
    // Both accepted ids yield the same cIPXRadioStation pointer. On refusal out is left untouched.
    if (!out || (iid != 1 && iid != kPXRadioStationIID))
        return false;
    *out = static_cast<cIPXRadioStation*>(this);
    AddRef();
    return true;
}

Uint32 cPXRadioStation::AddRef()
{
    return ++mRefCount;
}

Uint32 cPXRadioStation::Release()
{
    // The count starts at 0, so an object fresh from Create holds no reference yet; releasing it
    // at 0 or 1 deletes it, and testing before the decrement keeps 0 from wrapping.
    if (mRefCount <= 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Owner and player are borrowed without a reference. Passing null detaches the station, after
// which Update and PlayCategory return false.
bool cPXRadioStation::SetOwner(cIPXRadio* owner)
{
    mpOwner = owner;
    mpPlayer = owner ? owner->GetSoundPlayer() : nullptr;
    return true;
}

void cPXRadioStation::SetFolders(const cPXString& station,
                                 const cPXString (&categories)[kCategoryCount])
{
    mFolder = station;
    for (Uint32 category = 0; category < kCategoryCount; ++category)
        mCategories[category].folder = categories[category];
}

bool cPXRadioStation::Start()
{
    // The order matters: OrderLists needs the scanned tracks. The result is true even when the
    // folders are empty, and a welcome that found no file is tried again at the next Start.
    ReadIdentity();
    Scan();
    OrderLists(mOrderMode);
    if (!mbWelcomePlayed)
        PlayWelcome();
    return true;
}

void cPXRadioStation::GetCode(char (&out)[4])
{
    // A code shorter than four characters is padded, so that every byte compared is defined.
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = i < mCode.size() ? mCode[i] : '\0';
}

bool cPXRadioStation::GetDisplayName(cIKWString& out)
{
    if (mDisplayName.Strlen() == 0)
        out.FromChar(mCode.c_str());
    else
        out.Assign(mDisplayName);
    return true;
}

// Takes a copy, so later changes to the caller's list have no effect until it is set again. Null
// empties the filter.
void cPXRadioStation::SetFilterList(const tPXRadioFilterList* list)
{
    if (list)
        mFilterList = *list;
    else
        mFilterList.clear();
}

bool cPXRadioStation::ReadIdentity()
{
    const std::string code = RadioFirstFile(mFolder, "*.id");
    if (!code.empty())
        mCode = RadioWithoutExtension(code);
    const std::string name = RadioFirstFile(mFolder, "*.txt");
    if (!name.empty())
        mDisplayName = cPXString(RadioWithoutExtension(name));
    return !mCode.empty();
}

bool cPXRadioStation::Scan()
{
    // Cleared first so that a second scan does not list tracks twice.
    for (sCategory& category : mCategories)
        category.tracks.clear();
    for (const char* pattern : kRadioStationPatterns)
        for (sCategory& category : mCategories)
        {
            cPXDirectoryIterator files(category.folder, cPXString(pattern));
            std::vector<cPXString> names;
            files.ListFiles(names);
            for (const cPXString& name : names)
                category.tracks.emplace_back(name.ToChar());
        }
    for (sCategory& category : mCategories)
        ExpandPlaylists(category.folder, category.tracks);
    return true;
}

void cPXRadioStation::ExpandPlaylists(const cPXString& folder, std::vector<std::string>& list)
{
    std::set<std::string> read;
    // The index stays put after an erase, because the next entry has moved into its place. From
    // a.mp3, b.m3u, c.wav, where b.m3u names d.mp3, the list becomes a.mp3, c.wav, d.mp3. Appended
    // playlists are reached later by the same loop.
    for (std::size_t at = 0; at < list.size();)
    {
        const std::string entry = list[at];
        if (!RadioEndsWith(entry, ".m3u") && !RadioEndsWith(entry, ".pls"))
        {
            ++at;
            continue;
        }
        list.erase(list.begin() + std::ptrdiff_t(at));
        cPXString path = PXRadioFilePath(entry);
        if (!RadioIsFullPath(entry) || !PXFileExists(path))
            path = PXRadioFilePath(std::string(folder.ToChar()) + entry);
        // The path is recorded before the file is read, so a playlist naming itself is recognised
        // on its second visit. The entry is already erased, so skipping here drops it.
        if (read.size() >= kRadioMaxPlaylistsPerList || !read.insert(path.ToChar()).second)
            continue;
        cPXPlaylist playlist;
        if (!playlist.Read(path))
            continue;
        for (const cPXPlaylistEntry& item : playlist.GetEntries())
            list.emplace_back(item.file.ToChar());
    }
}

// Mode 1 puts the newest files first; other modes shuffle.
void cPXRadioStation::_OrderList(sCategory& category, Uint32 mode)
{
    std::vector<std::string>& tracks = category.tracks;
    if (mode != 1)
    {
        Shuffle(tracks);
        return;
    }
    // Times are fetched once per track and not in the comparison. Times 100, 300, 200 come out as
    // 300, 200, 100, and equal times keep their former order.
    std::vector<std::pair<Uint32, std::string>> timed;
    for (const std::string& track : tracks)
        timed.emplace_back(
            PXGetFileTime(PXRadioFilePath(std::string(category.folder.ToChar()) + track),
                          kPXFileTimeLastWrite),
            track);
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < tracks.size(); ++i)
        tracks[i] = timed[i].second;
}

void cPXRadioStation::OrderLists(Uint32 mode)
{
    for (sCategory& category : mCategories)
    {
        if (category.tracks.empty())
            continue;
        // A copy, since reordering moves the strings about.
        const std::string last = category.tracks.back();
        _OrderList(category, mode);
        // The track that ended the old order does not start the new one.
        if (category.tracks.front() == last)
            std::swap(category.tracks.front(), category.tracks.back());
        category.cursor = 0;
    }
}

// Keeps a category other than music from ending one round and opening the next. If jingles were
// last and the shuffle puts them first, they trade places with the new last one. Music may follow
// music.
void cPXRadioStation::ReshuffleCategories()
{
    const Uint32 last = mOrder.back();
    Shuffle(mOrder);
    if (last != kMusic && mOrder.front() == last)
        std::swap(mOrder.front(), mOrder.back());
}

// Music needs just a track; the other categories also need an owner whose flag allows them.
bool cPXRadioStation::HasTracks(Uint32 category)
{
    switch (category)
    {
        case kMusic:
            return !mCategories[kMusic].tracks.empty();
        case kDJ:
            return mpOwner && mpOwner->GetEnableFlag(0) && !mCategories[kDJ].tracks.empty();
        case kCommercials:
            return mpOwner && mpOwner->GetEnableFlag(1) &&
                   !mCategories[kCommercials].tracks.empty();
        case kJingles:
            // The radio keeps no flag 2, so jingles are scanned but not chosen.
            return mpOwner && mpOwner->GetEnableFlag(2) && !mCategories[kJingles].tracks.empty();
        default:
            return false;
    }
}

void cPXRadioStation::StepCursor(Uint32 category)
{
    sCategory& at = mCategories[category];
    if (!at.tracks.empty())
        at.cursor = (at.cursor + 1) % at.tracks.size();
}

// The first idle call starts the pause and later calls wait it out. A choice that comes to nothing
// leaves the elapsed pause standing, so the next call chooses again at once instead of waiting
// another four seconds.
bool cPXRadioStation::Update()
{
    if (!mbEnabled || !mpOwner || mpOwner->GetVolume() == 0 || mpOwner->IsPlaying())
        return false;
    if (!mbPauseRunning)
    {
        mPauseTimer.Start();
        mbPauseRunning = true;
        return false;
    }
    if (mPauseTimer.GetElapsedTime() < kPauseMs)
        return false;
    Uint32 category = mOrder[mOrderIndex];
    // Music in the current slot repeats with a 75 percent chance (values 0 to 74) before the
    // rotation moves on.
    bool play = category == kMusic && HasTracks(kMusic) && std::rand() % 100 < 75;
    if (!play)
    {
        if (++mOrderIndex >= mOrder.size())
        {
            ReshuffleCategories();
            mOrderIndex = 0;
        }
        // After moving on, music plays if it has tracks, DJ talk half the time and the rest one
        // time in ten.
        category = mOrder[mOrderIndex];
        switch (category)
        {
            case kMusic:
                play = HasTracks(kMusic);
                break;
            case kDJ:
                play = std::rand() % 100 < 50 && HasTracks(kDJ);
                break;
            default:
                play = std::rand() % 100 < 10 && HasTracks(category);
                break;
        }
    }
    if (!play)
        return false;
    // Cleared so that the next idle call, after this track, starts a fresh pause.
    mbPauseRunning = false;
    return PlayCategory(category);
}

cPXString cPXRadioStation::_MusicPath(const std::string& entry)
{
    const cPXString path = PXRadioFilePath(entry);
    if (RadioIsFullPath(entry) && PXFileExists(path))
        return path;
    return PXRadioFilePath(std::string(mCategories[kMusic].folder.ToChar()) + entry);
}

bool cPXRadioStation::_Playable(const std::string& entry)
{
    return PXFileExists(_MusicPath(entry));
}

bool cPXRadioStation::PlayCategory(Uint32 category)
{
    if (category >= kCategoryCount || !mpOwner)
        return false;
    sCategory& at = mCategories[category];
    // Mode 1 excludes the listed names, so with an empty list it excludes nothing and the plain
    // path below serves. Other non-zero modes go to PlayFiltered even with an empty list.
    if (category == kMusic && mFilterMode != 0 && !(mFilterMode == 1 && mFilterList.empty()))
        return PlayFiltered();
    if (at.tracks.empty())
        return false;
    // The cursor names the entry last played, so it moves before the read: with three tracks and
    // the cursor at 2, the next is (2 + 1) % 3 = 0.
    StepCursor(category);
    const std::string& entry = at.tracks[at.cursor];
    const cPXString path = category == kMusic
                               ? _MusicPath(entry)
                               : PXRadioFilePath(std::string(at.folder.ToChar()) + entry);
    mpOwner->PlayFile(path);
    return true;
}

// Mode 1 plays what is not listed, other modes what is listed; names must match exactly, case
// included. With four tracks and the cursor at 2 the search visits 3, 0, 1, 2. True does not mean
// that a file was started.
bool cPXRadioStation::PlayFiltered()
{
    sCategory& music = mCategories[kMusic];
    const std::size_t count = music.tracks.size();
    if (count == 0)
        return true;
    // The round ends with the cursor's own entry: a station whose one allowed track was the
    // last one played plays it again rather than falling silent.
    for (std::size_t step = 1; step <= count; ++step)
    {
        const std::size_t at = (music.cursor + step) % count;
        const std::string& entry = music.tracks[at];
        const bool listed =
            std::find(mFilterList.begin(), mFilterList.end(), entry) != mFilterList.end();
        if ((mFilterMode == 1 ? !listed : listed) && _Playable(entry))
        {
            music.cursor = at;
            if (mpOwner)
                mpOwner->PlayFile(_MusicPath(entry));
            return true;
        }
    }
    // No track was both allowed and present: the lists are reordered and their cursors go back to
    // 0, but nothing plays this time.
    OrderLists(mOrderMode);
    return true;
}

void cPXRadioStation::PlayWelcome()
{
    const cPXString name = PXRadioFindEntry(mFolder, cPXString("Welcome.wav"));
    const cPXString path = PXRadioFilePath(std::string(mFolder.ToChar()) + name.ToChar());
    if (!mpOwner || !PXFileExists(path))
        return;
    // The flag is set just after the file goes to the radio, so a missing owner or file does not
    // use up the welcome. Clearing the pause makes the first choice wait until the welcome has
    // ended.
    mpOwner->PlayFile(path);
    mbPauseRunning = false;
    mbWelcomePlayed = true;
}
