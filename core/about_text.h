#pragma once

#include <string>

// What the about box reports of the running plug-in.
struct AboutInfo {
    std::string apiName;       // "VST3", "VST2" or "AAX"
    std::string processorWord; // "x64" or "x86"
    std::string hostName;      // display name of the identified host
    int inputsConnected = 0;
    int outputsConnected = 0;
    int inputs = 0;
    int outputs = 0;
    int latencySamples = 0;
    double sampleRate = 0.0;
    int blockSize = 0;
};

// The 17 lines of the about box, each ended by a line feed, with this build's date and time.
std::string MakeAboutText(const AboutInfo& info);
