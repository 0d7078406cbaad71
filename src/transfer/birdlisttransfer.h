#pragma once

#include "recordchange.h"

#include <QObject>
#include <QString>

class QWidget;

// "Update Bird List...": brings RegionData up to a newer AviList file. The plan is shown
// first; then a backup and one transaction. The birds the new list dropped that still
// have sightings are offered in FrmDroppedBirds, to move their sightings or keep them.
class BirdListTransfer : public QObject {
    Q_OBJECT
public:
    explicit BirdListTransfer(WindowsClosedRunner runClosed, QObject* parent = nullptr);

    void updateBirdList(QWidget* parent);
    void updateFrom(const QString& path, QWidget* parent);

private:
    WindowsClosedRunner m_runClosed;
};
