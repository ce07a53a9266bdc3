// Draws the editor's bitmaps at double resolution and writes them as PNG files.
// Usage: draw_bitmaps <output folder> <font folder>
// Every image is drawn in 1x design units on a surface scaled by 2, so lines and text land on
// the 2x pixel grid; each file is named by the upper-case name with "@2X" before the extension.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engines/channel_layout.h"

namespace {

// Pixels per design unit. It sets both the PNG size and the drawing scale, so a two-frame image of
// 16 x 16 units becomes 32 x 64 pixels.
constexpr double kScale = 2.0;

struct Rgb {
    double r, g, b;
};

// Splits a 0xRRGGBB number into the 0 to 1 components cairo takes. 0xe8413b gives 232/255, 65/255
// and 59/255, about 0.91, 0.25 and 0.23.
constexpr Rgb Hex(unsigned v) {
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

// Palette: the editor's text colours plus a few dark panel tones.
constexpr Rgb kPanel = Hex(0x1b1c1f);
constexpr Rgb kPanelLight = Hex(0x26282c);
constexpr Rgb kRecess = Hex(0x111214);
constexpr Rgb kEdge = Hex(0x3a3c41);
constexpr Rgb kPresetGrey = Hex(0xb4b7bc);
constexpr Rgb kCream = Hex(0xffffe4);
constexpr Rgb kCyan = Hex(0x07daf8);
constexpr Rgb kUnitOlive = Hex(0x696759);
constexpr Rgb kSand = Hex(0xdbd499);
constexpr Rgb kLabelGrey = Hex(0x89857b);
constexpr Rgb kRed = Hex(0xe8413b);

// The two faces that Text chooses between. main fills them before the first image is drawn.
struct Fonts {
    FT_Library library = nullptr;
    cairo_font_face_t* regular = nullptr;
    cairo_font_face_t* bold = nullptr;
};

Fonts gFonts;

// Needs gFonts.library to be initialised. Returns null after printing a message when the file
// cannot be opened.
cairo_font_face_t* LoadFace(const std::string& path) {
    FT_Face face = nullptr;
    if (FT_New_Face(gFonts.library, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "draw_bitmaps: cannot load font %s\n", path.c_str());
        return nullptr;
    }
    // The FreeType face is left open on purpose of use: the cairo face refers to it for as long as
    // text is drawn.
    return cairo_ft_font_face_create_for_ft_face(face, 0);
}

void SetColor(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Only builds the path; the caller fills or strokes it. The four quarter arcs run clockwise from
// the top right corner, since y points down, and cairo joins them with the straight sides.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Starts without a current point, otherwise cairo would draw a line from the previous one to
    // the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

enum class Align { kLeft, kCenter, kRight };

// Draws one line of text inside the box x, y, w, h, without clipping or wrapping. A text wider
// than its box sticks out, on both sides when centred.
void Text(cairo_t* cr, const std::string& s, double x, double y, double w, double h, double size,
          Rgb c, bool bold = true, Align align = Align::kCenter) {
    cairo_set_font_face(cr, bold ? gFonts.bold : gFonts.regular);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t te;
    // The horizontal position uses the advance width, which includes the spacing around the
    // glyphs, and not the inked width.
    cairo_text_extents(cr, s.c_str(), &te);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    double tx = x;
    if (align == Align::kCenter)
        tx = x + (w - te.x_advance) / 2.0;
    else if (align == Align::kRight)
        tx = x + w - te.x_advance;
    // Centres the font's ascent and descent in the box rather than the inked height of this
    // string, so different labels share a baseline. With h 18, ascent 9 and descent 2 the baseline
    // is at 12.5 and the line spans 3.5 to 14.5.
    const double ty = y + (h + fe.ascent - fe.descent) / 2.0;
    SetColor(cr, c);
    cairo_move_to(cr, tx, ty);
    cairo_show_text(cr, s.c_str());
}

using Painter = std::function<void(cairo_t*, int frame, double w, double h)>;

// Draws `frames` stacked frames of w x h design units and writes the PNG.
bool Write(const std::string& folder, const std::string& fileName, int frames, int w, int h,
           const Painter& paint) {
    const int pw = static_cast<int>(w * kScale);
    // Frames are stacked from top to bottom, so frame f starts at f * h units.
    const int ph = static_cast<int>(h * frames * kScale);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kScale, kScale);
    for (int f = 0; f < frames; ++f) {
        // Each frame gets its own clip and origin: the painter draws from 0,0 and cannot spill
        // into a neighbouring frame. The restore also undoes the colour, font and line width it
        // has set.
        cairo_save(cr);
        cairo_rectangle(cr, 0, f * h, w, h);
        cairo_clip(cr);
        cairo_translate(cr, 0, f * h);
        paint(cr, f, w, h);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    std::string upper;
    const size_t dot = fileName.rfind('.');
    for (size_t i = 0; i < fileName.size(); ++i) {
        if (i == dot)
            upper += "@2X";
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(fileName[i])));
    }
    const std::string path = folder + "/" + upper;
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok)
        std::fprintf(stderr, "draw_bitmaps: cannot write %s\n", path.c_str());
    return ok;
}

