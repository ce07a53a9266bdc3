#pragma once

#include "host/plugin_host.h"

#include <cstdint>
#include <string>
#include <vector>

// A preset file of the plug-in is the same XML document that its state chunk carries. These
// turn one into the other so that a preset can be applied and saved through the host's state
// calls: the VST3 state stream is the chunk ("RIFF" ... "NXCM" "NXCS", the text) followed by
// the int32 bypass flag; the VST2 state is the chunk alone, and the VST2 library reads the
// chunk and leaves what follows it.
//
// The plug-in's state call takes any chunk with that header and quietly ignores a document it
// cannot read, so the host checks the document by the plug-in's reading rules first, against
// the vendor and name the plug-in reports: a file the plug-in would not take is refused with
// the reason.

// Reads a preset file into a state; false with one line naming the file and why.
bool PresetFileToState(const std::string& path, const PluginInfo& plugin,
                       std::vector<uint8_t>& state, std::string& error);
// True when the state (read from `source`, a file name for the message) is a chunk whose
// document the plug-in takes; else false with the reason.
bool CheckState(const std::vector<uint8_t>& state, const PluginInfo& plugin,
                const std::string& source, std::string& error);
// The preset file text of a state the plug-in gave.
bool StateToPresetText(const std::vector<uint8_t>& state, std::string& text, std::string& error);
