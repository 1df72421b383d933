// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace karvo {

// Asks the user for a folder; nothing when they cancel.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& start) = 0;
};

// The desktop's folder dialog (its own or the portal's where there is one), modal: folders
// only, new ones may be made.
class QtFolderChooser final : public FolderChooser {
public:
    std::optional<QString> chooseFolder(QWidget* parent, const QString& start) override;
};

} // namespace karvo
