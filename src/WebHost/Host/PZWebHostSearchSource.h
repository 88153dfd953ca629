#pragma once
// One result view's search source in the web host: each question goes to the
// program through the host's search forwarder, whose answers come back here.
#include "Search/PZGlobalSearchSource.h"

#include <QObject>
#include <QPointer>

class PZWebHostSearchForwarder;

class PZWebHostSearchSource : public QObject, public PZGlobalSearchSource {
public:
    // The forwarder tells the source when it goes first.
    explicit PZWebHostSearchSource(PZWebHostSearchForwarder* forwarder);
    ~PZWebHostSearchSource() override;

    void match(const QString& key) override;
    void searchBinders(const QString& key, qint32 start, qint32 size) override;
    void searchInBinder(const CUserBoardPtr& board, const QString& key) override;
    void cancel() override;

    void forgetForwarder() { m_forwarder = nullptr; }

private:
    PZWebHostSearchForwarder* m_forwarder;
};
