#pragma once
// How the web host's transfer manager shows its downloads: not in windows of
// its own but in the program's, in the one stack of the program's transfers.
// Each task is reported under a number of its own as it changes and when it
// leaves the list; the program's Cancel comes back as cancel().
#include "Transfer/PZTransferPresenter.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class PZWebHostTransferPresenter : public QObject, public PZTransferPresenter {
    Q_OBJECT
public:
    using Send = std::function<void(const PZWebHostProtocol::ToProgram& message)>;
    explicit PZWebHostTransferPresenter(Send send);
    ~PZWebHostTransferPresenter() override;

    void showTask(PZBaseTask* task, int count) override;
    void closeGap(PZBaseTask* gone, const QList<PZBaseTask*>& tasks, std::function<void()> then) override;
    void hideTask(PZBaseTask* task) override;

    // The program's Cancel for the task of that number, if it is still here.
    void cancel(qint64 id);

private:
    void report(PZBaseTask* task);
    void ended(PZBaseTask* task, const QString& path);

    Send m_send;
    qint64 m_nextId = 1;
    QHash<const PZBaseTask*, qint64> m_ids;
    QHash<qint64, QPointer<PZBaseTask>> m_tasks;
};
