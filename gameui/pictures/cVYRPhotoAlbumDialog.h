#pragma once

#include "ui/window/cKWWinGenHandlerBase.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <list>
#include <vector>

class cIKWBitmap;
class cIKWWin;
class cIKWWinCombo;
class cIKWWinGen;
class cIKWWinText;
class cIKWWinTextEdit;
class cVYRWinAlbumPicture;

// The album window and its parts, as the layout names them.
constexpr Uint32 kVYRPhotoAlbumWindowID = 0xa8cd3ee;
constexpr Uint32 kVYRPhotoAlbumPanelID = 0xa8cd3ef;
constexpr Uint32 kVYRPhotoAlbumViewerID = 0xa8cd3ff;
constexpr Uint32 kVYRPhotoAlbumLargeAreaID = 0xa8cd400;
constexpr Uint32 kVYRPhotoAlbumSmallAreaID = 0xa8cd401;
constexpr Uint32 kVYRPhotoAlbumPictureID = 0xa8cd402;
constexpr Uint32 kVYRPhotoAlbumComboID = 0x8a8cc775;
constexpr Uint32 kVYRPhotoAlbumDescriptionID = 0xaa8cc64e;
constexpr Uint32 kVYRPhotoAlbumCounterID = 0x4a8cd34e;
constexpr Uint32 kVYRPhotoAlbumCaptionID = 0x8a8cc773;
constexpr Uint32 kVYRPhotoAlbumEnlargeID = 0x4a8cd356;
constexpr Uint32 kVYRPhotoAlbumBackID = 0x4a8cd355;
constexpr Uint32 kVYRPhotoAlbumBackOtherID = 0x6a8cd222;
constexpr Uint32 kVYRPhotoAlbumPreviousID = 0x6a8cd21f;
constexpr Uint32 kVYRPhotoAlbumNextID = 0xaa8cd25d;
constexpr Uint32 kVYRPhotoAlbumDeleteID = 0xaa8cd139;
constexpr Uint32 kVYRPhotoAlbumCloseID = 0xaa8cd14a;
constexpr Uint32 kVYRPhotoAlbumResult = 0x42b7c353;
constexpr Uint32 kVYRPhotoAlbumLayoutGroup = 0x96a006b0;
constexpr Uint32 kVYRPhotoAlbumLayoutInstance = 0x4a8cc5ea;
constexpr Uint32 kVYRPhotoAlbumTextGroup = 0x6a231eaa;
// The album number of the region's album, used when no city is loaded.
constexpr Uint32 kVYRRegionAlbumNumber = 0x10000000;

// The photo album: the folders of pictures under the application's albums folder, one per city,
// with an info record and a caption beside each picture, and the full-screen dialog in which
// the player browses them. The dialog is the album window's handler; it lives from Open until
// the window shuts down.
class cVYRPhotoAlbumDialog final : public cKWWinGenHandlerBase
{
public:
    // Null without create or a parent, or when the parent holds an album window already. The
    // dialog comes with one reference for the caller.
    static cVYRPhotoAlbumDialog* Open(bool create, bool visible, cIKWWin* parent,
                                      const char* pictureName);
    // Runs the album window modally with the simulation suspended and answers its result.
    Sint32 RunModal();
    bool CloseAlbumWindow(cIKWWin* window, Uint32 code);

    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;

    // Storage: folders, names and companion files.
    bool _MakeAlbumPath(const cPXString& name, Uint32 number, cPXString& path) const;
    bool _CreateAlbum(const cPXString& name, Uint32 number);
    bool _IsAlbumFolder(const cPXString& folderName, bool needPictures) const;
    static bool _StripAlbumNumber(const cPXString& folderName, cPXString& displayName);
    bool IsPictureName(const cPXString& fileName) const;
    static void _InfoPathOf(const cPXString& picturePath, cPXString& out);
    static void _CaptionPathOf(const cPXString& picturePath, cPXString& out);
    static bool _BuildInfoRecord(cPXString& out);
    static bool _WriteInfoRecord(const cPXString& picturePath, const cPXString& text);
    static bool _ReadInfoDescription(const cPXString& picturePath, cPXString& description);
    // The description of a record's bytes as read from its file; also for records of any bytes.
    static void DescribeInfoRecord(const std::string& stored, const cPXString& fileName,
                                   cPXString& description);
    // Appends the localized format filled with the value: a format that does not hold exactly
    // one %s (and %% for a percent sign) is shown as it stands, the value after it.
    static void FillDescriptionFormat(const cPXString& format, const cPXString& value,
                                      cPXString& out);
    static bool _ReadCaption(const cPXString& picturePath, cPXString& caption);
    static bool _WriteCaption(const cPXString& picturePath, const cPXString& caption);
    static bool _MakePictureName(const cPXString& folderPath, cPXString& fileName);
    bool _NewPicturePath(cPXString& path) const;
    bool _AddPicture(const cPXString& sourcePath, bool moveSource, const cPXString& infoText,
                     const cPXString& captionText, const cPXString& name, Uint32 number);
    void _DeleteAlbum(Uint32 index);

