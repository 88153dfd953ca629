#pragma once
// A spinner in place of a search field's clear button while a search runs.
// It lives beside the field, in the field's parent.
#include <QLineEdit>

class PZSpinningIndicatorView;

namespace SearchFieldSpinner {

void showProgressIndicator(QLineEdit* field);
void hideProgressIndicator(QLineEdit* field);
// The spinner beside the field, if one shows.
PZSpinningIndicatorView* progressIndicator(const QLineEdit* field);

}  // namespace SearchFieldSpinner
