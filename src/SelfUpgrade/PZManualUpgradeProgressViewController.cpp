/*
 * Builds the fixed-size panel shown during a manual check and changes it as the check proceeds.
 * The panel starts with a waiting text and a moving bar; showMessage() replaces the text and
 * stopIndicator() puts the bar away, each without touching the other.
 */
#include "SelfUpgrade/PZManualUpgradeProgressViewController.h"

#include "Platform/LocalizedString.h"
#include "SelfUpgrade/PZUpgradeBackView.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

PZManualUpgradeProgressViewController::PZManualUpgradeProgressViewController()
{
    m_view = new QWidget;
    m_view->setFixedSize(300, 120);
    m_view->setAttribute(Qt::WA_TranslucentBackground);
    // Created before the label and the bar so that it is stacked beneath them.
    new PZUpgradeBackView(m_view);
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(24, 32, 24, 20);
    m_textField = new QLabel(localizedString(QStringLiteral("Checking for updates...")), m_view);
    m_textField->setAlignment(Qt::AlignCenter);
    m_textField->setWordWrap(true);
    m_textField->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(m_textField);
    // A busy bar until the check ends.
    m_progressIndicator = new QProgressBar(m_view);
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    layout->addWidget(m_progressIndicator);
}

PZManualUpgradeProgressViewController::~PZManualUpgradeProgressViewController() = default;

void PZManualUpgradeProgressViewController::showMessage(const QString& text)
{
    m_textField->setText(text.isNull() ? QString() : text);
}

void PZManualUpgradeProgressViewController::stopIndicator()
{
    // An empty range is what keeps the bar moving, so it gets a real one before it is hidden.
    m_progressIndicator->setRange(0, 1);
    m_progressIndicator->setValue(0);
    m_progressIndicator->hide();
}
