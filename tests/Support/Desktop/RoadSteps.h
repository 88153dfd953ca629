#pragma once
// The steps of a road stand each on the one before: once one fails the rest
// would only wait, so they are skipped, and the failure leaves a picture of
// the screen and what the accessibility tree showed.
#include <QString>
#include <functional>

class ScreenDriver;

class RoadSteps {
public:
    // The step that failed ("function" or "function-data_tag"); empty while none has.
    QString failedStep() const { return m_failedStep; }
    // From cleanup(): when the current step failed, remembers it, saves
    // screenshots/<prefix><step>.png and prints `describeScreen()`.
    void noteFailure(ScreenDriver& driver, const QString& prefix, const std::function<QString()>& describeScreen);

private:
    QString m_failedStep;
};
