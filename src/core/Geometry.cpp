// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Geometry.h"

#include <QStringBuilder>

namespace karvo::geom {

QString formatNumber(double v) {
    QString s = QString::number(v, 'g', 15);
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'n') && !s.contains(u'i'))
        s += QStringLiteral(".0");
    return s;
}

QString formatRect(const QRectF& r) {
    return u'(' % formatNumber(r.x()) % QStringLiteral(", ") % formatNumber(r.y()) %
           QStringLiteral(", ") % formatNumber(r.width()) % QStringLiteral(", ") %
           formatNumber(r.height()) % u')';
}

} // namespace karvo::geom