// Meter bars map -60 .. +12 dB onto 216 units; the scale labels share that mapping.
constexpr double kBarHeight = 216.0;
// Gives the distance from the top of the bar, 3 units per dB: +12 dB is 0, 0 dB is 36, -9 dB is 63
// and -60 dB is 216.
double BarY(double db) { return (12.0 - db) / 72.0 * kBarHeight; }

// A caption over a control or a read-out: its right or centre edge, width and text.
struct Caption {
    // For control captions x is the left edge of the box in which the text is centred, so {13, 32}
    // covers 13 to 45. For read-outs x is the right edge, so {131, 110} covers 21 to 131.
    double x, w;
    const char* text;
};

// The captions of one measurement type: over the controls of its settings row (centred), and
// over its read-outs (right-aligned with the read-out's unit, row by row).
struct TypeCaptions {
    std::vector<Caption> controls;
    std::vector<Caption> upperReadouts;
    std::vector<Caption> lowerReadouts;
};

// Paints the fixed part of one editor page, from back to front: gradient, top bar, captions,
// read-out panels, meter bay and grid. Later shapes cover earlier ones, so the order matters. The
// coordinates are design units on the 616 x 352 page that main asks for.
void Background(cairo_t* cr, double w, double h, const std::string& title, Rgb accent, Rgb readout,
                const TypeCaptions& captions) {
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(grad, 0, kPanelLight.r, kPanelLight.g, kPanelLight.b);
    cairo_pattern_add_color_stop_rgb(grad, 1, kPanel.r, kPanel.g, kPanel.b);
    cairo_set_source(cr, grad);
    cairo_paint(cr);
    cairo_pattern_destroy(grad);

    // Top bar with the preset area and the product name.
    SetColor(cr, kRecess);
    cairo_rectangle(cr, 0, 0, w, 38);
    cairo_fill(cr);
    SetColor(cr, accent);
    cairo_rectangle(cr, 0, 38, w, 1);
    cairo_fill(cr);
    SetColor(cr, kPanel);
    RoundedRect(cr, 235, 7, 240, 24, 4);
    cairo_fill(cr);
    Text(cr, "NIVOLUX", 40, 7, 120, 24, 15, kPresetGrey, true, Align::kLeft);
    Text(cr, title, 130, 7, 100, 24, 11, accent, true, Align::kLeft);

    // Captions above the control row and above the read-outs (the panels start at y = 136
    // and 244; the values sit 6 units lower).
    for (const Caption& c : captions.controls)
        Text(cr, c.text, c.x, 52, c.w, 14, 8, kLabelGrey);
    for (const Caption& c : captions.upperReadouts)
        Text(cr, c.text, c.x - c.w, 121, c.w, 14, 8, kLabelGrey, true, Align::kRight);
    for (const Caption& c : captions.lowerReadouts)
        Text(cr, c.text, c.x - c.w, 229, c.w, 14, 8, kLabelGrey, true, Align::kRight);

    // Read-out panels (two rows) and the meter bay.
    for (double y : {136.0, 244.0}) {
        SetColor(cr, kRecess);
        RoundedRect(cr, 12, y, 376, 76, 6);
        cairo_fill(cr);
        SetColor(cr, kEdge);
        cairo_set_line_width(cr, 1);
        // Inset by half a unit, so the 1-unit line covers 12 to 13 and stays inside the panel with
        // crisp edges.
        RoundedRect(cr, 12.5, y + 0.5, 375, 75, 6);
        cairo_stroke(cr);
    }
    // A faint line in the read-out colour along the top edge of the upper panel.
    SetColor(cr, readout, 0.08);
    cairo_rectangle(cr, 12, 136, 376, 1);
    cairo_fill(cr);
    SetColor(cr, kRecess);
    RoundedRect(cr, 398, 88, 214, 262, 6);
    cairo_fill(cr);
    // Six dark wells, 32 units apart, at x = 408 to 568. They have the 16 x 216 size of the meter
    // bar images.
    for (int k = 0; k < 6; ++k) {
        SetColor(cr, Hex(0x08090a));
        cairo_rectangle(cr, 408 + 32 * k, 112, 16, kBarHeight);
        cairo_fill(cr);
    }
    // Grid lines every 6 dB across the bay.
    for (int db = 12; db >= -54; db -= 6) {
        SetColor(cr, kEdge, db == 0 ? 0.9 : 0.45);
        // Drawn after the wells so that the lines cross them. The offset 112 is the top of the
        // wells, which puts the 0 dB line, the stronger one, at y = 148.
        cairo_rectangle(cr, 404, 112 + BarY(db), 188, 0.5);
        cairo_fill(cr);
    }
}

