#pragma once
// What becomes of a finished recording: a failed one is removed and the user
// told; one cut at the size limit first shows that alert; a kept movie goes
// to the save-to-binder window, made on the first movie and reused for the
// next ones.
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class PZUploadFileWindowController;
class PZUploadRequestManager;

class PZRecordingHandOff {
public:
    // `owner` parents the save window.
    explicit PZRecordingHandOff(QObject* owner);

    // Whether a session's finished movie is worth offering: it had started,
    // names a file with something in it, and ended well, at the size limit or
    // where the microphone was lost.
    static bool isKept(bool started, const QString& path, unsigned error);
    // "The recording could not be started: …", for the start-up failures.
    static QString cannotStartMessage();
    // "There is no microphone to record from…", told before a selection is shown.
    static QString noMicrophoneMessage();
    // The desktop would not stream its screen (a Wayland session); `reason` says why.
    static QString screenStreamRefusedMessage(const QString& reason);
    // The disk of the movie is almost full: before a start, and when it stopped one.
    static QString diskFullMessage();
    static QString diskFullStoppedMessage();
    // The alert with "Error" as its title; its own loop runs until it is answered.
    static void showError(const QString& message);
    // Tells the user that the movie is lost.
    static void showRecordingFailed();
    static void showSizeLimitReached();
    static void showMicrophoneLost();

    // What an earlier run left of its recordings in `folder` goes; the movies
    // that still play are moved to the videos folder first: their new paths by
    // their names in `folder`. One that could not be moved stays, in `stayed`.
    static QMap<QString, QString> takeLeftovers(const QString& folder, QStringList* stayed = nullptr);
    // "Your screen recording was saved as …"; empty for none.
    static QString keptNotice(const QStringList& kept);

    void showMovie(const QString& path, bool saveToLocal);
    // At quit or sign-out: the movie the save window still holds goes where a
    // kept movie goes, as the user never let it go; one already saved with
    // Save To Local is removed instead, as it would come back as a second
    // copy. The kept path (the movie's own where it could not be moved),
    // empty for none.
    QString keepUnsavedMovie();
    // Fronts the save window when it is visible.
    void raiseWindow();
    PZUploadFileWindowController* window() const { return m_window; }
    // Where the save window sends its work (not owned); with none, Save sends nothing.
    void setUploadRequestManager(PZUploadRequestManager* manager) { m_uploadRequestManager = manager; }

private:
    void handedOver();
    void removeSaved();

    QObject* m_owner;
    // Movies the save window gave to the uploads; they go once no upload is left.
    QStringList m_handedOver;
    bool m_watchingUploads = false;
    PZUploadFileWindowController* m_window = nullptr;
    PZUploadRequestManager* m_uploadRequestManager = nullptr;
};
