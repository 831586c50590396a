// Small helpers the seat form's files share.
#pragma once

#include "app/text_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QString>

namespace rv::booking::seat_detail {

inline const QString kCaptions[3] = {QStringLiteral("大人"), QStringLiteral("小孩"), QStringLiteral("老人")};
// timeFieldLeft clears the status line only while its caption equals this text exactly; a
// complaint worded differently would stay after the time is corrected.
inline const QString kTimeWanted = QStringLiteral("請輸入四碼時間，例如 1930");

inline double numericValue(const QString &text) { return app::LeadingValue(text); }

// Drops trailing zeros, so a capacity of 12.0 reads "12" in custCntLeft's message.
inline QString numberText(double v) { return QString::number(v, 'g', 15); }

inline QFont sizedFont(int points, bool bold = false)
{
    QFont f = QApplication::font();
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

inline QString withoutColon(QString text) { return text.remove(QLatin1Char(':')); }

// Lower-case "y" counts too, but blanks are not trimmed: "Y " is false.
inline bool isY(const QString &flag) { return flag.toUpper() == QLatin1String("Y"); }
inline QString yOrEmpty(const QCheckBox *box) { return box->isChecked() ? QStringLiteral("Y") : QString(); }

} // namespace rv::booking::seat_detail
