#pragma once

// A private interface of our editor view, beside the VST3 ones, for our own host stand-in and
// its tests: what the editor's controls show, read from the controls themselves, and the
// editor's image. Hosts never ask for it.

#include "vst3/vst3_abi.h"

namespace iplug {

struct IEditorProbe : vst3::FUnknown {
    static constexpr vst3::Uid kIid = vst3::MakeUid(0x6E69766F, 0x6C757850, 0x726F6265, 0x00000001);

    // One line per control in index order: the index, 1 when shown or 0 when hidden, the
    // control's value and its text (empty for a control without one), separated by tabs.
    // Writes at most size - 1 bytes and a terminating zero; returns the whole length, or -1
    // while the view is not attached.
    virtual int32_t describeControls(char* text, int32_t size) = 0;
    // Changes a parameter as the user's own change in the editor does: its controls show the
    // value, the plug-in takes it as its editor's change and the host is told (begin, perform
    // and end edit), also for a parameter that a host's own change does not reach. kResultFalse
    // while the view is not attached, kInvalidArgument for an unknown id or a value not finite.
    virtual vst3::tresult editParameter(vst3::ParamID id, vst3::ParamValue normalized) = 0;
    // Takes the bytes of an image from the view; false when it cannot keep them.
    using ImageReceiver = bool (*)(void* context, const uint8_t* data, uint32_t size);
    // Encodes the editor's current image as a PNG file and hands its bytes to `receive` in one
    // piece, so the host writes the file itself (and can keep the old one when that fails).
    // kResultFalse when there is no image or `receive` refused it.
    virtual vst3::tresult encodeImage(ImageReceiver receive, void* context) = 0;
};

} // namespace iplug
