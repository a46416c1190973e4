/*
 * Rewrites the program's bar-separated pairs as the one-string filter list for Qt's file dialogs.
 */
#include "foundation/FileDialogFilter.h"

#include <QStringList>

QString qtNameFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // A last part without a partner, such as the empty one after a closing bar, is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString caption = parts[i].simplified();
        filters << (caption.contains(QLatin1Char('('))
                        ? caption
                        : caption + QStringLiteral(" (") +
                              QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}
