#pragma once

#include "util/cPXString.h"

#include <vector>

// The files of a family import: the other product's scrambled export files and their INI text,
// and the resident folder's "MyPells.dat". Everything read here is outside input.

// The first byte of an export file is unscrambled against this byte.
constexpr Uint8 kVYRFamilyExportSeed = 0xa7;
constexpr Uint32 kVYRMyPellsMagic = 0x4a32e4aa;

// One identity the resident picker offers.
struct cVYRMyPellCandidate
{
    Uint32 portraitId = 0;
    cPXString pictureFile;
    cPXString displayName;
    Uint8 gender = 0;
    Uint8 zodiac = 0;
};

// One member of an exported family as the INI text gives it.
struct sVYRFamilyMember
{
    cPXString name;
    cPXString gender;
    // Lower-cased.
    cPXString zodiac;
    Uint32 guid = 0;
    // 1-based, as the face picture is numbered.
    Uint32 number = 0;
};

struct sVYRFamilyText
{
    // The face folder's name, without a trailing "/"; empty when the key is missing.
    cPXString webPages;
    bool hasWebPages = false;
    cPXString familyName;
    // The members whose four keys are all there, in member order.
    std::vector<sVYRFamilyMember> members;
};

// Each byte XOR the scrambled byte before it, the first against the seed.
void VYRUnscrambleFamilyBytes(std::vector<Uint8>& bytes);
// The file without its last four bytes, unscrambled into the destination.
bool VYRUnscrambleExportFile(const cPXString& source, const cPXString& destination);
// The family and its members out of the export's INI text.
sVYRFamilyText VYRReadFamilyText(const cPXString& text);

// A member's first name as a file name: only letters, digits, ' ', '-' and '_' stay, any other
// byte becomes '_', so that no name leads out of the resident folder.
cPXString VYRFamilyFileName(const cPXString& firstName);
// "%s_%x" of the file name and the guid, without extension.
cPXString VYRFamilyPictureName(const cPXString& firstName, Uint32 guid);

// One entry of "MyPells.dat" appended to the bytes; names longer than 255 bytes are cut there.
void VYRAppendMyPellsEntry(std::vector<Uint8>& bytes, const cPXString& name, Uint8 gender,
                           Uint8 zodiac, const cPXString& pictureName);
// The entries of a "MyPells.dat" image appended as candidates; none without the magic, and an
// entry cut short by the end is dropped.
void VYRReadMyPellsData(const Uint8* data, size_t size, std::vector<cVYRMyPellCandidate>& out);

// A picture of 32-bit pixels (0x00RRGGBB), row by row.
struct sVYRFacePicture
{
    Sint32 width = 0;
    Sint32 height = 0;
    std::vector<Uint32> pixels;
};

constexpr Sint32 kVYRPortraitWidth = 36;
constexpr Sint32 kVYRPortraitHeight = 41;
// Whether every pixel is within 10 per component of the top-left one.
bool VYRIsFlatFace(const sVYRFacePicture& face);
// The portrait cut from the face at (5, 2) with its corners keyed out; false for a flat face or
// one too small to hold the portrait.
bool VYRCutFacePortrait(const sVYRFacePicture& face, sVYRFacePicture& portrait);
