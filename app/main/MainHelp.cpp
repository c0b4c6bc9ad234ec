#include "main/MainHelp.h"

#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace Main {

namespace {

constexpr QSize HelpSize{820, 640}; // px, where the screen has room

// The window at its usual size where the screen has room, else within nine tenths of the free
// area (the rest is left for the frame the window manager adds), centred over it: at a large
// scale on a small screen its close box and scroll bar stay in reach.
void FitOnScreen(QWidget& window, const QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(HelpSize);
        return;
    }
    const QRect free = screen->availableGeometry();
    const QSize size = HelpSize.boundedTo(free.size() * 9 / 10);
    window.resize(size);
    window.move(free.center() - QPoint(size.width() / 2, size.height() / 2));
}

} // namespace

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
        FitOnScreen(*window, parent);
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
