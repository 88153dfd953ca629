/*
 * Turns device requests from and to JSON, collects listing entries and passes the answer on.
 * fromJson builds a request, the app adds entries, and one of the answer methods hands the whole
 * object to the responder. Each answer method goes through takeResponder, which sets m_answered,
 * so a second answer of whatever sort is turned down. The responder is held weakly: a request that
 * outlives its transport can still be read but no longer answered.
 */
#include "SDK/QoAgentRequest.h"

#include "SDK/SdkJson.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

struct KindName {
    QoAgentRequest::RequestKind kind;
    QLatin1StringView name;
};

// Read in both directions, by kindName and by fromJson. A new RequestKind needs a row here, or
// fromJson rejects its name and kindName gives a null string.
constexpr KindName kKindNames[] = {
    {QoAgentRequest::RequestKind::ListFolder, "list_folder"_L1},
    {QoAgentRequest::RequestKind::PreviewFile, "preview_file"_L1},
    {QoAgentRequest::RequestKind::UploadResource, "upload_resource"_L1},
    {QoAgentRequest::RequestKind::QueryUploadProgress, "query_upload_progress"_L1},
    {QoAgentRequest::RequestKind::DownloadFile, "download_file"_L1},
};

}  // namespace

QJsonObject QoAgentRequest::Entry::toJson() const
{
    QJsonObject json;
    // Only the fields that belong to the type are written. A folder with count 3 gets "count" and
    // "modified" but no "length" or "previewable", even though the struct holds defaults for them.
    switch (type) {
    case Type::Drive:
        SdkJson::put(json, "type"_L1, u"drive"_s);
        SdkJson::put(json, "name"_L1, name);
        break;
    case Type::Folder:
        SdkJson::put(json, "type"_L1, u"folder"_s);
        SdkJson::put(json, "name"_L1, name);
        SdkJson::put(json, "count"_L1, count);
        SdkJson::put(json, "modified"_L1, modified);
        break;
    case Type::File:
        SdkJson::put(json, "type"_L1, u"file"_s);
        SdkJson::put(json, "name"_L1, name);
        SdkJson::put(json, "length"_L1, length);
        SdkJson::put(json, "modified"_L1, modified);
        SdkJson::put(json, "previewable"_L1, previewable);
        break;
    }
    return json;
}

QoAgentRequest::QoAgentRequest(const QString& requestId, RequestKind kind)
    : m_requestId(requestId)
    , m_kind(kind)
{
}

QString QoAgentRequest::kindName(RequestKind kind)
{
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return QString();
}

QoAgentRequestPtr QoAgentRequest::fromJson(const QJsonObject& json)
{
    QString requestId;
    QString kindText;
    // An empty id is rejected like a missing one, because the transport files pending requests
    // under it.
    if (!SdkJson::read(json, "request_id"_L1, requestId) || requestId.isEmpty())
        return nullptr;
    if (!SdkJson::read(json, "kind"_L1, kindText))
        return nullptr;
    for (const KindName& entry : kKindNames) {
        // The match is exact and case-sensitive: "list_folder" is found, "List_Folder" falls
        // through to null.
        if (entry.name == kindText) {
            auto request = std::make_shared<QoAgentRequest>(requestId, entry.kind);
            // These three are optional: the read results are ignored, so a failed read does not
            // reject the request.
            SdkJson::read(json, "parent_path"_L1, request->m_parentPath);
            SdkJson::read(json, "width"_L1, request->m_width);
            SdkJson::read(json, "height"_L1, request->m_height);
            return request;
        }
    }
    return nullptr;
}

QJsonObject QoAgentRequest::toJson() const
{
    QJsonObject json;
    SdkJson::put(json, "request_id"_L1, m_requestId);
    SdkJson::put(json, "kind"_L1, kindName(m_kind));
    SdkJson::put(json, "parent_path"_L1, m_parentPath);
    SdkJson::put(json, "width"_L1, m_width);
    SdkJson::put(json, "height"_L1, m_height);
    return json;
}

void QoAgentRequest::addDrive(const QString& nameColonPath)
{
    Entry entry;
    entry.type = Entry::Type::Drive;
    // Stored as one string, without splitting it at the colon.
    entry.name = nameColonPath;
    m_entries.append(entry);
}

void QoAgentRequest::addFolder(const QString& name, quint64 count, quint64 modified)
{
    Entry entry;
    entry.type = Entry::Type::Folder;
    entry.name = name;
    entry.count = count;
    entry.modified = modified;
    m_entries.append(entry);
}

void QoAgentRequest::addFile(const QString& name, qint64 length, quint64 modified, bool previewable)
{
    Entry entry;
    entry.type = Entry::Type::File;
    entry.name = name;
    entry.length = length;
    entry.modified = modified;
    entry.previewable = previewable;
    m_entries.append(entry);
}

QJsonObject QoAgentRequest::listingJson() const
{
    // With no entries added this stays an empty array, so "entries" is present in the result
    // either way.
    QJsonArray entries;
    for (const Entry& entry : m_entries)
        entries.append(entry.toJson());
    QJsonObject json;
    SdkJson::put(json, "request_id"_L1, m_requestId);
    json.insert("entries"_L1, entries);
    return json;
}

// Claims the right to answer. The returned shared pointer keeps the responder alive during the
// send.
std::shared_ptr<QoAgentResponder> QoAgentRequest::takeResponder()
{
    if (m_answered)
        return nullptr;
    std::shared_ptr<QoAgentResponder> responder = m_responder.lock();
    // Marked before the caller sends, so an answer made from inside the send is refused. If the
    // responder is gone, the request stays unanswered.
    if (responder)
        m_answered = true;
    return responder;
}

// True means that the responder was handed the answer, not that the device received it.
bool QoAgentRequest::answerListing()
{
    const auto responder = takeResponder();
    if (responder)
        responder->sendListing(*this);
    return responder != nullptr;
}

bool QoAgentRequest::answerError(qint32 code, const QString& message)
{
    const auto responder = takeResponder();
    if (responder)
        responder->sendError(*this, code, message);
    return responder != nullptr;
}

bool QoAgentRequest::answerFile(const QString& filePath, const QString& mimeType)
{
    const auto responder = takeResponder();
    if (responder)
        responder->sendFile(*this, filePath, mimeType);
    return responder != nullptr;
}

bool QoAgentRequest::answerUploadProgress()
{
    const auto responder = takeResponder();
    if (responder)
        responder->sendUploadProgress(*this);
    return responder != nullptr;
}
