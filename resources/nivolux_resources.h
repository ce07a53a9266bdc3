#pragma once

#include "framework/graphics/resource_table.h"

// The editor's bitmaps (at double resolution) and fonts, built into the library.
const iplug::igraphics::ResourceTable& NivoluxResources();
