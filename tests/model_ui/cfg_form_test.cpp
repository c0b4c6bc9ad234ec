#include "model/ui/CfgForm.h"

#include "KeyEvents.h"
#include "model/form/ModelFormHints.h"
#include "tests/support/ScriptedDialogs.h"

#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Model;
using namespace Widgets;
using namespace ModelUiTest;

namespace {

const QLocale Comma(QLocale::Russian, QLocale::Russia);
const QLocale Point(QLocale::English, QLocale::UnitedStates);

class CfgFormTest : public ::testing::Test {
protected:
    TScriptedDialogs Dialogs;
};

} // namespace

TEST_F(CfgFormTest, PagesAndDefaultTextsInTheLocale) {
    TCfgForm form(Dialogs, nullptr, Comma);
    EXPECT_EQ(form.windowTitle(), "Параметры модели");
    ASSERT_EQ(form.Pages()->count(), 7);
    EXPECT_EQ(form.Pages()->tabText(0), "Материал");
    EXPECT_EQ(form.Pages()->tabText(6), "Разное");
    EXPECT_EQ(form.CurrentPage(), 0);
    EXPECT_EQ(form.OkButton()->text(), "Ok");
    EXPECT_EQ(form.CancelButton()->text(), "Отмена");
    EXPECT_EQ(form.Edit(u"EditConductivityW")->text(), "1,78E-08");
    EXPECT_EQ(form.Edit(u"EditEndTime")->text(), "30,5");
    // The diameter box sits on the wire page, in the sizes group.
    QLineEdit* diameter = form.Edit(u"EditDiameterW");
    ASSERT_NE(diameter, nullptr);
    auto* box = qobject_cast<QGroupBox*>(diameter->parentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), "Геометрические размеры проводника");

    TCfgForm point(Dialogs, nullptr, Point);
    EXPECT_EQ(point.Edit(u"EditEndTime")->text(), "30.5");

    form.SetPage(5);
    EXPECT_EQ(form.CurrentPage(), 5);
    form.SetPage(7);
    EXPECT_EQ(form.CurrentPage(), 0);
    form.SetPage(-1);
    EXPECT_EQ(form.CurrentPage(), 0);
}

TEST_F(CfgFormTest, EveryLabelShowsWhole) {
    TCfgForm form(Dialogs, nullptr, Comma);
    form.show();
    EXPECT_GE(form.width(), 507);
    EXPECT_GE(form.height(), 265);
    // Every page caption shows: the tab row is not scrolled.
    EXPECT_GE(form.Pages()->tabBar()->width(), form.Pages()->tabBar()->sizeHint().width());
    for (int page = 0; page < form.Pages()->count(); ++page) {
        form.SetPage(page);
        QApplication::processEvents();
        for (QLabel* label : form.Pages()->widget(page)->findChildren<QLabel*>()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
        }
        for (QLineEdit* edit : form.Pages()->widget(page)->findChildren<QLineEdit*>())
            EXPECT_GE(edit->width(),
                      edit->fontMetrics().horizontalAdvance("-1,23456789012345E-308"))
                << edit->objectName().toStdString();
    }
}

TEST_F(CfgFormTest, KeysPassTheFilter) {
    struct TCase {
        const QLocale* Locale;
        QString Typed;
        QString Text;
    };
    const TCase cases[] = {
        {&Comma, "1.5", "1,5"},    {&Comma, "1,5.,2", "1,52"}, {&Point, "1,5", "1.5"},
        {&Comma, "2e-5e", "2E-5"}, {&Comma, "2у3", "2E3"},     {&Comma, "2У3e", "2E3"},
        {&Comma, "1a b2к", "12"},  {&Comma, "--1", "--1"},
    };
    for (const TCase& c : cases) {
        TCfgForm form(Dialogs, nullptr, *c.Locale);
        QLineEdit* edit = form.Edit(u"EditDensity");
        edit->clear();
        TypeText(edit, c.Typed);
        EXPECT_EQ(edit->text(), c.Text) << c.Typed.toStdString();
    }

    // Backspace edits as usual; a separator can be typed again once the old one is gone.
    TCfgForm form(Dialogs, nullptr, Comma);
    QLineEdit* edit = form.Edit(u"EditY");
    edit->setText("1,5");
    edit->end(false);
    PressKey(edit, Qt::Key_Backspace, Qt::NoModifier, "\b");
    PressKey(edit, Qt::Key_Backspace, Qt::NoModifier, "\b");
    TypeText(edit, ".7");
    EXPECT_EQ(edit->text(), "1,7");
    // A selected text is replaced by the typed character.
    edit->selectAll();
    TypeText(edit, "9");
    EXPECT_EQ(edit->text(), "9");
}

