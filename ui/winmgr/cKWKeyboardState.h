#pragma once

#include "ui/services/cKWKeyStateTable.h"

// The window manager's key state table, under the name its windows know it by.
class cKWKeyboardState final : public cKWKeyStateTable
{
};
