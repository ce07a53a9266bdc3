#pragma once

// The plug-in's editor opened offscreen through the host door, as a format opens it (the
// graphics context from the plug-in's make-graphics function, then the layout), with
// accessors for the controls the tests look at.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/graphics/icontrol.h"
#include "framework/graphics/igraphics.h"
#include "plug_harness.h"

struct OpenEditor {
    explicit OpenEditor(PlugHarness& harness) : h(harness) { Open(); }
    ~OpenEditor() { Close(); }

    void Open() {
        ui.reset(h.host.MakeGraphics());
        ASSERT_NE(ui, nullptr);
        ASSERT_EQ(h.host.OpenEditor(ui.get(), ui.get()), iplug::HostSide::kOk);
    }
    void Close() {
        if (h.host.IsEditorOpen())
            h.host.CloseEditor();
        ui.reset();
    }

    iplug::igraphics::IControl* At(int idx) const { return ui->GetControl(idx); }
    std::string Text(int idx) const {
        auto* text = dynamic_cast<iplug::igraphics::ITextControl*>(At(idx));
        return text ? text->GetStr() : "<not a text control>";
    }
    bool Visible(int idx) const { return At(idx) && !At(idx)->IsHidden(); }
    const EditorControlIndices& Idx() const { return h.plug().GetControlIndices(); }

    // A change made in the editor: the parameter is set and the plug-in reacts at once.
    void SetFromEditor(int paramIdx, double plainValue) {
        h.plug().SendParameterValueFromUI(paramIdx,
                                          h.host.GetParam(paramIdx)->ToNormalized(plainValue));
    }

    PlugHarness& h;
    std::unique_ptr<iplug::igraphics::IGraphics> ui;
};
