#pragma once

#include "framework/editor_delegate.h"
#include "framework/graphics/icontrol.h"
#include "framework/plug_config.h"

// Sends an editor action to the plug-in: OnParamChange(action, editor source, -1) through the
// control's delegate. -1 means no action and sends nothing.
inline void SendEditorAction(const iplug::igraphics::IControl& control, int action) {
    if (action == -1)
        return;
    if (iplug::IEditorDelegate* d = control.GetDelegate())
        d->OnParamChangeUI(action, iplug::kUI);
}
