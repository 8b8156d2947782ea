#pragma once

// The one door to an entry at one of the kit's names. Every open, make,
// rename, set-aside and removal of such an entry goes through it, relative
// to a directory the kit holds open, so that nothing is decided about a
// name that may name another entry by the time the kit acts:
// - an entry is opened without following a link (O_PATH first, so a FIFO or
//   a device is never acted on by the opening), judged by the fstat of that
//   very descriptor (ClassifyEntry), and dealt with as the table says
//   (ActionFor); only then is that inode reopened for reading or writing;
// - a new name is made with O_EXCL, never taken over;
// - a rename never replaces anything (RENAME_NOREPLACE);
// - a removal first renames the entry to a random name and judges what
//   stands there, so it removes only the inode it judged; a directory is
//   judged by what it holds, not by itself.

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

#include "common/foreign_entry.h"
#include "common/repair_deadline.h"

// An entry the door looked at: what it is, what the table says, and, when
// the table lets the kit take it, a descriptor open on that very inode.
struct KitEntry
{
    KitEntry() = default;
    ~KitEntry();
    KitEntry(const KitEntry&) = delete;
    KitEntry& operator=(const KitEntry&) = delete;

    // The descriptor, now the caller's to close; -1 when there is none.
    int Release();

    // Whether the door found another user's entry (root's too, unless root
    // runs the kit): one the kit passes by, never takes.
    bool IsAnotherUsers() const;

    int fd = -1;          // open with the access asked, on the inode st describes; or -1
    struct stat st = {};  // fstat of what was opened, never an earlier look at the name
    EntryFound found = EntryFound::Own;
    EntryAction action = EntryAction::Use;
    bool made = false;  // made at the name by this call (O_EXCL)
};

// Opens the entry at name, a name of kind, in the directory open on
// directory, for access (O_RDONLY, O_WRONLY | O_APPEND, O_RDWR; flags such
// as O_CREAT or O_TRUNC are not taken). With made non-zero a missing file
// is made first, exclusively, the kit user's with exactly that mode; an
// entry another process makes and removes there over and over is tried a
// few times. What stands there is judged (*entry's st, found and action);
// its descriptor is opened only when the table says Use or
// ReplaceWithPrivateCopy. A link is never followed (OpenKitEntryAt follows
// one at a key file's path as the walk does). True when an entry was made or
// judged (entry->fd is -1 when the table does not take it, or it is not
// what access asks for: a directory for O_DIRECTORY, a regular file
// otherwise); false, with errno ENOENT when nothing is at name and made is
// 0, or with *problem saying why.
bool OpenKitEntry(int directory, const std::string& name, EntryName kind, int access, mode_t made, KitEntry* entry,
                  std::string* problem);

// Judges the entry at name, a name of kind, in the directory open on
// directory, as OpenKitEntry does, opening nothing for reading or writing
// (O_PATH): *entry's st, found and action. False when nothing is there
// (errno ENOENT) or it cannot be looked at.
bool LookAtKitEntry(int directory, const std::string& name, EntryName kind, KitEntry* entry);

// Judges the directory or file open on fd, one the kit holds (walked to,
// or made), as an entry at a name of kind: *entry's st, found and action;
// entry->fd stays -1. False, errno saying why, when it cannot be looked at.
bool JudgeHeldEntry(int fd, EntryName kind, KitEntry* entry);

// Carries out the row for the directory open on fd, at a name of kind, that
// the kit holds: one the table closes to others in place
// (ReplaceWithPrivateCopy) is given exactly mode. True when it was
// narrowed, with *before as it was.
bool CloseKitDirectory(int fd, EntryName kind, mode_t mode, struct stat* before);

// Carries out the row for lines at name, a name of kind, that OpenKitEntry
// judged ReplaceWithPrivateCopy (*entry): lines are never copied, so the
// file is renamed whole to an AsideName::Lines name (*aside), never written
// again, and narrowed to mode (whoever still writes it keeps writing into
// it), and a fresh file is made at name, exclusively, with mode: *entry
// then holds it (made). *before is what was set aside. False, with
// *problem saying why, otherwise.
bool SetLinesAside(int directory, const std::string& name, EntryName kind, mode_t mode, KitEntry* entry,
                   struct stat* before, std::string* aside, std::string* problem);

// Makes a new file at name in the directory open on directory, exclusively,
// the kit user's with exactly mode, and closes it: for a file another
// library opens by its name once the door made it. False, with errno EEXIST
// when an entry stands at name, or with *problem saying why.
bool MakeKitFile(int directory, const std::string& name, mode_t mode, std::string* problem);

