#include "xml_file.h"

#include <sys/stat.h>
#include <tinyxml.h>

bool LoadXmlFile(TiXmlDocument& document, const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return false;
    return document.LoadFile(path.c_str());
}
