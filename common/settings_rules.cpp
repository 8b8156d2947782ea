/*
 * Judges a file by its owner first and its mode second, against a fixed table with a row for each
 * kind, and words the Russian line that refuses it. JudgeSettingsFile picks the remedy and, where
 * it can, the command. SettingsRefusalRu takes that judgement and lets SettingsAdviceRu write the
 * end of the line. Both read the row and the owner again from kind and st, so they must be given
 * the same kind, path and st that were judged. The table is constant and no state is kept between
 * calls.
 */
#include "common/settings_rules.h"

#include "common/repair_command.h"
#include "common/user_name.h"

namespace {

// Where a start's words send root for a set-aside ("{move}" in a row's
// words): the move, which alone renames in the settings directory and has
// root's text to put there.
const char kMoveRu[] =
    "перенося настройки командой qor-repair --settings, в которой названы все пользователи касс (README, раздел "
    "\"Moving from an older kit\")";

// One row a kind: whose it may be and what becomes of it otherwise, in a
// start's words and the move's.
const SettingsRule kRules[] = {
    {EntryName::SharedSettings, false, false, false, "go-w", SettingsRemedy::SetAsideForRoot,
     "его читает программа каждого пользователя, поэтому он должен принадлежать root и быть закрыт для записи группе "
     "и остальным",
     "every user's kit reads it: it must be root's, and neither group nor others may write it",
     "никакая команда не делает написанное в нём другим пользователем настройками root: администратор откладывает "
     "его целиком и ставит на его место текст root, {move}",
     "every user's kit, root's too, would read what {owner} wrote in it", nullptr, nullptr},
    {EntryName::UserSettings, true, false, false, "go-w", SettingsRemedy::SetAsideAnew,
     "он должен принадлежать root или пользователю {user} и быть закрыт для записи группе и остальным",
     "it is {user}'s settings: it must be root's or {user}'s, and neither group nor others may write it",
     "никакая команда не делает написанное в нём другим пользователем настройками пользователя {user}: "
     "администратор откладывает его целиком, {move}, и пишет заново, как шаг 6 README",
     "{user}'s tessik would read what {owner} wrote in it", nullptr, nullptr},
    {EntryName::CaFile, false, false, false, "go-w", SettingsRemedy::SetAsideForRoot,
     "сертификатам CA из него доверяет программа каждого пользователя, поэтому файл сертификатов CA должен "
     "принадлежать root и быть закрыт для записи группе и остальным",
     "every user's kit trusts the CA file, so it must be root's, and neither group nor others may write it",
     "никакая команда не делает доверенными сертификаты, которые положил в него другой пользователь: администратор "
     "откладывает его целиком, {move}, и кладёт на его место сертификаты CA центра",
     "every user's kit would trust the CA {owner} put in it", nullptr, nullptr},
    {EntryName::UsersCaFile, false, true, false, "go-w", SettingsRemedy::NameAnother,
     "файл сертификатов CA должен принадлежать root и быть закрыт для записи группе и остальным",
     "a CA file must be root's, and neither group nor others may write it",
     "чтобы исправить, укажите в настройках пользователя {user} файл сертификатов CA, принадлежащий root и закрытый "
     "для записи группе и остальным: файл, который назвали настройки пользователя, команда не меняет",
     "no command changes for a user's settings a file that is not that user's own: root names in them a CA file of "
     "root's that neither group nor others may write",
     "чтобы исправить, укажите в настройках пользователя {user} файл сертификатов CA, принадлежащий root и закрытый "
     "для записи группе и остальным: файл, который назвали настройки пользователя, команда не меняет",
     "no command changes for a user's settings a file that is not that user's own: root names in them a CA file of "
     "root's that neither group nor others may write"},
    {EntryName::KeyFile, true, false, true, "go=", SettingsRemedy::AnotherUsersKey,
     "файл ключа должен принадлежать пользователю {user} или root и быть закрыт для группы и остальных",
     "a key file must be its user's or root's, and neither group nor others may open it",
     "это ключ пользователя {owner}: каждый пользователь указывает в настройках свой файл ключа, выданный его "
     "терминалу",
     "it is {owner}'s key: each user's settings name the key file issued to that user's own terminal", nullptr,
     nullptr},
    {EntryName::UsersKeyFile, true, true, true, "go=", SettingsRemedy::AnotherUsersKey,
     "файл ключа должен принадлежать пользователю {user} или root и быть закрыт для группы и остальных",
     "a key file must be {user}'s or root's, and neither group nor others may open it",
     "это ключ пользователя {owner}: каждый пользователь указывает в настройках свой файл ключа, выданный его "
     "терминалу",
     "it is {owner}'s key: each user's settings name the key file issued to that user's own terminal",
     "чтобы исправить, укажите в настройках пользователя {user} файл ключа, выданный его терминалу, его или root, "
     "закрытый для группы и остальных: файл root, который назвали настройки пользователя, команда не меняет",
     "no command changes for a user's settings a file of root's: root names in them the key file issued to {user}'s "
     "terminal, {user}'s or root's, that neither group nor others may open"},
};

// Each search resumes after the text just put in, so a mark inside with is not replaced again and
// the loop ends. mark must not be empty, since an empty one is found at every position.
std::string Replaced(std::string text, const std::string& mark, const std::string& with)
{
    // With "a {user} b {user}" and "kim", the first mark is at 2; the next search starts at 5 and
    // finds the second at 8.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
    return text;
}

}  // namespace

