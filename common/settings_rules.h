// Who may own and write each file the kits read as their settings or trust
// because a setting names it, and what a start and the move do and say
// with one that fails: one table, which the door's lines (foreign_entry.h)
// and the move (qor_repair) both read, so that they never disagree.
//
// A file another than its owners could have written is never made trusted
// by a command the kit prints: a chown would make root's (or its user's)
// what that one wrote. It is set aside whole and root's own text put in its
// place (the move), or the settings name another file. A command is given
// only to close a file whose owner the kind takes, and only with its
// owner's rights: root's command for root's file at a name root chose (the
// kit's, or one root's settings hold); the owner's own (qor-repair --as
// USER) for a user's file; none for root's file that a user's own settings
// named, which may be any file of the system.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "common/foreign_entry.h"

// What is done with a file of a settings kind as it stands.
enum class SettingsRemedy
{
    Take,             // the kind takes it: an owner it takes, closed as it wants
    Close,            // an owner it takes, open to others' writes (or, for the move, a secret to their
                      // reads): root looks at it, then closes it (SettingsJudgement's command)
    SetAsideForRoot,  // another than root owns what root's settings are or name: the move sets it aside
                      // whole and puts root's own text at its name where it has one; else root writes it anew
    SetAsideAnew,     // another than root or its user owns a user's own settings: the move sets it aside
                      // whole, and root writes it anew (the README's step 6)
    NameAnother,      // a file a user's own settings named that is not that user's to close (root's, or a CA
                      // file not root's): no command; the settings name another
    AnotherUsersKey   // another user's key: that user's terminal speaks with it; each user names its own
};

// How a settings kind is judged and what its refusals say: its row of the
// table. In the words, "{user}" stands for its user's name, "{owner}" for
// the file owner's and "{move}" for the words that name the move.
struct SettingsRule
{
    EntryName kind;
    // Whose it may be: root alone, or root and its user (the user whose
    // settings these are, or whose terminal the key is).
    bool itsUsersToo;
    // Whether a user's own settings chose its path: no command acts on
    // root's file there, which may be any file of the system.
    bool chosenByUser;
    // Whether group and others may read none of it: a key. A start warns
    // of one they may read; the move refuses it.
    bool secret;
    // The chmod mode that closes it: "go-w", or "go=" for a secret.
    const char* closing;
    // What is done with one whose owner the kind does not take.
    SettingsRemedy ofAnother;
    // Whose it must be and why, as a start's line says it and as the
    // move's does.
    const char* ownersRu;
    const char* ownersEn;
    // What becomes of one whose owner the kind does not take, as a start's
    // line says it and as the move's does.
    const char* anotherRu;
    const char* anotherEn;
    // For a path a user's settings chose: what to change there instead of
    // a command (NameAnother).
    const char* nameAnotherRu;
    const char* nameAnotherEn;
};

// The row of kind (SharedSettings, UserSettings, CaFile, UsersCaFile,
// KeyFile, UsersKeyFile); nullptr for any other kind.
const SettingsRule* SettingsRuleOf(EntryName kind);

// text with "{user}" made user, "{owner}" made owner and "{move}" the
// words that name the move.
std::string SettingsWords(const char* text, const std::string& user, const std::string& owner);

// What the file at path, st (a regular file) of kind comes to.
struct SettingsJudgement
{
    SettingsRemedy remedy = SettingsRemedy::Take;
    // Whether its owner is one the kind takes.
    bool ownerTaken = true;
    // Close's command, its path one word: "chmod go-w /etc/qor/qor.conf",
    // "/usr/local/sbin/qor-repair --as register1 chmod go= /etc/qor/register1.p12";
    // empty where none is given (CommandOnPath gives none: root's file on
    // a way another user may change; or the path has no word).
    std::string command;
};

// The judgement of the file at path that st describes, of kind, for its
// user itsUser (the kit's user at a start; in the move the user of
// tessik.<user>.xml, or whose key root's settings name): an owner the
// kind takes (root; or itsUser, where the kind takes its user) or its
// row's ofAnother; then, where group or others may write it (or read it,
// a secret, when readers is set), Close with the command that closes it,
// run with its owner's rights (CommandOnPath), or NameAnother for root's
// file a user's own settings chose.
SettingsJudgement JudgeSettingsFile(EntryName kind, const std::string& path, const struct stat& st, uid_t itsUser,
                                    bool readers);

// What a start's line says of the file at path, st, of kind that
// judgement refuses, after its kind, path, owner and mode: whose it must
// be or who may write it, that it is not used, and what puts it right
// (the command, or words where there is none); user is the kit user's name.
std::string SettingsRefusalRu(EntryName kind, const std::string& path, const struct stat& st,
                              const SettingsJudgement& judgement, const std::string& user);

// What puts it right, as that line ends: "чтобы исправить, выполните:
// COMMAND", or the words that stand for a command; empty for Take.
std::string SettingsAdviceRu(EntryName kind, const std::string& path, const struct stat& st,
                             const SettingsJudgement& judgement, const std::string& user);
