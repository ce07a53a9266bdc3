/*
 * Builds the text styles of the editor from font names, sizes and colour texts.
 * MakeEditorTextStyles passes each colour text through ColorFromHexText, so a style holds a
 * finished colour.
 */
#include "editor/editor_styles.h"

#include <cstdlib>

using iplug::igraphics::EAlign;
using iplug::igraphics::EVAlign;
using iplug::igraphics::IColor;
using iplug::igraphics::IText;

IColor ColorFromHexText(const std::string& text) {
    const std::string rest = text.substr(1); // throws std::out_of_range for an empty text
    const unsigned long v = std::strtoul(rest.c_str(), nullptr, 16);
    // Splits the number into its three bytes: "#07daf8" is 514808, which gives red 7, green 218
    // and blue 248. A text without hex digits after its first character reads as 0, black.
    return IColor(255, static_cast<int>(v / 65536), static_cast<int>((v / 256) % 256),
                  static_cast<int>(v % 256));
}

EditorTextStyles MakeEditorTextStyles() {
    // The vertical alignment is fixed here, so the styles differ only in font, size, colour and
    // horizontal alignment.
    auto style = [](const char* font, float size, const char* color, EAlign align) {
        return IText(size, ColorFromHexText(color), font, align, EVAlign::Middle);
    };
    EditorTextStyles s;
    s.presetName = style("Verdana Bold", 16, kColorPresetName, EAlign::Center);
    s.valueBox = style("Verdana Bold", 12, kColorValue, EAlign::Center);
    s.largeReadout = style("Verdana Bold", 30, kColorValue, EAlign::Far);
    s.smallReadout = style("Verdana Bold", 22, kColorValue, EAlign::Far);
    s.largeDialReadout = style("Repet Normal", 30, kColorDialValue, EAlign::Far);
    s.smallDialReadout = style("Repet Normal", 22, kColorDialValue, EAlign::Far);
    s.unit = style("Verdana Bold", 13, kColorUnit, EAlign::Far);
    s.dialUnit = style("Verdana Bold", 13, kColorDialUnit, EAlign::Far);
    s.channelLabel = style("Verdana Bold", 13, kColorChannel, EAlign::Center);
    s.channelPeak = style("Verdana Normal", 10, kColorChannel, EAlign::Far);
    return s;
}
