// Opening the settings window: from construction to the first paint of its General tab, and
// what the process keeps once the window is closed again.
//   bench_settings_window            (offscreen unless DISPLAY names an X server)
#include "platform/Scheduler.h"
#include "preferences/Preferences.h"
#include "settings/FolderChooser.h"
#include "settings/LoginItem.h"
#include "settings/SettingsTabs.h"
#include "shortcuts/GlobalShortcuts.h"
#include "update/PackageManagedUpdater.h"
#include "update/QtUpdateDialogs.h"
#include "update/UpdaterManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <unistd.h>

namespace {

using namespace karvo;

struct NoShortcuts final : GlobalShortcuts {
    void onKeyUp(const QString&, Action) override {}
    std::optional<Shortcut> shortcut(const QString&) const override { return std::nullopt; }
    void setShortcut(const QString&, std::optional<Shortcut>) override {}
    bool isTaken(const QString&) const override { return false; }
};

// Resident set in bytes.
double rss() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> f = statm.readAll().split(' ');
    return f.size() > 1 ? f[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

struct PaintWatch final : QObject {
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct Fixture {
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("karvo.conf"))};
    update::QtUpdateDialogs dialogs;
    update::UpdaterManager updater{std::make_unique<update::PackageManagedUpdater>(dialogs),
                                   systemScheduler()};
    XdgAutostart autostart{dir.path()};
    QtFolderChooser chooser;
    NoShortcuts shortcuts;

    // One open, to the first paint of the General tab, and its close. Milliseconds.
    double openOnce() {
        QElapsedTimer timer;
        timer.start();
        auto* window = new QWidget;
        auto* tabs = new QTabWidget(window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tabs);
        QWidget* pages[3];
        for (int i = 0; i < 3; ++i)
            tabs->addTab(pages[i] = new QWidget(tabs), QStringLiteral("Tab"));
        tabs->setFixedSize(450, 260);
        SettingsTabsServices s;
        s.general = {&prefs, &updater, &autostart, &chooser, [](bool) {}};
        s.shortcuts = &shortcuts;
        s.about = karvoAboutInfo();
        s.openUrl = [](const QUrl&) {};
        installSettingsTabs(pages[0], pages[1], pages[2], std::move(s));
        PaintWatch watch;
        pages[0]->findChild<QWidget*>()->installEventFilter(&watch);
        window->show();
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        delete window;
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ms;
    }
};

Fixture* fixture = nullptr;

void BM_OpenSettingsToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = fixture->openOnce();
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_OpenSettingsToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture f;
    fixture = &f;
    // The memory figure: the first open (cold: fonts, style, SVG renderer) and the process
    // after closing it, then after 20 more open/close cycles.
    malloc_trim(0);
    const double before = rss();
    const double cold = f.openOnce();
    malloc_trim(0);
    const double afterFirst = rss();
    for (int i = 0; i < 20; ++i)
        f.openOnce();
    malloc_trim(0);
    const double afterMany = rss();
    std::printf("first open to first paint (cold): %.1f ms\n", cold);
    std::printf("RSS before %.1f MB, after the first close %+.2f MB, after 21 closes %+.2f MB\n",
                before / 1048576.0, (afterFirst - before) / 1048576.0,
                (afterMany - before) / 1048576.0);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
