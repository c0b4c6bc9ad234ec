// Texts between the cores, which hold UTF-8 std::string, and the widgets, which show QString:
//
//     label->setText(Q(config.ProjectName));
#pragma once

#include <QString>

#include <string>

namespace Widgets {

inline QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace Widgets
