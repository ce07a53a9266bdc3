/*
 * Maps a host's product name to a number and that number back to a display name, both by a linear
 * walk over one constant table. The name lookup lower-cases its input into a local buffer and
 * searches for substrings, so row order decides between overlapping texts. The number lookup
 * relies on each number occurring in one row only. Neither lookup keeps state between calls.
 */
#include "core/host_identification.h"

#include <cstring>

namespace {

struct HostRow {
    // Must be written in lower case: it is compared with an already lower-cased name, so a capital
    // letter here could not match.
    const char* text;
    const char* alternative; // a second text that also matches, or nullptr
    // Also the key for the way back to the display name, so a new row needs a number no other row
    // has.
    int32_t hostId;
    const char* displayName;
};

// In test order: the first row whose text occurs wins, so longer names come before the
// shorter names they contain ("vst live" before "live", "wavelab elements" before "wavelab").
constexpr HostRow kHosts[] = {
    {"vst live", nullptr, 57, "VST Live"},
    {"reaper", nullptr, 1, "Reaper"},
    {"protools", nullptr, kHostProTools, "Protools"},
    {"cubase", nullptr, 3, "Cubase"},
    {"nuendo", nullptr, 4, "Nuendo"},
    {"cakewalk", nullptr, kHostCakewalk, "Cakewalk"},
    {"vegas", nullptr, 6, "Vegas"},
    {"fruity", nullptr, kHostFLStudio, "FL Studio"},
    {"samplitude", nullptr, 8, "Samplitude"},
    {"live", nullptr, kHostAbletonLive, "Ableton Live"},
    {"tracktion", nullptr, 10, "Tracktion"},
    {"ntracks", nullptr, 11, "n-Track Studio"},
    {"melodyne", nullptr, 12, "Melodyne"},
    {"vstmanlib", nullptr, 13, "Vst-Scanner"},
    {"aulab", nullptr, 14, "Aulab"},
    {"forte", nullptr, 15, "Forte"},
    {"chainer", nullptr, 16, "Chainer"},
    {"audition", nullptr, 17, "Audition"},
    {"orion", nullptr, 18, "Orion"},
    {"bias", nullptr, 19, "Bias"},
    {"sawstudio", nullptr, 20, "Sawstudio"},
    {"logic", nullptr, kHostLogicPro, "Logic Pro"},
    {"garageband", nullptr, kHostGarageband, "Garageband"},
    {"digital", nullptr, 23, "Digital Performer"},
    {"audiomulch", nullptr, 25, "Audiomulch"},
    {"presonus", nullptr, kHostStudioOne, "Studio One"},
    {"vst3plugintesthost", nullptr, 27, "Vst3 Test Host"},
    {"ardour", nullptr, 28, "Ardour"},
    {"renoise", nullptr, 29, "Renoise"},
    {"openmpt", nullptr, 30, "OpenMPT"},
    {"wavelab elements", nullptr, 32, "Wavelab Elements"},
    {"wavelab", nullptr, 31, "Wavelab"},
    {"twistedwave", nullptr, 33, "TwistedWave"},
    {"bitwig studio", nullptr, kHostBitwigStudio, "Bitwig Studio"},
    {"reason", nullptr, 36, "Reason"},
    {"gwvst", nullptr, 37, "GoldWave"},
    {"waveform", nullptr, kHostWaveform, "Waveform"},
    {"audacity", nullptr, 39, "Audacity"},
    {"acoustica", nullptr, 40, "Acoustica"},
    {"plugindoctor", nullptr, 41, "Plugindoctor"},
    {"izotope rx", nullptr, kHostIzotopeRX, "Izotope RX"},
    {"savihost", nullptr, 43, "Savihost"},
    {"blue cat's vst host", nullptr, 44, "Blue Cat's Vst Host"},
    {"sadie", nullptr, kHostSadie, "Sadie"},
    {"spectralayers", nullptr, 46, "SpectraLayers"},
    {"vsthost", nullptr, 47, "VSTHost"},
    {"vst plugin analyser", nullptr, 48, "VST Plugin Analyser"},
    {"wavosaur", nullptr, 49, "Wavosaur"},
    {"mixbus32c", nullptr, 50, "Mixbus32C"},
    {"kv_elementfx", "element", 51, "Kushview Element"},
    {"juce vst host", nullptr, 52, "Juce VST Host"},
    {"komplete kontrol", nullptr, 53, "NI Komplete Kontrol"},
    {"vst3shell", nullptr, 54, "VST3Shell"},
    {"com.uaudio.luna", nullptr, 55, "Luna"},
    {"audiogridderserver", nullptr, 56, "AudioGridderServer"},
    {"equalizer apo", nullptr, 58, "Equalizer APO"},
    {"architect", nullptr, 59, "Architect"},
    {"izotope vst3 host", nullptr, 60, "Izotope VST3 Host"},
    {"standalone", nullptr, 24, "Standalone"},
    {"www", nullptr, 35, "WWW"},
};

} // namespace

int32_t IdentifyHostProduct(const char* productName) {
    char lower[256];
    size_t len = 0;
    // A null name leaves the length at 0; the search then runs on an empty string, matches no row
    // and ends in kHostUnknown.
    if (productName) {
        while (len < sizeof(lower) - 1 && productName[len] != '\0') {
            const char c = productName[len];
            // Folds ASCII letters only, without regard to the locale; the bytes of multi-byte
            // characters pass through unchanged.
            lower[len] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            ++len;
        }
    }
    lower[len] = '\0';
    for (const HostRow& row : kHosts) {
        // The text may stand anywhere in the name: "Ableton Live 11" becomes "ableton live 11",
        // contains "live" and gives 9, while "VST Live" already stops at the first row with 57.
        // Check a new short text against the longer names below it.
        if (std::strstr(lower, row.text) ||
            (row.alternative && std::strstr(lower, row.alternative)))
            return row.hostId;
    }
    return kHostUnknown;
}

// Row order plays no part here: 31 finds "Wavelab" although the row with 32 comes first.
void GetHostDisplayName(int32_t hostId, iplug::String8& text) {
    for (const HostRow& row : kHosts) {
        if (row.hostId == hostId) {
            text.Set(row.displayName);
            return;
        }
    }
    text.Set("Unknown");
}
