#include "editor/iv_click_control_hidden_menu_vx.h"

#include "framework/editor_delegate.h"
#include "framework/plug_config.h"

using namespace iplug::igraphics;

void IVClickControlHiddenMenuVx::OnMouseDown(float, float, const IMouseMod&) {
    if (mClickAction == -1)
        return;
    if (iplug::IEditorDelegate* d = GetDelegate())
        d->OnParamChangeUI(mClickAction, iplug::kUI);
}
