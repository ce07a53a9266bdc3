#pragma once

// A graphics context whose connection test a test can fix, so that the opening of addresses
// is tested on machines with and without a network.

#include "framework/graphics/igraphics.h"

class TestGraphics : public iplug::igraphics::IGraphics {
public:
    using IGraphics::IGraphics;
    enum class Network { Real, Up, Down };
    Network network = Network::Real;

protected:
    bool IsConnected() const override {
        return network == Network::Real ? IGraphics::IsConnected() : network == Network::Up;
    }
};
