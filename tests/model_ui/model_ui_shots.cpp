// Renders the model dialog (every page), the settings dialog and the progress window to PNG
// files, so a person can check that no text is clipped or overlapping:
//     QT_QPA_PLATFORM=offscreen model_ui_shots /tmp/shots
#include "model/ui/CfgForm.h"
#include "model/ui/CountParamsForm.h"
#include "model/ui/ProgressForm.h"
#include "widgets/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

#include <cstdio>

using namespace Model;
using namespace Widgets;

namespace {

bool Save(QWidget& widget, const QString& dir, const QString& name) {
    const QString path = dir + "/" + name + ".png";
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), widget.width(), widget.height());
    return true;
}

TProgressMsg Msg(int32_t msg, int64_t w, int64_t l, const char* cell = "", const char* dist = "") {
    TProgressMsg m;
    m.Msg = msg;
    m.WParam = w;
    m.LParam = l;
    m.CellText = cell;
    m.DistText = dist;
    return m;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: model_ui_shots <output dir>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    bool ok = true;

    TQtDialogs dialogs;
    TCfgForm cfg(dialogs, nullptr, QLocale(QLocale::Russian, QLocale::Russia));
    cfg.show();
    for (int page = 0; page < cfg.Pages()->count(); ++page) {
        cfg.SetPage(page);
        app.processEvents();
        ok &= Save(cfg, dir, QString("cfg_page%1").arg(page));
    }

    TCountParamsForm count;
    count.show();
    app.processEvents();
    ok &= Save(count, dir, "count_params");

    QMdiArea area;
    area.resize(700, 400);
    area.show();
    auto* progress = new TProgressForm;
    QMdiSubWindow* sub = TProgressForm::AddToArea(area, progress);
    progress->Setup(
        MakeProgressSetup({12010, 500000, 4e-5, 4e-5}, {1e-7, 3.05e-5, 1e-5, 5e-6}, ','));
    progress->Apply(Msg(WM_CALC_TIME, 12345, 30));
    progress->Apply(Msg(WM_CALC_CELLMAX, 0, 12800));
    progress->Apply(Msg(WM_CALC_CELL, 300, 12310,
                        "Ячейка 12310 из 12800 передающая среда + материал ",
                        "Расстояние 492,4 мм из 512,0 мм"));
    progress->Apply(Msg(WM_CALC_ITER, 3723004, 1234567));
    app.processEvents();
    ok &= Save(*sub, dir, "progress_running");
    progress->Apply(Msg(WM_CALC_END, CalcEndCpuTime, 3600000));
    progress->Apply(Msg(WM_CALC_END, CalcEndModelTime, 30));
    progress->Apply(Msg(WM_CALC_END, CalcEndWch, 23456));
    app.processEvents();
    ok &= Save(*sub, dir, "progress_end");
    progress->ShowFailure("Расчет не выполнен: модель отклонена при подготовке расчета.\n"
                          "The grid step of the transfer medium must be positive and smaller "
                          "than the distance to the cartridge boundary.");
    app.processEvents();
    ok &= Save(*sub, dir, "progress_failed");
    return ok ? 0 : 1;
}
