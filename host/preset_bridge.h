#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A preset file of the plug-in is the same XML document that its state chunk carries. These
// turn one into the other so that a preset can be applied and saved through the host's state
// calls: the state stream is the chunk ("RIFF" ... "NXCM" "NXCS", the text) followed by the
// int32 bypass flag.
bool PresetFileToState(const std::string& path, std::vector<uint8_t>& state, std::string& error);
bool StateToPresetFile(const std::vector<uint8_t>& state, const std::string& path,
                       std::string& error);
