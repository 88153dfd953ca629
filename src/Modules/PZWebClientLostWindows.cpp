/*
 * Turns the windows and downloads lost with the web process into text for the user, and the
 * windows into a choice of what to open again. It keeps no state: details() works from titles and
 * download names, reopen() from binder ids.
 */
#include "Modules/PZWebClientLostWindows.h"

#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

namespace PZWebClientLostWindows {

namespace {

    // Whitespace is collapsed before measuring, so line breaks cannot split the message. A name of
    // 100 characters keeps its first 79 and gains an ellipsis, 80 in all.
    QString bounded(QString name)
    {
        name = name.simplified();
        if (name.size() > kMaxNameLength)
            name = name.left(kMaxNameLength - 1) + QChar(0x2026);
        return name;
    }

    // Ten names give the first eight, then " and 2 more".
    QString listed(const QStringList& names)
    {
        QStringList shown;
        for (qsizetype i = 0; i < names.size() && i < kMaxListed; ++i)
            shown << bounded(names.at(i));
        QString text = shown.join(QStringLiteral(", "));
        if (names.size() > kMaxListed)
            text += StringFormat::fill(localizedString(QStringLiteral(" and %d more")), int(names.size() - kMaxListed));
        return text;
    }

}  // namespace

QString message()
{
    return localizedString(QStringLiteral("The web windows closed unexpectedly"));
}

QString details(const QList<PZWebClient::Window>& windows, const QStringList& downloads)
{
    QStringList names;
    for (const PZWebClient::Window& window : windows) {
        QString name = bounded(window.title);
        // A title of nothing but spaces is empty by now and gets the general name too.
        if (name.isEmpty())
            name = localizedString(QStringLiteral("Ravelo window"));
        if (window.inMeet)
            name = StringFormat::fill(localizedString(QStringLiteral("%@ (its meet has ended)")), name);
        names << name;
    }
    QStringList paragraphs;
    // An empty list adds no paragraph, so the text has no stray blank lines.
    if (!names.isEmpty())
        paragraphs << StringFormat::fill(localizedString(QStringLiteral("Closed: %@.")), listed(names));
    if (!downloads.isEmpty())
        paragraphs << StringFormat::fill(localizedString(QStringLiteral("Stopped before the end, and their partial files removed: %@.")),
                                         listed(downloads));
    return paragraphs.join(QStringLiteral("\n\n"));
}

Reopen reopen(const QList<PZWebClient::Window>& windows)
{
    Reopen what;
    for (const PZWebClient::Window& window : windows) {
        // Skipped before its binder is looked at, so a binder shown only in a meet is not
        // reopened.
        if (window.inMeet)
            continue;
        if (window.boardId.isEmpty())
            what.timeline = true;
        else if (!what.boardIds.contains(window.boardId))
            what.boardIds << window.boardId;
    }
    // Else the main window, the one the user last had at least.
    if (what.boardIds.isEmpty())
        what.timeline = true;
    return what;
}

}  // namespace PZWebClientLostWindows
