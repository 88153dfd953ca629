/*
 * Describes a path with its address in hex, which tells equal paths apart.
 */
#include "Helpers/Views/IndexPath.h"

QString IndexPath::debugDescription() const
{
    return QStringLiteral("<IndexPath: 0x%1; section = %2; item = %3>")
        .arg(QString::number(quintptr(this), 16), QString::number(m_section), QString::number(m_row));
}
