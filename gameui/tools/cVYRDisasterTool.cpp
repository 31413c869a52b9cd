/*
 * Keeps the disaster's id; aiming and firing come from the base class.
 */
#include "gameui/tools/cVYRDisasterTool.h"

cVYRDisasterTool::cVYRDisasterTool(Uint32 disasterId) : mDisasterId(disasterId) {}

cVYRDisasterTool::~cVYRDisasterTool() = default;
