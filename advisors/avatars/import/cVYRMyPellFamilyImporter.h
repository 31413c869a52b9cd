#pragma once

#include "advisors/avatars/import/VYRFamilyFiles.h"
#include "util/cKWRefCount.h"

#include <vector>

// The resident picker's source of candidate identities: the resident templates and the family
// members imported from the other product's exported families into the resident folder.
class cVYRMyPellFamilyImporter : public cKWRefCount
{
public:
    static constexpr Uint32 kMaxPlayerFolders = 99;

    bool QueryInterface(Uint32 iid, void** out) override;

    // Loads the list on first use; later calls hand out the same list.
    void GetCandidates(std::vector<cVYRMyPellCandidate>& out);
    // Rewrites "MyPells.dat" from every exported family found; true when a member came in.
    bool ImportPellsteadFamilies(Uint32& imported);
    bool FindPellsteadFolder();

    const cPXString& GetPellsteadFolder() const { return mPellsteadFolder; }
    bool IsLoaded() const { return mbLoaded != 0; }

    // The member's portrait out of its face picture; false when it cannot be made.
    static bool MakeFaceThumbnail(const cPXString& source, const cPXString& destination);
    // The sign whose localized name equals the lower-cased text; 0 when none does.
    static Uint8 ZodiacIndexFromText(const cPXString& text);

private:
    void _Load();
    void _LoadTemplates();
    void _LoadImported();
    // Imports the families of one player-data folder into the entries.
    void _ImportFolder(const cPXString& folder, const cPXString& residents,
                       std::vector<Uint8>& entries, Uint32& imported);

    Uint8 mbLoaded = 0;
    std::vector<cVYRMyPellCandidate> mCandidates;
    cPXString mPellsteadFolder;
};
