#pragma once

// The editor's look: its bitmaps with their frame layouts, its fonts, its colours and the
// text styles the layout gives its text controls.

#include <string>

#include "framework/graphics/igraphics_structs.h"

struct EditorBitmapSpec {
    const char* fileName; // asked for in lower case; stored upper case with "@2X"
    int frames;           // stacked vertically
    int frameWidth;       // design units at 100 %
    int frameHeight;
};

inline constexpr EditorBitmapSpec kEditorBitmaps[] = {
    {"background0.png", 1, 616, 352},
    {"background3.png", 1, 616, 352},
    {"background1.png", 1, 616, 352},
    {"background2.png", 1, 616, 352},
    {"meterlabelpk.png", 1, 22, 222},
    {"meterlabeltp.png", 1, 22, 222},
    {"button_resize.png", 2, 16, 16},
    {"pluginmenu.png", 2, 24, 24},
    {"button_previous.png", 2, 24, 24},
    {"button_next.png", 2, 24, 24},
    {"iconupdateavailable.png", 2, 12, 24},
    {"pluginmode.png", 3, 32, 18},
    {"offon.png", 2, 32, 18},
    {"reset.png", 2, 64, 18},
    {"rmschmode.png", 5, 48, 18},
    {"ebuchmode.png", 5, 48, 18},
    {"dialchmode.png", 5, 48, 18},
    {"rmsmode.png", 3, 48, 18},
    {"rmsfilter.png", 7, 64, 18},
    {"value.png", 1, 80, 18},
    {"match.png", 2, 12, 12},
    {"clip.png", 2, 16, 5},
    {"clip1.png", 2, 16, 5},
    {"meter0.png", 1, 16, 216},
    {"meter1.png", 1, 16, 216},
};

struct EditorFontSpec {
    const char* fontName;
    const char* fileName;
};

// Loaded in this order; the first is also the default control font.
inline constexpr EditorFontSpec kEditorFonts[] = {
    {"Roboto-Regular", "Roboto-Regular.ttf"},
    {"Verdana Normal", "verdana.ttf"},
    {"Verdana Bold", "verdanab.ttf"},
    {"Repet Normal", "Repetition-Scrolling.ttf"},
};

inline constexpr const char* kColorPresetName = "#b4b7bc";
inline constexpr const char* kColorValue = "#ffffe4";     // value boxes, RMS and EBU read-outs
inline constexpr const char* kColorDialValue = "#07daf8"; // DIAL read-outs
inline constexpr const char* kColorUnit = "#696759";      // RMS and EBU unit labels
inline constexpr const char* kColorDialUnit = "#dbd499";  // DIAL unit labels
inline constexpr const char* kColorChannel = "#89857b";   // channel labels and peak texts

// "#rrggbb" to an opaque colour: the text after its first character read as a hexadecimal
// number (reading stops at the first non-hex character). The text must not be empty.
iplug::igraphics::IColor ColorFromHexText(const std::string& text);

struct EditorTextStyles {
    iplug::igraphics::IText presetName;
    iplug::igraphics::IText valueBox;
    iplug::igraphics::IText largeReadout;
    iplug::igraphics::IText smallReadout;
    iplug::igraphics::IText largeDialReadout;
    iplug::igraphics::IText smallDialReadout;
    iplug::igraphics::IText unit;
    iplug::igraphics::IText dialUnit;
    iplug::igraphics::IText channelLabel;
    iplug::igraphics::IText channelPeak;
};

EditorTextStyles MakeEditorTextStyles();
