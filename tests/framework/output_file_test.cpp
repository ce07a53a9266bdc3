/*
 * Checks that OutputFile and WriteFileAtomic replace a file completely or not at all. For regular
 * files the text goes to a temporary file, and a commit puts it in place; without a commit the old
 * content stays. Devices, pipes and descriptor paths are written directly, since replacing them
 * would break their purpose. Failures come back in a WriteFailure holding the path and the reason.
 */
#include "framework/output_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using iplug::os::OutputFile;
using iplug::os::WriteFailure;
using iplug::os::WriteFileAtomic;
namespace fs = std::filesystem;

TEST(OutputFile, FailedWriteLeavesTheOldFileAndNoTemporary) {
    TempFolder dir;
    WriteFailure failure;
    const std::string missing = dir.File("missing/x.bin");
    EXPECT_FALSE(WriteFileAtomic(missing, "abc", failure));
    EXPECT_EQ(failure.path, missing);
    EXPECT_EQ(failure.Message(), "cannot write '" + missing + "': the folder '" +
                                     dir.File("missing") + "' does not exist");
    ASSERT_TRUE(WriteFileAtomic(dir.File("x.bin"), "first version", failure));
    // The explicit length of 2 keeps the zero byte, which would end a plain C string. The new
    // content is also shorter than the old, so any remains of "first version" would show.
    ASSERT_TRUE(WriteFileAtomic(dir.File("x.bin"), std::string("\x04\x00", 2), failure));
    EXPECT_EQ(ReadFileText(dir.Path() / "x.bin"), std::string("\x04\x00", 2));
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(OutputFile, ReplacingKeepsLinksAndPermissionsAndLeavesNoTemporary) {
    TempFolder dir;
    fs::create_directories(dir.Path() / "real");
    std::ofstream(dir.Path() / "real" / "target.csv") << "old";
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(dir.Path() / "real" / "target.csv", mode);
    fs::create_symlink("real/target.csv", dir.Path() / "link.csv");
    // The target does not exist yet but its folder does, so writing through the link has to create
    // real/new.csv.
    fs::create_symlink("real/new.csv", dir.Path() / "dangling.csv");
    WriteFailure failure;
    ASSERT_TRUE(WriteFileAtomic(dir.File("link.csv"), "new", failure)) << failure.Message();
    ASSERT_TRUE(WriteFileAtomic(dir.File("dangling.csv"), "x", failure)) << failure.Message();

    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.csv"));
    EXPECT_EQ(ReadFileText(dir.Path() / "real" / "target.csv"), "new");
    // The permissions of the old file, 0640, must carry over to the one that takes its place.
    EXPECT_EQ(fs::status(dir.Path() / "real" / "target.csv").permissions(), mode);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "dangling.csv"));
    EXPECT_EQ(ReadFileText(dir.Path() / "real" / "new.csv"), "x");
    // Just target.csv and new.csv: no temporary file is left beside the real targets.
    EXPECT_EQ(EntryCount(dir.Path() / "real"), 2);
}

TEST(OutputFile, OpenRefusesAMissingFolderOrAFolderAndAnUncommittedFileChangesNothing) {
    TempFolder dir;
    std::ofstream(dir.Path() / "keep.csv") << "old";
    WriteFailure failure;
    {
        // The inner scope ends without a Commit, so the destructor has to discard the text. The
        // same object is also opened again after each failed Open.
        OutputFile file;
        EXPECT_FALSE(file.Open(dir.File("no/x.csv"), failure));
        EXPECT_NE(failure.reason.find("does not exist"), std::string::npos) << failure.reason;
        EXPECT_FALSE(file.Open(dir.Path().string(), failure));
        EXPECT_EQ(failure.reason, "it is a folder");
        EXPECT_FALSE(file.Open("", failure));
        ASSERT_TRUE(file.Open(dir.File("keep.csv"), failure)) << failure.Message();
        file.Write("new");
    }
    EXPECT_EQ(ReadFileText(dir.Path() / "keep.csv"), "old");
    EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(OutputFile, DevicesAndPipesAreWrittenDirectly) {
    TempFolder dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing waits for a reader, so the reading end comes first; O_NONBLOCK
    // lets it open at once without a writer.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WriteFailure failure;
    ASSERT_TRUE(WriteFileAtomic(fifo, "abc", failure)) << failure.Message();
    // Filled with zeros, so the three bytes read are already a terminated string.
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 3);
    EXPECT_STREQ(got, "abc");
    close(reader);
    // Moving a temporary file over the path would have turned the pipe into a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(WriteFileAtomic("/dev/null", "x", failure)) << failure.Message();
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // A device that refuses the text fails at the commit, with the system's reason.
    OutputFile full;
    ASSERT_TRUE(full.Open("/dev/full", failure)) << failure.Message();
    // Write reports nothing itself; the error for a full device shows when Commit pushes the text
    // out.
    full.Write("x");
    EXPECT_FALSE(full.Commit(failure));
    EXPECT_EQ(failure.Message(), "cannot write '/dev/full': No space left on device");
}

