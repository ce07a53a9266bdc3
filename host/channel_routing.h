#pragma once

#include <string>
#include <vector>

// How the channels of a file reach the plug-in: the layout the host sets for the measurement
// type, and the bus channel each file channel is played into.
struct ChannelRouting {
    std::string layout; // the display text of the layout parameter's entry
    int busChannels = 0;
    std::vector<int> busIndex; // for each file channel
};

// Each of `channels` file channels into the bus channel of its own number, on a bus as wide;
// the layout is left as it is.
void RouteStraight(int channels, ChannelRouting& routing);

// The parameter that holds the layout of a measurement type ("RMS", "EBU", "DIAL").
std::string LayoutParamOf(const std::string& type);

// The layout that fits a file of `channels` channels (with the speakers of its channel mask,
// SF_CHANNEL_MAP_..., when it has one), and its routing. RMS takes the configuration from the
// first channel that covers them all; EBU and DIAL take the layout of the file's channels, and a
// five-channel file (L R C Ls Rs without a mask) the smallest layout that holds its speakers.
// False with the reason when no layout fits.
bool RouteFile(const std::string& type, int channels, const std::vector<int>& speakers,
               ChannelRouting& routing, std::string& error);
