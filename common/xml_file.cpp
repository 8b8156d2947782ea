#include "xml_file.h"

#include <sys/stat.h>

#include "xml_document.h"

bool LoadXmlFile(CXmlDocument& document, const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return false;
    return document.LoadFile(path.c_str());
}
