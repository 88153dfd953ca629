#pragma once
// Arguments the driver operations share: wherever one takes a user, an e-mail
// address may stand for the id.
#include <QString>
#include <QStringList>

#include <optional>

class OpCall;

namespace DriverArgs {
// The id of the user given by id or e-mail; answers 400/404 and gives empty when unusable.
std::optional<QString> userArg(const OpCall& call, const char* key);
// The same for an argument that may be left out: an empty id then.
std::optional<QString> optionalUserArg(const OpCall& call, const char* key);
// A list of users as an array or a comma-separated text, by id or e-mail; unknown ones are skipped.
QStringList userList(const OpCall& call, const char* key);
}
