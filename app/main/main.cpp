// The desktop program: the application object, Qt's own translations (standard buttons and
// dialogs in Russian), and the main window over the real dialogs.
#include "main/MainForm.h"
#include "main/MainIcons.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvaro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvaro"));
    QApplication::setDesktopFileName(QStringLiteral("kelvaro"));
    QApplication::setWindowIcon(Main::AppIcon());

    // The program speaks Russian: Qt's own texts (file dialogs, context menus of the edit boxes)
    // follow when the translations are installed; without them they stay English.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    Widgets::TQtDialogs dialogs;
    Main::TMainForm window(QApplication::applicationDirPath(), dialogs);
    window.showAtStart();
    return QApplication::exec();
}
