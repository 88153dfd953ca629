#pragma once
// What the upload and download tasks share: their own progress window.
#include "Transfer/PZUploadProgressWindowController.h"

#include <QObject>

#include <memory>

class PZBaseTask : public QObject {
    Q_OBJECT
public:
    explicit PZBaseTask(QObject* parent = nullptr);
    ~PZBaseTask() override;
    PZUploadProgressWindowController* progressWindowController() const { return m_progressWindowController.get(); }
    // Stops the transfer; no report follows.
    virtual void close() {}
    virtual void run() = 0;

protected:
    std::unique_ptr<PZUploadProgressWindowController> m_progressWindowController;
};
