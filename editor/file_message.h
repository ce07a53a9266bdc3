#pragma once

#include <string>

namespace iplug::igraphics {
class IGraphics;
}

// Shows the editor's drawn message box about a file or folder that the user chose or asked
// for: the path on a line of its own (its middle cut out when it is too long for the box),
// then what happened, one line for each line of the text.
void ShowFileMessage(iplug::igraphics::IGraphics& ui, const char* caption, const std::string& path,
                     const std::string& text);
