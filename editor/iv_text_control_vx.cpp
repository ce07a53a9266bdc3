#include "editor/iv_text_control_vx.h"

using namespace iplug::igraphics;

IVTextControlVx::IVTextControlVx(const IRECT& bounds, const IText& text, const char* str)
    : ITextControl(bounds, str, text) {}

void IVTextControlVx::SetStr(const char* str) {
    const char* s = str ? str : "";
    if (mStr == s)
        return;
    mStr = s;
    SetDirty(true); // a read-out has no parameter, so this only redraws
}
