#include "main/MainActions.h"

#include "main/MainIcons.h"

#include <QAction>
#include <QKeySequence>

namespace Main {

namespace {

QAction* MakeAction(QObject& owner, const char* name, const QString& caption, const QString& hint) {
    auto* a = new QAction(caption, &owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
        a->setStatusTip(hint);
        a->setToolTip(hint);
    } else {
        // The tool tip would otherwise be the caption with its access key.
        a->setToolTip(QString(caption).remove(QLatin1Char('&')));
    }
    return a;
}

// The keys, shown beside the commands in the menus. Rename and delete act in the calculations
// list only (its own keys, TCalcsList): in a graph window Delete deletes the active curve.
void SetShortcuts(const TMainActions& a) {
    a.NewProject->setShortcut(QKeySequence::New);
    a.LoadProject->setShortcut(QKeySequence::Open);
    a.SaveProject->setShortcut(QKeySequence::Save);
    a.Help->setShortcut(Qt::Key_F1);
    a.Count->setShortcut(CountKey);
    for (QAction* listOnly : {a.RenameCalc, a.DelCalc})
        listOnly->setShortcutContext(Qt::WidgetShortcut);
    a.RenameCalc->setShortcut(Qt::Key_F2);
    a.DelCalc->setShortcut(Qt::Key_Delete);
}

} // namespace

TMainActions MakeMainActions(QObject& owner) {
    TMainActions a;
    a.NewProject = MakeAction(owner, "NewProjectAction", "&Новый", "Создать новый проект");
    a.LoadProject = MakeAction(owner, "LoadProjectAction", "&Загрузить", "Загрузить проект");
    a.SaveProject = MakeAction(owner, "SaveProjectAction", "&Сохранить", "Сохранить проект");
    a.CloseProject = MakeAction(owner, "CloseProjectAction", "За&крыть", "Закрыть текущий проект");
    a.Exit = MakeAction(owner, "ExitAction", "&Выход", "Выход из программы");
    a.NewModel =
        MakeAction(owner, "NewModelAction", "&Новая модель", "Задать новые параметры модели");
    a.SaveModel =
        MakeAction(owner, "SaveModelAction", "&Сохранить модель", "Сохранить параметры модели");
    a.LoadModel =
        MakeAction(owner, "LoadModelAction", "&Загрузить модель", "Загрузить параметры модели");
    a.EditModel = MakeAction(owner, "EditModelAction", "&Изменить", "Изменить параметры модели");
    // The fourth letter of the hint is a Latin c, as the program has always shown it.
    a.Count = MakeAction(owner, "CountAction", "&Расчет", "Расcчитать");
    a.Params = MakeAction(owner, "ParamsAction", "&Настройки", QString());
    a.WindowCascade = MakeAction(owner, "WindowCascade", "&Каскад", "Расположить окна каскадом");
    a.WindowTileHorizontal =
        MakeAction(owner, "WindowTileHorizontal", "Упорядочить по &горизонтали",
                   "Упорядочить окна по горизонтали");
    a.WindowTileVertical = MakeAction(owner, "WindowTileVertical", "Упорядочить по &вертикали",
                                      "Упорядочить окна по вертикали");
    a.ChildrenClose = MakeAction(owner, "ChildrenClose", "&Закрыть все окна", "Закрыть все окна");
    a.About = MakeAction(owner, "AboutAction", "&О программе", "О программе");
    a.Help = MakeAction(owner, "HelpAction", "Файл &справки", QString());
    a.ExpandAll = MakeAction(owner, "ExpandAllAction", "Раскрыть все", "Развернуть все узлы");
    a.CollapseAll = MakeAction(owner, "CollapseAllAction", "Свернуть все", "Свернуть все узлы");
    a.LeafShowGraph =
        MakeAction(owner, "LeafShowGraphAction", "Новый график", "Построить график данных");
    a.NodeShowGraphs = MakeAction(owner, "NodeShowGraphsAction", "Отдельные графики",
                                  "Вывести графики всех полей");
    a.AllCurvesInOneGraph =
        MakeAction(owner, "AllCurvesInOneGraphAction", "Общий график", QString());
    a.RenameCalc = MakeAction(owner, "RenameCalcAction", "&Переименовать", "Переименовать расчет");
    a.DelCalc = MakeAction(owner, "DelCalcAction", "&Удалить", "Удалить текущий расчет");
    a.NewStudy = MakeAction(owner, "NewStudyAction", "&Серия расчетов…",
                            "Серия расчетов по одному или двум параметрам");
    a.CompareCalcs = MakeAction(owner, "CompareCalcsAction", "Сравнение расчетов…",
                                "Сравнить параметры и ключевые величины расчетов проекта");

    a.NewProject->setIcon(ToolIcon(TToolPicture::NewProject));
    a.LoadProject->setIcon(ToolIcon(TToolPicture::LoadProject));
    a.SaveProject->setIcon(ToolIcon(TToolPicture::SaveProject));
    a.Count->setIcon(ToolIcon(TToolPicture::Count));
    a.EditModel->setIcon(ToolIcon(TToolPicture::EditModel));
    a.NewStudy->setIcon(ToolIcon(TToolPicture::Study));
    a.WindowCascade->setIcon(ToolIcon(TToolPicture::Cascade));
    a.WindowTileHorizontal->setIcon(ToolIcon(TToolPicture::TileHorizontal));
    a.WindowTileVertical->setIcon(ToolIcon(TToolPicture::TileVertical));
    a.Exit->setIcon(ToolIcon(TToolPicture::Exit));
    // Menus show the captions only, as the program always has.
    for (QAction* action :
         {a.NewProject, a.LoadProject, a.SaveProject, a.Count, a.EditModel, a.NewStudy,
          a.WindowCascade, a.WindowTileHorizontal, a.WindowTileVertical, a.Exit})
        action->setIconVisibleInMenu(false);
    SetShortcuts(a);
    return a;
}

} // namespace Main
