// Loading an XML file with TinyXML, refusing what is not a regular file.
#pragma once

#include <sys/stat.h>

#include <string>

#include "common/foreign_entry.h"

class CXmlDocument;

// Loads path into document as TiXmlDocument::LoadFile does (following
// symbolic links), so through the document's guarded parse. A path that names a directory, a device or a pipe is
// refused with false before it is opened, and the document is left as it
// was: TinyXML would take such a file's reported size for its length (a
// directory's is the largest offset) and try to allocate it, or never finish
// reading.
//
// A file that holds a second top-level element after (or before) its root
// is refused too, as an XML parser refuses it: TinyXML would read it, and
// nothing of the kit would use or mask what the second holds. The document
// is then left empty (CXmlDocument::Refuse).
//
// When it gives false and error is not NULL, *error is the system error
// that kept the file from being read (EISDIR for a directory, EINVAL for
// another file that is not regular, the open's error otherwise), or 0 when
// the file was read but does not parse or is refused.
//
// *opened (when given) is the fstat of the file opened, whatever it held, so
// that what is said of its owner and mode is said of what was read; its
// st_ino is 0 when nothing was opened.
bool LoadXmlFile(CXmlDocument& document, const std::string& path, int* error = nullptr, struct stat* opened = nullptr);

// As LoadXmlFile, for the settings file at path, a name of kind
// (EntryName::SharedSettings or UserSettings): judged through the door
// (OpenJudgedSettings) before a byte of it is read, and read from the
// descriptor judged, never opened again by its name. Not there: false,
// *error ENOENT. Refused: false, *error 0, the door's line the document's
// Refusal (so XmlLoadFailure says it).
bool LoadJudgedXmlFile(CXmlDocument& document, const std::string& path, EntryName kind, int* error = nullptr,
                       struct stat* opened = nullptr);

// Why a document LoadXmlFile gave false for did not load, error being its
// *error: the system's text of error, else the refusal's ("второй корневой
// элемент <name> [строка N, столбец M]: корневой элемент в файле XML должен
// быть один, удалите лишний"), else the parser's own with its line and
// column where it has them. The kit's document refuses too deep a nesting in
// TinyXML's general error state, whose text says nothing.
std::string XmlLoadFailure(const CXmlDocument& document, int error);
