// SPDX-License-Identifier: GPL-3.0-or-later
// The translations as a user of each language meets them: a German session shows German menus,
// settings and tooltips (Qt's own buttons too), and in every language each window still has
// the room its words need.
#include "app/AppState.h"
#include "app/PermissionWindow.h"
#include "app/SettingsWindow.h"
#include "app/Translations.h"
#include "capture/Toast.h"
#include "menubar/StatusMenu.h"
#include "preferences/Preferences.h"
#include "settings/CommandField.h"
#include "settings/FolderChooser.h"
#include "settings/LoginItem.h"
#include "settings/SettingsTabs.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ToggleSwitch.h"
#include "shortcuts/GlobalShortcuts.h"
#include "support/ManualScheduler.h"
#include "toolbar/ToolbarButton.h"
#include "update/QtUpdateDialogs.h"
#if KARVO_SELF_UPDATE
#include "selfupdate/UpdateMessages.h"
#endif
#include "update/UpdaterManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace karvo {
namespace {

// The session's language for the length of a test; English again after it.
class Language {
public:
    // The translators take effect here, so declare this object before any window or text under
    // test: whatever was translated earlier keeps its old words.
    explicit Language(const char* name)
        : loaded_(installTranslations(*qApp, QLocale(QString::fromLatin1(name)))) {}
    // Finds the translators as children of the application object and removes each of them,
    // whoever installed it. Two of these objects must therefore not overlap, as the end of one
    // would also take away the language of the other.
    ~Language() {
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;
    bool loaded() const { return loaded_; }

private:
    bool loaded_;
};

// Does nothing and gives fixed answers, just enough for an UpdaterManager to be built without any
// real update check.
struct FakeUpdater final : update::Updater {
    void start() override {}
    void checkForUpdates() override {}
    bool automaticallyChecksForUpdates() const override { return true; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool canCheckForUpdates() const override { return true; }
};

// Returns no folder at once, so no dialog can open and block a test.
struct NoChooser final : FolderChooser {
    std::optional<QString> chooseFolder(QWidget*, const QString&) override { return {}; }
};

struct FakeShortcuts final : GlobalShortcuts {
    // Has to be set before the settings window is built with this object, as the Settings
    // constructor does.
    bool available = true;
    bool isAvailable() const override { return available; }
    void onKeyUp(const QString&, Action) override {}
    // Two names have a recorded shortcut and the others have none, so the window shows both
    // states. Key code 0 with command, shift and option appears in the German test as
    // "Strg+Alt+Umschalt+A".
    std::optional<Shortcut> shortcut(const QString& name) const override {
        // One recorded, so the recorder shows a combination with modifiers.
        if (name == QLatin1String("captureText"))
            return Shortcut{0, carbon::command | carbon::shift | carbon::option};
        if (name == QLatin1String("captureImage"))
            return Shortcut{49, carbon::command}; // Space
        return std::nullopt;
    }
    void setShortcut(const QString&, std::optional<Shortcut>) override {}
    bool isTaken(const QString&) const override { return false; }
};

// The settings window as the program builds it, with its three tabs filled.
struct Settings {
    // The member order matters. The services further down use paths in this directory, so it is
    // created first and removed last, and the user's own settings stay untouched.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("karvo.conf"))};
    test::ManualScheduler clock;
    update::UpdaterManager manager{std::make_unique<FakeUpdater>(), clock};
    XdgAutostart autostart{dir.filePath(QStringLiteral("config"))};
    NoChooser chooser;
    FakeShortcuts shortcuts;
    AppState state;
    // Declared last so that it is destroyed first, while the services its tabs point to are still
    // alive.
    std::unique_ptr<SettingsWindow> window;

