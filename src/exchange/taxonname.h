#pragma once

#include <QString>

// What an eBird taxon is. Only species (with their subspecies, groups and forms) become
// sightings; the others are counted by kind.
enum class TaxonKind { Species, Spuh, Slash, Hybrid, Domestic };

struct TaxonReading {
    TaxonKind kind = TaxonKind::Species;
    QString species;   // "Genus epithet" for a species, else empty
};

// Reads eBird's scientific name (and its English name, which alone marks some hybrids):
// "Columba livia (Feral Pigeon)", "Cormobates leucophaea [leucophaea Group]" and
// "Gymnorhina tibicen telonocua/tyrannica" are the species of their first two words;
// "Apodidae sp." is a spuh, "Anarhynchus mongolus/atrifrons" a slash, "Cairina moschata x
// Anas platyrhynchos" a hybrid (an intergrade of subspecies, "... coronata x auduboni",
// stays its species), "Numida meleagris (Domestic type)" a domestic form.
TaxonReading readTaxon(const QString& scientificName, const QString& commonName);

// An English name without its form: "Rock Dove (Feral Pigeon)" -> "Rock Dove".
QString withoutForm(const QString& commonName);

// "sp.", "slash", "hybrid", "domestic" (empty for a species): how the plan names a kind.
QString taxonKindName(TaxonKind kind);