TEST(OutputFile, DescriptorPathsAreWrittenThroughTheOpenDescriptor) {
    TempFolder dir;
    const std::string log = dir.File("run.log");
    std::ofstream(log) << "old\n";
    // Append mode makes each write land after the existing text, whichever of the two paths names
    // the descriptor.
    const int appending = open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    WriteFailure failure;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"})
        ASSERT_TRUE(WriteFileAtomic(prefix + std::to_string(appending), prefix + "\n", failure))
            << failure.Message();
    // Had the file been replaced, the open descriptor would still refer to the old one and the
    // earlier line would be gone.
    EXPECT_EQ(ReadFileText(log), "old\n/dev/fd/\n/proc/self/fd/\n");
    EXPECT_GE(fcntl(appending, F_GETFD), 0) << "the caller's descriptor stays open";
    close(appending);
    EXPECT_EQ(EntryCount(dir.Path()), 1);

    const int reading = open(log.c_str(), O_RDONLY);
    ASSERT_GE(reading, 0);
    EXPECT_FALSE(WriteFileAtomic("/dev/fd/" + std::to_string(reading), "x", failure));
    EXPECT_EQ(failure.reason, "its descriptor is open for reading only");
    // From here the number names no open descriptor, so the same path now fails for another
    // reason.
    close(reading);
    EXPECT_FALSE(WriteFileAtomic("/dev/fd/" + std::to_string(reading), "x", failure));
    EXPECT_EQ(failure.reason, "Bad file descriptor");
    EXPECT_EQ(ReadFileText(log), "old\n/dev/fd/\n/proc/self/fd/\n");
}

namespace {

struct HookCall {
    std::string path;
    bool exists;      // what the hook was told
    bool fileExisted; // whether the file was there when it was told
};
// Global because the hook is a plain function without a context argument.
std::vector<HookCall> gHookCalls;

void RecordHook(const char* path, bool exists) {
    // The file system is asked during the call itself; by the time of the checks the temporary
    // file would be gone either way.
    gHookCalls.push_back({path, exists, fs::exists(path)});
}

} // namespace

TEST(OutputFile, TheHookHearsOfEachTemporaryFileBeforeItExistsAndOnceItIsGone) {
    TempFolder dir;
    gHookCalls.clear();
    iplug::os::SetTemporaryFileHook(RecordHook);
    WriteFailure failure;
    ASSERT_TRUE(WriteFileAtomic(dir.File("committed"), "x", failure));
    {
        OutputFile discarded;
        ASSERT_TRUE(discarded.Open(dir.File("discarded"), failure));
    }
    ASSERT_TRUE(WriteFileAtomic("/dev/null", "x", failure)); // no temporary file
    // Removed before the checks, so a failing one cannot leave the hook set for later tests.
    iplug::os::SetTemporaryFileHook(nullptr);
    ASSERT_EQ(gHookCalls.size(), 4u);
    // The calls come in pairs, one file after the other: the first announces a file that is not
    // there yet, the second reports it gone, whether committed or discarded.
    for (size_t i = 0; i < 4; i += 2) {
        EXPECT_EQ(gHookCalls[i].path, gHookCalls[i + 1].path);
        EXPECT_NE(gHookCalls[i].path.find(".tmp-"), std::string::npos);
        EXPECT_TRUE(gHookCalls[i].exists);
        EXPECT_FALSE(gHookCalls[i].fileExisted);
        EXPECT_FALSE(gHookCalls[i + 1].exists);
        EXPECT_FALSE(gHookCalls[i + 1].fileExisted);
    }
}