    explicit Settings(bool shortcutsAvailable = true, bool firstRun = false) {
        shortcuts.available = shortcutsAvailable;
        state.setShowsFirstRunLine(firstRun);
        // The window hands its three empty pages to this callback, which fills them. The callback
        // captures `this` and the services receive plain pointers to members, so a Settings object
        // has to stay where it was built.
        window = std::make_unique<SettingsWindow>(
            state, [this](QWidget* general, QWidget* keys, QWidget* about) {
                SettingsTabsServices s;
                s.general.preferences = &prefs;
                s.general.updater = &manager;
                s.general.loginItem = &autostart;
                s.general.folderChooser = &chooser;
                s.shortcuts = &shortcuts;
                s.about = karvoAboutInfo();
                installSettingsTabs(general, keys, about, std::move(s));
            });
    }
};

// Names a widget in a failure message by its class and its text, or by its object name when it is
// neither a label nor a button.
QString where(const QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") +
           (qobject_cast<const QLabel*>(w) ? qobject_cast<const QLabel*>(w)->text()
            : qobject_cast<const QAbstractButton*>(w)
                ? qobject_cast<const QAbstractButton*>(w)->text()
                : w->objectName()) +
           u'"';
}

// Every text shown in `root` (which is shown, its layout done) that lacks the room its words
// need: a label or button smaller than its text asks for, a wrapped label shorter than its
// lines, a widget pushed out of its parent, a tab narrower than its title.
QStringList clippedTexts(QWidget* root) {
    QStringList found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Pages of tabs that are not selected are skipped here, so a caller has to select each tab
        // in turn to have it checked.
        if (!w->isVisibleTo(root))
            continue;
        const QRect inParent(w->pos(), w->size());
        // Given less than its layout needs, the layout overlaps its widgets or cuts them.
        if (QLayout* l = w->layout(); l && !qobject_cast<QStackedWidget*>(w)) {
            // A stacked widget is left out because its layout asks for the largest of its pages,
            // including those not shown, and would report a page that nobody sees.
            const QSize needed = l->totalMinimumSize();
            if (needed.width() > w->width() || needed.height() > w->height())
                found << where(w) + QStringLiteral(": %1 x %2 for content of %3 x %4")
                                        .arg(w->width())
                                        .arg(w->height())
                                        .arg(needed.width())
                                        .arg(needed.height());
        }
        // Set for labels and buttons with words, so that the check against the parent's edges
        // further down passes over plain containers and decoration.
        bool hasText = false;
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
            hasText = true;
            // A wrapped label can always become narrower by growing taller, so its height for the
            // current width decides; an unwrapped one has a single measure, its width.
            if (l->wordWrap() ? l->heightForWidth(l->width()) > l->height()
                              : l->sizeHint().width() > l->width())
                found << where(w) + QStringLiteral(": text wider or taller than the label");
        } else if (auto* b = qobject_cast<QAbstractButton*>(w);
                   b && !b->text().isEmpty() && !qobject_cast<ToggleSwitch*>(b) &&
                   !qobject_cast<QTabBar*>(b->parentWidget())) {
            // Toggle switches and the buttons inside a tab bar do not get here; the tab titles are
            // measured separately at the end.
            hasText = true;
            if (b->sizeHint().width() > b->width())
                found << where(w) + QStringLiteral(": text wider than the button");
        }
        // Only read-only fields count, since their text is there to be read whole, while in an
        // editable field longer text scrolls as the user types.
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly() && !e->text().isEmpty()) {
            // Its text area: inside the frame and Qt's margin of 2 on each side.
            const int frame =
                e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e)
                              : 0;
            const QMargins m = e->textMargins();
            // For a contents width of 200, a frame of 1 and no text margins, the room is 200 - 2 -
            // 4 = 194.
            const int room = e->contentsRect().width() - m.left() - m.right() - 2 * frame - 4;
            if (e->fontMetrics().horizontalAdvance(e->text()) > room)
                found << where(w) + QStringLiteral(": \"") + e->text() +
                             QStringLiteral("\" wider than the field");
        }
        // Position and size are in the parent's coordinates, so they are compared with the
        // parent's own rectangle. A label that has its full width can still fail here when it was
        // moved too far to one side.
        if (hasText && w->parentWidget() && !w->parentWidget()->rect().contains(inParent))
            found << where(w) + QStringLiteral(": outside its parent");
    }
    // Tab titles are painted by the bar and are no widgets of their own, so the loop above cannot
    // see them. A tab fails when it is narrower than its title or when it ends beyond the bar.
    for (QTabBar* bar : root->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabRect(i).width() < bar->fontMetrics().horizontalAdvance(bar->tabText(i)) ||
                bar->tabRect(i).right() > bar->width())
                found << QStringLiteral("tab \"") + bar->tabText(i) + QStringLiteral("\": cut");
    return found;
}

