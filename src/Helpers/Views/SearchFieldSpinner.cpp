/*
 * Puts a small spinner over the right end of a line edit and takes it away again; no state is
 * kept, since the spinner is looked up each time as a direct child of the field's parent.
 */
#include "Helpers/Views/SearchFieldSpinner.h"

#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Platform/Geometry.h"

#include <cmath>

namespace SearchFieldSpinner {

namespace {

    void removeIndicator(QLineEdit* field)
    {
        if (PZSpinningIndicatorView* spinner = progressIndicator(field)) {
            spinner->hide();
            // deleteLater waits for the event loop, so the spinner leaves its parent now;
            // otherwise progressIndicator would still find it.
            spinner->setParent(nullptr);
            spinner->deleteLater();
        }
    }

}  // namespace

PZSpinningIndicatorView::ControlSize controlSizeForFieldHeight(int height)
{
    // A regular field is 22 points high.
    return height < 22 ? PZSpinningIndicatorView::ControlSize::Mini : PZSpinningIndicatorView::ControlSize::Small;
}

PZSpinningIndicatorView* progressIndicator(const QLineEdit* field)
{
    if (!field || !field->parentWidget())
        return nullptr;
    return field->parentWidget()->findChild<PZSpinningIndicatorView*>(QString(), Qt::FindDirectChildrenOnly);
}

void showProgressIndicator(QLineEdit* field)
{
    if (!field || !field->parentWidget())
        return;
    // Repeated calls replace the spinner instead of adding a second one.
    removeIndicator(field);
    QWidget* superview = field->parentWidget();
    // The spinner's place is given from the bottom left of the superview.
    const QRectF frame = Geometry::flipRect(QRectF(field->geometry()), superview->height());
    // The spinner is 13 wide and starts 18 before the field's right edge, leaving 5: a field at x
    // 10, 100 wide, puts it at 92 to 105.
    const QRectF spinnerFrame(std::floor(frame.x() + frame.width() - 18),
                              std::floor(frame.y() + frame.height() * 0.5 - 6), 13, 14);
    auto* spinner = new PZSpinningIndicatorView(superview);
    spinner->setControlSize(controlSizeForFieldHeight(field->height()));
    spinner->setGeometry(Geometry::flipRect(spinnerFrame, superview->height()).toRect());
    field->setClearButtonEnabled(false);
    spinner->startAnimation();
    spinner->show();
    spinner->raise();
}

void hideProgressIndicator(QLineEdit* field)
{
    if (!field)
        return;
    removeIndicator(field);
    field->setClearButtonEnabled(true);
    field->update();
}

}  // namespace SearchFieldSpinner
