/*
 * Builds both collators on the first call, whichever kind it asks for, from the system locale read
 * at that moment; later calls only pick between the two.
 */
#include "foundation/LocaleCollator.h"

#include <QLocale>

namespace
{

QCollator makeCollator(Qt::CaseSensitivity sensitivity)
{
    const QLocale system = QLocale::system();
    QCollator c(system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : system);
    c.setCaseSensitivity(sensitivity);
    return c;
}

} // namespace

const QCollator& localeCollator(bool caseSensitive)
{
    static const QCollator sensitive = makeCollator(Qt::CaseSensitive);
    static const QCollator insensitive = makeCollator(Qt::CaseInsensitive);
    return caseSensitive ? sensitive : insensitive;
}
