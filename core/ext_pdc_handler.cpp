#include "core/ext_pdc_handler.h"

#include "framework/iplug_api_base.h"

void IExtPDCHandler::SetLatencyChecked(iplug::IPlugAPIBase& plug, int32_t latencySamples) {
    if (plug.GetHost() == -1)
        return;
    plug.SetLatency(latencySamples);
}
