#pragma once

#include "framework/graphics/icontrol.h"

// A read-out: a text that the idle refresh rewrites; only a changed text is redrawn.
class IVTextControlVx : public iplug::igraphics::ITextControl {
public:
    IVTextControlVx(const iplug::igraphics::IRECT& bounds, const iplug::igraphics::IText& text,
                    const char* str);
    void SetStr(const char* str) override;
};
