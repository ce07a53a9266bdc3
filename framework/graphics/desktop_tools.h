#pragma once

// The desktop programs behind the editor's file dialogs and URL opening, which the graphics
// context runs as child processes (child_process.h): with an argument vector, never through a
// shell, so no file name or address is ever interpreted as a command.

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

// The dialog program to run: zenity, else kdialog; empty when neither is in $PATH.
std::string FindDialogProgram();

// The path in a dialog program's output, empty when the dialog was cancelled: its first line
// (a dialog prints one path). A saved file gets the extension when the chosen name has none.
std::string ChosenPath(const std::string& output, EFileAction action, const std::string& ext);

// True when a network interface other than loopback is up, running and has an address: the
// stand-in for asking the system whether it is connected to the internet.
bool HasNetworkConnection();

// True for a "file://" address, which the opener shows without a network.
bool IsFileURL(const char* url);

// The file URL of an absolute path: "file://" and the path with every byte other than
// letters, digits, "-._~" and "/" written as %XX, so blanks and "%" in folder names survive.
std::string FileURL(const std::string& absolutePath);

} // namespace iplug::igraphics
