#pragma once
// `ravelo-service act <op> [--name value ...]`: one driver operation on a
// running service's /control, for a person trying the application by hand.
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace ActCommand {
// The request for the words after "act"; values that read as JSON numbers,
// booleans, arrays or objects are sent as such, the rest as text. Empty on bad
// usage (with the reason in *error).
struct Request {
    quint16 port = 8460;
    QString op;
    QJsonObject args;
};
std::optional<Request> parse(const QStringList& words, QString* error);
// Runs it and prints the answer; the process exit code.
int run(const QStringList& words);
}
