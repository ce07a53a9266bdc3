#pragma once

#include <cstdio>
#include <string>

namespace iplug {
class IPlugAPIBase;
} // namespace iplug

// Creates the folder when nothing of that name exists; only the last level is created.
void EnsureFolderExists(const std::string& path);

// Reads "HasUI" from an open settings file, line by line in pieces of at most 2047
// characters; 1 when no line holds the key with a number. The last matching line wins.
int ScanPluginIni(FILE* file);

// The maker's web pages, behind the web site's base address of the build: the version-check
// page for a plug-in name (without a trailing "nogpu") and version, and the changelog page.
std::string VersionCheckURL(const char* pluginName, const char* version);
std::string ChangelogURL();

// The plug-in's folders: the data folder ($XDG_DATA_HOME/Nivolux5nogpu), shared by every
// format, and the format folder below it that holds the format's default preset.
class IMPlugPaths {
public:
    // Sets the back pointer, builds both paths and creates the folders when missing.
    void InitPaths(iplug::IPlugAPIBase* plug, const char* formatWord);

    const std::string& GetDataFolder() const { return mDataFolder; }
    const std::string& GetFormatFolder() const { return mFormatFolder; }

    // "HasUI" of "plugin.ini" in the data folder; 1 when the file or the key is missing.
    int ReadPluginIni() const;

    // The about box's text with the processor's figures of this moment; the host's display
    // name comes from the host identification.
    std::string GetAboutText(const char* hostDisplayName) const;
    // Shows the about text in the open editor's message box, titled "About".
    void ShowAboutBox() const;
    // Opens the version-check page of this plug-in and version in the browser (through the
    // open editor); the page itself compares the versions.
    void CheckForUpdate() const;

protected:
    iplug::IPlugAPIBase* mPlug = nullptr;
    std::string mDataFolder;
    std::string mFormatFolder;
};
