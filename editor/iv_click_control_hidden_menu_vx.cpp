#include "editor/iv_click_control_hidden_menu_vx.h"

#include "editor/editor_action.h"

using namespace iplug::igraphics;

void IVClickControlHiddenMenuVx::OnMouseDown(float, float, const IMouseMod&) {
    SendEditorAction(*this, mClickAction);
}
