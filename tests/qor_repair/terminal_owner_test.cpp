// Whose a terminal is, from what stands at the kit's names in it: its
// directory's owner first; in root's directory closed to others, the
// entries only a user's own kit makes there; never what other users left in
// the user's own terminal or in an older kit's tree open to every user.
#include "terminal_owner.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qor_repair::KitEntryFound;
using qor_repair::OwnersOf;
using qor_repair::TerminalOwners;

// Users no password entry names, as a line names them ("uid:61001").
const uid_t kUser = 61000;
const uid_t kOther = 61001;
const uid_t kThird = 61002;

struct KitEntryRow
{
    const char* what;
    uid_t owner;
};

struct OwnerRow
{
    const char* name;
    uid_t directoryOwner;
    mode_t directoryMode;
    std::vector<KitEntryRow> inside;
    uid_t user;  // the user the run names
    std::vector<uid_t> owners;
    bool theirsAlone;
    const char* said;
};

void PrintTo(const OwnerRow& row, std::ostream* out)
{
    *out << row.name;
}

struct stat Found(uid_t owner, mode_t mode)
{
    struct stat st = {};
    st.st_uid = owner;
    st.st_mode = mode;
    return st;
}

class TerminalOwner : public ::testing::TestWithParam<OwnerRow>
{};

TEST_P(TerminalOwner, IsToldByWhatOnlyItsUserCouldHavePutThere)
{
    const OwnerRow& row = GetParam();
    std::vector<KitEntryFound> inside;
    for (const KitEntryRow& entry : row.inside) inside.push_back({entry.what, Found(entry.owner, S_IFREG | 0600)});
    const TerminalOwners owners = OwnersOf(Found(row.directoryOwner, S_IFDIR | row.directoryMode), inside, row.user);
    EXPECT_EQ(row.owners, owners.users);
    EXPECT_EQ(std::string(row.said), owners.said);
    if (!row.owners.empty()) {
        EXPECT_EQ(row.theirsAlone, owners.theirsAlone);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TerminalOwner,
    ::testing::Values(
        OwnerRow{
            "TheUsersOwnHoldingAnothersStore", kUser, 0700, {{"base", kUser}, {"store", kOther}}, kUser, {}, false, ""},
        OwnerRow{"AnOlderKitsTreeOpenToAll", 0, 0777, {{"base", kOther}, {"store", kOther}}, kUser, {}, false, ""},
        OwnerRow{"AnOlderKitsTreeItsGroupMayWrite", 0, 0775, {{"store", kOther}}, kUser, {}, false, ""},
        OwnerRow{"AnotherUsersDirectory",
                 kOther,
                 0700,
                 {{"base", kOther}, {"store", kOther}, {"lock file", 0}},
                 kUser,
                 {kOther},
                 true,
                 "its directory, base and store are uid:61001's"},
        // An older kit made it, that user's, open to all: that user's kit
        // takes it, every other user's refuses it.
        OwnerRow{
            "AnotherUsersDirectoryOpenToAll", kOther, 0777, {}, kUser, {kOther}, true, "its directory is uid:61001's"},
        // Run for that user, the third's store is set aside from it.
        OwnerRow{"AnotherUsersDirectoryHoldingAThirdsStore",
                 kOther,
                 0700,
                 {{"store", kThird}},
                 kUser,
                 {kOther},
                 true,
                 "its directory is uid:61001's"},
        OwnerRow{"RootsClosedHoldingAnothersStore",
                 0,
                 0755,
                 {{"base", 0}, {"store", kOther}},
                 kUser,
                 {kOther},
                 true,
                 "its store is uid:61001's"},
        OwnerRow{"RootsClosedHoldingTwoOthers",
                 0,
                 0700,
                 {{"store", kOther}, {"lock file", kThird}, {"log", kOther}},
                 kUser,
                 {kOther, kThird},
                 false,
                 "its store and log are uid:61001's and its lock file is uid:61002's"},
        // Run for the other user, the user's base would be another's.
        OwnerRow{"RootsClosedHoldingAnothersStoreInTheUsersBase",
                 0,
                 0700,
                 {{"base", kUser}, {"store", kOther}},
                 kUser,
                 {kOther},
                 false,
                 "its store is uid:61001's"},
        OwnerRow{"RootsClosedHoldingRootsAndTheUsers", 0, 0700, {{"base", kUser}, {"store", 0}}, kUser, {}, false, ""},
        OwnerRow{"RootsOwnTerminalForRoot", 0, 0700, {{"store", kOther}}, 0, {}, false, ""}),
    [](const ::testing::TestParamInfo<OwnerRow>& info) { return std::string(info.param.name); });

}  // namespace