// As OpenKitEntry, for a path: its directory is walked to from "/"
// (OpenOwnDirectory) and held for the call only. At a key file's path,
// which is only read, a link at its end is followed as the walk follows one
// on the way, and what it leads to judged.
bool OpenKitEntryAt(const std::string& path, EntryName kind, int access, mode_t made, KitEntry* entry,
                    std::string* problem);

// Renames from in the directory open on fromDirectory to to in the one open
// on toDirectory, never over anything: false with errno EEXIST when an
// entry stands at to.
bool RenameNoReplace(int fromDirectory, const std::string& from, int toDirectory, const std::string& to);

// Puts the kit's own new file at from (made through the door, whole) in
// place of the entry at name, a name of kind, that only describes: the
// earlier judging by which the kit took it (Use or ReplaceWithPrivateCopy),
// never in place of anything else. The two are exchanged at once, and what
// then stands at from is judged: the entry judged goes (every row or line
// it held is in the new file); anything else, which took the name
// meanwhile, is put back at it, and the new file stays at from. True when
// the new file has name; false, with *problem saying why, otherwise.
bool ReplaceKitEntry(int directory, const std::string& from, const std::string& name, EntryName kind,
                     const struct stat& only, std::string* problem);

// Makes the directory name in the directory open on directory, the kit
// user's with exactly mode (the permission bits and the sticky bit, whatever
// the umask), unless an entry stands there, and opens what stands there
// then as OpenKitEntry does for O_RDONLY | O_DIRECTORY (entry->made: made by
// this call). One that stood there keeps its mode: it is judged, not made.
bool MakeKitDirectory(int directory, const std::string& name, EntryName kind, mode_t mode, KitEntry* entry,
                      std::string* problem);

// Puts a new file holding text at name, a name of kind, in the directory
// open on directory: made exclusively under a removal name (swept if the
// process dies part-way), exactly mode, prepared (prepare(fd), when given:
// false, errno set, stops it), written and synced, then put in place of
// what stands at name as ReplaceKitEntry does, or at the free name. What
// the table refuses stays as it is; a directory is never replaced. Where
// the directory takes no new file (EACCES, EPERM) and inPlace is given, the
// file the table uses as it stands (Use) is rewritten through its own
// inode instead (*inPlace then true): written, cut to the text, synced and
// read back. 0, or the error of the step that failed with *problem saying
// why.
int ReplaceKitFile(int directory, const std::string& name, EntryName kind, const std::string& text, mode_t mode,
                   const std::function<bool(int fd)>& prepare, bool* inPlace, std::string* problem);

// As ReplaceKitFile, for a path: its directory is walked to from "/"
// (OpenOwnDirectory) and held for the call only.
int ReplaceKitFileAt(const std::string& path, EntryName kind, const std::string& text, mode_t mode,
                     const std::function<bool(int fd)>& prepare, bool* inPlace, std::string* problem);

// The kinds of names an entry is set aside to.
enum class AsideName
{
    Removal,  // ".qor-removed-" and random letters: on its way out, swept by RemoveSetAside
    Lines,    // like's name with "~" and random capitals before its extension: an own file's lines,
              // kept whole and never written again (IsSetAsideLogName)
    Beside    // like's name with "~" and random small letters (BesideName): one the kit may write on
};

// Renames name in the directory open on from to a new random name of kind
// (made from like for Lines and Beside) in the one open on to, never over
// anything: that name, or empty (errno saying why).
std::string RenameAside(int from, const std::string& name, int to, AsideName kind, const std::string& like);

// What SetKitEntryAside came to.
enum class KitSetAside
{
    Aside,    // renamed whole to *aside; *moved describes what stands there
    Removed,  // renamed, and, the kit user's own empty directory the table lets go, removed
    Gone,     // nothing was at the name
    Failed    // it stays at its name; *problem says why
};

// Renames the entry at name, a name of kind, in the directory open on
// directory, whole to a new removal name (AsideName::Removal), never over
// anything, and judges what then stands there: with removeEmpty set, the
// kit user's own empty directory that the table lets the kit remove goes at
// once; anything else stays aside, whole, for RemoveSetAside's judging.
KitSetAside SetKitEntryAside(int directory, const std::string& name, EntryName kind, bool removeEmpty,
                             std::string* aside, struct stat* moved, std::string* problem);

