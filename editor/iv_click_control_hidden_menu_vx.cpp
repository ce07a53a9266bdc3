#include "editor/iv_click_control_hidden_menu_vx.h"

#include "framework/editor_delegate.h"

using namespace iplug::igraphics;

void IVClickControlHiddenMenuVx::OnMouseDown(float, float, const IMouseMod&) {
    constexpr int kEditorSource = 3;
    if (mClickAction == -1)
        return;
    if (iplug::IEditorDelegate* d = GetDelegate())
        d->OnParamChangeUI(mClickAction, kEditorSource);
}
