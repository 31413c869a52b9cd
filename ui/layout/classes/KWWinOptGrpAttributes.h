#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinBtn;
class cIKWWinOptGrp;
class cPXString;

// Where an option group keeps the key of its "captiontextresid", for the writer.
constexpr Uint32 kKWWinPropertyOptGrpCaptionKey = 0x4a4af4ac;

// The option group's script class: its words, its reader and its writer.
void RegisterKWWinOptGrp(cIKWMarkupSymbolTable& table);
void ReadKWWinOptGrpAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinOptGrpAttrs(cIKWWinOptGrp* group, cPXString& out);
// The writer's step for one option: its record entry, position and size. Always true.
bool WriteKWWinOptGrpOption(cIKWWin* parent, Uint32 optionId, cIKWWinBtn* button, cPXString& out);
