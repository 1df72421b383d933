// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace karvo {

// A command line to copy into another program's settings: the text, selectable, and a
// "Copy" button that puts it on the clipboard.
class CommandField final : public QWidget {
    Q_OBJECT
public:
    explicit CommandField(const QString& command, QWidget* parent = nullptr);

    QString command() const;
    QPushButton* copyButton() const { return copy_; }

private:
    QLineEdit* text_ = nullptr;
    QPushButton* copy_ = nullptr;
};

} // namespace karvo