// Draws the scale beside a meter: a heading, then a tick and a number every 6 dB. It uses BarY
// like the grid, so the numbers keep the same spacing of 18 units.
void MeterLabel(cairo_t* cr, double w, const char* heading) {
    Text(cr, heading, 0, 2, w, 12, 8, kLabelGrey);
    for (int db = 12; db >= -54; db -= 6) {
        // The scale starts 19 units down, below the heading. The last tick, -54 dB, lies at 217,
        // and its 10-unit text box ends at 222, the height of the image.
        const double y = 19 + BarY(db);
        SetColor(cr, kLabelGrey);
        cairo_rectangle(cr, 0, y - 0.5, 3, 1);
        cairo_fill(cr);
        char s[8];
        // Only positive values need an explicit sign; negative ones bring their own and 0 has
        // none. The longest text, such as "+12", fits the buffer easily.
        std::snprintf(s, sizeof s, db > 0 ? "+%d" : "%d", db);
        Text(cr, s, 3, y - 5, w - 3, 10, 7.5, db == 0 ? kCream : kLabelGrey, false, Align::kCenter);
    }
}

// A flat button frame: idle, hovered/lit (frame 1) or pressed.
void ButtonFace(cairo_t* cr, double w, double h, bool lit, Rgb accent) {
    SetColor(cr, lit ? Hex(0x2f3136) : kRecess);
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    // Keeps the path so that the same outline can be stroked below. The half-unit inset leaves
    // room for the border within the image.
    cairo_fill_preserve(cr);
    SetColor(cr, lit ? accent : kEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Paints one state of a text switch on an unlit button. The frame number is the index into texts,
// so the list needs at least as many entries as Write was given frames.
void TextFrames(cairo_t* cr, int frame, double w, double h, const std::vector<const char*>& texts,
                Rgb color) {
    ButtonFace(cr, w, h, false, color);
    Text(cr, texts[static_cast<size_t>(frame)], 0, 0, w, h, 9, color);
}

// Paints a full bar, from low at the bottom to high at the top. Since BarY measures in kBarHeight
// units, the colour stops match the scale only when h is 216, as it is for both meters.
void MeterBar(cairo_t* cr, double w, double h, Rgb low, Rgb mid, Rgb high) {
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, h, 0, 0);
    // Gradient offsets count from the bottom while BarY counts from the top, hence the
    // subtraction. 0 dB is at 1 - 36/216 = 0.833 and -9 dB at 1 - 63/216 = 0.708; above 0 dB the
    // colour stays constant.
    const double zero = 1.0 - BarY(0) / h; // 0 dB
    const double warn = 1.0 - BarY(-9) / h;
    cairo_pattern_add_color_stop_rgb(grad, 0, low.r, low.g, low.b);
    cairo_pattern_add_color_stop_rgb(grad, warn, mid.r, mid.g, mid.b);
    cairo_pattern_add_color_stop_rgb(grad, zero, high.r, high.g, high.b);
    cairo_pattern_add_color_stop_rgb(grad, 1, high.r, high.g, high.b);
    cairo_set_source(cr, grad);
    cairo_rectangle(cr, 1, 0, w - 2, h);
    cairo_fill(cr);
    cairo_pattern_destroy(grad);
    // Segment gaps give the bar its LED look.
    SetColor(cr, Hex(0x08090a), 0.55);
    // The step of 3 units equals 1 dB, so a 216-unit bar gets 72 gaps. They are gathered into one
    // path and filled together.
    for (double y = 2; y < h; y += 3)
        cairo_rectangle(cr, 0, y, w, 0.5);
    cairo_fill(cr);
}

} // namespace

