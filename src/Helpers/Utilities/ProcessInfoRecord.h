#pragma once
// A process: identifier, name and start time. Nothing creates one yet.
#include <QDateTime>
#include <QString>

#include <cstdint>

struct ProcessInfoRecord {
    uint64_t pid = 0;
    QString pname;
    QDateTime pstart;
};
