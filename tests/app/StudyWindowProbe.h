// What a study window's table shows, read the way a person reads it: by column heading.
//
//     EXPECT_EQ(StudyColumn(*window, "Состояние"), (QStringList{"завершен", "завершен"}));
#pragma once

#include "study/ui/StudyWindow.h"

#include <QStringList>
#include <QTableWidget>

// The cells under heading, top to bottom; empty when no column has that heading.
inline QStringList StudyColumn(const Study::TStudyWindow& s, const QString& heading) {
    QTableWidget* t = s.Table();
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c)
        if (t->horizontalHeaderItem(c)->text() == heading)
            for (int r = 0; r < t->rowCount(); ++r)
                cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
    return cells;
}
