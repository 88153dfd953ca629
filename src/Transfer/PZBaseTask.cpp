/*
 * Keeps the state of a transfer that a window shows and signals its changes. A setter given the
 * value it already holds returns without a signal. Otherwise it stores the value before emitting,
 * so a slot that calls the getter reads the new one.
 */
#include "Transfer/PZBaseTask.h"

PZBaseTask::PZBaseTask(QObject* parent)
    : QObject(parent)
{
}

PZBaseTask::~PZBaseTask() = default;

void PZBaseTask::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(title);
}

void PZBaseTask::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged(progress);
}

void PZBaseTask::setIndeterminate(bool indeterminate)
{
    if (indeterminate == m_indeterminate)
        return;
    m_indeterminate = indeterminate;
    emit indeterminateChanged(indeterminate);
}

void PZBaseTask::setFailed(bool failed)
{
    if (failed == m_failed)
        return;
    m_failed = failed;
    emit failedChanged(failed);
}

void PZBaseTask::setFailureMessage(const QString& message)
{
    if (message == m_failureMessage)
        return;
    m_failureMessage = message;
    emit failureMessageChanged(message);
}
