/*
 * Forwards a latency to the framework; a call before host identification is dropped, not queued.
 */
#include "core/ext_pdc_handler.h"

#include "core/host_identification.h"

#include "framework/iplug_api_base.h"

void IExtPDCHandler::SetLatencyChecked(iplug::IPlugAPIBase& plug, int32_t latencySamples) {
    if (!HostIsKnown(plug.GetHost()))
        return;
    plug.SetLatency(latencySamples);
}
