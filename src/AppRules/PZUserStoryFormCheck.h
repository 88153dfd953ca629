#pragma once
// The checks the sign-in and sign-up panels make before any request: which
// field to focus and which message to show, or nothing when the form may go.
#include <QHash>
#include <QString>

struct PZUserStoryFormCheck {
    enum class Field { None,
                       FirstName,
                       LastName,
                       Email,
                       Password };

    Field focus = Field::None;
    QString message;  // localised; empty when the form passed

    bool passed() const { return message.isEmpty(); }

    static PZUserStoryFormCheck login(const QString& email, const QString& password);
    static PZUserStoryFormCheck signUp(const QString& firstName, const QString& lastName, const QString& email,
                                       const QString& password);
    // The pairs of a return address's query, each value strictly percent-decoded;
    // a pair whose value does not decode is left out.
    static QHash<QString, QString> parseURLParams(const QString& query);
};
