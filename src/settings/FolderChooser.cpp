// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/FolderChooser.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace karvo {

// Runs a modal folder dialog and returns the chosen local path, or nothing. exec() returns only
// once the dialog is closed, and other events are handled meanwhile.
std::optional<QString> QtFolderChooser::chooseFolder(QWidget* parent, const QString& start) {
    QFileDialog dialog(
        parent,
        QCoreApplication::translate("karvo::FolderChooser",
                                    "Select the folder where screenshots will be saved"),
        start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept,
                        QCoreApplication::translate("karvo::FolderChooser", "Choose"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    // toLocalFile() gives an empty string for a URL that isn't local, so such a choice counts as a
    // cancel.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    return urls.first().toLocalFile();
}

} // namespace karvo
