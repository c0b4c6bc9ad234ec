#include "main/MainHelp.h"

#include <QDialog>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace Main {

QString HelpFilePath(const QString& programDir) {
    return programDir + QStringLiteral("/help/index.html");
}

void ShowHelpWindow(QWidget* parent, const QString& programDir) {
    const QString name = QStringLiteral("HelpWindow");
    auto* window = parent->findChild<QDialog*>(name, Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new QDialog(parent, Qt::Window);
        window->setObjectName(name);
        window->setWindowTitle(QStringLiteral("Kelvaro — справка"));
        window->resize(820, 640);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser;
        browser->setObjectName(QStringLiteral("HelpBrowser"));
        browser->setOpenExternalLinks(true);
        layout->addWidget(browser);
        const QString file = HelpFilePath(programDir);
        if (QFileInfo(file).isFile()) {
            browser->setSource(QUrl::fromLocalFile(file));
        } else {
            browser->setPlainText(QStringLiteral("Файл справки не найден: ") + file);
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace Main
