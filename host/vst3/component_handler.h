#pragma once

#include "host/vst3/unowned.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace vst3host {

// What a plug-in told the host through its component handler.
struct Edit {
    char kind;    // 'b' begin, 'p' perform, 'e' end, 'r' restart
    uint32_t id;  // the parameter; for a restart its flags
    double value; // the normalised value of a perform
};

// Records every call in order; the owner reads and clears `edits` as it goes. A plug-in may
// call it from its editor and its idle timer while the owner takes the edits on the audio
// thread, so the calls and TakeEdits hold a lock.
class ComponentHandler final : public Unowned<vst3::IComponentHandler> {
public:
    vst3::tresult beginEdit(vst3::ParamID id) override;
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult endEdit(vst3::ParamID id) override;
    vst3::tresult restartComponent(int32_t flags) override;

    // The edits recorded so far, which it then forgets.
    std::vector<Edit> TakeEdits();

    std::vector<Edit> edits;

private:
    void Record(const Edit& edit);
    std::mutex mMutex;
};

} // namespace vst3host
