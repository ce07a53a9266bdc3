// The paths mixin's editor-facing methods: the about box and the version check. They need the
// open editor and the web site's base address, which the state code does without.

#include <cstdio>
#include <cstring>

#include "core/host_identification.h"
#include "core/plug_paths.h"
#include "framework/graphics/igraphics.h"
#include "framework/iplug_api_base.h"

#ifndef NIVOLUX_WEBSITE_BASE
#error "NIVOLUX_WEBSITE_BASE (scheme and host of the maker's web pages) comes from the build"
#endif

std::string VersionCheckURL(const char* pluginName, const char* version) {
    char product[256];
    std::snprintf(product, sizeof product, "%s", pluginName != nullptr ? pluginName : "");
    // The product is the same for every build variant; only the name carries the variant.
    constexpr const char* kVariant = "nogpu";
    const size_t length = std::strlen(product), variant = std::strlen(kVariant);
    if (length >= variant && std::strcmp(product + length - variant, kVariant) == 0)
        product[length - variant] = '\0';
    char url[1024];
    std::snprintf(url, sizeof url, "%s/productversioncheck?product=%s&version=%s",
                  NIVOLUX_WEBSITE_BASE, product, version != nullptr ? version : "");
    return url;
}

std::string ChangelogURL() {
    char url[1024];
    std::snprintf(url, sizeof url, "%s/products/%s#Changelog", NIVOLUX_WEBSITE_BASE, "nivolux");
    return url;
}

void IMPlugPaths::ShowAboutBox() const {
    iplug::igraphics::IGraphics* ui = mPlug != nullptr ? mPlug->GetUI() : nullptr;
    if (ui == nullptr)
        return;
    iplug::String8 host;
    GetHostDisplayName(mPlug->GetHost(), host);
    ui->ReleaseMouseCapture();
    ui->ShowMessageBox(GetAboutText(host.Get()).c_str(), "About",
                       iplug::igraphics::EMsgBoxType::OK);
}

void IMPlugPaths::CheckForUpdate() const {
    iplug::igraphics::IGraphics* ui = mPlug != nullptr ? mPlug->GetUI() : nullptr;
    if (ui == nullptr)
        return;
    iplug::String8 version;
    mPlug->GetPluginVersionStr(version);
    // Without a connection or a browser nothing is shown: the check reports nothing.
    ui->OpenURL(VersionCheckURL(mPlug->GetPluginName(), version.Get()).c_str());
    ui->ReleaseMouseCapture();
}
