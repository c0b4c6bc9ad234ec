// The model file commands of the main window: new and edit (the parameters dialog), load and
// save the cfg file, the unsaved-model question at close, the calculation settings, and the
// model loaded at the start. They keep the session's model file name and flags and the status
// bar's model panel in step with the parameters in memory.
//
//     auto* models = new TModelCommands(window, model, showModel, session, dialogs); // a child
//     connect(editAction, &QAction::triggered, models, &TModelCommands::edit);
//     models->loadCfg(session.firstCfgOf(name));   // a calculation became current
//     if (!models->querySave()) ...stay open...    // at close
//     if (!models->querySaveBefore(cfg)) ...keep the model and all around it as it is...
//
// The model object is the window's; without it (shutting down) every command does nothing.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace Model {
class TBurstModel;
} // namespace Model

namespace Widgets {
class TDialogs;
} // namespace Widgets

namespace Main {

class TSession;

class TModelCommands : public QObject {
    Q_OBJECT

public:
    // `window`: the parent of this object and of its dialogs; `model`: the window's model
    // object, empty once the window has shut down; `showModel`: the status bar's model panel
    // shows the text.
    TModelCommands(QWidget& window, const std::unique_ptr<Model::TBurstModel>& model,
                   std::function<void(const QString&)> showModel, TSession& session,
                   Widgets::TDialogs& dialogs);

    void create(); // "Новая модель": the parameters dialog from its defaults
    void edit();   // "Изменить": the dialog over the parameters in memory
    void load();   // "Загрузить модель": the open dialog, then the cfg file
    bool save();   // false when the dialog was cancelled or the file could not be written
    void params(); // "Настройки": the engine, its priority and its threads
    // Reads a cfg file into the model; on failure the previous model and its name stay and
    // the user is told why.
    void loadCfg(const QString& path);
    // The parameters in memory differ from the bytes last read or written.
    bool changed() const;
    // The unsaved-model question, at close or before something replaces a changed model; false:
    // the user keeps the model (Отмена, or Да with a cancelled or failed save) and whatever was
    // to replace it does not.
    bool querySave();
    // The same before the cfg file `incoming` replaces the model: a file that cannot be read
    // (the model stays) or that holds the same bytes loses nothing and is not asked about.
    bool querySaveBefore(const QString& incoming);
    // The status bar's model panel, from the session.
    void showModelName();
    // The last model of Main.ini, else the default model, else a warning: at the start.
    void loadAtStart();

private:
    bool saveCfg(const QString& path);

    QWidget& W;
    const std::unique_ptr<Model::TBurstModel>& Burst;
    std::function<void(const QString&)> ShowModel;
    TSession& Session;
    Widgets::TDialogs& Dialogs;
};

} // namespace Main
