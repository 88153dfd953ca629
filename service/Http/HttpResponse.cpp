/*
 * Builds simple responses and writes the status line and headers that go out before a body. The
 * body itself is sent by the caller, which passes its length to head().
 */
#include "service/Http/HttpResponse.h"

HttpResponse HttpResponse::text(int status, const QByteArray& body, const QByteArray& type)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

HttpResponse HttpResponse::redirect(const QByteArray& location)
{
    HttpResponse r = text(302, "moved\n");
    r.headers.append({"Location", location});
    return r;
}

QByteArray HttpResponse::reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    // Keeps the status line complete for a code not listed: 418 goes out as "418 Status".
    default: return "Status";
    }
}

// The length is a parameter because the body may be a stream, or be cut short on purpose while the
// head still promises all of it.
QByteArray HttpResponse::head(qint64 length) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    out += "Connection: close\r\n";
    // Extra headers are added, not merged: a second Content-Type here would not replace the one
    // above.
    for (const auto& h : headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    return out;
}
