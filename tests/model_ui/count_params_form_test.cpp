#include "model/ui/CountParamsForm.h"

#include "KeyEvents.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Model;
using namespace ModelUiTest;

TEST(CountParamsFormTest, ListsAndDefaults) {
    TCountParamsForm form;
    EXPECT_EQ(form.windowTitle(), "Параметры расчета");
    EXPECT_FALSE(form.EngineList()->isEditable());
    EXPECT_FALSE(form.PriorityList()->isEditable());
    ASSERT_EQ(form.EngineList()->count(), 2);
    EXPECT_TRUE(form.EngineList()->itemText(0).contains("Kelvaro_alt"));
    EXPECT_TRUE(form.EngineList()->itemText(1).contains("Kelvaro_eng"));
    ASSERT_EQ(form.PriorityList()->count(), 6);
    EXPECT_EQ(form.PriorityList()->itemText(0), "Критический");
    EXPECT_EQ(form.PriorityList()->itemText(3), "Нормальный");
    EXPECT_EQ(form.PriorityList()->itemText(5), "Низкий");
    EXPECT_EQ(form.EngineChoice(), 0);
    EXPECT_EQ(form.PriorityIndex(), 3);
    EXPECT_GE(form.width(), 350);
    EXPECT_GE(form.height(), 124);
}

TEST(CountParamsFormTest, ChoicesMapToIndicesAndOutOfRangeGivesTheDefaults) {
    struct TCase {
        int Engine, Priority, WantEngine, WantPriority;
    };
    const TCase cases[] = {{1, 5, 1, 5}, {0, 0, 0, 0}, {-1, -1, 0, 3}, {2, 6, 0, 3}, {1, 99, 1, 3}};
    for (const TCase& c : cases) {
        TCountParamsForm form;
        form.SetEngineChoice(c.Engine);
        form.SetPriorityIndex(c.Priority);
        EXPECT_EQ(form.EngineChoice(), c.WantEngine) << c.Engine;
        EXPECT_EQ(form.PriorityIndex(), c.WantPriority) << c.Priority;
        EXPECT_EQ(form.EngineList()->currentIndex(), c.WantEngine);
        EXPECT_EQ(form.PriorityList()->currentIndex(), c.WantPriority);
    }
    // The user's pick in the list is what the dialog answers.
    TCountParamsForm form;
    form.PriorityList()->setCurrentIndex(5);
    form.EngineList()->setCurrentIndex(1);
    EXPECT_EQ(form.PriorityIndex(), 5);
    EXPECT_EQ(form.EngineChoice(), 1);
}

TEST(CountParamsFormTest, ThreadListOffersAutoAndOneToTheCores) {
    TCountParamsForm form(nullptr, 4);
    EXPECT_FALSE(form.ThreadList()->isEditable());
    ASSERT_EQ(form.ThreadList()->count(), 5);
    EXPECT_EQ(form.ThreadList()->itemText(0), "Авто");
    EXPECT_EQ(form.ThreadList()->itemText(4), "4");
    EXPECT_EQ(form.ThreadCount(), 0);
    for (const auto& [set, want] : {std::pair{3, 3}, {0, 0}, {5, 0}, {-1, 0}}) {
        form.SetThreadCount(set);
        EXPECT_EQ(form.ThreadCount(), want) << set;
    }
}

TEST(CountParamsFormTest, EnterIsOkAndEscapeIsCancel) {
    TCountParamsForm ok;
    ok.show();
    PressKey(ok.PriorityList(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(ok.result(), QDialog::Accepted);
    EXPECT_FALSE(ok.isVisible());

    TCountParamsForm cancel;
    cancel.show();
    PressKey(cancel.EngineList(), Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_EQ(cancel.result(), QDialog::Rejected);
    EXPECT_FALSE(cancel.isVisible());

    TCountParamsForm button;
    button.show();
    button.CancelButton()->click();
    EXPECT_EQ(button.result(), QDialog::Rejected);
}
