#pragma once

// The desktop programs behind the editor's file dialogs and URL opening. Every program runs
// with an argument vector (never through a shell), so no file name or address is ever
// interpreted as a command.

#include <string>
#include <vector>

#include "framework/graphics/igraphics_structs.h"

namespace iplug::igraphics {

// Full path of a program found in $PATH, empty when there is none.
std::string FindProgram(const char* name);

// The argument vector of a file dialog run by "zenity" or "kdialog" (the program's name
// or path first), starting in the folder, filtered to the extension (without the dot).
std::vector<std::string> FileDialogArgs(const std::string& program, EFileAction action,
                                        const std::string& folder, const std::string& ext);

// Runs the first dialog program found (zenity, then kdialog). The chosen path, or empty when
// the dialog was cancelled or no dialog program exists. A saved file gets the extension when
// the chosen name has none.
std::string RunFileDialog(EFileAction action, const std::string& folder, const std::string& ext);

// True when a network interface other than loopback is up, running and has an address: the
// stand-in for asking the system whether it is connected to the internet.
bool HasNetworkConnection();

// Opens a web address or a folder with xdg-open. False when xdg-open cannot be started. The
// graphics context tests the connection first (IGraphics::OpenURL).
bool OpenWithDesktop(const std::string& urlOrPath);

// The file URL of an absolute path: "file://" and the path with every byte other than
// letters, digits, "-._~" and "/" written as %XX, so blanks and "%" in folder names survive.
std::string FileURL(const std::string& absolutePath);

} // namespace iplug::igraphics