    // Albums and pictures on show.
    bool _SelectCurrentCityAlbum(bool create);
    bool _SelectAlbumFor(const cPXString& name, Uint32 number, bool create);
    bool _AddPictureForCurrentCity(const cPXString& path);
    Uint32 _RescanAlbums(bool& changed, bool needPictures);
    void _RescanPictures(bool* changed);
    bool _ShowPictureByName(const cPXString& name, bool rescan);
    bool _NextPicture();
    bool _PreviousPicture();
    bool _StepPicture(bool forward);
    void _SelectAlbum(Uint32 index);
    bool _DeletePicture();
    void _SaveCaptionIfChanged();
    void _ClearDisplay(bool showPlaceholder);
    void _SetCounterText(Uint32 index, Uint32 count);
    bool _OnButton(cIKWWin* window, Uint32 id);

    cIKWWin* GetWindow() const { return mpWindow.get(); }
    cVYRWinAlbumPicture* GetPictureView() const { return mpPicture.get(); }
    const cPXString& GetAlbumsRoot() const { return mAlbumsRoot; }
    const std::vector<cPXString>& GetAlbums() const { return mAlbums; }
    const cPXString& GetCurrentAlbum() const { return mCurrentAlbum; }
    const std::list<cPXString>& GetPictures() const { return mPictures; }
    const cPXString& GetCurrentPicture() const { return mCurrentPicture; }
    bool IsInitialised() const { return mbInitialised; }

    // The city's name as the first part of its album's folder: at most 48 bytes, cut on a
    // character boundary, and without the characters a file name may not hold, so that a city's
    // name never leads outside the albums folder.
    static void AlbumFolderName(const cPXString& name, cPXString& out);
    // The city name and number of the album of the loaded city, or of the region without one.
    static void CurrentAlbumOwner(cPXString& name, Uint32& number);

private:
    cVYRPhotoAlbumDialog();
    ~cVYRPhotoAlbumDialog() override;

    bool _CreateWindow(cIKWWin* parent);
    void _OnInit();
    void _OnShutdown();
    bool _OnKey(Uint32 key, Uint32 modifiers);
    void _OnViewSwitched();
    void _MovePicture(bool large);
    bool _ShowPicture(const cPXString& name);
    void _UpdateCounter();
    Sint32 _FindAlbumIndex(const cPXString& folderName) const;
    cPXString _AlbumFolderPath() const;
    void _DeleteAlbumAtSelection();
    void _EnableNavigation(bool on);
    void _Enable(Uint32 id, bool on);

    bool mbInitialised = false;
    cKWRefPtr<cIKWWin> mpWindow;
    cKWRefPtr<cIKWBitmap> mpPlaceholder;
    cKWRefPtr<cVYRWinAlbumPicture> mpPicture;
    cKWRefPtr<cIKWWinCombo> mpCombo;
    cKWRefPtr<cIKWWinTextEdit> mpDescription;
    cKWRefPtr<cIKWWinText> mpCounter;
    cKWRefPtr<cIKWWinTextEdit> mpCaption;
    bool mbNavigationEnabled = false;
    bool mbDeleteEmptyAlbum = true;
    cPXString mAlbumsRoot;
    std::vector<cPXString> mAlbums;
    cPXString mCurrentAlbum;
    std::list<cPXString> mPictures;
    cPXString mCurrentPicture;
    cPXString mLoadedPath;
    cPXString mStoredCaption;
    std::vector<cPXString> mExtensions;
    cKWRefPtr<cIKWWinGen> mpGen;
};
