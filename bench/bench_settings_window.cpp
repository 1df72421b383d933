// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the settings window as the program does (a request to the settings scene): to the
// first paint of its General tab, and what the process keeps once the window is closed again.
//   bench_settings_window            (offscreen unless DISPLAY names an X server)
#include "app/AppState.h"
#include "app/SettingsScene.h"
#include "app/SettingsWindow.h"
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
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <functional>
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
    AppState state;
    int gone = 0;
    // What the scene runs a while after a close, run at once for the memory figure.
    std::function<void()> idleRelease;
    // The program's scene: its window is made per request and destroyed on close, and what
    // it alone held is handed back after.
    SettingsScene scene{state, systemScheduler(), desktop(),
                        [this](QWidget* general, QWidget* shortcutsPage, QWidget* about) {
                            SettingsTabsServices s;
                            s.general = {&prefs, &updater, &autostart, &chooser, [](bool) {}};
                            s.shortcuts = &shortcuts;
                            s.about = karvoAboutInfo();
                            s.openUrl = [](const QUrl&) {};
                            installSettingsTabs(general, shortcutsPage, about, std::move(s));
                        }};

    SettingsScene::Desktop desktop() {
        SettingsScene::Desktop d = SettingsScene::qtDesktop({});
        idleRelease = d.idleAfterWindow;
        d.windowGone = [this, release = d.windowGone] {
            release();
            ++gone;
        };
        return d;
    }

    // One request, to the first paint of the General tab, and the window's close until what
    // it held is handed back. Milliseconds to the paint.
    double openOnce() {
        QElapsedTimer timer;
        timer.start();
        state.requestSettings(SettingsTab::general);
        SettingsWindow* window = scene.window();
        PaintWatch watch;
        window->page(SettingsTab::general)->findChild<QWidget*>()->installEventFilter(&watch);
        while (!watch.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const int goneBefore = gone;
        window->close();
        while (gone == goneBefore) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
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
    // after closing it, then after 20 more open/close cycles. The scene trims the heap itself.
    malloc_trim(0);
    const double before = rss();
    const double cold = f.openOnce();
    const double closed = rss();
    f.idleRelease();
    const double afterFirst = rss();
    for (int i = 0; i < 20; ++i)
        f.openOnce();
    f.idleRelease();
    const double afterMany = rss();
    std::printf("first open to first paint (cold): %.1f ms\n", cold);
    std::printf("RSS before %.1f MB, after the first close %+.2f MB, after its idle release "
                "%+.2f MB, after 21 closes and the release %+.2f MB\n",
                before / 1048576.0, (closed - before) / 1048576.0,
                (afterFirst - before) / 1048576.0, (afterMany - before) / 1048576.0);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
