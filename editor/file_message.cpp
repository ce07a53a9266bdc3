#include "editor/file_message.h"

#include "editor/ib_preset_menu_vx.h"
#include "framework/graphics/igraphics.h"

namespace {

// About as many characters as the box holds at its widest, so that a long path is cut where
// it can be read rather than run out of the box.
constexpr int kMaxPathChars = 76;

} // namespace

void ShowFileMessage(iplug::igraphics::IGraphics& ui, const char* caption, const std::string& path,
                     const std::string& text) {
    const std::string shown = ShortenTextMiddle(path, kMaxPathChars);
    ui.ReleaseMouseCapture();
    ui.ShowMessageBox((shown + "\n" + text).c_str(), caption, iplug::igraphics::EMsgBoxType::OK);
}
