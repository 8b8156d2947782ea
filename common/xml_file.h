// Loading an XML file with TinyXML, refusing what is not a regular file.
#pragma once

#include <string>

class CXmlDocument;

// Loads path into document as TiXmlDocument::LoadFile does (following
// symbolic links), so through the document's guarded parse. A path that names a directory, a device or a pipe is
// refused with false before it is opened, and the document is left as it
// was: TinyXML would take such a file's reported size for its length (a
// directory's is the largest offset) and try to allocate it, or never finish
// reading.
bool LoadXmlFile(CXmlDocument& document, const std::string& path);
