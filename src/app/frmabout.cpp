/*
 * Builds the About box in code: labels, a thin rule and an OK button stacked in a dialog of fixed
 * size. versionText() is static, so the text in the version label can be had without opening the
 * box. The widgets start without a parent and pass to the dialog when its layout takes them in.
 */
#include "frmabout.h"

#include "common/fixedcolours.h"
#include "common/placement.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

QString FrmAbout::versionText()
{
    // The Qt the program runs on, not the one it was built with.
    return QStringLiteral("Version %1 for Linux, Qt %2").arg(QStringLiteral(SORVI_VERSION), QString::fromLatin1(qVersion()));
}

// CustomizeWindowHint with just the title hint asks for a title bar without a close button, which
// leaves OK as the visible way out.
FrmAbout::FrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      lblName(new QLabel(QStringLiteral("Sorvi"))),
      lblVersion(new QLabel(versionText())),
      lblCredits(new QLabel(QStringLiteral(
          "Bird list: AviList Core Team. AviList: The Global Avian Checklist, v2025 "
          "(CC BY 4.0). Region names: ISO 3166, via iso-codes."))),
      cmdOK(new QPushButton(QStringLiteral("&OK")))
{
    setObjectName(QStringLiteral("frmabout"));
    setWindowTitle(QStringLiteral("About Sorvi"));
    setModal(true);
    setFixedSize(twipsToPixels(4230, 2940));
    setFixedColours(this, QColor(0xc0, 0xc0, 0xc0));

    lblName->setObjectName(QStringLiteral("lblName"));
    QFont nameFont(QStringLiteral("Times New Roman"), 18);
    nameFont.setBold(true);
    lblName->setFont(nameFont);
    QPalette blue = lblName->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblName->setPalette(blue);
    lblName->setAlignment(Qt::AlignCenter);

    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);

    auto* linRule = new QFrame;
    linRule->setObjectName(QStringLiteral("linRule"));
    // The line is the widget's own background: without autoFillBackground the Window colour set
    // below would not be painted.
    linRule->setFrameShape(QFrame::NoFrame);
    linRule->setFixedHeight(2);
    linRule->setAutoFillBackground(true);
    QPalette rulePal = linRule->palette();
    rulePal.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    linRule->setPalette(rulePal);

    lblCredits->setObjectName(QStringLiteral("lblCredits"));
    lblCredits->setWordWrap(true);
    lblCredits->setAlignment(Qt::AlignCenter);
    // Scaled from the label's own font, so it follows the desktop's setting: 10 points become 8.
    QFont small = lblCredits->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    lblCredits->setFont(small);

    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    // No side margins: the rule runs across the whole box.
    layout->setContentsMargins(0, 4, 0, 6);
    // With no side margins in the layout, the wrapped text needs its own to stay off the edges.
    lblCredits->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(3);
    layout->addWidget(lblName);
    layout->addWidget(lblVersion);
    layout->addWidget(linRule);
    // The stretch of 1 gives the credits the height left over by the other rows.
    layout->addWidget(lblCredits, 1);
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
}
