/*
 * Checks the about dialog's fixed texts, its fonts and its OK button, then shows the dialog and
 * checks that nothing is clipped: the window meets a minimum size, the wrapped description is tall
 * enough, and the button lies within the window. A click on OK must then accept the dialog.
 */
#include "main/AboutBox.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Main;

TEST(AboutBox, TextsAndNoClipping) {
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), "О программе");
    auto* description = box.findChild<QLabel*>("Description");
    auto* version = box.findChild<QLabel*>("Version");
    auto* ok = box.findChild<QPushButton*>("OKButton");
    ASSERT_TRUE(description && version && ok);
    EXPECT_EQ(description->text(),
              "Программа моделирования процессов волновой динамки в однородной и двухслойной "
              "средах в цилиндрическом приближении с источником возмущений в виде разрядного "
              "канала");
    EXPECT_TRUE(description->font().bold());
    EXPECT_TRUE(description->wordWrap());
    EXPECT_EQ(version->text(), "Версия 1.0");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isFlat());

    // The sizes are only valid after show has laid out the dialog.
    box.show();
    EXPECT_GE(box.width(), 402);
    EXPECT_GE(box.height(), 268);
    // The wrapped description gets all the height it needs at its width.
    EXPECT_GE(description->height(), description->heightForWidth(description->width()));
    EXPECT_TRUE(box.rect().contains(ok->geometry()));
    ok->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
}
