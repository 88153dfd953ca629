#pragma once
// What a key matches inside one binder, as listed under its row: chats,
// pages (each with its number in the binder when it has one), to-dos and
// members; with the members' pictures that came with them by id and the
// chats' writers' pictures by the chat's sequence (none when the rows find
// their pictures themselves).
#include "SDK/CBoardPage.h"
#include "SDK/CBoardTodo.h"
#include "SDK/CBoardUser.h"
#include "SDK/CObjectFeed.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

struct PZGlobalSearchBinderMatches {
    QList<CObjectFeedPtr> feeds;
    QList<CBoardPagePtr> pages;
    // One for each page.
    QList<std::optional<QString>> pageIndices;
    QList<CBoardTodoPtr> todos;
    QList<CBoardUserPtr> members;
    QHash<QString, QImage> memberPictures;
    QHash<qint64, QImage> feedPictures;
};
