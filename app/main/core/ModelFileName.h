// The name a saved model file gets, without widgets.
//
//     const QString path = CfgFileNameRule(chosen);      // "a.b.txt" -> "a.cfg"
#pragma once

#include <QString>

namespace Main {

// The ".cfg" rule of the save-model command, on the file-name part of path only: a name without
// a dot gets ".cfg"; otherwise the text from its first dot is replaced by ".cfg" unless it is
// exactly that. "a.b.cfg" becomes "a.cfg"; a dot in a directory name does not count.
QString CfgFileNameRule(const QString& path);

} // namespace Main