TEST_F(CfgFormTest, PastedTextIsKeptAndCheckedOnOk) {
    TCfgForm form(Dialogs, nullptr, Comma);
    form.show();
    QLineEdit* edit = form.Edit(u"EditAG");
    QApplication::clipboard()->setText("17 GPa");
    edit->selectAll();
    PressKey(edit, Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16)));
    ASSERT_EQ(edit->text(), "17 GPa");

    Dialogs.Answers.push_back(TMsgButton::Ok);
    form.OkButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

TEST_F(CfgFormTest, OkWithATextThatIsNotANumberStaysOnThatBox) {
    TCfgForm form(Dialogs, nullptr, Comma);
    form.show();
    form.SetPage(0);
    QLineEdit* endTime = form.Edit(u"EditEndTime");
    endTime->setText("3,0,5");
    form.Edit(u"EditkPist")->setText("x"); // a later bad box is not the one reported

    Dialogs.Answers.push_back(TMsgButton::Ok);
    form.OkButton()->click();

    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(form.CurrentPage(), 5);
    EXPECT_EQ(form.focusWidget(), endTime);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    const TMessageRequest& m = Dialogs.Messages[0];
    EXPECT_EQ(m.Caption, "Предупреждение!");
    EXPECT_EQ(m.Icon, TMsgIcon::Information);
    EXPECT_EQ(m.Buttons, std::vector<TMsgButton>{TMsgButton::Ok});
    EXPECT_TRUE(m.Text.contains("Конечное время расчета (t критическое)")) << m.Text.toStdString();
    EXPECT_TRUE(m.Text.contains("Время")) << m.Text.toStdString();
    EXPECT_TRUE(m.Text.contains("не число")) << m.Text.toStdString();
    EXPECT_TRUE(m.Text.contains("3,0,5")) << m.Text.toStdString();
    TModelParams none{};
    const TModelParams values = form.Values();
    EXPECT_EQ(std::memcmp(&values, &none, sizeof none), 0);

    // Corrected, the next Ok takes every value.
    endTime->setText("40");
    form.Edit(u"EditkPist")->setText("0,25");
    form.OkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(form.Values().Time.EndTime, 4e-5);
    EXPECT_EQ(form.Values().Other.kPist, 0.25);
    EXPECT_TRUE(Dialogs.Unexpected.isEmpty());
}