// Shows the window and lets its layout finish before measuring, because sizes read earlier would
// be those of an unpolished window. `window` must not be null, and it stays shown afterwards.
void expectRoom(QWidget* window, const char* what) {
    SCOPED_TRACE(what);
    window->show();
    // Rendered, as on screen: painting polishes each widget (its style's fonts and sizes) and
    // lays out what is pending.
    window->grab();
    // Delivers the layout requests and resizes that were posted while showing and painting.
    QApplication::processEvents();
    const QStringList clipped = clippedTexts(window);
    EXPECT_TRUE(clipped.isEmpty()) << qPrintable(clipped.join(u'\n'));
}

class EveryLanguageTest : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryLanguageTest, EachWindowHasRoomForItsWords) {
    const Language language(GetParam());
    // English is the language of the source texts, so it needs no translation file; for any other
    // language a missing file would leave the English words and the checks would pass without
    // testing anything.
    if (QLatin1String(GetParam()) != QLatin1String("en")) {
        ASSERT_TRUE(language.loaded()) << "no translation for " << GetParam();
    }

    // The first run's window has its line above the tabs.
    for (const bool shortcutsAvailable : {true, false}) {
        // Two windows cover both cases: shortcuts available without the first-run line, then
        // shortcuts unavailable with it. With three tabs each, that makes six checks per language.
        Settings settings(shortcutsAvailable, !shortcutsAvailable);
        for (const SettingsTab tab :
             {SettingsTab::general, SettingsTab::shortcuts, SettingsTab::about}) {
            settings.state.setSelectedSettingsTab(tab);
            expectRoom(settings.window.get(), qPrintable(SettingsWindow::tabLabel(tab)));
        }
    }

    PermissionRequestView permission([] {}, [] {});
    expectRoom(&permission, "permission window");

    // The tray menu: each title and its key hint beside it.
    QMenu menu;
    // The lookup finds no recorded shortcut for any name, so the entries do not depend on the
    // machine's settings.
    for (const StatusMenuEntry& e :
         statusMenuEntries([](const QString&) { return std::optional<Shortcut>(); })) {
        if (e.kind == StatusMenuEntry::Kind::separator) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(e.title)->setShortcut(e.hint);
    }
    // The menu is never shown, so it has to be given its size here before the rows' geometry is
    // read.
    menu.adjustSize();
    for (QAction* a : menu.actions()) {
        if (a->isSeparator())
            continue;
        // Adds up just the two texts, with no gap or margin between them, so a row that fails here
        // certainly cannot show both in full.
        const int needed =
            menu.fontMetrics().horizontalAdvance(a->text()) +
            menu.fontMetrics().horizontalAdvance(a->shortcut().toString(QKeySequence::NativeText));
        EXPECT_LE(needed, menu.actionGeometry(a).width()) << qPrintable(a->text());
    }