// Loads the fonts, then writes the images one after another. Returns 2 for wrong arguments and 1
// when a font or an image fails.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw_bitmaps <output folder> <font folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string fonts = argv[2];
    // Has to come before LoadFace, which opens the faces through this library.
    FT_Init_FreeType(&gFonts.library);
    gFonts.regular = LoadFace(fonts + "/verdana.ttf");
    gFonts.bold = LoadFace(fonts + "/verdanab.ttf");
    if (!gFonts.regular || !gFonts.bold)
        return 1;

    // Combined with &=, which does not short-circuit, so the remaining images are still written
    // after a failure and each failed file is reported.
    bool ok = true;
    // Every type has the type, sync and automation switches, a channel configuration, gain,
    // reference and offset; only RMS has a mode and a filter, only RMS and DIAL a window.
    const std::vector<Caption> common = {{13, 32, "TYPE"},  {53, 32, "SYNC"},  {93, 32, "AUTO"},
                                         {133, 48, "CHAN"}, {185, 80, "GAIN"}, {269, 80, "REF"},
                                         {357, 32, "OFFS"}};
    // Returns the shared captions followed by those of one measurement type; common itself is not
    // changed.
    auto with = [&common](std::vector<Caption> more) {
        std::vector<Caption> all = common;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const TypeCaptions rms{
        with({{397, 48, "MODE"}, {449, 80, "WINDOW"}, {533, 64, "FILTER"}}),
        {{131, 110, "INTEGRATED"}, {251, 110, "MOMENTARY"}, {371, 110, "MOMENTARY MAX"}},
        {{131, 110, "PEAK MAX"}, {251, 110, "TRUE PEAK MAX"}, {371, 110, "CREST FACTOR"}}};
    // This type adds no controls. Its lower row holds four read-outs instead of three, so their
    // boxes are narrower.
    const TypeCaptions ebu{
        with({}),
        {{131, 110, "INTEGRATED"}, {251, 110, "SHORT-TERM"}, {371, 110, "SHORT-TERM MAX"}},
        {{100, 80, "MOMENTARY"},
         {191, 84, "MOMENTARY MAX"},
         {281, 84, "TRUE PEAK MAX"},
         {371, 84, "RANGE (LRA)"}}};
    // The added caption sits at x = 449, the place of the window caption in the RMS row.
    const TypeCaptions dial{
        with({{449, 80, "S-WINDOW"}}),
        {{131, 110, "INTEGRATED"}, {251, 110, "S-WINDOW"}, {371, 110, "S-WINDOW MAX"}},
        {{100, 80, "SPEECH LRA"},
         {191, 84, "SPEECH"},
         {281, 84, "TRUE PEAK MAX"},
         {371, 84, "RANGE (LRA)"}}};
    // The captions are held by reference to the three objects above. Two entries share the RMS
    // captions and differ only in title and accent colour.
    const struct {
        const char* file;
        const char* title;
        Rgb accent, readout;
        const TypeCaptions& captions;
    } backgrounds[] = {{"background0.png", "RMS", kCream, kCream, rms},
                       {"background3.png", "RMS  Leq(M)", kSand, kCream, rms},
                       {"background1.png", "EBU R128", kCream, kCream, ebu},
                       {"background2.png", "DIALOGUE", kCyan, kCyan, dial}};
    // The painter captures b by reference, which is fine because Write calls it before returning
    // and does not keep it.
    for (const auto& b : backgrounds)
        ok &= Write(out, b.file, 1, 616, 352, [&](cairo_t* cr, int, double w, double h) {
            Background(cr, w, h, b.title, b.accent, b.readout, b.captions);
        });
    ok &= Write(out, "meterlabelpk.png", 1, 22, 222,
                [](cairo_t* cr, int, double w, double) { MeterLabel(cr, w, "PK"); });
    ok &= Write(out, "meterlabeltp.png", 1, 22, 222,
                [](cairo_t* cr, int, double w, double) { MeterLabel(cr, w, "TP"); });
    // Three diagonal grip lines towards the bottom right corner. With d = 12 the longest runs from
    // (14, 2) to (2, 14).
    ok &= Write(out, "button_resize.png", 2, 16, 16, [](cairo_t* cr, int f, double w, double h) {
        SetColor(cr, f ? kCream : kLabelGrey);
        cairo_set_line_width(cr, 1.5);
        for (double d : {4.0, 8.0, 12.0}) {
            cairo_move_to(cr, w - 2, h - 2 - d);
            cairo_line_to(cr, w - 2 - d, h - 2);
        }
        cairo_stroke(cr);
    });
    ok &= Write(out, "pluginmenu.png", 2, 24, 24, [](cairo_t* cr, int f, double w, double h) {
        ButtonFace(cr, w, h, f == 1, kCream);
        SetColor(cr, f ? kCream : kPresetGrey);
        for (double y : {7.0, 11.5, 16.0})
            cairo_rectangle(cr, 6, y, 12, 1.5);
        cairo_fill(cr);
    });
    for (int dir = 0; dir < 2; ++dir)
        ok &= Write(out, dir ? "button_next.png" : "button_previous.png", 2, 24, 24,
                    [dir](cairo_t* cr, int f, double w, double h) {
                        ButtonFace(cr, w, h, f == 1, kCream);
                        SetColor(cr, f ? kCream : kPresetGrey);
                        // The direction only swaps the tip and the back of the triangle: the next
                        // arrow has its tip at x = 16, the previous one at x = 8.
                        const double tip = dir ? 16 : 8, back = dir ? 9 : 15;
                        cairo_move_to(cr, back, 6);
                        cairo_line_to(cr, tip, h / 2);
                        cairo_line_to(cr, back, h - 6);
                        cairo_close_path(cr);
                        cairo_fill(cr);
                        (void)w;
                    });
    ok &= Write(out, "iconupdateavailable.png", 2, 12, 24,
                [](cairo_t* cr, int f, double w, double h) {
                    // Always shown: grey like the other buttons, lit while hovered.
                    SetColor(cr, f ? kCyan : kPresetGrey);
                    cairo_arc(cr, w / 2, h / 2, 5, 0, 2 * M_PI);
                    cairo_fill(cr);
                    Text(cr, "!", 0, 0, w, h, 9, kRecess);
                });
    ok &= Write(out, "pluginmode.png", 3, 32, 18, [](cairo_t* cr, int f, double w, double h) {
        TextFrames(cr, f, w, h, {"RMS", "EBU", "DIAL"}, f == 2 ? kCyan : kCream);
    });
    ok &= Write(out, "offon.png", 2, 32, 18, [](cairo_t* cr, int f, double w, double h) {
        ButtonFace(cr, w, h, f == 1, kCream);
        if (f == 1) {
            // The ON frame gets a light wash over the button face, so it differs from OFF by more
            // than its border and text.
            SetColor(cr, kCream, 0.18);
            RoundedRect(cr, 1, 1, w - 2, h - 2, 3);
            cairo_fill(cr);
        }
        Text(cr, f ? "ON" : "OFF", 0, 0, w, h, 9, f ? kCream : kUnitOlive);
    });
    ok &= Write(out, "reset.png", 2, 64, 18, [](cairo_t* cr, int f, double w, double h) {
        ButtonFace(cr, w, h, f == 1, kRed);
        // The second frame moves the label down by half a unit, which is one pixel in the PNG.
        Text(cr, "RESET", 0, f ? 0.5 : 0, w, h, 9, f ? kRed : kCream);
    });
    // The names come from the same tables that define the layouts, so frame f shows the entry at
    // position f. Reordering a table reorders the frames, and the images must then be drawn again.
    std::vector<const char*> layouts;
    for (const LoudnessLayout& layout : kLoudnessLayouts)
        layouts.push_back(layout.name);
    std::vector<const char*> rmsConfigs;
    for (const RmsChannelConfig& config : kRmsChannelConfigs)
        rmsConfigs.push_back(config.name);
    // The frame count comes from the table's own constant, which must agree with the number of
    // names collected above, because TextFrames indexes the list unchecked.
    ok &= Write(out, "rmschmode.png", kRmsChannelConfigCount, 48, 18,
                [&](cairo_t* cr, int f, double w, double h) {
                    TextFrames(cr, f, w, h, rmsConfigs, kCream);
                });
    ok &= Write(
        out, "ebuchmode.png", kLoudnessLayoutCount, 48, 18,
        [&](cairo_t* cr, int f, double w, double h) { TextFrames(cr, f, w, h, layouts, kCream); });
    ok &= Write(
        out, "dialchmode.png", kLoudnessLayoutCount, 48, 18,
        [&](cairo_t* cr, int f, double w, double h) { TextFrames(cr, f, w, h, layouts, kCyan); });
    ok &= Write(out, "rmsmode.png", 3, 48, 18, [](cairo_t* cr, int f, double w, double h) {
        TextFrames(cr, f, w, h, {"SUM", "AES17", "AVG"}, kCream);
    });
    // The count 7 must match the number of texts in the list; a new entry needs both changed.
    ok &= Write(out, "rmsfilter.png", 7, 64, 18, [](cairo_t* cr, int f, double w, double h) {
        TextFrames(cr, f, w, h,
                   {"---", "BS1770", "Leq(A)", "Leq(B)", "Leq(C)", "Leq(M)", "Leq(A)+3"}, kSand);
    });
    // An empty frame without text: a recessed box with an edge, 80 units wide like the gain and
    // reference captions.
    ok &= Write(out, "value.png", 1, 80, 18, [](cairo_t* cr, int, double w, double h) {
        SetColor(cr, kRecess);
        RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
        cairo_fill_preserve(cr);
        SetColor(cr, kEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    });
    // Two concentric dots, a disc of radius 5 with a centre of radius 2, whose colours change
    // between the frames.
    ok &= Write(out, "match.png", 2, 12, 12, [](cairo_t* cr, int f, double w, double h) {
        SetColor(cr, f ? kCream : kEdge);
        cairo_arc(cr, w / 2, h / 2, 5, 0, 2 * M_PI);
        cairo_fill(cr);
        SetColor(cr, f ? kRecess : kLabelGrey);
        cairo_arc(cr, w / 2, h / 2, 2, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    // Both files get the same picture; dial only selects the name.
    for (int dial = 0; dial < 2; ++dial)
        ok &= Write(out, dial ? "clip1.png" : "clip.png", 2, 16, 5,
                    [](cairo_t* cr, int f, double w, double h) {
                        SetColor(cr, f ? kRed : Hex(0x3a1715));
                        cairo_rectangle(cr, 1, 0.5, w - 2, h - 1);
                        cairo_fill(cr);
                    });
    // The two meters share the gradient thresholds and the segment spacing and differ only in
    // their three colours.
    ok &= Write(out, "meter0.png", 1, 16, 216, [](cairo_t* cr, int, double w, double h) {
        MeterBar(cr, w, h, Hex(0x3fa34d), Hex(0xd9c53a), kRed);
    });
    ok &= Write(out, "meter1.png", 1, 16, 216, [](cairo_t* cr, int, double w, double h) {
        MeterBar(cr, w, h, Hex(0x0a6f86), kCyan, kSand);
    });

    cairo_font_face_destroy(gFonts.regular);
    cairo_font_face_destroy(gFonts.bold);
    // Zero means that every image was written, so a calling build step can rely on the exit
    // status.
    return ok ? 0 : 1;
}
