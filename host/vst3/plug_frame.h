#pragma once

#include "host/vst3/run_loop.h"
#include "host/vst3/unowned.h"

#include <vector>

namespace vst3host {

// The frame a host gives a plug-in's editor view: it offers the host's run loop to the view,
// and takes every size the view asks for, records it and tells the view it has it. A host
// with a window of its own also resizes the window (override resizeView).
class PlugFrame : public Unowned<vst3::IPlugFrame> {
public:
    explicit PlugFrame(RunLoop& loop) : mLoop(loop) {}

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;

    std::vector<vst3::ViewRect> sizes;

private:
    RunLoop& mLoop;
};

} // namespace vst3host