// Opens whatever stands at name in the directory open on directory for
// reading (O_RDONLY, or O_RDONLY | O_DIRECTORY), whoever's it is, never
// following a link and never acting by the opening (a FIFO is not waited
// on): for a tool that reads what every user's programs wrote. *entry's st
// and found are as OpenKitEntry judges them (its action is Use: nothing of
// the table is carried out); entry->fd is opened only on a regular
// file (a directory for O_DIRECTORY). False when nothing is there (errno
// ENOENT) or it cannot be opened (errno saying why).
bool ReadKitEntry(int directory, const std::string& name, int access, KitEntry* entry);

// Opens, with access, the inode an earlier judging of the entry at name,
// a name of kind, found (only) in the directory open on directory, when
// the table removes it (a lock file another user left): to lock it before
// its removal, so that no process holds it. Never made, never followed.
// -1, with errno EACCES when the kit may not open it, ESTALE when the name
// leads to another entry by now, or saying why, otherwise.
int OpenToRemove(int directory, const std::string& name, EntryName kind, const struct stat& only, int access);

// Whether st describes a regular file with one link that is the kit user's
// own (root's is another's unless root runs the kit): one that no other
// user can have put in the kit's way. False, with *problem saying why in
// EntryProblem's wording, otherwise.
bool IsOwnRegularFile(const struct stat& st, std::string* problem);

// As IsOwnRegularFile, for a file found in the directory of directoryOwner,
// which directoryOwner or the kit user owns: one that directoryOwner could
// have read anyway, so that collecting it (as root) shows no one anything
// new.
bool IsDirectoryOwnersRegularFile(const struct stat& st, uid_t directoryOwner, std::string* problem);

// What is wrong with the entry st describes at one of the kit's names, where
// the kit wants wanted (S_IFREG or S_IFDIR), in the kit's one wording, with
// its owner and mode: "символическая ссылка (владелец nobody, права 0777)",
// "не обычный файл (…)" or "не директория (…)", "у файла несколько
// жёстких ссылок (…)", "принадлежит другому пользователю (…)", "доступен на
// запись группе или остальным (…)", "доступен группе или остальным (…)",
// and for a directory "открыта для записи другим пользователям (…)" or
// "открыта другим пользователям (…)". Empty for the kit user's own regular
// file with one link, or own directory, that no one else may open.
std::string EntryProblem(const struct stat& st, mode_t wanted);

// Whether name is one AsideName::Removal makes.
bool IsSetAsideName(const std::string& name);

// What RemoveKitEntry came to.
enum class KitRemoval
{
    Removed,    // nothing is at the name any more (or nothing was)
    LeftAside,  // the name is free (taken meanwhile by another entry); what was judged stands at *aside
    Stays       // the entry stays at its name; *said says why
};

// Removes the entry at name, a name of kind, in the directory open on
// directory, when it is the kit user's own file or directory that the
// table uses (an own oldest backup, an own day log past its history) or
// one the table says to remove. The entry is first renamed to a random
// name (AsideName::Removal), and what stands there then is judged: what
// is not to be removed is put back, or stays aside when its name was taken
// meanwhile. A directory goes only with all it holds, and only when all
// it holds is the kit user's own: one that holds another's entry
// is put back whole, as far as the kit had not removed its own in it. Stops
// at until and puts back what is left, to be judged again by the next
// removal: LeftAside only when the name was taken meanwhile.
KitRemoval RemoveKitEntry(int directory, const std::string& name, EntryName kind, RemovalDeadline until,
                          std::string* aside, std::string* said);

// What RemoveKitEntryIfSame came to.
enum class SameRemoval
{
    Removed,  // that inode's name is gone
    Changed,  // the name was gone, or named another entry, which stays (put back at it)
    Stays     // it could not be renamed; *said says why
};

// Removes the name of the non-directory only describes (an earlier fstat),
// at name in the directory open on directory, when the table lets the kit
// remove it (RemoveKitEntry): renamed aside first and judged there, so
// that nothing but that inode loses its name.
SameRemoval RemoveKitEntryIfSame(int directory, const std::string& name, EntryName kind, const struct stat& only,
                                 std::string* said);

// name with "~" and eight random small letters before its extension
// ("261215.kit.log" gives "261215.kit~qhzmwxcd.log", "kit" gives
// "kit~qhzmwxcd"): a name beside it that no one can take in advance, with
// as many dots as name, so that the archiver packs it (after its day) when
// and only when it would pack name. Empty when the generator fails.
std::string BesideName(const std::string& name);

// Whether found is a name BesideName makes of name: a file the kit may
// write in place of name.
bool IsBesideName(const std::string& found, const std::string& name);

// Whether found is a name AsideName::Lines makes of name ("261215.kit~
// QHZMWXCD.log"): an own file's lines set aside, never written again.
bool IsSetAsideLogName(const std::string& found, const std::string& name);
