#pragma once
// What an earlier run's unfinished uploads really left undone. A run that
// died after the last byte of an upload had reached the service never heard
// that the service keeps it; telling the user to send it again would make a
// second copy. So the service is asked, once the session is signed in, which
// of the files it holds; the uploads it holds wholly are done. Without a
// session, or without an answer, every upload stays unfinished.
#include "Transfer/PZUnfinishedUploads.h"

#include <QObject>
#include <QPointer>

#include <functional>

class RiZevadoRED;

class PZUnfinishedUploadCheck : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QList<PZUnfinishedUploads::Upload>& unfinished)>;

    // `done` runs once, on a later turn, with the uploads still unfinished.
    PZUnfinishedUploadCheck(RiZevadoRED* session, QList<PZUnfinishedUploads::Upload> uploads, Done done,
                            QObject* parent = nullptr);

    bool isDone() const { return m_done; }

private:
    void ask();
    void finish(const QList<PZUnfinishedUploads::Upload>& unfinished);

    QPointer<RiZevadoRED> m_session;
    QList<PZUnfinishedUploads::Upload> m_uploads;
    Done m_doneCall;
    bool m_asked = false;
    bool m_done = false;
};
