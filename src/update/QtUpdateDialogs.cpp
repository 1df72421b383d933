// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/QtUpdateDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace karvo::update {
namespace {

// Shows the steps of an update as dialogs, one replacing the other. The show methods build a
// parentless dialog, connect its answer to the caller's callback if there is one, and hand it to
// present(), which closes the dialog before it. showProgress() and showInstalling() are meant to
// be called repeatedly and reuse the bar they built. dialog_ marks the current dialog; the answer
// handlers clear it before calling back, so that a callback can open the next one. A dialog
// replaced before it was answered never calls back.
QString title() {
    return QCoreApplication::translate("karvo::update::QtUpdateDialogs", "Software Update");
}

// Comes without buttons and without a parent: the caller adds the buttons, and present() arranges
// the deletion.
QMessageBox* messageBox(QMessageBox::Icon icon, const QString& text,
                        const QString& detail = QString()) {
    auto* box = new QMessageBox(icon, title(), text, QMessageBox::NoButton);
    box->setInformativeText(detail);
    return box;
}

// A dialog that Escape does not close: an install that has begun ends on its own.
class UncancellableDialog final : public QDialog {
public:
    // Escape and QDialog's handling of a close request both go through reject(), so doing nothing
    // here keeps the dialog up.
    void reject() override {}
};

// Runs a callback once, even when several signals of a dialog reach it.
template <typename F> std::shared_ptr<F> once(F f) {
    // The wrapper itself limits nothing: a handler takes the function out with std::exchange, and
    // a second signal then finds it empty. The shared pointer lets a lambda that is not mutable do
    // so.
    return std::make_shared<F>(std::move(f));
}

} // namespace

QtUpdateDialogs::~QtUpdateDialogs() {
    // The handlers capture `this`, so a dialog still open has to be disconnected before this
    // object goes.
    close();
}

// Takes the dialog over: it must come from new, as it is deleted when closed. open() returns at
// once without waiting for the user, so answers arrive only through the signals connected by the
// caller.
void QtUpdateDialogs::present(QDialog* dialog) {
    close();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title());
    dialog_ = dialog;
    dialog->open();
}

void QtUpdateDialogs::close() {
    if (QDialog* d = dialog_) {
        dialog_ = nullptr;
        // The dialog's own rejection must not answer a question nobody asks any more.
        d->disconnect();
        d->close();
        // An UncancellableDialog ignores close(), since its reject() does nothing, and would stay
        // on screen without this. For the others the deletion is already scheduled, and asking
        // twice does no harm.
        d->deleteLater();
    }
}

void QtUpdateDialogs::showChecking(std::function<void()> onCancel) {
    auto* dialog = new QDialog;
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(
        QCoreApplication::translate("karvo::update::QtUpdateDialogs", "Checking for updates…"),
        dialog));
    auto* bar = new QProgressBar(dialog);
    // An empty range makes Qt show a busy bar, as the length of a check is unknown.
    bar->setRange(0, 0);
    layout->addWidget(bar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Cancel, Escape and the window's close button all arrive here. dialog_ is cleared before the
    // callback: clearing it afterwards would lose track of a dialog the callback has opened.
    QObject::connect(dialog, &QDialog::rejected, dialog, [this, f = std::move(onCancel)] {
        dialog_ = nullptr;
        if (f)
            f();
    });
    present(dialog);
}

void QtUpdateDialogs::showUpToDate(const QString& version) {
    auto* box = messageBox(
        QMessageBox::Information,
        QCoreApplication::translate("karvo::update::QtUpdateDialogs", "You’re up to date!"),
        QCoreApplication::translate("karvo::update::QtUpdateDialogs",
                                    "Karvo %1 is the newest version available.")
            .arg(version));
    box->addButton(QMessageBox::Ok);
    present(box);
}

void QtUpdateDialogs::showUpdateAvailable(const QString& version, const QString& currentVersion,
                                          const QString& releaseNotes,
                                          std::function<void(bool install)> onChoice) {
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("updateAvailable"));
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QCoreApplication::translate("karvo::update::QtUpdateDialogs",
                                                           "A new version of Karvo is available!"),
                               dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    layout->addWidget(
        new QLabel(QCoreApplication::translate(
                       "karvo::update::QtUpdateDialogs",
                       "Karvo %1 is available; you have %2. Would you like to install it now?")
                       .arg(version, currentVersion),
                   dialog));
    auto* notes = new QTextBrowser(dialog);
    notes->setObjectName(QStringLiteral("releaseNotes"));
    // Plain text, so markup in the notes is shown as written and not rendered.
    notes->setPlainText(releaseNotes);
    layout->addWidget(notes);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* install =
        buttons->addButton(QCoreApplication::translate("karvo::update::QtUpdateDialogs", "Install"),
                           QDialogButtonBox::AcceptRole);
    buttons->addButton(QCoreApplication::translate("karvo::update::QtUpdateDialogs", "Later"),
                       QDialogButtonBox::RejectRole);
    install->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto answer = once(std::move(onChoice));
    // finished covers both ways out: Install gives true, while Later, Escape and closing the
    // window give false.
    QObject::connect(dialog, &QDialog::finished, dialog, [this, answer](int result) {
        dialog_ = nullptr;
        if (auto f = std::exchange(*answer, nullptr))
            f(result == QDialog::Accepted);
    });
    dialog->resize(480, 360);
    present(dialog);
}