TEST_F(CfgFormTest, EnterIsOkAndEscapeIsCancel) {
    {
        TCfgForm form(Dialogs, nullptr, Comma);
        form.show();
        QLineEdit* edit = form.Edit(u"EditUgen");
        edit->setFocus();
        edit->setText("25");
        PressKey(edit, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.Values().Gen.U, 25000);
    }
    for (auto button : {&TCfgForm::CancelButton, &TCfgForm::DefaultsButton}) {
        // Enter on a focused cancel or defaults button still means Ok.
        TCfgForm form(Dialogs, nullptr, Comma);
        form.show();
        form.Edit(u"EditUgen")->setText("25");
        QPushButton* focused = (form.*button)();
        focused->setFocus();
        PressKey(focused, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(form.result(), QDialog::Accepted) << focused->text().toStdString();
        EXPECT_EQ(form.Values().Gen.U, 25000) << focused->text().toStdString();
    }
    {
        TCfgForm form(Dialogs, nullptr, Comma);
        form.show();
        QLineEdit* edit = form.Edit(u"EditUgen");
        PressKey(edit, Qt::Key_Escape, Qt::NoModifier, "\x1b");
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(CfgFormTest, FillFromShowsPracticalUnitsAndOkGivesTheSetBack) {
    TModelParams set = DefaultDialogModel();
    set.Gen.C = 1.5e-4;
    set.Gen.U = 12500;
    set.Wire.Radius = 2.5e-4;
    set.Grid.LengthTrMat = 15000;
    set.Grid.StepMat = 2e-5;
    set.Time.EndTime = 4.25e-5;
    set.Mat.G = 1.25e10;
    set.Mat.CoefA = 1; // replaced by the sound speed
    set.Other.ChPress = 2.5e7;

    TCfgForm form(Dialogs, nullptr, Comma);
    ASSERT_TRUE(form.FillFrom(set));
    EXPECT_EQ(form.Edit(u"EditCgen")->text(), "150");
    EXPECT_EQ(form.Edit(u"EditUgen")->text(), "12,5");
    EXPECT_EQ(form.Edit(u"EditDiameterW")->text(), "0,5");
    EXPECT_EQ(form.Edit(u"EditLengthTrMat")->text(), "15");
    EXPECT_EQ(form.Edit(u"EditStepMat")->text(), "20");
    EXPECT_EQ(form.Edit(u"EditEndTime")->text(), "42,5");
    EXPECT_EQ(form.Edit(u"EditAG")->text(), "12,5");
    EXPECT_EQ(form.Edit(u"EditChPress")->text(), "25");

    form.show();
    form.OkButton()->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    const TModelParams back = form.Values();
    for (const TParamInfo& info : ModelParamInfos()) {
        if (info.FullName() == "mat.CoefA" || info.FullName() == "trmat.CoefA") continue;
        EXPECT_DOUBLE_EQ(info.Get(back), info.Get(set)) << info.FullName();
    }
    EXPECT_EQ(back.Mat.CoefA, back.Mat.SSpeed);
    EXPECT_EQ(back.TrMat.CoefA, back.TrMat.SSpeed);
}

TEST_F(CfgFormTest, FillFromReportsValuesItCannotShow) {
    TModelParams set = DefaultDialogModel();
    set.Wire.Density = std::numeric_limits<double>::quiet_NaN();
    set.Gen.U = 30000;
    TCfgForm form(Dialogs, nullptr, Comma);
    EXPECT_FALSE(form.FillFrom(set));
    EXPECT_EQ(form.Edit(u"EditDensityW")->text(), "8900"); // keeps its default text
    EXPECT_EQ(form.Edit(u"EditUgen")->text(), "30");
    EXPECT_TRUE(Dialogs.Messages.empty()); // the main window tells the user
}

TEST_F(CfgFormTest, EveryBoxLabelAndUnitSayWhatTheBoxHolds) {
    TCfgForm form(Dialogs, nullptr, Comma);
    for (int field = 0; field < FormFieldCount; ++field) {
        QLineEdit* edit = form.Edit(field);
        const std::string name = edit->objectName().toStdString();
        const QString tip = edit->toolTip();
        EXPECT_EQ(tip, FieldToolTip(field, Comma)) << name;
        // The unit beside the box, or the tooltip's own for a box shown without one.
        const QString unit = FieldUnitText(field);
        EXPECT_FALSE(unit.isEmpty()) << name;
        EXPECT_TRUE(tip.contains(", " + unit + ".")) << name << ": " << tip.toStdString();
        EXPECT_TRUE(tip.contains("Допустимо: ")) << name << ": " << tip.toStdString();
        // The label and the unit label of the row say the same.
        int sameTip = 0;
        for (QLabel* label : edit->parentWidget()->findChildren<QLabel*>())
            if (label->buddy() == edit || label->text() == FindFormField(field).Row->Unit)
                sameTip += label->toolTip() == tip;
        EXPECT_GE(sameTip, 2) << name;
    }
    EXPECT_EQ(form.Edit(u"EditUgen")->toolTip(),
              "Зарядное напряжение генератора, кВ. Допустимо: больше 0.");
    // A limit stated in the box's unit and locale.
    EXPECT_TRUE(form.Edit(u"EditAdiabK")->toolTip().endsWith("Допустимо: больше 1."));
    EXPECT_TRUE(form.Edit(u"EditTBeginWSave")->toolTip().endsWith("Допустимо: любое число."));
}

TEST_F(CfgFormTest, DefaultsButtonBringsBackTheNewModel) {
    // The new-model command: a fresh dialog accepted as it opens.
    TCfgForm fresh(Dialogs, nullptr, Comma);
    fresh.show();
    fresh.OkButton()->click();
    ASSERT_EQ(fresh.result(), QDialog::Accepted);
    const TModelParams newModel = fresh.Values();
    const TModelParams defaults = DefaultDialogModel();
    ASSERT_EQ(std::memcmp(&newModel, &defaults, sizeof defaults), 0);

    TModelParams edited = DefaultDialogModel();
    edited.Gen.U = 30000;
    edited.Mat.CoefA = 7; // a coefficient no box shows
    TCfgForm form(Dialogs, nullptr, Comma);
    form.show();
    ASSERT_TRUE(form.FillFrom(edited));
    form.Edit(u"EditDensity")->setText("abc");
    form.Edit(u"EditDiameterW")->clear();
    ASSERT_EQ(form.DefaultsButton()->text(), "По умолчанию");
    EXPECT_FALSE(form.DefaultsButton()->toolTip().isEmpty());
    form.SetPage(4);
    form.DefaultsButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.CurrentPage(), 4);
    const TFormTexts texts = DefaultFormTexts(Comma);
    for (int field = 0; field < FormFieldCount; ++field)
        EXPECT_EQ(form.Edit(field)->text(), texts[field]) << field;
    form.OkButton()->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    const TModelParams values = form.Values();
    EXPECT_EQ(std::memcmp(&values, &newModel, sizeof newModel), 0);
    EXPECT_TRUE(Dialogs.Messages.empty());

    // Defaults, then Отмена: nothing is taken.
    TCfgForm cancelled(Dialogs, nullptr, Comma);
    cancelled.show();
    ASSERT_TRUE(cancelled.FillFrom(edited));
    cancelled.DefaultsButton()->click();
    cancelled.CancelButton()->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    const TModelParams none{};
    const TModelParams taken = cancelled.Values();
    EXPECT_EQ(std::memcmp(&taken, &none, sizeof none), 0);
}

TEST_F(CfgFormTest, ButtonRowKeepsItsButtonsApart) {
    TCfgForm form(Dialogs, nullptr, Comma);
    form.show();
    QApplication::processEvents();
    const QRect defaults = form.DefaultsButton()->geometry();
    const QRect ok = form.OkButton()->geometry();
    const QRect cancel = form.CancelButton()->geometry();
    EXPECT_EQ(defaults.center().y(), ok.center().y());
    EXPECT_LT(defaults.right(), ok.left());
    EXPECT_LT(ok.right(), cancel.left());
    EXPECT_GE(defaults.width(), form.DefaultsButton()->sizeHint().width());
    EXPECT_FALSE(defaults.intersects(form.Pages()->geometry()));
    EXPECT_TRUE(form.rect().contains(defaults));
    EXPECT_TRUE(form.rect().contains(cancel));
}

// Run once more under a scale factor that makes the screen narrower than the whole tab row
// (see the CMake file): the tabs scroll and the dialog stays on the screen.
TEST_F(CfgFormTest, DialogFitsItsScreen) {
    TCfgForm form(Dialogs, nullptr, Comma);
    form.show();
    QApplication::processEvents();
    const QRect screen = form.screen()->availableGeometry();
    EXPECT_LE(form.width(), screen.width());
    EXPECT_LE(form.height(), screen.height());
    EXPECT_GE(form.width(), 507);
    // Every page caption shows, or the tab row scrolls.
    QTabBar* tabs = form.Pages()->tabBar();
    EXPECT_TRUE(form.Pages()->usesScrollButtons() || tabs->width() >= tabs->sizeHint().width());
    for (QPushButton* button : {form.DefaultsButton(), form.OkButton(), form.CancelButton()})
        EXPECT_TRUE(form.rect().contains(button->geometry())) << button->text().toStdString();
}
