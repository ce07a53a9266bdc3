/*
 * Offers an editor view the host's run loop and grants each size it asks for.
 */
#include "host/vst3/plug_frame.h"

namespace vst3host {

using namespace vst3;

tresult PlugFrame::queryInterface(const TUID iid, void** obj) {
    if (obj != nullptr && iid != nullptr && UidEquals(iid, IRunLoop::kIid.bytes)) {
        mLoop.addRef();
        *obj = static_cast<IRunLoop*>(&mLoop);
        return kResultOk;
    }
    return Unowned<IPlugFrame>::queryInterface(iid, obj);
}

tresult PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    // Recorded before the view is told, so the size stays listed even when onSize fails.
    sizes.push_back(*newSize);
    return view->onSize(newSize);
}

} // namespace vst3host
