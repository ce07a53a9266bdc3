#pragma once

#include <cstdint>

#include "framework/string8.h"

// The number of a host product from its name: the first known text found in the lower-cased
// name (at most its first 255 bytes), 0 for an unknown product.
int32_t IdentifyHostProduct(const char* productName);

// Readable name of a host number; "Unknown" for 0, -1 and numbers outside the list.
void GetHostDisplayName(int32_t hostId, iplug::String8& text);
