/*
 * Drives the plug-in's editor by simulated clicks and by direct action calls, then checks the
 * settings, files, message boxes and pending requests that result. EditorFixture holds the state
 * that most tests share: fake desktop programs, the plug-in harness, a test graphics context and
 * the preset menu. A file test first registers the dialog's answer, then picks a menu item, then
 * polls until the dialog has closed. About and version-check actions only raise a request, which
 * the next idle tick carries out. The scale and address tests at the end need no open editor and
 * use plain parameterised classes.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/host_identification.h"
#include "editor/editor_styles.h"
#include "editor/ib_preset_menu_vx.h"
#include "nivolux_resources.h"
#include "plug_harness.h"
#include "support/fake_tools.h"
#include "support/temp_folder.h"
#include "support/test_graphics.h"

namespace {

using namespace iplug::igraphics;

// Click points in editor coordinates. The name area starts at x 239 and is 158 wide, so 300 falls
// inside it, and y 15 lies within the menu's rows 7 to 31. Moving the menu in the fixture means
// moving these too.
constexpr float kNameX = 300, kPreviousX = 430, kNextX = 460, kY = 15;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An open editor holding only the preset menu (tag 3), with stand-in desktop programs.
struct EditorFixture : ::testing::Test {
    // The size and the menu rectangles below belong together, since clicks are sent by position
    // and not by control.
    EditorFixture() : ui(h.plug(), 616, 352) {
        ui.SetPlatformInstance(&NivoluxResources());
        for (const EditorFontSpec& f : kEditorFonts)
            ui.LoadFont(f.fontName, f.fileName);
        ui.network = TestGraphics::Network::Up;
        menu = new IBPresetMenuVx(
            h.plug(), IRECT::MakeXYWH(235, 7, 240, 24), IRECT::MakeXYWH(235, 7, 184, 24),
            IRECT::MakeXYWH(239, 7, 158, 24), MakeEditorTextStyles().presetName, 423, 7,
            ui.LoadBitmap("button_previous.png", 2), 451, 7, ui.LoadBitmap("button_next.png", 2),
            kActionLoadPreset, kActionSavePreset, kActionSaveDefault, kActionRebuildUserPresets,
            h.plug().GetDataFolder(), "nxp", 19);
        ui.AttachControl(menu, kTagPresetMenu);
        EXPECT_EQ(h.host.OpenEditor(&ui, &ui), iplug::HostSide::kOk);
        // Files left by an earlier run would turn up in the user preset list, so the folder is
        // emptied before the test as well as after it.
        ClearDataFolder();
        tools.UseOnly();
    }
    // Some tests close the editor themselves, hence the check before closing it here.
    ~EditorFixture() override {
        if (h.host.IsEditorOpen())
            h.host.CloseEditor();
        ClearDataFolder();
    }

    // Every file the tests put beside the plug-in's own folders.
    void ClearDataFolder() {
        // The entry named VST3 stays. Tests that save a default preset therefore delete
        // default.nxp themselves.
        for (const auto& entry : std::filesystem::directory_iterator(h.plug().GetDataFolder()))
            if (entry.path().filename() != "VST3")
                std::filesystem::remove_all(entry.path());
    }
    std::string DataFile(const std::string& name) { return h.plug().GetDataFolder() + "/" + name; }

    void Click(float x, float y) {
        ui.OnMouseDown(x, y, IMouseMod(true));
        ui.OnMouseUp(x, y, IMouseMod(true));
    }
    // Opens the preset menu and picks a root item, or an item of the submenu at `item`; a file
    // dialog that the item opens has answered on return.
    void PickInPresetMenu(int item, int subItem = -1, bool awaitDialog = true) {
        Click(kNameX, kY);
        IRECT row;
        ASSERT_TRUE(ui.GetPopupItemBounds(0, item, row));
        if (subItem >= 0) {
            ui.OnMouseOver(row.MW(), row.MH(), IMouseMod());
            ASSERT_TRUE(ui.GetPopupItemBounds(1, subItem, row));
        }
        Click(row.MW(), row.MH());
        if (awaitDialog)
            AwaitFileDialog();
    }
    // Takes the open file dialog's answer as the editor's frames do.
    void AwaitFileDialog() {
        // Polls about every 5 ms and gives up after 20000 ms of counted sleep, that is 4000 polls.
        // If no dialog is open the loop ends at once, so menu items that open none pass through as
        // well.
        for (int waited = 0; ui.IsFileDialogOpen() && waited < 20000; waited += 5) {
            ui.PollChildren();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(ui.IsFileDialogOpen()) << "the dialog never answered";
    }
    // The file dialog answers with the path.
    void DialogAnswers(const std::string& path) { tools.Add("zenity", path); }
    // Goes past the menu, so it can also send an action while the editor is closed.
    void Action(int action) { h.plug().OnParamChangeUI(action, iplug::kUI); }
    // Reads the file back through the plug-in's own loader, so a file that it refuses fails the
    // test, with the path in the message.
    std::string PresetNameIn(const std::string& path) {
        std::string name;
        EXPECT_TRUE(h.plug()._LoadPresetXML(h.plug(), path, name, false, true)) << path;
        return name;
    }

    // The order of these members matters: ui is built from h.plug(), so h has to be constructed
    // before it and destroyed after it.
    FakeTools tools;
    PlugHarness h;
    TestGraphics ui;
    // Handed to ui by AttachControl; the fixture itself never deletes it.
    IBPresetMenuVx* menu;
};

// Positions in the root menu as GetPopupItemBounds counts them. A new menu item above one of these
// shifts the numbers.
constexpr int kLoadItem = 2, kResetItem = 3, kSaveItem = 5, kSaveDefaultItem = 6, kFactoryItem = 8;

struct SaveCase {
    const char* answered; // by the dialog, below the data folder
    const char* file;     // written, below the data folder
    const char* name;     // stored in the file
};

class SavePresetTest : public EditorFixture, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SavePresetTest, NamesThePresetAfterTheFileWithoutItsLastExtension) {
    // Needed by the case that answers with my.folder/Loud, because a save does not create the
    // folder it writes to.
    std::filesystem::create_directory(DataFile("my.folder"));
    DialogAnswers(DataFile(GetParam().answered));
    PickInPresetMenu(kSaveItem);
    EXPECT_EQ(PresetNameIn(DataFile(GetParam().file)), GetParam().name);
}

// Only the last dot of the file name counts: My.Preset.nxp gives My.Preset, and the dot in
// my.folder is ignored, so Loud has no extension and gets .nxp. A leading dot starts a name and
// not an extension, which is why .hidden is kept whole. The last case holds characters that a
// shell would interpret and must arrive unchanged.
INSTANTIATE_TEST_SUITE_P(Paths, SavePresetTest,
                         ::testing::Values(SaveCase{"My.Preset.nxp", "My.Preset.nxp", "My.Preset"},
                                           SaveCase{"my.folder/Loud", "my.folder/Loud.nxp", "Loud"},
                                           SaveCase{".hidden", ".hidden", ".hidden"},
                                           SaveCase{"with blank & $(x).nxp",
                                                    "with blank & $(x).nxp", "with blank & $(x)"}));

TEST_F(EditorFixture, LoadingASavedFileBringsItsSettingsBack) {
    h.SetFromHost(kRMSGain, 5.5);
    h.SetFromHost(kType, 2);
    h.Flush();
    // The one answer serves both dialogs, so the load reads exactly the file that the save wrote.
    DialogAnswers(DataFile("Loud.nxp"));
    PickInPresetMenu(kSaveItem);
    // Both settings are moved away from the saved values; otherwise the checks after loading would
    // hold even if the load did nothing.
    h.SetFromHost(kRMSGain, 0.0);
    h.SetFromHost(kType, 0);
    h.Flush();
    // Edits recorded so far would satisfy the last check on their own.
    h.notices.edits.clear();
    PickInPresetMenu(kLoadItem);
    EXPECT_DOUBLE_EQ(h.Value(kRMSGain), 5.5);
    EXPECT_DOUBLE_EQ(h.Value(kType), 2.0);
    EXPECT_STREQ(h.plug().GetCurrentPresetName(), "Loud");
    EXPECT_FALSE(h.notices.edits.empty()); // the host heard the new values
}

// A file the plug-in does not take changes no setting, and the box names the file and why.
TEST_F(EditorFixture, AFailedLoadChangesNothingAndSaysWhy) {
    h.SetFromHost(kRMSGain, 3.0);
    h.SetFromHost(kType, 1);
    h.Flush();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // dialog answers.
    std::ofstream(DataFile("notes.nxp")) << "these are no settings";
    DialogAnswers(DataFile("notes.nxp"));
    h.notices.edits.clear();
    PickInPresetMenu(kLoadItem);
    EXPECT_DOUBLE_EQ(h.Value(kRMSGain), 3.0);
    EXPECT_DOUBLE_EQ(h.Value(kType), 1.0);
    EXPECT_TRUE(h.notices.edits.empty());
    ASSERT_TRUE(ui.IsMessageBoxOpen());
    EXPECT_EQ(ui.GetMessageBoxCaption(), "Load preset");
    EXPECT_EQ(ui.GetMessageBoxText(), DataFile("notes.nxp") +
                                          "\nThe preset was not loaded: the file is not a complete "
                                          "XML document.\nNo setting was changed.");
}

// How the process that saves stands when it writes.
enum class Writer {
    // No change to the process: the failure, if any, comes from the path itself.
    kPlain,
    kUnprivileged, // a user whom the permissions apply to (as root: effective user 65534)
    kSizeLimit,    // writes past 1 KB fail, as on a full disk (ulimit -f)
};

// Runs `save` as the writer stands. As root, the unprivileged user is user and group 65534
// without supplementary groups for the time (what setpriv --reuid --regid --clear-groups
// gives a process), since root passes every permission check.
void AsWriter(Writer writer, const std::function<void()>& save) {
    // A process that is not root is already subject to the permissions, so it stays as it is.
    const bool asNobody = writer == Writer::kUnprivileged && geteuid() == 0;
    // With a size of 0 getgroups only returns the count. It returns -1 on failure, which max turns
    // into an empty list.
    std::vector<gid_t> groups(static_cast<size_t>(std::max(0, getgroups(0, nullptr))));
    if (asNobody) {
        groups.resize(
            static_cast<size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
        // Groups first, then the group, the user last: once the effective user is 65534 the
        // process may no longer change its groups. The way back below runs in the opposite order
        // for the same reason.
        ASSERT_EQ(setgroups(0, nullptr), 0);
        ASSERT_EQ(setegid(65534), 0);
        ASSERT_EQ(seteuid(65534), 0);
    }
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    void (*oldHandler)(int) = SIG_DFL;
    if (writer == Writer::kSizeLimit) {
        // A host that is to survive the limit ignores the signal; the write then fails.
        oldHandler = signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops to 1024 bytes. The hard limit keeps its value, since an
        // unprivileged process could not raise it again afterwards.
        const rlimit limit{1024, before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // An assertion that fails inside the callback returns from the callback only, so the user,
    // limit and signal handler are still restored below.
    save();
    if (asNobody) {
        ASSERT_EQ(seteuid(0), 0);
        ASSERT_EQ(setegid(0), 0);
        ASSERT_EQ(setgroups(groups.size(), groups.data()), 0);
    }
    if (writer == Writer::kSizeLimit) {
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, oldHandler);
    }
}

struct SaveFailureCase {
    // Also becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* label; // also picks the setup below
    Writer writer;
    const char* says; // in the reason the box gives; empty: saved, no box
};

class SaveOutcomeTest : public EditorFixture,
                        public ::testing::WithParamInterface<SaveFailureCase> {};

// "Save preset ..." and "Save as default" write whole files or none: a failed save leaves the
// file that was there and says where and why; a link stays a link and a file keeps its mode.
TEST_P(SaveOutcomeTest, LeavesTheOldFileOrTheWholeNewOneAndShowsAFailure) {
    const SaveFailureCase& c = GetParam();
    const std::string label = c.label;
    TempFolder dir;
    namespace fs = std::filesystem;
    // Gives 0755, so the unprivileged user can reach the folders inside but not write to this one.
    fs::permissions(dir.Path(),
                    fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    const bool saveDefault = label == "DefaultInReadOnlyFolder";
    std::string path = dir.File("kept.nxp");
    // For most cases this equals path. With a link, path is what the dialog answers and the box
    // shows, while file is the target whose contents are checked.
    std::string file = path; // what the save replaces
    if (label == "Link") {
        fs::create_directory(dir.Path() / "real");
        file = dir.File("real/kept.nxp");
        // The relative target is resolved from the folder that holds the link, so it leads to the
        // same place as file.
        fs::create_symlink("real/kept.nxp", path);
    } else if (label == "ClosedFolder") {
        fs::create_directories(dir.Path() / "closed" / "inner");
        // Two levels are needed: closed loses its permissions below, while inner stays an ordinary
        // folder that can no longer be reached.
        path = file = dir.File("closed/inner/kept.nxp");
    } else if (label == "MissingFolder") {
        path = file = dir.File("missing/kept.nxp");
    } else if (label == "LongName") {
        // One name of 4004 bytes, far beyond the 255 that Linux file systems commonly allow.
        path = file = dir.File(std::string(4000, 'a') + ".nxp");
    } else if (label == "NameNotUtf8") {
        // The byte E9 announces a three-byte UTF-8 sequence, but a dot follows it. The dot also
        // ends the hex escape in the source.
        path = file = dir.File("caf\xE9.nxp");
    } else if (saveDefault) {
        path = file = h.plug().GetFormatFolder() + "/default.nxp";
    }
    // Decided before any permission is taken away. An overlong name cannot be created and a
    // missing folder cannot hold a file, so those two cases start without an old preset.
    const bool existed = fs::exists(fs::path(file).parent_path()) && label != "LongName";
    if (existed)
        std::ofstream(file) << "the old preset";
    if (label == "Mode0600")
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // The folders on the way stay open to the unprivileged user; the last one is read-only.
    const fs::path folder = fs::path(file).parent_path();
    const fs::path dataHome = fs::path(h.plug().GetDataFolder()).parent_path();
    // Kept so that the mode can be put back after the save, since this folder outlives the test's
    // temporary one.
    const fs::perms dataHomeMode = fs::status(dataHome).permissions();
    if (label == "ReadOnlyFolder" || saveDefault) {
        fs::permissions(dataHome, dataHomeMode | fs::perms::others_exec);
        // Mode 0505. When the test runs as root, the writer falls under the bits for others; when
        // it runs as an ordinary user, under the owner's. Neither set allows writing.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    } else if (label == "ClosedFolder") {
        fs::permissions(folder.parent_path(), fs::perms::none); // the way to the file's folder
    }

    // Saving as default opens no dialog, so the whole pick runs as the writer. Otherwise the click
    // and the start of the dialog happen with normal rights, and only taking the answer, which
    // does the saving, is restricted.
    if (saveDefault) {
        AsWriter(c.writer, [&] { PickInPresetMenu(kSaveDefaultItem); });
    } else {
        DialogAnswers(path);
        PickInPresetMenu(kSaveItem, -1, false);
        AsWriter(c.writer, [&] { AwaitFileDialog(); });
    }
    std::error_code ignored; // a missing folder, a name too long to look up
    // Access must return before the file is read and the folders are removed. In the ClosedFolder
    // case this call can fail because the parent is still locked; inner never lost its own mode,
    // so opening the parent next is enough.
    fs::permissions(folder, fs::perms::owner_all, ignored);
    if (label == "ClosedFolder")
        fs::permissions(folder.parent_path(), fs::perms::owner_all);
    fs::permissions(dataHome, dataHomeMode);

    // A file that existed is read without asking whether it is still there: if the save removed
    // it, the text is empty and differs from the old preset. For a missing folder or an overlong
    // name exists gives false and the text stays empty.
    const std::string saved = existed || fs::exists(file, ignored) ? ReadText(file) : "";
    if (*c.says == '\0') {
        EXPECT_FALSE(ui.IsMessageBoxOpen()) << ui.GetMessageBoxText();
        EXPECT_NE(saved.find("<PresetXMLTree"), std::string::npos) << saved;
    } else {
        ASSERT_TRUE(ui.IsMessageBoxOpen());
        EXPECT_EQ(ui.GetMessageBoxCaption(), saveDefault ? "Save as default" : "Save preset");
        const std::string text = ui.GetMessageBoxText();
        // A result of 0 from rfind means that the text starts with the shortened path on a line of
        // its own.
        EXPECT_EQ(text.rfind(ShortenTextMiddle(path, 76) + "\n", 0), 0u) << text;
        const size_t reason = text.find(" was not saved: ");
        EXPECT_NE(reason, std::string::npos) << text;
        // The search starts at the reason, so the same words in the path or earlier in the text do
        // not count. If the marker was not found, this check fails too.
        EXPECT_NE(text.find(c.says, reason), std::string::npos) << text;
        EXPECT_EQ(saved, existed ? "the old preset" : "");
    }
    // The contents were read from the target above, so together the checks show that the save
    // wrote through the link.
    if (label == "Link") {
        EXPECT_TRUE(fs::is_symlink(path));
    }
    if (label == "Mode0600") {
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    // Neither a failed nor a good save leaves a temporary file behind.
    if (fs::exists(folder, ignored)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << entry.path();
        }
    }
    // The default preset is not in the temporary folder, and another test expects that no
    // default.nxp exists.
    if (saveDefault)
        fs::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveOutcomeTest,
    ::testing::Values(SaveFailureCase{"FullDisk", Writer::kSizeLimit, "File too large"},
                      SaveFailureCase{"ReadOnlyFolder", Writer::kUnprivileged, "Permission denied"},
                      SaveFailureCase{"DefaultInReadOnlyFolder", Writer::kUnprivileged,
                                      "Permission denied"},
                      SaveFailureCase{"ClosedFolder", Writer::kUnprivileged,
                                      "/inner' cannot be reached: Permission denied"},
                      SaveFailureCase{"MissingFolder", Writer::kPlain, "/missing' does not exist"},
                      SaveFailureCase{"LongName", Writer::kPlain, "File name too long"},
                      SaveFailureCase{"NameNotUtf8", Writer::kPlain, "its name is not UTF-8"},
                      SaveFailureCase{"Link", Writer::kPlain, ""},
                      SaveFailureCase{"Mode0600", Writer::kPlain, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(EditorFixture, FileActionsWithoutAPathOrAnOpenEditorDoNothing) {
    h.SetFromHost(kRMSGain, 3.0);
    h.Flush();
    PickInPresetMenu(kSaveItem); // no dialog program: as if cancelled
    PickInPresetMenu(kLoadItem);
    EXPECT_TRUE(menu->GetChosenFilePath().empty());
    EXPECT_DOUBLE_EQ(h.Value(kRMSGain), 3.0);

    // A save that works comes first, to show that this answer does produce a file. Once it is
    // deleted, an a.nxp found at the end could only come from the actions sent with the editor
    // closed.
    DialogAnswers(DataFile("a.nxp"));
    PickInPresetMenu(kSaveItem);
    ASSERT_TRUE(std::filesystem::exists(DataFile("a.nxp")));
    std::filesystem::remove(DataFile("a.nxp"));
    h.host.CloseEditor();
    Action(kActionSavePreset);
    Action(kActionSaveDefault);
    EXPECT_FALSE(std::filesystem::exists(DataFile("a.nxp")));
    EXPECT_FALSE(std::filesystem::exists(h.plug().GetFormatFolder() + "/default.nxp"));
}

TEST_F(EditorFixture, SaveAsDefaultWritesTheFormatFoldersDefaultPreset) {
    Action(kActionSaveDefault);
    EXPECT_EQ(PresetNameIn(h.plug().GetFormatFolder() + "/default.nxp"), "Init");
    std::filesystem::remove(h.plug().GetFormatFolder() + "/default.nxp");
}

TEST_F(EditorFixture, UserPresetsAreTheAcceptedNxpFilesInByteOrder) {
    // Returns nothing, as ASSERT_TRUE requires of the function it is used in. The stored name
    // differs from the file name, so the checks below can tell which of the two the list shows.
    const auto save = [this](const char* file, const char* name) {
        ASSERT_TRUE(h.plug().SavePresetXML(h.plug(), DataFile(file), name));
    };
    // Three of these count. Byte order puts A (65) before b (98), although b.nxp was written
    // first, and notes.nxp.txt is accepted while other.txt is not. The junk file and the directory
    // have the right extension but are no presets.
    save("b.nxp", "bee");
    save("A.nxp", "ay");
    save("notes.nxp.txt", "notes");
    save("other.txt", "other");
    std::ofstream(DataFile("junk.nxp")) << "<not a preset/>";
    std::filesystem::create_directory(DataFile("x.nxp"));
    // Neither holds the scan up.
    ASSERT_EQ(mkfifo(DataFile("fifo.nxp").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", DataFile("zero.nxp"));

    Click(kNameX, kY); // the name click rebuilds the list before the menu opens
    ASSERT_EQ(h.plug().NUserPresets(), 3);
    EXPECT_STREQ(h.plug().GetUserPresetName(0), "ay");
    EXPECT_STREQ(h.plug().GetUserPresetName(1), "bee");
    EXPECT_STREQ(h.plug().GetUserPresetName(2), "notes");
    // The user presets sit in the submenu of the last root item, which must have as many rows as
    // the list has names.
    EXPECT_EQ(menu->GetMenu().GetItem(menu->GetMenu().NItems() - 1)->GetSubmenu()->NItems(), 3);

    // A closed editor leaves the list as it is; an emptied folder empties it.
    ClearDataFolder();
    h.host.CloseEditor();
    Action(kActionRebuildUserPresets);
    EXPECT_EQ(h.plug().NUserPresets(), 3);
    // The same graphics context and menu are opened again; the list of three is still held by the
    // plug-in until the rebuild.
    h.host.OpenEditor(&ui, &ui);
    Action(kActionRebuildUserPresets);
    EXPECT_EQ(h.plug().NUserPresets(), 0);
}

TEST_F(EditorFixture, ListPresetsChangeOnlyTheMeasurementSettingsAndResetChangesAll) {
    // Scale 2.0 and true peak 0 both differ from the values that the reset brings, 1.0 and 1.
    // Presets from the list have to leave them alone, and only the reset may change them.
    h.plug().SendParameterValueFromUI(kGUIScale, h.host.GetParam(kGUIScale)->ToNormalized(2.0));
    h.SetFromHost(kTruePeak, 0);
    h.Flush();
    Click(kNextX, kY);
    EXPECT_STREQ(h.plug().GetCurrentPresetName(), "LUFS EBU R128");
    EXPECT_DOUBLE_EQ(h.Value(kType), 1.0);
    EXPECT_DOUBLE_EQ(h.Value(kGUIScale), 2.0);
    EXPECT_DOUBLE_EQ(h.Value(kTruePeak), 0.0);
    EXPECT_EQ(menu->GetShownText(), "LUFS EBU R128");

    // A user preset saved with other measurement settings is recalled the same way.
    h.SetFromHost(kEBURefLevel, -16.0);
    h.Flush();
    ASSERT_TRUE(h.plug().SavePresetXML(h.plug(), DataFile("mine.nxp"), "mine"));
    // Moved away from the saved -16, so that the value checked after the pick can only come from
    // the preset.
    h.SetFromHost(kEBURefLevel, -23.0);
    h.Flush();
    // Two items after the factory entry comes the user presets' submenu; its first row is mine,
    // the only preset in the folder.
    PickInPresetMenu(kFactoryItem + 2, 0);
    EXPECT_STREQ(h.plug().GetCurrentPresetName(), "mine");
    EXPECT_DOUBLE_EQ(h.Value(kEBURefLevel), -16.0);
    EXPECT_DOUBLE_EQ(h.Value(kGUIScale), 2.0);

    h.notices.edits.clear();
    PickInPresetMenu(kResetItem);
    EXPECT_STREQ(h.plug().GetCurrentPresetName(), "Init");
    EXPECT_DOUBLE_EQ(h.Value(kGUIScale), 1.0);
    EXPECT_DOUBLE_EQ(h.Value(kTruePeak), 1.0);
    EXPECT_DOUBLE_EQ(h.Value(kType), 0.0);
    // The host hears of every value it may automate.
    std::set<int> announced;
    // The set drops repeated edits of one parameter, and edits of other kinds are left out.
    for (const RecordingHost::Edit& edit : h.notices.edits)
        if (edit.kind == 'p')
            announced.insert(edit.paramIdx);
    // Checks both directions: a parameter that can be automated must be announced, and one that
    // cannot must not be.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(announced.count(i), h.host.GetParam(i)->GetCanAutomate() ? 1u : 0u) << i;
}

TEST_F(EditorFixture, ArrowsStopAtTheLastFactoryPreset) {
    const int count = h.plug().NFactoryPresets();
    ASSERT_EQ(count, 21);
    // 23 clicks for 21 presets: the extra ones must leave the index at 20 instead of wrapping to
    // the start.
    for (int i = 0; i < count + 2; ++i)
        Click(kNextX, kY);
    EXPECT_EQ(menu->GetFactoryIndex(), count - 1);
    EXPECT_STREQ(h.plug().GetCurrentPresetName(), h.plug().GetFactoryPresetName(count - 1));
}

struct ScaleCase {
    int action;
    int fixedPosition; // "Fixed GUI Scale" for action 69
    double scale;
};

class ScaleActionTest : public ::testing::TestWithParam<ScaleCase> {};

// These run with the editor closed too.
TEST_P(ScaleActionTest, SetsTheGuiScaleAndRequestsTheResize) {
    PlugHarness h;
    // A start value that none of the cases expects, so an action that did nothing would be
    // noticed.
    h.plug().GetParam(kGUIScale)->Set(2.2);
    h.plug().GetEditorOnlyParam(0)->Set(GetParam().fixedPosition);
    h.plug().OnParamChangeUI(GetParam().action, iplug::kUI);
    EXPECT_DOUBLE_EQ(h.plug().GetGUIScale(), GetParam().scale);
    EXPECT_DOUBLE_EQ(h.Value(kGUIScale), GetParam().scale);
    // The action only asks for the new size; the resize itself has not taken place at this point.
    EXPECT_TRUE(h.plug().ResizePending());
    ASSERT_FALSE(h.notices.edits.empty());
    EXPECT_EQ(h.notices.edits.back().paramIdx, kGUIScale);
}

INSTANTIATE_TEST_SUITE_P(Actions, ScaleActionTest,
                         ::testing::Values(ScaleCase{kActionResetScale, 0, 1.0},
                                           ScaleCase{kActionSmallestScale, 0, 0.5},
                                           ScaleCase{kActionFixedGUIScale, 0, 0.5},
                                           ScaleCase{kActionFixedGUIScale, 1, 0.75},
                                           ScaleCase{kActionFixedGUIScale, 4, 1.5},
                                           ScaleCase{kActionFixedGUIScale, 9, 2.75},
                                           ScaleCase{kActionFixedGUIScale, 10, 3.0}));

TEST_F(EditorFixture, ScaleFromTheEditorTakesTheDrawScaleWithoutAResize) {
    ui.Resize(616, 352, 1.75f);
    Action(kActionScaleFromEditor);
    EXPECT_DOUBLE_EQ(h.plug().GetGUIScale(), 1.75);
    EXPECT_DOUBLE_EQ(h.Value(kGUIScale), 1.75);
    // The editor is already drawn at 1.75, so the parameter follows it and no resize is requested.
    EXPECT_FALSE(h.plug().ResizePending());
    h.host.CloseEditor();
    Action(kActionScaleFromEditor);
    EXPECT_DOUBLE_EQ(h.plug().GetGUIScale(), 1.75);
}

TEST_F(EditorFixture, AboutBoxOpensOnTheNextIdleCallWhileTheEditorIsOpen) {
    h.host.CloseEditor();
    Action(kActionAbout);
    // A request made while the editor is closed is dropped, not kept for the next opening.
    EXPECT_FALSE(h.plug().AboutRequested());
    h.host.OpenEditor(&ui, &ui);
    Action(kActionAbout);
    EXPECT_TRUE(h.plug().AboutRequested());
    // Raising the request must not open the box within the action call; only the idle tick does
    // that and clears the request.
    EXPECT_FALSE(ui.IsMessageBoxOpen());
    h.host.OnIdleTick();
    ASSERT_TRUE(ui.IsMessageBoxOpen());
    EXPECT_FALSE(h.plug().AboutRequested());
    EXPECT_EQ(ui.GetMessageBoxCaption(), "About");
    iplug::String8 host;
    GetHostDisplayName(h.plug().GetHost(), host);
    EXPECT_EQ(ui.GetMessageBoxText(), h.plug().GetAboutText(host.Get()));
    EXPECT_NE(ui.GetMessageBoxText().find("Host: " + host.Str() + "\n"), std::string::npos);
    EXPECT_NE(ui.GetMessageBoxText().find("Sample Rate: 48000.00 Hz\n"), std::string::npos);
}

struct UrlCase {
    const char* pluginName;
    const char* version;
    const char* query;
};

class VersionCheckUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(VersionCheckUrlTest, NamesTheProductWithoutTheVariantBehindTheBaseAddress) {
    EXPECT_EQ(VersionCheckURL(GetParam().pluginName, GetParam().version),
              std::string(NIVOLUX_WEBSITE_BASE) + "/productversioncheck?" + GetParam().query);
}

// The variant nogpu is cut off only at the very end of the name. Nivolux5nogpux keeps it because
// an x follows, and a name that consists of nogpu alone leaves the product empty.
INSTANTIATE_TEST_SUITE_P(
    Names, VersionCheckUrlTest,
    ::testing::Values(UrlCase{"Nivolux5nogpu", "5.2.13", "product=Nivolux5&version=5.2.13"},
                      UrlCase{"Nivolux5", "5.2.13", "product=Nivolux5&version=5.2.13"},
                      UrlCase{"Nivolux5nogpux", "1.0.0", "product=Nivolux5nogpux&version=1.0.0"},
                      UrlCase{"nogpu", "1.0.0", "product=&version=1.0.0"}));

TEST_F(EditorFixture, VersionCheckOpensThePageOnceOnTheNextIdleCall) {
    tools.Add("xdg-open", "");
    Action(kActionVersionCheck);
    // Both actions raise the same request, so they lead to one page; the second idle tick finds
    // nothing left to do.
    Action(kActionVersionCheck);
    EXPECT_TRUE(h.plug().UpdateCheckRequested());
    h.host.OnIdleTick();
    h.host.OnIdleTick();
    EXPECT_FALSE(h.plug().UpdateCheckRequested());
    EXPECT_EQ(tools.Args("xdg-open", 5000),
              std::string(NIVOLUX_WEBSITE_BASE) +
                  "/productversioncheck?product=Nivolux5&version=5.2.13\n");
    EXPECT_EQ(tools.Runs("xdg-open"), 1);
    EXPECT_EQ(ChangelogURL(), std::string(NIVOLUX_WEBSITE_BASE) + "/products/nivolux#Changelog");
}

TEST_F(EditorFixture, VersionCheckNeedsAnOpenEditorAndAConnection) {
    tools.Add("xdg-open", "");
    h.host.CloseEditor();
    Action(kActionVersionCheck);
    h.host.OnIdleTick();
    EXPECT_FALSE(h.plug().UpdateCheckRequested());
    h.host.OpenEditor(&ui, &ui);
    // The editor is open again here, so the connection is the only condition that is not met.
    ui.network = TestGraphics::Network::Down;
    Action(kActionVersionCheck);
    h.host.OnIdleTick();
    EXPECT_FALSE(h.plug().UpdateCheckRequested());
    // Checked after both idle ticks, so it covers the closed editor and the lost connection
    // together.
    EXPECT_EQ(tools.Runs("xdg-open"), 0);
}

TEST_F(EditorFixture, OtherIndicesChangeNothing) {
    // Numbers without an effect here, a negative one among them. They must raise no request and
    // leave the scale at its initial 1.0; the number is printed when a check fails.
    for (int action : {57, 60, 61, 70, -5}) {
        Action(action);
        EXPECT_FALSE(h.plug().ResizePending() || h.plug().AboutRequested() ||
                     h.plug().UpdateCheckRequested())
            << action;
        EXPECT_DOUBLE_EQ(h.plug().GetGUIScale(), 1.0) << action;
    }
}

} // namespace
