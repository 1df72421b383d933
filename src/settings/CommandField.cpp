// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/CommandField.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace karvo {

// Shows a command in a read-only line edit beside a button that copies it. The line edit is the
// one place that holds the command: the button and command() both read it back from there, so the
// full text is copied whatever part is selected.
CommandField::CommandField(const QString& command, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    text_ = new QLineEdit(command, this);
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Measured after the fixed-width font is set, or the width would be that of another font.
    text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(command) + 16);
    copy_ = new QPushButton(tr("Copy"), this);
    copy_->setToolTip(tr("Copy the command"));
    layout->addWidget(text_);
    layout->addWidget(copy_);
    connect(copy_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(text_->text()); });
}

QString CommandField::command() const {
    return text_->text();
}

} // namespace karvo
