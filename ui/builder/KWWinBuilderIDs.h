#pragma once

#include "util/PXTypes.h"

// The ids under which the window builder keeps what windows and controls share. The
// application registers the font styles and images, and may overwrite the colours.

constexpr Uint32 kKWWinBuilderServiceID = 0xc2c2eb0f;
constexpr Uint32 kKWWinBuilderIID = 0x22c2eb1f;
constexpr Sint32 kKWWinBuilderPriority = 0;
constexpr Uint32 kKWWinFactoryExtensionIID = 0xa2ed067f;

// Font styles.
constexpr Uint32 kKWFontStyleDefault = 0x68963c4c;
constexpr Uint32 kKWFontStyleButton = 0x68963c54;
constexpr Uint32 kKWFontStyleCheckButton = 0xc8963c5c;
// The generic window's title font.
constexpr Uint32 kKWFontStyleWindowTitle = 0xe2b14587;

// Images.
constexpr Uint32 kKWImageButton = 0xe8963ef1;
constexpr Uint32 kKWImageSliderHorizontal = 0x88963ec1;
constexpr Uint32 kKWImageSliderVertical = 0xa8963ec4;
constexpr Uint32 kKWImageScrollbar = 0xe8963ec7;
constexpr Uint32 kKWImageSpinner = 0x68963ed6;
constexpr Uint32 kKWImageRadioButton = 0xc8963ef6;
constexpr Uint32 kKWImageCheckBox = 0xa8963ef3;
// The generic window's background tile, and its title bar's buttons: rows of the close,
// go-back and minimise buttons, each a quarter of the image high.
constexpr Uint32 kKWImageWindowBackground = 0xe2b14588;
constexpr Uint32 kKWImageTitleBarButtons = 0xe2b14589;

// Colours; the builder registers all but kKWColorUIText itself.
constexpr Uint32 kKWColorBlack = 0x68963f7d;
constexpr Uint32 kKWColorMaroon = 0x28963fc5;
constexpr Uint32 kKWColorGreen = 0xa8963f82;
constexpr Uint32 kKWColorOlive = 0x48963f84;
constexpr Uint32 kKWColorNavy = 0x68963f8a;
constexpr Uint32 kKWColorPurple = 0xa8963f8c;
constexpr Uint32 kKWColorTeal = 0x68963f8f;
constexpr Uint32 kKWColorGray = 0x08963f91;
constexpr Uint32 kKWColorSilver = 0x28963f93;
constexpr Uint32 kKWColorRed = 0xe8963f95;
constexpr Uint32 kKWColorLime = 0x28963f98;
constexpr Uint32 kKWColorYellow = 0xe8963f9a;
constexpr Uint32 kKWColorBlue = 0xc8963fa2;
constexpr Uint32 kKWColorAqua = 0x08963fa5;
constexpr Uint32 kKWColorWhite = 0x28963fa8;
constexpr Uint32 kKWColorUIShadow = 0x88963fab;
constexpr Uint32 kKWColorUIEdgeDark = 0xa8963fad;
constexpr Uint32 kKWColorUIEdgeLight = 0x08963faf;
constexpr Uint32 kKWColorUIFace = 0xa8963fb2;
constexpr Uint32 kKWColorUIHighlight = 0x88963fb4;
constexpr Uint32 kKWColorUIText = 0x08963fb7;
constexpr Uint32 kKWColorUITextDisabled = 0x08963fb9;
constexpr Uint32 kKWColorUITextHilite = 0x28963fbc;
// The generic window's title bar and other bars, and their edges; the application registers
// them.
constexpr Uint32 kKWColorWindowBar = 0xbb5b2ec6;
constexpr Uint32 kKWColorWindowBarEdge = 0xbb5b2ec7;

// Standard window kinds of CreateStandardWindow.
constexpr Uint32 kKWWinKindButtonA = 0x88963e15;
constexpr Uint32 kKWWinKindButtonB = 0xc8963e1d;
constexpr Uint32 kKWWinKindToggleA = 0x68963e21;
constexpr Uint32 kKWWinKindToggleB = 0xe8963e24;
constexpr Uint32 kKWWinKindRadioButton = 0xa8963e4b;
constexpr Uint32 kKWWinKindCheckBox = 0x68963e48;
constexpr Uint32 kKWWinKindText = 0x48963e33;
constexpr Uint32 kKWWinKindHScrollbar = 0x28963e2c;
constexpr Uint32 kKWWinKindVScrollbar = 0x48963e30;
constexpr Uint32 kKWWinKindLineInput = 0x48963e28;
constexpr Uint32 kKWWinKindListBox = 0x28963e36;
constexpr Uint32 kKWWinKindGen = 0x88963e39;
constexpr Uint32 kKWWinKindOptGrp = 0xc8963e3c;
constexpr Uint32 kKWWinKindTextEdit = 0xe8963e41;
constexpr Uint32 kKWWinKindTextEditLine = 0x68963e45;
constexpr Uint32 kKWWinKindBMP = 0xe8963e4d;
