/*
 * Rewrites only the file-name part of a path to end in ".cfg" and keeps the directory unchanged.
 */
#include "main/core/ModelFileName.h"

namespace Main {

QString CfgFileNameRule(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString dir = path.left(slash + 1);
    QString name = path.mid(slash + 1);
    // indexOf finds the first dot, so "a.b.txt" has its dot at 1 and becomes "a.cfg".
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        name += QStringLiteral(".cfg");
    else if (name.mid(dot) != QStringLiteral(".cfg"))
        name = name.left(dot) + QStringLiteral(".cfg");
    return dir + name;
}

} // namespace Main
