#pragma once

#include "host/vst3/run_loop.h"
#include "host/vst3/unowned.h"

#include <string>

namespace vst3host {

// The host context given to initialize: answers IHostApplication with the host's name, and
// IRunLoop when the host has a run loop.
class HostApplication final : public Unowned<vst3::IHostApplication> {
public:
    explicit HostApplication(std::u16string hostName, RunLoop* loop = nullptr);

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::tresult getName(vst3::String128 name) override;
    vst3::tresult createInstance(vst3::TUID cid, vst3::TUID iid, void** obj) override;

    std::u16string name;
    RunLoop* runLoop;
};

} // namespace vst3host
