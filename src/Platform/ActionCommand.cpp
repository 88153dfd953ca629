/*
 * Joins a program word and an action word into one command line, quoting them where the shell
 * needs it.
 */
#include "Platform/ActionCommand.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
const QString kCommandName = QStringLiteral("ravelo");
}

QString ActionCommand::forAction(const QString& identifier)
{
    return forAction(identifier, QCoreApplication::applicationFilePath(), QStandardPaths::findExecutable(kCommandName));
}

QString ActionCommand::forAction(const QString& identifier, const QString& program, const QString& onPath)
{
    // Canonical paths resolve links, so a link on PATH to this program matches. A missing file
    // gives an empty path, which must not count as a match.
    const QString running = QFileInfo(program).canonicalFilePath();
    const bool found = !onPath.isEmpty() && !running.isEmpty() && QFileInfo(onPath).canonicalFilePath() == running;
    const QString name = found || program.isEmpty() ? kCommandName : shellWord(program);
    return name + QStringLiteral(" --action ") + shellWord(identifier);
}

QString ActionCommand::shellWord(const QString& text)
{
    // Empty text does not match and becomes a pair of quotes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
