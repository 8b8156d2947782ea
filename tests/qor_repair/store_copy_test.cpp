// The copy of a store's file never takes more room than the room check
// counted as it was opened: what another process writes into its holes or
// past its end meanwhile stops the copy there and refuses it; a file left
// as it was is copied whole, its holes kept.
#include "store_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "repair_lines.h"
#include "store_files.h"
#include "support/TempDir.h"

namespace {

using qor_repair::CopyIn;
using qor_repair::CopySource;
using qor_repair::HeldFd;
using qor_repair::kDirectoryFlags;
using qor_repair::kStore;
using qor_repair::MakeWork;
using qor_repair::OpenSource;
using qor_repair::Refused;
using qor_repair::RemoveWork;
using qor_repair::WorkDirectory;
using qor_repair::Writer;

const off_t kLong = off_t{64} << 20;
const std::string kPages(3 * 4096, 'p');

// What is written into the store's file once it is opened: nothing, into
// its hole, or past its end.
struct Growth
{
    const char* name;
    off_t at;
    size_t bytes;
};

class StoreCopyGrowth : public ::testing::TestWithParam<Growth>
{};

TEST_P(StoreCopyGrowth, TakesNoMoreThanWasCounted)
{
    const Growth growth = GetParam();
    test_support::CTempDir dir;
    const std::string path = dir.Write("qor.db3", kPages);
    ASSERT_EQ(0, truncate(path.c_str(), kLong));
    const HeldFd dirFd(open(dir.Path().c_str(), kDirectoryFlags));
    struct stat st;
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    std::vector<CopySource> sources;
    sources.push_back(OpenSource(dirFd.Get(), "qor.db3", st, "", path));
    const uint64_t held = sources[0].held;
    if (held >= static_cast<uint64_t>(kLong)) GTEST_SKIP() << dir.Path() << " keeps no holes";
    // Through a descriptor of its own, as the store's owner holds one.
    const HeldFd writer(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    const std::string written(growth.bytes, 'x');
    ASSERT_EQ(static_cast<ssize_t>(written.size()), pwrite(writer.Get(), written.data(), written.size(), growth.at));

    const Writer self{getuid(), getgid()};
    WorkDirectory work = MakeWork(dirFd.Get(), dir.Path(), ".qor-test-", self);
    bool refused = false;
    try {
        CopyIn(sources, work, self);
    } catch (const Refused& refusal) {
        refused = true;
        EXPECT_EQ(path + " grew as it was copied and checked, past the " + std::to_string(held) +
                      " bytes the room check counted (a process that holds it open writes into it): nothing at the "
                      "store's names changed; stop what writes into it",
                  refusal.what());
    }
    EXPECT_EQ(growth.bytes != 0, refused);
    struct stat copy;
    ASSERT_EQ(0, fstatat(work.copyFd.Get(), kStore, &copy, 0));
    EXPECT_LE(static_cast<uint64_t>(copy.st_blocks) * 512, held);
    EXPECT_LE(copy.st_size, kLong);
    if (!refused) {
        std::string read(kPages.size(), '\0');
        const HeldFd copied(openat(work.copyFd.Get(), kStore, O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(static_cast<ssize_t>(read.size()), pread(copied.Get(), read.data(), read.size(), 0));
        EXPECT_EQ(kPages, read);
        EXPECT_EQ(kLong, copy.st_size);
    }
    RemoveWork(dirFd.Get(), dir.Path(), &work);
}

INSTANTIATE_TEST_SUITE_P(Writes, StoreCopyGrowth,
                         ::testing::Values(Growth{"None", 0, 0}, Growth{"IntoItsHole", kLong / 2, 8 << 20},
                                           Growth{"PastItsEnd", kLong, 8 << 20}),
                         [](const ::testing::TestParamInfo<Growth>& info) { return info.param.name; });

}  // namespace
