#pragma once
// A spinner in place of a search field's clear button while a search runs.
// It lives beside the field, in the field's parent.
#include "Helpers/Views/PZSpinningIndicatorView.h"

#include <QLineEdit>

namespace SearchFieldSpinner {

void showProgressIndicator(QLineEdit* field);
// Mini beside a field lower than a regular one (small or mini), small otherwise.
PZSpinningIndicatorView::ControlSize controlSizeForFieldHeight(int height);
void hideProgressIndicator(QLineEdit* field);
// The spinner beside the field, if one shows.
PZSpinningIndicatorView* progressIndicator(const QLineEdit* field);

}  // namespace SearchFieldSpinner
