#pragma once

#include "framework/cKWCOMDirector.h"

constexpr Uint32 kVYRWindowClassDirectorID = 0xe8c5b006;
constexpr Uint32 kVYRGraphicsDriverDirectorID = 0x64b2a903;
constexpr Uint32 kVYRWinStaticTextClassID = 0xaa7cecfd;
// Known ids whose windows are not made.
constexpr Uint32 kVYRWinBuildingFamilyChooserClassID = 0x8918c708;
constexpr Uint32 kVYRWinBuildingChooserClassID = 0xe918c70c;

// The game's own window classes, so that layout scripts can name them; one static, built on the
// first call, living until the program ends.
cKWCOMDirector* GetWindowClassDirector();
// The three graphics drivers.
cKWCOMDirector* GetGraphicsDriverDirector();
