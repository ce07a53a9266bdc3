#pragma once

// The two sides of an open editor. IEditorDelegate is what the graphics layer calls on the
// plug-in; IEditorView is what the plug-in side calls on an open graphics context. The
// framework knows the graphics context only through these, so it never links the graphics
// layer.

#include <functional>

namespace iplug {

class IParam;

namespace igraphics {
class IGraphics;
}

class IEditorView {
public:
    virtual ~IEditorView() = default;
    // Hands a parameter's normalised value to the controls bound to it (no OnParamChange).
    virtual void SetControlValueFromDelegate(int paramIdx, double normalized) = 0;
    virtual int NControls() const = 0;
};

class IEditorDelegate {
public:
    virtual ~IEditorDelegate() = default;

    virtual IParam* GetParam(int idx) = 0;
    virtual int NParams() const = 0;

    // A control changed a parameter: the value is set, the host is informed and the
    // plug-in's OnParamChange runs with the editor source.
    virtual void SendParameterValueFromUI(int paramIdx, double normalized) = 0;
    // Brackets a gesture (a drag) on a parameter for the host.
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;
    // Editor actions: calls the plug-in's OnParamChange(idx, source, -1) directly.
    virtual void OnParamChangeUI(int idx, int source) = 0;

    // Creates the graphics context for the editor; set by the plug-in.
    std::function<igraphics::IGraphics*()> mMakeGraphicsFunc;
    // Builds the controls into a new graphics context; set by the plug-in.
    std::function<void(igraphics::IGraphics*)> mLayoutFunc;
};

} // namespace iplug