    // The update dialogs.
    update::QtUpdateDialogs dialogs;
    // `current()` is asked again after each call, since every step may put up another window.
    dialogs.showChecking([] {});
    expectRoom(dialogs.current(), "checking");
    dialogs.showUpToDate(QStringLiteral("0.1.0"));
    expectRoom(dialogs.current(), "up to date");
    dialogs.showUpdateAvailable(QStringLiteral("0.2.0"), QStringLiteral("0.1.0"),
                                QStringLiteral("Faster captures."), [](bool) {});
    expectRoom(dialogs.current(), "update available");
    dialogs.showProgress(500, 1000, [] {});
    expectRoom(dialogs.current(), "progress");
    dialogs.showInstalling(1, 3);
    expectRoom(dialogs.current(), "installing");
    dialogs.showInstalled(QStringLiteral("0.2.0"), [](bool) {});
    expectRoom(dialogs.current(), "installed");
    // The text is looked up by its exact English wording and context. If either differs from the
    // translation's entry, Qt returns the English text, and the room would be checked for that
    // instead.
    dialogs.showError(
        QCoreApplication::translate("karvo::update::SelfUpdater",
                                    "The update server %1 did not answer; check the network "
                                    "connection and try again later.")
            .arg(QStringLiteral("karvo.app")));
    expectRoom(dialogs.current(), "update failed");
    dialogs.showInformation(QCoreApplication::translate(
        "karvo::update::PackageManagedUpdater",
        "Updates for this installation come from your system's package manager."));
    expectRoom(dialogs.current(), "package manager");
    dialogs.close();

    // The toasts: on one line, narrower than a small screen.
    test::ManualScheduler clock;
    for (const char* message :
         {"Image copied to clipboard", "Text copied to clipboard", "No text detected",
          "Failed to copy image", "Failed to process image", "Failed to save image",
          "Failed to create image", "Saved to %1"}) {
        QString text = QCoreApplication::translate("karvo::CaptureOutcomes", message);
        // Only the saved message has a place for the file name; `arg` on a text without one would
        // print a warning.
        if (text.contains(u"%1"))
            text = text.arg(QStringLiteral("Karvo 2027-01-03 at 12.00.00.png"));
        const ToastView view{text, QStringLiteral("checkmark.circle.fill"), true};
        ToastPanel toast(view, clock, true);
        // The panel's width includes the 40-point margin on both sides, so the visible capsule may
        // be at most 944 wide.
        EXPECT_LE(toast.width(), 1024) << qPrintable(view.message);
    }
}

