#include "datanavigator.h"

#include "prompter.h"

#include "data/boundview.h"
#include "data/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

DataNavigator::DataNavigator(BoundView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_caption(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto button = [this](const QString& name, const QString& text, const QString& tip, Step step) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, step] { move(step); });
        return b;
    };
    m_caption->setObjectName(QStringLiteral("navCaption"));
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Sunken);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setText(view.caption());
    layout->addWidget(button(QStringLiteral("navFirst"), QStringLiteral("|◀"), tr("First"), Step::First));
    layout->addWidget(button(QStringLiteral("navPrevious"), QStringLiteral("◀"), tr("Previous"), Step::Previous));
    layout->addWidget(m_caption, 1);
    layout->addWidget(button(QStringLiteral("navNext"), QStringLiteral("▶"), tr("Next"), Step::Next));
    layout->addWidget(button(QStringLiteral("navLast"), QStringLiteral("▶|"), tr("Last"), Step::Last));
    connect(&view, &BoundView::captionChanged, m_caption, &QLabel::setText);
}

QString DataNavigator::caption() const
{
    return m_caption->text();
}

void DataNavigator::move(Step step)
{
    if (!m_view.hasRecordSet())
        return;
    try {
        RecordSet& rs = m_view.recordSet();
        if (rs.recordCount() == 0)
            return;
        // The bar stops at the ends instead of passing them, as a birder expects.
        switch (step) {
        case Step::First:
            rs.moveFirst();
            break;
        case Step::Previous:
            if (rs.absolutePosition() > 0 || !rs.hasCurrent())
                rs.movePrevious();
            if (rs.bof())
                rs.moveFirst();
            break;
        case Step::Next:
            if (!rs.hasCurrent() || rs.absolutePosition() < rs.recordCount() - 1)
                rs.moveNext();
            if (rs.eof())
                rs.moveLast();
            break;
        case Step::Last:
            rs.moveLast();
            break;
        }
    } catch (const SorviError& error) {
        showFailure(error, this);
    }
}
