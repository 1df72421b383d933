// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/UpdateDialogs.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace karvo::update {

// The updater's dialogs as Qt widgets, shown without blocking the event loop.
class QtUpdateDialogs final : public UpdateDialogs {
public:
    QtUpdateDialogs() = default;
    ~QtUpdateDialogs() override;

    void showChecking(std::function<void()> onCancel) override;
    void showUpToDate(const QString& version) override;
    void showUpdateAvailable(const QString& version, const QString& currentVersion,
                             const QString& releaseNotes,
                             std::function<void(bool install)> onChoice) override;
    void showProgress(std::uint64_t received, std::uint64_t total,
                      std::function<void()> onCancel) override;
    void showInstalling(int done, int total) override;
    void showInstalled(const QString& version, std::function<void(bool restart)> onChoice) override;
    void showError(const QString& message) override;
    void showInformation(const QString& message) override;
    void close() override;

    // What is shown now, for tests.
    QDialog* current() const { return dialog_; }

private:
    void present(QDialog* dialog);

    // The QPointer does not own the dialog. It turns null when the dialog is destroyed, whoever
    // does it, so current() then returns null instead of a dangling pointer.
    QPointer<QDialog> dialog_;
    // Null until a bar is stored and again once that widget is destroyed, so test it before use.
    // QProgressBar counts in int while showProgress takes 64-bit counts, so a total above
    // 2147483647 has to be scaled to fit.
    QPointer<QProgressBar> progress_;
    QPointer<QLabel> progressText_;
    QPointer<QProgressBar> installBar_;
};

} // namespace karvo::update
