#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the host learns of one parameter through the edit controller.
struct HostParam {
    uint32_t id = 0;
    std::string title;
    std::string units;
    std::string group; // name of the parameter's unit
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
    uint32_t id = 0;
    double normalized = 0.0;
};

struct HostClassInfo {
    std::string name;
    std::string category;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
    std::string classIdText; // 32 upper-case hex digits
};

// A VST3 host for one plug-in instance: loads the bundle through its module entry points and
// drives the instance through the VST3 interfaces only, as a DAW does.
class Vst3Host {
public:
    Vst3Host();
    ~Vst3Host();
    Vst3Host(const Vst3Host&) = delete;
    Vst3Host& operator=(const Vst3Host&) = delete;

    // Loads the bundle (a "*.vst3" folder or the .so itself) and creates the first class.
    bool Load(const std::string& path, std::string& error);

    const HostClassInfo& ClassInfo() const;
    const std::vector<HostParam>& Params() const;
    std::vector<std::string> UnitNames() const;
    // Bus names and channel counts of the audio buses, as "in: Name (2 ch)" lines.
    std::vector<std::string> BusLines() const;

    // Returns -1 when no parameter has this exact title.
    int FindParam(const std::string& title) const;
    double ToPlain(int paramIndex, double normalized) const;
    double ToNormalized(int paramIndex, double plain) const;
    // Converts a display text ("Leq(A)", "On") to a normalised value; false when refused.
    bool TextToNormalized(int paramIndex, const std::string& text, double& normalized) const;
    std::string NormalizedToText(int paramIndex, double normalized) const;
    double CurrentNormalized(int paramIndex) const;

    // Sets a parameter as a host does before playback: on the controller, and queued for the
    // processor in the next block's parameter changes.
    void SetParam(int paramIndex, double normalized);

    // Configures buses, sample size and rate, then activates processing.
    bool Start(double sampleRate, int channels, int maxBlock, std::string& error);
    // Processes one block in place of `channels` (resized to the bus width), transport running.
    void Process(std::vector<std::vector<double>>& channels, int frames);
    // Advances the audio clock and runs the plug-in's idle timers for every 20 ms that passed.
    void AdvanceIdle(double seconds);
    void Stop();

    bool GetState(std::vector<uint8_t>& bytes, std::string& error);
    bool SetState(const std::vector<uint8_t>& bytes, std::string& error);

    // Everything the plug-in reported back (component-handler edits and output parameter
    // changes of the processor), in arrival order.
    const std::vector<RecordedEdit>& Edits() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};
