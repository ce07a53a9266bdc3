// The graphics context's desktop programs: file dialogs and the opener of addresses. Both run
// as child processes whose results are taken at the editor's frames, so neither ever holds
// up the editor's thread, which in a host is the host's own user-interface thread.

#include "framework/graphics/desktop_tools.h"
#include "framework/graphics/igraphics.h"

namespace iplug::igraphics {

bool IGraphics::PromptForFile(EFileAction action, const std::string& folder, const char* ext,
                              std::function<void(const std::string& path)> completion) {
    if (IsFileDialogOpen())
        return false;
    const std::string extension = ext ? ext : "";
    const std::string program = FindDialogProgram();
    if (program.empty() ||
        !mFileDialog.child.Start(FileDialogArgs(program, action, folder, extension), true)) {
        if (completion)
            completion(std::string());
        return true;
    }
    mFileDialog.action = action;
    mFileDialog.ext = extension;
    mFileDialog.completion = std::move(completion);
    if (mDialogListener)
        mDialogListener(mFileDialog.child.OutputFd());
    return true;
}

void IGraphics::CloseFileDialog() {
    if (!IsFileDialogOpen())
        return;
    mFileDialog.child.Kill();
    mFileDialog.completion = nullptr;
    if (mDialogListener)
        mDialogListener(-1);
}

void IGraphics::PollChildren() {
    if (IsFileDialogOpen()) {
        const int fdBefore = mFileDialog.child.OutputFd();
        const bool done = mFileDialog.child.Poll();
        if (mDialogListener && fdBefore >= 0 && mFileDialog.child.OutputFd() < 0)
            mDialogListener(-1);
        if (done) {
            // The state is free again before the completion runs: it may open the next dialog.
            const int exitCode = mFileDialog.child.ExitCode();
            // A host that reaps every child leaves no exit status; a printed path is the answer.
            const std::string chosen =
                exitCode == 0 || exitCode == -1
                    ? ChosenPath(mFileDialog.child.Output(), mFileDialog.action, mFileDialog.ext)
                    : std::string();
            auto completion = std::move(mFileDialog.completion);
            mFileDialog.completion = nullptr;
            if (completion)
                completion(chosen);
        }
    }
    for (size_t i = 0; i < mOpeners.size();) {
        Opener& opener = mOpeners[i];
        if (!opener.child->Poll()) {
            ++i;
            continue;
        }
        const int exitCode = opener.child->ExitCode();
        auto onFailure = std::move(opener.onFailure);
        mOpeners.erase(mOpeners.begin() + static_cast<std::ptrdiff_t>(i));
        if (exitCode > 0 && onFailure)
            onFailure(exitCode);
    }
}

void IGraphics::ReleaseOpeners() {
    for (Opener& opener : mOpeners)
        opener.child->Release();
    mOpeners.clear();
}

bool IGraphics::IsConnected() const { return HasNetworkConnection(); }

bool IGraphics::OpenURL(const char* url, std::function<void(int exitCode)> onFailure) {
    if (!url || !*url || (!IsFileURL(url) && !IsConnected()))
        return false;
    auto child = std::make_unique<iplug::os::ChildProcess>();
    if (!child->Start({"xdg-open", url}, false))
        return false;
    if (onFailure)
        mOpeners.push_back({std::move(child), std::move(onFailure)});
    else
        child->Release();
    return true;
}

} // namespace iplug::igraphics
