#pragma once
// File names that come from data (a table row, an imported or downloaded
// text) and name a file inside one of the program's folders. Such a name is a
// plain name: no folder separator ('/' or '\'), not "." or "..", not absolute,
// no control character. Anything else is refused before a path is built, so
// that nothing outside the folder is read, written or deleted.
#include <QString>

bool IsPlainFileName(const QString& name);
// folder + "/" + name, or an empty text when name is not a plain name.
QString FileInFolder(const QString& folder, const QString& name);
// The operator's message for a refused name.
QString RefusedFileNameMessage(const QString& name);
