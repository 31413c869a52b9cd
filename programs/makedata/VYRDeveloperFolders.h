#pragma once

// A developer's start reads the folders of "Sys/Resources.ini" before the packed files, and the
// resource browser saves into them; the builder writes an editable copy of every packed exemplar
// of such a folder's group into the folder, so that what the browser offers is what it saves.

#include "util/PXTypes.h"

#include <string>
#include <vector>

struct sVYRDeveloperFolder
{
    Uint32 group = 0;
    // Below the data folder, with '/' and a closing '/'.
    std::string folder;
};

// The loose-file folders in the data folder that the text of "Resources.ini" gives segments for,
// in its order; entries of other segment kinds or outside the data folder are not among them.
std::vector<sVYRDeveloperFolder> VYRReadDeveloperFolders(const std::string& resources);

// The folders of the groups that the "ExemplarCategories" of the text of "Sys/Ingred.ini" give
// the resource browser, exemplars or cohorts.
std::vector<sVYRDeveloperFolder> VYRBrowserFolders(const std::vector<sVYRDeveloperFolder>& folders,
                                                   const std::string& ingredients);

// The file name a folder's loose exemplar of that instance is read from.
std::string VYRDeveloperFileName(Uint32 instance);