// The check itself, on windows too small for their words: each cut is found.
TEST(ClippedTextsTest, FindsCutLabelsButtonsAndWidgetsOutsideTheirWindow) {
    const QString words = QStringLiteral("Automatisch nach Aktualisierungen suchen");
    struct Row {
        const char* name;
        std::function<void(QWidget*)> fill;
        bool cut;
    };
    // The rows reach different rules: the squeezed labels share 400 pixels in a layout too small
    // for both, the wrapped one needs more than 20 in height at a width of 120, the button is held
    // at 60, and the last label has its full width but starts at 200 and runs past the right edge.
    // The first row guards against false alarms.
    const std::vector<Row> rows = {
        {"label with room", [&](QWidget* w) { new QLabel(words, w); }, false},
        {"squeezed label",
         [&](QWidget* w) {
             auto* layout = new QHBoxLayout(w);
             layout->addWidget(new QLabel(words, w));
             layout->addWidget(new QLabel(words, w));
         },
         true},
        {"wrapped label, too short",
         [&](QWidget* w) {
             auto* l = new QLabel(words + u' ' + words + u' ' + words, w);
             l->setWordWrap(true);
             l->setGeometry(0, 0, 120, 20);
         },
         true},
        {"narrow button", [&](QWidget* w) { (new QPushButton(words, w))->setFixedWidth(60); },
         true},
        {"label pushed out", [&](QWidget* w) { (new QLabel(words, w))->move(200, 0); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        row.fill(&window);
        // Fixed after the row has filled the window, so that the contents cannot widen it to fit.
        window.setFixedSize(400, 100);
        window.show();
        // Places the widgets now instead of waiting for a posted layout request, as no events are
        // processed here.
        if (window.layout())
            window.layout()->activate();
        EXPECT_EQ(!clippedTexts(&window).isEmpty(), row.cut)
            << qPrintable(clippedTexts(&window).join(u'\n'));
    }
}

// The language code becomes the end of the test's name, so a failure shows its language.
// GoogleTest accepts letters, digits and underscores there, so "pt_BR" would work and "pt-BR"
// would not.
INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguageTest, ::testing::Values("en", "de", "fr", "es"),
                         [](const auto& row) { return std::string(row.param); });

TEST(GermanSessionTest, MenusSettingsAndTooltipsAreGerman) {
    // A full locale with a territory, while the test above uses the bare "de"; both have to find
    // the German texts.
    const Language german("de_DE");
    ASSERT_TRUE(german.loaded());

    QStringList menu;
    for (const StatusMenuEntry& e :
         statusMenuEntries([](const QString&) { return std::optional<Shortcut>(); }))
        if (e.kind == StatusMenuEntry::Kind::item)
            menu << e.title;
    // Compares the whole list, so a missing, added or moved entry fails as well as a wrong word.
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Aufnahme starten"),
                                 QStringLiteral("Bild aufnehmen"), QStringLiteral("Text aufnehmen"),
                                 QStringLiteral("Nach Aktualisierungen suchen …"),
                                 QStringLiteral("Einstellungen …"), QStringLiteral("Über"),
                                 QStringLiteral("Beenden")}));

    Settings settings;
    QTabWidget* tabs = settings.window->findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(settings.window->windowTitle(), QStringLiteral("Karvo-Einstellungen"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Allgemein"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Tastenkürzel"));
    QStringList labels;
    // Collects the labels of all three tabs, as the search goes through hidden pages too; no tab
    // has to be selected and the window need not be shown.
    for (QLabel* l : settings.window->findChildren<QLabel*>())
        labels << l->text();
    for (const char* expected :
         {"Karvo in der Kontrollleiste anzeigen", "Beim Anmelden starten",
          "Speicherort für Bildschirmfotos", "Aufnahme starten", "Text aufnehmen"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(expected))) << expected;
    // The recorded shortcut in the desktop's names of the keys.
    auto* recorder = settings.window->findChild<ShortcutRecorder*>(QStringLiteral("captureText"));
    // The recorder is found by the shortcut's name as its object name, and a null result has to
    // stop the test before it is used.
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->text(), QStringLiteral("Strg+Alt+Umschalt+A"));
    recorder = settings.window->findChild<ShortcutRecorder*>(QStringLiteral("captureImage"));
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->text(), QStringLiteral("Strg+Leertaste"));

    // Tooltips and what a screen reader says.
    CommandField command(QStringLiteral("karvo capture"));
    EXPECT_EQ(command.findChild<QPushButton*>()->toolTip(), QStringLiteral("Den Befehl kopieren"));
    test::ManualScheduler clock;
    toolbar::ToolbarButton pointer(toolbar::Item::pointer, clock, nullptr);
    EXPECT_EQ(pointer.accessibleName(), QStringLiteral("Zeiger"));
    EXPECT_EQ(pointer.accessibleDescription(), QStringLiteral("Taste V"));

#if KARVO_SELF_UPDATE
    // The updater's messages, made by plain functions.
    update::TransferFailure silent;
    silent.host = QStringLiteral("karvo.app");
    silent.error = QNetworkReply::TimeoutError;
    // Only the beginning is compared, with the host already filled in, so the advice that follows
    // may be reworded.
    EXPECT_TRUE(update::transferFailureMessage(silent).startsWith(
        QStringLiteral("Der Aktualisierungsserver karvo.app hat nicht geantwortet")))
        << qPrintable(update::transferFailureMessage(silent));
#endif

    // Qt's own words, from its translations beside Karvo's.
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    // The ampersand that marks the access key is taken out, since whether and where it stands can
    // vary.
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'),
              QStringLiteral("Abbrechen"));
}

TEST(GermanSessionTest, ALanguageWithoutATranslationStaysEnglish) {
    // Nothing is installed for this locale, so lookups return the English source text and the
    // interface stays usable.
    const Language japanese("ja_JP");
    EXPECT_FALSE(japanese.loaded());
    EXPECT_EQ(SettingsWindow::tabLabel(SettingsTab::general), QStringLiteral("General"));
}

} // namespace
} // namespace karvo