// The row belongs to the constant table, so the pointer stays good and is not the caller's to
// free. The first match is taken: a second row of the same kind would never be reached.
const SettingsRule* SettingsRuleOf(EntryName kind)
{
    for (const SettingsRule& rule : kRules)
        if (rule.kind == kind) return &rule;
    return nullptr;
}

std::string SettingsWords(const char* text, const std::string& user, const std::string& owner)
{
    // A null text is a row's way of having no such words, as nameAnotherRu is for kinds whose path
    // no user chose. The move's words are Russian, so "{move}" belongs only in the Russian texts
    // of a row.
    return text == nullptr ? ""
                           : Replaced(Replaced(Replaced(text, "{user}", user), "{owner}", owner), "{move}", kMoveRu);
}

// The owner is judged before the mode, because closing a file does not undo what another owner
// wrote in it: such a file is refused even at mode 0600. A kind without a row comes back as Take,
// so the answer means something only for the kinds of the table.
SettingsJudgement JudgeSettingsFile(EntryName kind, const std::string& path, const struct stat& st, uid_t itsUser,
                                    bool readers)
{
    SettingsJudgement judgement;
    const SettingsRule* rule = SettingsRuleOf(kind);
    if (rule == nullptr) return judgement;
    // Root is taken for every row; itsUser counts only where the row says so, so a user's own file
    // fails as SharedSettings but passes as UserSettings.
    judgement.ownerTaken = st.st_uid == 0 || (rule->itsUsersToo && st.st_uid == itsUser);
    if (!judgement.ownerTaken) {
        judgement.remedy = rule->ofAnother;
        return judgement;
    }
    // The mask is 022, or 066 for a secret when readers is set. A key at 0640 gives 0640 & 022 = 0
    // and is taken at a start, but 0640 & 066 = 040 and is refused with readers. Execute bits are
    // not looked at.
    const mode_t open = S_IWGRP | S_IWOTH | (readers && rule->secret ? S_IRGRP | S_IROTH : 0);
    if ((st.st_mode & open) == 0) return judgement;
    // This must come before Close, or a command would be made for root's file at a path the user
    // chose. ownerTaken stays true here, which tells this NameAnother from the one a UsersCaFile
    // gets for its owner. A user's own key goes on to Close.
    if (rule->chosenByUser && st.st_uid == 0) {
        judgement.remedy = SettingsRemedy::NameAnother;
        return judgement;
    }
    judgement.remedy = SettingsRemedy::Close;
    const std::string word = ShellWord(path);
    // The remedy stays Close even when no command comes of it, so whoever reads the judgement must
    // be ready for an empty command.
    if (!word.empty())
        judgement.command = CommandOnPath("chmod " + std::string(rule->closing) + " " + word, path, st.st_uid);
    return judgement;
}

// Every remedy but Take must end in some words here, as the refusal line is finished with them.
std::string SettingsAdviceRu(EntryName kind, const std::string& path, const struct stat& st,
                             const SettingsJudgement& judgement, const std::string& user)
{
    const SettingsRule* rule = SettingsRuleOf(kind);
    if (rule == nullptr) return "";
    const std::string owner = UserName(st.st_uid);
    switch (judgement.remedy) {
        case SettingsRemedy::Take:
            return "";
        case SettingsRemedy::Close:
            // An empty command has two causes that the judgement does not tell apart, so the
            // path's word is asked for again: without one the file has to be renamed; with one, it
            // was CommandOnPath that gave nothing. The order of the three tests matters, since the
            // last return holds only once the other two cases are gone.
            if (!judgement.command.empty()) return AdviceToRun(judgement.command);
            if (ShellWord(path).empty()) return std::string("чтобы исправить, переименуйте его: ") + kNoWordForName;
            return kNoCommandOffRootsWay;
        case SettingsRemedy::NameAnother:
            return SettingsWords(rule->nameAnotherRu, user, owner);
        // SetAsideForRoot, SetAsideAnew and AnotherUsersKey share this branch, their words
        // differing by the row. A remedy added to the enum would also land here, without a warning
        // from the compiler.
        default:
            return SettingsWords(rule->anotherRu, user, owner);
    }
}

// The opening depends on why the file failed: a taken owner means the mode was at fault, otherwise
// the owner was. The words for the mode speak of writing alone, so they fit a judgement made
// without readers.
std::string SettingsRefusalRu(EntryName kind, const std::string& path, const struct stat& st,
                              const SettingsJudgement& judgement, const std::string& user)
{
    const SettingsRule* rule = SettingsRuleOf(kind);
    if (rule == nullptr || judgement.remedy == SettingsRemedy::Take) return "";
    const std::string advice = SettingsAdviceRu(kind, path, st, judgement, user);
    // Whatever it holds, another may have written: root looks before it
    // closes it.
    if (judgement.ownerTaken)
        return "доступен на запись группе или остальным, не используется и оставлено как есть; " +
               std::string(judgement.remedy == SettingsRemedy::Close ? "проверьте его содержимое; " : "") + advice;
    // The row's advice already says whose key it is and which one to name instead, so the rule on
    // owners is left out.
    if (judgement.remedy == SettingsRemedy::AnotherUsersKey) return "не используется и оставлено как есть; " + advice;
    // What is left is a wrong owner with SetAsideForRoot, SetAsideAnew or NameAnother: the rule
    // comes first, then that the file is unused, then the advice.
    return SettingsWords(rule->ownersRu, user, UserName(st.st_uid)) + "; не используется и оставлено как есть; " +
           advice;
}
