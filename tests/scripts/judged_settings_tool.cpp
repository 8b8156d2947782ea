// Reads a file as the kit reads a settings, CA or key file at a start, as
// the user who runs it: judged through the door (OpenJudgedSettings) before
// a byte of it is read. Prints what it read, exit 0; or the door's line,
// exit 1 (Refused), 3 (not opened), 4 (not there). KIND: shared (env_vars.xml,
// qor.conf, a .logconf, tessik.xml), user (tessik.<user>.xml), ca and key
// (the CA and key file root's settings name), users-ca and users-key (those
// the user's own settings chose). The repair's test scripts show with it
// that the start and the move say the same of a file.
#include <iostream>
#include <string>

#include "common/judged_settings.h"

int main(int argc, char** argv)
{
    const struct
    {
        const char* word;
        EntryName kind;
    } kinds[] = {{"shared", EntryName::SharedSettings},
                 {"user", EntryName::UserSettings},
                 {"ca", EntryName::CaFile},
                 {"users-ca", EntryName::UsersCaFile},
                 {"key", EntryName::KeyFile},
                 {"users-key", EntryName::UsersKeyFile}};
    for (const auto& kind : kinds) {
        if (argc != 3 || argv[1] != std::string(kind.word)) continue;
        KitEntry entry;
        std::string line;
        switch (OpenJudgedSettings(argv[2], kind.kind, &entry, &line)) {
            case SettingsFound::Opened: {
                std::string text;
                if (!ReadJudgedSettings(entry.fd, &text)) return 3;
                std::cout << text;
                return 0;
            }
            case SettingsFound::Refused:
                std::cout << line << '\n';
                return 1;
            case SettingsFound::Unopened:
                std::cout << line << '\n';
                return 3;
            case SettingsFound::Missing:
                return 4;
        }
    }
    std::cerr << "usage: judged_settings_tool shared|user|ca|users-ca|key|users-key FILE\n";
    return 2;
}
