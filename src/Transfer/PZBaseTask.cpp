#include "Transfer/PZBaseTask.h"

PZBaseTask::PZBaseTask(QObject* parent)
    : QObject(parent)
{
}

PZBaseTask::~PZBaseTask() = default;
