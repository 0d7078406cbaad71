#pragma once

#include <QString>

// A benchmark database: the starter database (sorvi-mkdb's builder) plus generated
// sightings that look like a long-kept personal list.
struct GeneratedDatabase {
    QString path;
    int sightings = 0;
    int distinctBirds = 0;
    double seconds = 0;   // time to generate
};

// Writes path (which must not exist) with count sightings: a few thousand distinct birds,
// common ones far more often; 200 countries with USA and Canada holding about half of
// the sightings; 60 states, 300 counties and 400 sites; dates over 40 years, mostly
// entered in date order. The NAM checklist gets 1,000 birds. The same count gives the
// same data. Throws std::runtime_error.
GeneratedDatabase generateDatabase(const QString& path, int count, const QString& starterDir);
