#pragma once
// The service's log on stderr. Never given passwords, tokens or message bodies.
#include <QString>

namespace ServiceLog {
void write(const QString& line);
void setQuiet(bool quiet);
}
