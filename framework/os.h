#pragma once

// Operating-system services: per-user folders, folder creation and listing, text encodings,
// and file reads (files written whole or not at all are in output_file.h, helper programs are
// launched by child_process.h). Every path is UTF-8 and uses "/" as separator.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace iplug::os {

// The per-user data folder: $XDG_DATA_HOME when it is set to an absolute path, else
// $HOME/.local/share (the home folder from the password database when $HOME is unset).
// Empty when no home folder can be found. Never ends with "/".
std::string UserDataFolder();

// True when something (folder, file, link target) exists at the path.
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);
bool IsRegularFile(const std::string& path);

// Creates the last level of the path with the default permissions; the parent must exist.
// True when the folder was created.
bool CreateFolder(const std::string& path);

// Names (not paths) of the regular files in the folder whose name ends with the extension
// (for example ".nxp", compared without regard to ASCII letter case, as a Windows file
// pattern would), sorted in ascending byte order. Empty when the folder cannot be read.
std::vector<std::string> ListFolder(const std::string& folder, std::string_view extension);

// UTF-8 <-> UTF-16. Malformed input (bad sequences, overlong forms, surrogate code points in
// UTF-8, unpaired surrogates in UTF-16) gives no result.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16);

// UTF-16 <-> Windows-1252, the 8-bit code page of stored preset names. A character that
// Windows-1252 cannot hold becomes '?', as the Windows conversion with its default character
// does; the five bytes that Windows-1252 leaves undefined map to the C1 controls of the same
// value, so every byte string converts and converts back unchanged.
std::string Utf16ToCp1252(std::u16string_view utf16);
std::u16string Cp1252ToUtf16(std::string_view cp1252);

// Shorthands over UTF-16; the first gives no result for malformed UTF-8.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view cp1252);

// Reads a whole regular file of at most maxBytes. The file is opened without waiting (a FIFO
// with no writer would block the open for good) and checked on the opened descriptor, so a
// FIFO, a device, a folder, a link to one of them, a larger file or a read error all give no
// result; whyNot (when given) then says why, as a phrase that follows "the file" ("is a
// folder", "cannot be opened (No such file or directory)").
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes,
                                           std::string* whyNot = nullptr);

} // namespace iplug::os
