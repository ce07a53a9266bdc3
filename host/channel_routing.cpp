/*
 * Chooses the layout for a file and the bus channel each of its channels is played into. RouteFile
 * clears the routing, then searches either the RMS configurations by channel count or the loudness
 * layouts by count or, for five channels, by speaker label. Both searches write the routing only
 * after a match, so a refusal leaves it empty. The reason for a refusal travels back in `error`.
 */
#include "host/channel_routing.h"

#include "engines/channel_layout.h"

#include <sndfile.h>

#include <cstring>
#include <numeric>

namespace {

// A file speaker as the layouts label their channels; nullptr for one that no layout has.
const char* SpeakerLabel(int speaker) {
    // Rear and side surrounds share a label, so a file may mark that pair either way. A speaker
    // that ends in nullptr makes RouteLoudness refuse the file.
    switch (speaker) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
        return "L";
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
        return "R";
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
        return "C";
    case SF_CHANNEL_MAP_LFE:
        return "LFE";
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
        return "Ls";
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
        return "Rs";
    default:
        return nullptr;
    }
}

// A five-channel file without a channel mask is taken in the EBU's own five-channel order.
constexpr const char* kFiveChannelOrder[] = {"L", "R", "C", "Ls", "Rs"};

int LabelIndex(const LoudnessLayout& layout, const char* label) {
    for (int32_t i = 0; i < layout.inputs; ++i)
        if (std::strcmp(layout.labels[i], label) == 0)
            return i;
    return -1;
}

bool RouteRms(int channels, ChannelRouting& routing) {
    const RmsChannelConfig* best = nullptr;
    // The strict comparison keeps the first of two equally wide configurations. If those from the
    // first channel were 4 and 6 wide, a file of 3 channels would take the one of 4.
    for (const RmsChannelConfig& config : kRmsChannelConfigs)
        if (config.firstChannel == 0 && config.channelCount >= channels &&
            (!best || config.channelCount < best->channelCount))
            best = &config;
    if (!best)
        return false;
    routing.layout = best->name;
    RouteStraight(channels, routing);
    return true;
}

bool RouteLoudness(int channels, const std::vector<int>& speakers, ChannelRouting& routing,
                   std::string& error) {
    // Other counts need a layout with exactly as many inputs and go straight through, without a
    // look at the speakers.
    if (channels != 5) {
        for (const LoudnessLayout& layout : kLoudnessLayouts)
            if (layout.inputs == channels) {
                routing.layout = layout.name;
                RouteStraight(channels, routing);
                return true;
            }
        return false;
    }
    std::vector<const char*> labels(std::begin(kFiveChannelOrder), std::end(kFiveChannelOrder));
    // A mask that is given must hold a speaker for each of the five channels, as it is read by
    // channel number.
    if (!speakers.empty())
        for (size_t c = 0; c < labels.size(); ++c)
            if (!(labels[c] = SpeakerLabel(speakers[c]))) {
                error = "its channel mask names a speaker (channel " + std::to_string(c + 1) +
                        ") that no layout holds";
                return false;
            }
    const LoudnessLayout* best = nullptr;
    for (const LoudnessLayout& layout : kLoudnessLayouts) {
        bool holds = layout.inputs >= channels && (!best || layout.inputs < best->inputs);
        for (size_t c = 0; holds && c < labels.size(); ++c)
            holds = LabelIndex(layout, labels[c]) >= 0;
        if (holds)
            best = &layout;
    }
    if (!best) {
        error = "no layout holds the speakers of its channel mask";
        return false;
    }
    // The bus is as wide as the layout, which may have inputs the file does not feed. In a layout
    // labelled L R C LFE Ls Rs, the order L R C Ls Rs gives the indices 0, 1, 2, 4, 5 on six bus
    // channels.
    routing.layout = best->name;
    routing.busChannels = best->inputs;
    routing.busIndex.clear();
    for (const char* label : labels)
        routing.busIndex.push_back(LabelIndex(*best, label));
    return true;
}

} // namespace

void RouteStraight(int channels, ChannelRouting& routing) {
    routing.busChannels = channels;
    routing.busIndex.resize(static_cast<size_t>(channels));
    std::iota(routing.busIndex.begin(), routing.busIndex.end(), 0);
}

std::string LayoutParamOf(const std::string& type) {
    if (type == "EBU")
        return "EBU Channel Config";
    if (type == "DIAL")
        return "Dial Channel Config";
    return "RMS Channel Config";
}

bool RouteFile(const std::string& type, int channels, const std::vector<int>& speakers,
               ChannelRouting& routing, std::string& error) {
    routing = {};
    const bool routed = type == "RMS" ? RouteRms(channels, routing)
                                      : RouteLoudness(channels, speakers, routing, error);
    // The general reason is set only where no search gave its own, so `error` has to come in
    // empty.
    if (!routed && error.empty())
        error = "no layout takes " + std::to_string(channels) + " channels";
    return routed;
}