// The onCancel of the call that builds the dialog is the one kept; those of later calls are
// dropped. Cancelling clears dialog_, so a report that comes in after that opens a new dialog with
// its own onCancel.
void QtUpdateDialogs::showProgress(std::uint64_t received, std::uint64_t total,
                                   std::function<void()> onCancel) {
    // Later calls only move the bar.
    if (!progress_ || !dialog_) {
        auto* dialog = new QDialog;
        dialog->setObjectName(QStringLiteral("downloading"));
        auto* layout = new QVBoxLayout(dialog);
        progressText_ = new QLabel(dialog);
        layout->addWidget(new QLabel(
            QCoreApplication::translate("karvo::update::QtUpdateDialogs", "Downloading update…"),
            dialog));
        progress_ = new QProgressBar(dialog);
        progress_->setRange(0, 1000);
        layout->addWidget(progress_);
        layout->addWidget(progressText_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        QObject::connect(dialog, &QDialog::rejected, dialog, [this, f = std::move(onCancel)] {
            dialog_ = nullptr;
            if (f)
                f();
        });
        present(dialog);
    }
    const QLocale locale;
    // The bar counts in thousandths, which keeps large byte counts out of its int range: 512 of
    // 2048 bytes gives 250. An unknown total of 0 leaves it at 0 and avoids the division.
    progress_->setValue(total ? static_cast<int>(received * 1000 / total) : 0);
    progressText_->setText(QCoreApplication::translate("karvo::update::QtUpdateDialogs", "%1 of %2")
                               .arg(locale.formattedDataSize(static_cast<qint64>(received)),
                                    locale.formattedDataSize(static_cast<qint64>(total))));
}

// Takes no callback, as the user has nothing to decide here. The dialog goes when another one is
// presented or close() is called.
void QtUpdateDialogs::showInstalling(int done, int total) {
    if (!installBar_ || !dialog_) {
        auto* dialog = new UncancellableDialog;
        dialog->setObjectName(QStringLiteral("installing"));
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(new QLabel(
            QCoreApplication::translate("karvo::update::QtUpdateDialogs", "Installing update…"),
            dialog));
        installBar_ = new QProgressBar(dialog);
        layout->addWidget(installBar_);
        // No Cancel: a switch that has begun ends as the old release or the new one.
        dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
        present(dialog);
    }
    // 0 of 0 is a busy bar while the archive unpacks.
    installBar_->setRange(0, std::max(total, 0));
    // Keeps the value inside the range whatever is reported: 5 of 3 shows as 3, and a negative
    // total counts as 0.
    installBar_->setValue(std::clamp(done, 0, std::max(total, 0)));
}

void QtUpdateDialogs::showInstalled(const QString& version,
                                    std::function<void(bool restart)> onChoice) {
    auto* box = messageBox(
        QMessageBox::Information,
        QCoreApplication::translate("karvo::update::QtUpdateDialogs", "Karvo %1 is installed.")
            .arg(version),
        QCoreApplication::translate("karvo::update::QtUpdateDialogs",
                                    "Restart Karvo now to use the new version?"));
    QPushButton* restart =
        box->addButton(QCoreApplication::translate("karvo::update::QtUpdateDialogs", "Restart"),
                       QMessageBox::AcceptRole);
    box->addButton(QCoreApplication::translate("karvo::update::QtUpdateDialogs", "Later"),
                   QMessageBox::RejectRole);
    box->setDefaultButton(restart);
    auto answer = once(std::move(onChoice));
    QObject::connect(box, &QMessageBox::finished, box, [this, box, restart, answer] {
        dialog_ = nullptr;
        // With buttons of its own, a message box's result code does not tell which was pressed, so
        // the clicked button is compared instead. Later and Escape both give false.
        if (auto f = std::exchange(*answer, nullptr))
            f(box->clickedButton() == restart);
    });
    present(box);
}

// No callback: the caller is not told when the user dismisses the message. The message goes below
// the fixed heading, as the box's informative text.
void QtUpdateDialogs::showError(const QString& message) {
    auto* box = messageBox(
        QMessageBox::Warning,
        QCoreApplication::translate("karvo::update::QtUpdateDialogs", "Update failed"), message);
    box->addButton(QMessageBox::Ok);
    present(box);
}

// Here the message is the main text itself, with nothing below it.
void QtUpdateDialogs::showInformation(const QString& message) {
    auto* box = messageBox(QMessageBox::Information, message);
    box->addButton(QMessageBox::Ok);
    present(box);
}

} // namespace karvo::update
