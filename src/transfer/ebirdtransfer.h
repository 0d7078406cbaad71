#pragma once

#include "data/sqlquery.h"

#include <QObject>
#include <QString>
#include <optional>

class QWidget;

// The File menu's eBird commands on appDatabase: import a download (plan shown first,
// then a progress bar that can stop it with nothing written), export for upload, undo
// the last import. Every failure is shown in a message box and changes nothing.
class EbirdTransfer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // "Import eBird Data...": a file chosen, then importFile.
    void importEbird(QWidget* parent);
    void importFile(const QString& path, QWidget* parent);
    // "Export for eBird...": the current view's sightings when a filter is on (view is
    // the sighting view's query), else every sighting.
    void exportEbird(const std::optional<SqlQuery>& view, QWidget* parent);
    void exportTo(const QString& path, const std::optional<SqlQuery>& view, QWidget* parent);
    // "Undo Last Import": asks first.
    void undoLastImport(QWidget* parent);

signals:
    // Sightings or list entries were added or removed.
    void sightingsChanged();
};

// The Sighting_IDs of a sighting-view query, for the export; nullopt when the query
// shows every sighting (no filter) or is no sighting-view query.
std::optional<SqlQuery> filteredSightingIds(const SqlQuery& sightingQuery);
