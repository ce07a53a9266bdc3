#pragma once

#include "host/host_buffers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the host learns of one parameter from the plug-in.
struct HostParam {
    uint32_t id = 0; // the format's parameter id
    std::string title;
    std::string units;
    std::string group; // name of the parameter's group
    int32_t stepCount = 0;
    double defaultNormalized = 0.0;
    double minPlain = 0.0;
    double maxPlain = 1.0;
    bool canAutomate = false;
    bool readOnly = false;
    bool isList = false;
};

// One value the plug-in sent to the host, stamped with the audio time it arrived at.
struct RecordedEdit {
    double timeSec = 0.0;
    int paramIndex = 0; // into Params()
    double normalized = 0.0;
};

// Who the plug-in says it is.
struct PluginInfo {
    std::string name;
    std::string vendor;
    // Further lines for `nivolux info` (category, version, class id, ...) in the order shown.
    std::vector<std::pair<std::string, std::string>> details;
};

// One plug-in instance as the commands drive it, whatever its format: parameters by index
// into Params(), values normalised to 0..1, audio as one vector of doubles per channel.
class PluginHost {
public:
    virtual ~PluginHost() = default;

    virtual const PluginInfo& Info() const = 0;
    virtual const std::vector<HostParam>& Params() const = 0;
    virtual std::vector<std::string> GroupNames() const = 0;
    // The audio buses and the channel counts the plug-in accepts, one line each.
    virtual std::vector<std::string> BusLines() const = 0;

    // Returns -1 when no parameter has this exact title.
    int FindParam(const std::string& title) const;
    virtual double ToPlain(int paramIndex, double normalized) const = 0;
    virtual double ToNormalized(int paramIndex, double plain) const = 0;
    // Converts a display text ("Leq(A)", "On") to a normalised value; false when refused.
    virtual bool TextToNormalized(int paramIndex, const std::string& text,
                                  double& normalized) const = 0;
    virtual std::string NormalizedToText(int paramIndex, double normalized) const = 0;
    virtual double CurrentNormalized(int paramIndex) const = 0;

    // Sets a parameter as a host does before or during playback; the processing receives it
    // with the next block.
    virtual void SetParam(int paramIndex, double normalized) = 0;

    // Configures the audio (the same channel count in and out) and starts processing.
    virtual bool Start(double sampleRate, int channels, int maxBlock, std::string& error) = 0;
    // Processes one block in place of `channels` (resized to the bus width), transport running.
    void Process(std::vector<std::vector<double>>& channels, int frames);

    // The input buffers of the next block, one per bus channel of maxBlock samples, in the
    // sample size the plug-in is fed: `doubles`, or `floats` when it takes 32-bit samples. A
    // caller that fills them in place saves the copies Process makes.
    using BlockInputs = BufferLists;
    virtual BlockInputs Inputs() = 0;
    // Processes the first `frames` samples the input buffers hold, transport running. The
    // outputs stay in the host's buffers.
    virtual void ProcessInputs(int frames) = 0;
    // Advances the audio clock and runs the plug-in's idle timers for the time that passed.
    virtual void AdvanceIdle(double seconds) = 0;
    virtual void Stop() = 0;

    // The plug-in's state as the format stores it in a host project.
    virtual bool GetState(std::vector<uint8_t>& bytes, std::string& error) = 0;
    virtual bool SetState(const std::vector<uint8_t>& bytes, std::string& error) = 0;

    // Hands over the values the plug-in reported since the last call (edits of the host
    // parameters and output values), in arrival order.
    virtual void TakeEdits(std::vector<RecordedEdit>& edits) = 0;

protected:
    // The output buffers of the last block, in the sample size of the inputs, and the bus width
    // and block size of Start.
    virtual BlockInputs Outputs() = 0;
    virtual int BusChannels() const = 0;
    virtual int MaxBlock() const = 0;
};

// What the hosts say when the plug-in refuses to process at this rate and block size.
std::string RefusedSetupMessage(double sampleRate, int maxBlock);

// Maps the plug-in library at `path`, which is a file path also without a slash ("X.so" is the
// file in the current folder, not a name for the library search); nullptr when it cannot.
void* OpenPluginLibrary(const std::string& path);

// Loads the plug-in at `path` in the format it is built for and creates one instance.
std::unique_ptr<PluginHost> LoadPlugin(const std::string& path, std::string& error);
