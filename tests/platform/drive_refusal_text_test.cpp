/*
 * Tests the text the platform layer writes when it refuses a folder of drives. WriterWords turns
 * one FolderWriter into words. WriteRemovals turns the writers of one folder into the shell
 * commands that take their writes away. DriveRefusalText joins every OpenFolderFound of a
 * DriveFolderRefusal, and its reason, into one message. Each test compares exact strings from a
 * table, so any change of wording in those functions must be made in these tables too. The Writer
 * helper builds the writers that the tables share.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/WinDriveFolderRefusal.h"
#include "platform/windows/WinFolderWriters.h"

namespace pf = quelmarin::platform;

namespace {

using Kind = pf::FolderWriter::Kind;

// Fields are set one by one. The name defaults to empty, others to none and writes to true. A
// writer with writes false, such as the Kind::kAll ones below, comes out as "entered by all users"
// instead of "written".
pf::FolderWriter Writer(Kind kind, const std::string& name = std::string(), std::vector<std::string> others = {},
                        bool writes = true) {
    pf::FolderWriter writer;
    writer.kind = kind;
    writer.name = name;
    writer.others = std::move(others);
    writer.writes = writes;
    return writer;
}

// A group is named with the other accounts known to be in it, so that a
// user's private group that another account has joined is not taken for
// the user's own; a long list is cut short.
TEST(DriveRefusalText, AGroupIsNamedWithItsOtherMembers) {
    struct Case {
        pf::FolderWriter writer;
        const char* words;
    };
    // Three other members are named at most, and the rest are counted. With four others the text
    // reads "a, b, c and 1 other", and with five it reads "2 others". For an entry group the
    // access-control clause comes after the member clause, joined by a comma only when a member
    // clause comes before it.
    const Case cases[] = {
        {Writer(Kind::kGroup, "u"), "the group u"},
        {Writer(Kind::kGroup, "u", {"bob"}), "the group u, which bob is also in"},
        {Writer(Kind::kGroup, "team", {"bob", "carol"}), "the group team, which bob and carol are also in"},
        {Writer(Kind::kGroup, "users", {"a", "b", "c", "d"}), "the group users, which a, b, c and 1 other are also in"},
        {Writer(Kind::kGroup, "users", {"a", "b", "c", "d", "e"}),
         "the group users, which a, b, c and 2 others are also in"},
        {Writer(Kind::kEntryGroup, "team", {"bob"}),
         "the group team, which bob is also in, through an access-control entry"},
        {Writer(Kind::kEntryGroup, "team"), "the group team through an access-control entry"},
    };
    for (const Case& c : cases) EXPECT_EQ(pf::WriterWords(c.writer), c.words);
}

// One command takes every writer's write away from a folder: the mode's
// bits at once, which with an access-control list also masks its entries;
// entries alone by one setfacl.
TEST(DriveRefusalText, OneRemovalTakesEveryWriteAway) {
    struct Case {
        std::vector<pf::FolderWriter> writers;
        std::vector<std::string> commands;
    };
    // kAll and kGroup merge into one "chmod go-w". An entry user beside a group bit needs no
    // setfacl, because g-w also masks the entries. Entries alone are joined with commas into one
    // setfacl -x, quoted when a name has a space. "o-w" leaves the entries in force, so a setfacl
    // follows it. Unreadable entries are taken away by g-w.
    const Case cases[] = {
        {{Writer(Kind::kAll), Writer(Kind::kGroup, "team")}, {"chmod go-w"}},
        {{Writer(Kind::kGroup, "team"), Writer(Kind::kEntryUser, "bob")}, {"chmod g-w"}},
        {{Writer(Kind::kEntryUser, "bob"), Writer(Kind::kEntryGroup, "my team")}, {"setfacl -x 'u:bob,g:my team'"}},
        {{Writer(Kind::kAll), Writer(Kind::kEntryUser, "bob")}, {"chmod o-w", "setfacl -x u:bob"}},
        {{Writer(Kind::kUnreadableEntries)}, {"chmod g-w"}},
    };
    for (const Case& c : cases) EXPECT_EQ(pf::WriteRemovals(c.writers), c.commands);
}

// Every folder found open is named in one refusal, those open alike
// together, with one command for the user's folders alike, one for the
// administrator's, and "chmod 700" for the folder of drives; the folder of
// drives, when there, is moved to where QEL_DRIVE_ROOT is to lead.
TEST(DriveRefusalText, NamesEveryOpenFolderWithItsWayOut) {
    // The opening phrase of every case names this path, because it is passed to DriveRefusalText
    // apart from the refusal.
    const std::string drives = "/home/u/.local/share/quelmarin-drives";
    // This is the user's own group u with bob in it, as a umask of 002 leaves the user's folders.
    const pf::FolderWriter shared = Writer(Kind::kGroup, "u", {"bob"});
    // isUsers puts a folder's fix in the user's commands; when it is false the fix goes to "ask
    // the administrator" (see /srv/team in "mixed"). isDrives marks the folder of drives itself,
    // which gets "chmod 700" in place of a removal.
    const auto found = [](const std::string& folder, bool users, std::vector<pf::FolderWriter> writers,
                          bool isDrives = false) {
        pf::OpenFolderFound open;
        open.folder = folder;
        open.isUsers = users;
        open.isDrives = isDrives;
        open.writers = std::move(writers);
        return open;
    };
    struct Case {
        const char* name;
        pf::DriveFolderRefusal refusal;
        std::string text;
    };
    // The three ancestors have the same writers, so they share one clause: "A, B and C may be
    // written by". The folder of drives also has an enter-only writer, so it gets a clause of its
    // own after a semicolon.
    pf::DriveFolderRefusal umask002;
    umask002.open = {found("/home/u", true, {shared}), found("/home/u/.local", true, {shared}),
                     found("/home/u/.local/share", true, {shared}),
                     found(drives, true, {shared, Writer(Kind::kAll, "", {}, false)}, true)};
    // drivesThere with drives set adds the "mv -T" way out. The refusals without it (mixed,
    // withOther, other) offer only QEL_DRIVE_ROOT.
    umask002.drivesThere = true;
    umask002.drives = drives;
    pf::DriveFolderRefusal mixed;
    mixed.open = {found("/srv/team", false, {Writer(Kind::kGroup, "team")}),
                  found("/srv/team/u", true, {Writer(Kind::kGroup, "team")}),
                  found("/srv/team/u/data", true, {Writer(Kind::kEntryUser, "bob")})};
    pf::DriveFolderRefusal withOther;
    withOther.open = {found("/home/u", true, {Writer(Kind::kAll)})};
    // The reason comes after the open folders as a further clause after a semicolon. It adds no
    // command.
    withOther.reason = "/home/u/.local is a link of another user's, which is not followed";
    pf::DriveFolderRefusal onlyEntered;
    onlyEntered.open = {found(drives, true, {Writer(Kind::kAll, "", {}, false)}, true)};
    onlyEntered.drivesThere = true;
    onlyEntered.drives = drives;
    // Reached through a link: the move names the folder the link leads to.
    pf::DriveFolderRefusal linked;
    // The opening phrase still names the drives path, while the chmod and mv commands use
    // linked.drives.
    linked.open = {found("/home/u/disk/drives", true, {Writer(Kind::kAll, "", {}, false)}, true)};
    linked.drivesThere = true;
    linked.drives = "/home/u/disk/drives";
    pf::DriveFolderRefusal other;
    // With no open folders there is nothing to chmod or move, so only the reason and the
    // QEL_DRIVE_ROOT way out remain.
    other.reason = "it is not a folder";
    const Case cases[] = {
        {"umask002", umask002,
         "The folder of drives " + drives +
             " is not used: /home/u, /home/u/.local and /home/u/.local/share may be written by the group u, which "
             "bob is also in; " +
             drives +
             " may be written by the group u, which bob is also in, and entered by all users. To use the drives, "
             "take those writes away with \"chmod g-w /home/u /home/u/.local /home/u/.local/share\" and make the "
             "folder of drives yours alone with \"chmod 700 " +
             drives +
             "\", or move the folder of drives, with what is installed in it, to a new place whose way only you "
             "and root may write, with \"mv -T " +
             drives + " <new folder>\", and set QEL_DRIVE_ROOT to <new folder>."},
        {"mixed", mixed,
         "The folder of drives " + drives +
             " is not used: /srv/team and /srv/team/u may be written by the group team; /srv/team/u/data may be "
             "written by the user bob through an access-control entry. To use the drives, take those writes away "
             "with \"chmod g-w /srv/team/u\" and \"setfacl -x u:bob /srv/team/u/data\" and ask the administrator "
             "to take that write away (\"chmod g-w /srv/team\"), or set QEL_DRIVE_ROOT to a folder whose way only "
             "you and root may write."},
        {"withother", withOther,
         "The folder of drives " + drives +
             " is not used: /home/u may be written by all users; /home/u/.local is a link of another user's, which "
             "is not followed. To use the drives, take that write away with \"chmod o-w /home/u\", or set "
             "QEL_DRIVE_ROOT to a folder whose way only you and root may write."},
        {"onlyentered", onlyEntered,
         "The folder of drives " + drives + " is not used: " + drives +
             " may be entered by all users. To use the drives, make the folder of drives yours alone with \"chmod "
             "700 " +
             drives + "\", or move the folder of drives, with what is installed in it, to a new place whose way "
                      "only you and root may write, with \"mv -T " +
             drives + " <new folder>\", and set QEL_DRIVE_ROOT to <new folder>."},
        {"linked", linked,
         "The folder of drives " + drives +
             " is not used: /home/u/disk/drives may be entered by all users. To use the drives, make the folder of "
             "drives yours alone with \"chmod 700 /home/u/disk/drives\", or move the folder of drives, with what is "
             "installed in it, to a new place whose way only you and root may write, with \"mv -T /home/u/disk/drives "
             "<new folder>\", and set QEL_DRIVE_ROOT to <new folder>."},
        {"other", other,
         "The folder of drives " + drives +
             " is not used: it is not a folder. To use the drives, set QEL_DRIVE_ROOT to a folder whose way only "
             "you and root may write."},
    };
    // The case name is streamed, so a failure says which table row differed.
    for (const Case& c : cases) EXPECT_EQ(pf::DriveRefusalText(drives, c.refusal), c.text) << c.name;
}

}  // namespace
